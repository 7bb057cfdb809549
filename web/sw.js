// The site's service worker: every file of the site is cached when a version is installed, and
// served from the cache first, so the game starts with no network. A new build of the site has
// a new version (a digest of its files, written in by the build), whose worker caches the new
// files and, once it takes over, deletes the caches of older versions.
const VERSION = "@ORBIT_SITE_VERSION@";
const CACHE = "orbit-sandbox-" + VERSION;
const FILES = ["./", "index.html", "orbit.js", "orbit_sandbox.js", "orbit_sandbox.wasm",
               "orbit_sandbox.data", "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("orbit-sandbox-") && n !== CACHE)
                                       .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request).then((response) => {
      // A file the list does not name joins the cache when first fetched.
      if (response.ok) cache.put(request, response.clone());
      return response;
    }))));
});
