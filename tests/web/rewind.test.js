// A rewind in the browser: the stage's memory is one block of the page's memory there, and
// a rewind starts from its newest snapshot as on the desktop, played in slices a frame at a
// time. Run by tools/web_test.sh.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const h = require("./harness.js");

const shared = h.sharedBrowser(test);

test("desktop: R takes the stage back ten seconds", async () => {
  const page = await h.open(shared.browser, "desktop", shared.url + "?scene=blue_marble&seed=7");
  await h.waitFor(page, "Launch_Button");
  await h.tapControl(page, "Launch_Button");
  // Past two snapshots (one every five seconds of play), then ten seconds back.
  await h.until(page, () => JSON.parse(window.orbit.dump()).time > 13.0);
  const before = await h.dump(page);
  await page.keyboard.press("r");
  await h.frames(page, 3);
  // A dump while the rewind plays its slices shows the stage on its way.
  await h.until(page, () => !window.orbit.rewinding());
  const after = await h.dump(page);
  assert.ok(after.time < before.time - 8.0 && after.time > before.time - 12.0,
    `the stage went back ten seconds (${before.time} -> ${after.time})`);
  assert.deepStrictEqual(page.errors, [], "the console shows no errors");
  await page.close();
});

// A rewind plays the stage's frames again a slice at a time, one slice a frame of the page, so
// the page keeps presenting frames while it plays: the browser's animation frames go on while
// the game says it is rewinding, and no task holds the page's thread long; what the player does
// meanwhile acts once it has landed. A slice plays for 12 ms, then ends after the frame in play
// (a few milliseconds at the body limit); the frame that asks for the rewind adds its own frame
// and the snapshot put back (about 6 ms measured), and the rewind's progress is drawn ten times
// a second. 100 ms is three times all of that together, for a two-core machine whose other core
// draws the page in software; played in one go, this ten-second rewind was one task of 300 to
// 360 ms on the machine these tests were written on.
test("desktop: the page keeps presenting frames while a rewind plays", async (t) => {
  const page = await h.open(shared.browser, "desktop", shared.url + "?scene=blue_marble&seed=7");
  await h.waitFor(page, "Launch_Button");
  // A sky worth playing again: the limit raised to 1,000 and LAUNCH (the right mouse button)
  // pressed every other frame for twenty-five seconds, which fills it.
  for (let i = 0; i < 4; i++) await h.tapControl(page, "Limit_Button");
  const end = Date.now() + 25000;
  while (Date.now() < end) {
    await page.mouse.move(640, 300);
    await page.mouse.down({ button: "right" });
    await h.frames(page, 1);
    await page.mouse.up({ button: "right" });
    await h.frames(page, 1);
  }
  await h.until(page, () => JSON.parse(window.orbit.dump()).time > 30.0);
  const before = await h.dump(page);
  await page.evaluate(() => {
    const w = window.rewindWatch = { longest: 0, frames: 0, rewindingFrames: 0, landed: false };
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) w.longest = Math.max(w.longest, e.duration);
    }).observe({ type: "longtask" });
    // Landed: the game said it was rewinding and says so no more, or never said so in ten
    // seconds of frames (then the assertion below tells).
    const tick = () => {
      w.frames++;
      if (window.orbit.rewinding()) w.rewindingFrames++;
      else if (w.rewindingFrames > 0 || w.frames > 600) w.landed = true;
      if (!w.landed) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const scale = await h.rect(page, "Time_Scale_Button");
  await page.keyboard.press("r");
  // A click while the rewind plays waits for it, and acts in the first frame after it lands.
  await h.until(page, () => window.orbit.rewinding(), undefined, 30000);
  await page.mouse.click(scale.x + scale.w / 2, scale.y + scale.h / 2);
  const clickedWhileRewinding = await page.evaluate(() => window.orbit.rewinding() !== null);
  // Asked once a frame: the dump of a sky this full is itself a long task.
  await h.until(page, () => window.rewindWatch.landed);
  await h.frames(page, 10);  // the long tasks' entries come after their tasks
  const w = await page.evaluate(() => window.rewindWatch);
  const after = await h.dump(page);
  t.diagnostic(`${before.objects.length} objects, ${before.time.toFixed(2)} s -> ${after.time.toFixed(2)} s: ` +
    `${w.rewindingFrames} frames presented while rewinding, longest task ${w.longest} ms (0: none over 50 ms)`);
  assert.ok(w.rewindingFrames >= 2,
    `frames were presented while the rewind played (${w.rewindingFrames} of ${w.frames})`);
  assert.ok(w.longest < 100, `no task held the page's thread 100 ms or more (longest ${w.longest} ms)`);
  assert.ok(after.time < before.time - 8.0 && after.time > before.time - 12.0,
    `the stage went back ten seconds (${before.time} -> ${after.time}), ${before.objects.length} objects`);
  assert.ok(clickedWhileRewinding, "the click came while the rewind played");
  assert.strictEqual(after.time_scale, 0.75, "the click on Time x 1.0 acted once the rewind landed");
  assert.deepStrictEqual(page.errors, [], "the console shows no errors");
  await page.close();
});
