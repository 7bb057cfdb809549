// What the browser tests share: the site served on a free port of 127.0.0.1, Debian's Chromium
// with software WebGL 2, the three devices, and touches sent as real touch events over the
// DevTools protocol.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { serve } = require("../../tools/web_serve.js");

const site = process.env.ORBIT_WEB_SITE || path.resolve(__dirname, "../../build-web/site");
const shots = process.env.ORBIT_WEB_SHOTS || path.resolve(site, "../web-test-shots");

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

const devices = {
  phone: {
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) " +
      "Chrome/126.0.0.0 Mobile Safari/537.36",
  },
  ipad: {
    viewport: { width: 1024, height: 1366, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (iPad; CPU OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) " +
      "Version/17.5 Mobile/15E148 Safari/604.1",
  },
  // iPadOS shows a desktop user agent; only its touch points tell it from a Mac.
  ipadDesktop: {
    viewport: { width: 1024, height: 1366, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) " +
      "Version/17.5 Safari/605.1.15",
    touchPoints: 5,
  },
  androidTablet: {
    viewport: { width: 1024, height: 1366, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14; SM-X710) AppleWebKit/537.36 (KHTML, like Gecko) " +
      "Chrome/126.0.0.0 Safari/537.36",
  },
  desktop: {
    viewport: { width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false },
    userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) " +
      "Chrome/126.0.0.0 Safari/537.36",
  },
};

async function startServer(root = site) {
  return new Promise((resolve) => {
    serve(root, 0, "127.0.0.1", (server) => {
      // Stops listening and ends the connections a browser keeps open.
      const stop = () => new Promise((done) => {
        server.close(() => done());
        server.closeAllConnections();
      });
      resolve({ server, stop, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

// `options` go to puppeteer.launch as they are (ignoreDefaultArgs, say); a userDataDir given
// is the browser's profile, removed by close() as a new one would be.
async function launch(options = {}) {
  const profile = options.userDataDir || fs.mkdtempSync(path.join(os.tmpdir(), "orbit-chromium-"));
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
    "--autoplay-policy=no-user-gesture-required", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-quic", "--disable-features=Translate",
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows"];
  // Chromium refuses to start as root with its sandbox on; users are never root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args,
    userDataDir: profile, protocolTimeout: 600000, ...options });
  browser.profile = profile;
  return browser;
}

// One server and one browser for the tests of a file: started before the first, ended after
// the last. Their `url` and `browser` are read from the object it returns.
function sharedBrowser(test) {
  const shared = {};
  test.before(async () => {
    shared.server = await startServer();
    shared.url = shared.server.url;
    shared.browser = await launch();
  });
  test.after(async () => {
    if (shared.browser) await close(shared.browser);
    if (shared.server) await shared.server.stop();
  });
  return shared;
}

async function close(browser) {
  await browser.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
}

// A page set up as the device, its console watched for errors.
async function open(browser, device, url) {
  const d = devices[device];
  const page = await browser.newPage();
  page.errors = [];
  page.logs = [];
  page.on("console", (m) => {
    // ORBIT_WEB_TRACE=1 prints where each console error came from.
    if (process.env.ORBIT_WEB_TRACE && m.type() === "error") console.log(m.text(), JSON.stringify(m.stackTrace()).slice(0, 600));
    page.logs.push(m.text());
    if (m.type() === "error") page.errors.push(m.text());
  });
  page.on("pageerror", (e) => page.errors.push(String(e)));
  await page.setUserAgent(d.userAgent);
  await page.setViewport(d.viewport);
  if (d.touchPoints) {
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: d.touchPoints });
  }
  page.cdp = await page.createCDPSession();
  if (url) await page.goto(url);
  return page;
}

// Until `fn` (run in the page) gives a true value, or the time is up (generous: a two-core
// machine draws a phone's three million pixels in software). Asked from here, once a frame:
// puppeteer's own waitForFunction, polled inside the page, was seen to stop asking after a page
// of the same browser had closed, while the page showed what was awaited and `fn` gave it.
async function until(page, fn, arg, timeout = 240000) {
  const end = Date.now() + timeout;
  let last = "never asked";
  for (;;) {
    try {
      const value = await page.evaluate(fn, arg);
      if (value) return value;
      last = `gave ${JSON.stringify(value)}`;
    } catch (e) {
      // A page that is loading has no game yet, or its old document just went.
      last = `threw ${e.message.split("\n")[0]}`;
    }
    if (Date.now() > end) break;
    // The next frame, or a tenth of a second where the page draws none (hidden, loading).
    await page.evaluate(() => new Promise((done) => {
      requestAnimationFrame(() => done());
      setTimeout(done, 100);
    })).catch(() => new Promise((done) => setTimeout(done, 100)));
  }
  // Say what was awaited, and where the game was then.
  const where = await page.evaluate(() => {
    const d = window.orbit && JSON.parse(window.orbit.dump() || "{}");
    return d ? `scene ${d.scene} frame ${d.frame} paused ${d.paused}` : "no game";
  }).catch(() => "?");
  const picture = await shot(page, `failed-wait-${Date.now()}`).catch(() => "none");
  throw new Error(`waiting for ${fn.toString().slice(0, 160)} (${JSON.stringify(arg)}) in ${where} ` +
    `(picture ${picture}): ${timeout} ms passed, it last ${last}`);
}

function dump(page) {
  return page.evaluate(() => JSON.parse(window.orbit.dump()));
}
function rect(page, name) {
  return page.evaluate((n) => window.orbit.rect(n), name);
}
async function waitFor(page, name, timeout) {
  return until(page, (n) => window.orbit && window.orbit.rect(n), name, timeout);
}

// The number of objects in the world, as the dump counts them.
function objects(page) {
  return page.evaluate(() => JSON.parse(window.orbit.dump()).objects.length);
}
// Until the world holds more objects than `count` (a launch has made a craft).
function moreObjects(page, count) {
  return until(page, (n) => JSON.parse(window.orbit.dump()).objects.length > n, count);
}

// Real touch events: points in CSS pixels.
async function touch(page, type, points) {
  await page.cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i })),
  });
}
async function frames(page, n) {
  await page.evaluate((count) => new Promise((done) => {
    let left = count;
    const step = () => (--left <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}
async function tap(page, x, y) {
  await touch(page, "touchStart", [{ x, y }]);
  await frames(page, 2);
  await touch(page, "touchEnd", []);
  await frames(page, 2);
}
async function tapControl(page, name) {
  await waitFor(page, name);
  await frames(page, 2);
  // Where the control is once laid out (a stage's first frames may still move it).
  const r = (await rect(page, name)) || (await waitFor(page, name));
  await tap(page, r.x + r.w / 2, r.y + r.h / 2);
  return r;
}

async function shot(page, name) {
  fs.mkdirSync(shots, { recursive: true });
  const file = path.join(shots, name + ".png");
  await page.screenshot({ path: file });
  return file;
}

module.exports = { site, devices, startServer, launch, sharedBrowser, close, open, until, dump, rect, waitFor,
  objects, moreObjects,
  touch, tap, tapControl, frames, shot };
