// A rewind in the browser: the stage's memory is one block of the page's memory there, and
// a rewind starts from its newest snapshot as on the desktop. Run by tools/web_test.sh.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const h = require("./harness.js");

let server, browser;
test.before(async () => {
  server = await h.startServer();
  browser = await h.launch();
});
test.after(async () => {
  if (browser) await h.close(browser);
  if (server) await server.stop();
});

test("desktop: R takes the stage back ten seconds", async () => {
  const page = await h.open(browser, "desktop", server.url + "?scene=blue_marble&seed=7");
  await h.waitFor(page, "Launch_Button");
  await h.tapControl(page, "Launch_Button");
  // Past two snapshots (one every five seconds of play), then ten seconds back.
  await h.until(page, () => JSON.parse(window.orbit.dump()).time > 13.0);
  const before = await h.dump(page);
  await page.keyboard.press("r");
  await h.frames(page, 3);
  const after = await h.dump(page);
  assert.ok(after.time < before.time - 8.0 && after.time > before.time - 12.0,
    `the stage went back ten seconds (${before.time} -> ${after.time})`);
  assert.deepStrictEqual(page.errors, [], "the console shows no errors");
  await page.close();
});
