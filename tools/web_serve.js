// Serves a folder of static files over HTTP: the browser build's site, for a browser on this
// machine or, with ORBIT_WEB_HOST=0.0.0.0, on the local network (a phone on the same Wi-Fi).
//   node tools/web_serve.js SITE [PORT]   prints "http://HOST:PORT/" once it listens
// Used by tools/web.sh serve and by the browser tests (which start it on port 0: any free one).
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".json": "application/json", ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml", ".png": "image/png", ".ttf": "font/ttf", ".txt": "text/plain",
};

function serve(root, port, host, onListening) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, path.normalize(name));
    // Nothing outside the site folder, whatever the address says.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      res.writeHead(200, {
        "Content-Type": types[path.extname(file)] || "application/octet-stream",
        "Content-Length": st.size,
        "Cache-Control": "no-cache",
      });
      if (req.method === "HEAD") res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
  server.listen(port, host, () => onListening && onListening(server));
  return server;
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2];
  if (!root) {
    console.error("usage: node tools/web_serve.js SITE [PORT]");
    process.exit(2);
  }
  const port = Number(process.argv[3] || process.env.ORBIT_WEB_PORT || 8080);
  const host = process.env.ORBIT_WEB_HOST || "127.0.0.1";
  serve(root, port, host, (server) => {
    console.log(`http://${host}:${server.address().port}/`);
  });
}
