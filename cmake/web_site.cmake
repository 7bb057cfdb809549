# The site of the browser build (included from app/CMakeLists.txt): the game's JavaScript,
# WebAssembly and packed content, and the page's files from web/, in ${CMAKE_BINARY_DIR}/site.
set(ORBIT_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set_target_properties(orbit_sandbox PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ORBIT_SITE_DIR})

# What the page's file system holds: the content at /content, the generated sounds at
# /content-generated, and the two fonts where the desktop has them. The Japanese font (6 MB)
# is cut to the characters the game can show (tools/web_glyphs.py), a few hundred kilobytes.
set(dejavu /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(ipa /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)
set(ipa_cut ${CMAKE_BINARY_DIR}/fonts/ipag.ttf)
find_program(ORBIT_PYFTSUBSET pyftsubset REQUIRED)
file(GLOB_RECURSE text_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*
     ${CMAKE_SOURCE_DIR}/Scripts/* ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.h)
add_custom_command(OUTPUT ${ipa_cut}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web_glyphs.py ${CMAKE_SOURCE_DIR} > ${CMAKE_BINARY_DIR}/fonts/glyphs.txt
  COMMAND ${ORBIT_PYFTSUBSET} ${ipa} --text-file=${CMAKE_BINARY_DIR}/fonts/glyphs.txt
          --output-file=${ipa_cut} --layout-features=* --notdef-outline
  DEPENDS ${text_sources} ${CMAKE_SOURCE_DIR}/tools/web_glyphs.py
  COMMENT "Cutting the Japanese font to the game's characters")
add_custom_target(orbit_web_fonts DEPENDS ${ipa_cut})
target_link_options(orbit_sandbox PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -lidbfs.js
  "SHELL:-sEXPORTED_FUNCTIONS=_main,_orbit_web_dump,_orbit_web_rect,_orbit_web_background,_orbit_web_resize,_orbit_web_rewinding,_malloc,_free"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,stringToUTF8,lengthBytesUTF8,addRunDependency,removeRunDependency"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${ORBIT_GENERATED_CONTENT_DIR}@/content-generated"
  "SHELL:--preload-file ${dejavu}@${dejavu}"
  "SHELL:--preload-file ${ipa_cut}@${ipa}")
# SDL's sound needs these two from Emscripten's library; their names start with '$', kept from
# the shell by the quotes of a raw link flag.
set_property(TARGET orbit_sandbox APPEND_STRING PROPERTY LINK_FLAGS
  " '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[$autoResumeAudioContext,$dynCall]'")
add_dependencies(orbit_sandbox orbit_sounds orbit_web_fonts)
# The files are packed when the game is linked, so the link is made again whenever one of them
# changes: a scene edited, the font cut again, the sounds made again.
file(GLOB_RECURSE packed_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
get_property(sound_files GLOBAL PROPERTY ORBIT_SOUND_FILES)
set_property(TARGET orbit_sandbox APPEND PROPERTY LINK_DEPENDS ${packed_content} ${ipa_cut}
             ${sound_files})

# The page's own files, and the service worker stamped with a digest of the whole site, so a
# new build replaces what the browser has cached: again whenever the game or a page file changes.
file(GLOB page_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DSITE=${ORBIT_SITE_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_site_files.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS orbit_sandbox ${page_sources} ${CMAKE_SOURCE_DIR}/cmake/web_site_files.cmake
  COMMENT "Putting the page's files into the site")
add_custom_target(orbit_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)

# The benchmark page's program (web/bench.html): the physics step of bench_overhead, in the
# browser.
add_executable(bench_step ${CMAKE_SOURCE_DIR}/bench/web_step.cpp)
target_include_directories(bench_step PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_step PRIVATE orbit_game_lib PkgConfig::BULLET)
set_target_properties(bench_step PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ORBIT_SITE_DIR})
target_link_options(bench_step PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
                    -sENVIRONMENT=web -sEXIT_RUNTIME=1)
orbit_warnings(bench_step)
