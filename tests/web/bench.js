// Speed figures of the browser build in Debian's Chromium (software WebGL), printed, never
// asserted (the machine's load moves them):
//   node tests/web/bench.js          (after tools/web.sh; ORBIT_WEB_SITE names another site)
// 1. web/bench.html: the physics step at 1,000 and 2,000 bodies, the game's and bare Bullet's,
//    the line bench_overhead prints natively.
// 2. The frame time of Blue Marble on the page's thread, LAUNCH pressed every half second, at
//    390x844 scale 3 and at 1280x720: median, p95 and the longest frame after the first second.
"use strict";
const h = require("./harness.js");

function stats(ms) {
  const s = [...ms].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * (s.length - 1)))];
  return `frames=${s.length} median_ms=${at(0.5).toFixed(2)} p95_ms=${at(0.95).toFixed(2)} ` +
    `max_ms=${s[s.length - 1].toFixed(2)}`;
}

(async () => {
  const { stop, url } = await h.startServer();
  const browser = await h.launch();
  try {
    const bench = await h.open(browser, "desktop", url + "bench.html");
    await h.until(bench, () => window.orbitBench.done, null, 600000);
    for (const line of await bench.evaluate(() => window.orbitBench.lines)) console.log("browser " + line);
    await bench.close();

    for (const device of ["phone", "desktop"]) {
      const page = await h.open(browser, device, url + "?scene=blue_marble&seed=1");
      const r = await h.waitFor(page, "Launch_Button", 300000);
      await new Promise((done) => setTimeout(done, 1000));
      await page.evaluate(() => { Module.orbitFrameMs = []; });
      const began = Date.now();
      for (let i = 0; i < 20; i++) {
        await h.tap(page, r.x + r.w / 2, r.y + r.h / 2).catch(() => {});
        await new Promise((done) => setTimeout(done, 500));
      }
      const ms = await page.evaluate(() => Module.orbitFrameMs);
      const wall = (Date.now() - began) / 1000;
      const d = await h.dump(page);
      console.log(`frame ${device} ${JSON.stringify(h.devices[device].viewport)} ${stats(ms)} ` +
        `fps=${(ms.length / wall).toFixed(1)} hud="${Object.values(d.texts).find((t) => /^Satellite =/.test(t)) ?? "?"}"`);
      await page.close();
    }
  } finally {
    await h.close(browser);
    await stop();
  }
})();
