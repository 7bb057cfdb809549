# cmake -DSOURCE=web -DSITE=build-web/site -P web_site_files.cmake
# Copies the page's files into the site and writes the service
# worker with the site's version: a digest of every file it caches.
file(GLOB page_files RELATIVE ${SOURCE} ${SOURCE}/*)
list(REMOVE_ITEM page_files sw.js)
foreach(f ${page_files})
  configure_file(${SOURCE}/${f} ${SITE}/${f} COPYONLY)
endforeach()
set(digests "")
foreach(f orbit_sandbox.js orbit_sandbox.wasm orbit_sandbox.data ${page_files})
  file(SHA256 ${SITE}/${f} d)
  string(APPEND digests ${d})
endforeach()
string(SHA256 ORBIT_SITE_VERSION "${digests}")
string(SUBSTRING ${ORBIT_SITE_VERSION} 0 16 ORBIT_SITE_VERSION)
configure_file(${SOURCE}/sw.js ${SITE}/sw.js @ONLY)
