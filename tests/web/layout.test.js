// How the browser build lays itself out on a phone and a tablet held either way and on a
// desktop: what the first screens say before any touch, and every control of the menu, a
// stage's HUD, the options panel and its licence page on the screen, none covering another.
// Run by tools/web_test.sh after tools/web.sh.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const h = require("./harness.js");

let server, url, browser;
test.before(async () => {
  server = await h.startServer();
  url = server.url;
  browser = await h.launch();
});
test.after(async () => {
  if (browser) await h.close(browser);
  if (server) await server.stop();
});

// The screens looked at: the device emulated, and the page's size in CSS pixels when it is not
// the device's own (the phone turned on its side, a desktop window made tall).
const screens = {
  "phone upright": { device: "phone" },
  "phone on its side": { device: "phone", size: [844, 390] },
  "iPad upright": { device: "ipad" },
  "desktop": { device: "desktop" },
  "desktop window 9:16": { device: "desktop", size: [720, 1280] },
};

// A page of its own storage (a first visit: the stage's hint shows), as that screen, in
// that language, at that address.
async function visit(screen, address, language) {
  const { device, size } = screens[screen];
  const context = await browser.createBrowserContext();
  const page = await h.open(context, device);
  page.context = context;
  page.touchScreen = h.devices[device].viewport.hasTouch;
  if (size) await page.setViewport({ ...h.devices[device].viewport, width: size[0], height: size[1] });
  if (language) {
    await page.evaluateOnNewDocument((l) => {
      Object.defineProperty(navigator, "language", { get: () => l });
      Object.defineProperty(navigator, "languages", { get: () => [l] });
    }, language);
  }
  await page.goto(url + address);
  return page;
}
async function leave(page) {
  assert.deepStrictEqual(page.errors, [], "the console shows no errors");
  await page.context.close();
}

// Until the page says `fn(arg)` (run in the page) is true, asked from here every tenth of a
// second: the page's answer to each question, however busy its frames are.
async function until(page, fn, arg, timeout = 240000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > end) {
      const picture = await h.shot(page, `failed-wait-${Date.now()}`).catch(() => "none");
      throw new Error(`waiting for ${fn.toString().slice(0, 160)} (${JSON.stringify(arg)}), picture ${picture}`);
    }
    await new Promise((done) => setTimeout(done, 100));
  }
}
const shown = (page, name) => until(page, (n) => window.orbit && window.orbit.rect(n), name);

// A control pressed as the screen's player presses it, where it is laid out: a finger, or
// the mouse.
async function press(page, name) {
  await shown(page, name);
  await h.frames(page, 2);
  const r = await shown(page, name);
  const x = r.x + r.w / 2, y = r.y + r.h / 2;
  if (page.touchScreen) return h.tap(page, x, y);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await h.frames(page, 2);
  await page.mouse.up();
  await h.frames(page, 2);
}

// The boxes of those controls (null for one not shown), in CSS pixels, and the page's size.
function boxes(page, names) {
  return page.evaluate((ns) => ({
    width: window.innerWidth,
    height: window.innerHeight,
    rects: Object.fromEntries(ns.map((n) => [n, window.orbit.rect(n)])),
  }), names);
}
// Every control named is shown, inside the screen, and covers none of the others.
async function expectLaidOut(page, names, where) {
  const { width, height, rects } = await boxes(page, names);
  const faults = [];
  for (const n of names) {
    const r = rects[n];
    if (!r) faults.push(`${n} is not shown`);
    else if (r.x < -0.5 || r.y < -0.5 || r.x + r.w > width + 0.5 || r.y + r.h > height + 0.5)
      faults.push(`${n} ${JSON.stringify(r)} leaves the ${width}x${height} screen`);
  }
  for (let i = 0; i < names.length; i++) {
    for (let j = i + 1; j < names.length; j++) {
      const a = rects[names[i]], b = rects[names[j]];
      if (!a || !b) continue;
      const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
      const hh = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
      if (w > 0.5 && hh > 0.5) faults.push(`${names[i]} overlaps ${names[j]}`);
    }
  }
  assert.deepStrictEqual(faults, [], `${where}: ${JSON.stringify(rects)}`);
}

test("the first-visit hint speaks of touches on a touch screen before any touch, of the mouse on a desktop",
  async () => {
    const cases = [
      ["phone upright", null, /^Tap LAUNCH: send up a craft\n/],
      ["iPad upright", null, /^Tap LAUNCH: send up a craft\n/],
      ["phone upright", "ja-JP", /^発射をタップ：/],
      ["desktop", null, /^LAUNCH \(or right-click\): send up a craft\n/],
      ["desktop", "ja-JP", /^発射（または右クリック）：/],
    ];
    for (const [screen, language, wording] of cases) {
      const page = await visit(screen, "?scene=blue_marble&seed=5", language);
      await shown(page, "Launch_Button");
      await h.frames(page, 5);
      const d = await h.dump(page);
      assert.match(d.texts["HUD/Hint/Hint_Text"], wording, `${screen} ${language || ""}, no touch yet`);
      console.log(`${screen} ${language || ""}: ${await h.shot(page, `hint-${screen.replace(/ /g, "-")}-${language || "en"}`)}`);
      await leave(page);
    }
  });
