// The browser build played as a player would, in Debian's Chromium: a phone, tablets and a
// desktop, touches sent as real touch events. Run by tools/web_test.sh after tools/web.sh.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const h = require("./harness.js");

const shared = h.sharedBrowser(test);

const object = (d, path) => d.objects.find((o) => o.path === path);
const text = (d, path) => d.texts[path];
const camera = (d) => {
  const pivot = object(d, "Camera_Pivot").position;
  const eye = object(d, "Camera_Pivot/Camera_Rotation/Main_Camera").position;
  return {
    turn: object(d, "Camera_Pivot/Camera_Rotation").euler,
    distance: Math.hypot(eye[0] - pivot[0], eye[1] - pivot[1], eye[2] - pivot[2]),
  };
};
const craft = (d) => d.objects.filter((o) => o.velocity && /Satellite|Rocket|Craft/i.test(o.path)).length;
async function noErrors(page) {
  assert.deepStrictEqual(page.errors, [], "the console shows no errors");
}

test("phone: from the loader to the menu, a stage chosen with > and opened, LAUNCH, drag and pinch",
  async () => {
    const page = await h.open(shared.browser, "phone", shared.url);
    const started = Date.now();
    await h.waitFor(page, "Stage_Launch_Button");
    const menuSeconds = (Date.now() - started) / 1000;
    await h.frames(page, 5);
    console.log(`menu after ${menuSeconds.toFixed(2)} s; ${await h.shot(page, "phone-menu")}`);
    assert.strictEqual(text(await h.dump(page), "Menu_UI/Stage_Title_Text"), "Blue Marble");

    await h.tapControl(page, "Stage_Next_Button");
    await h.until(page, () => JSON.parse(window.orbit.dump()).texts["Menu_UI/Stage_Title_Text"] === "Twin Worlds");
    await h.tapControl(page, "Stage_Launch_Button");
    await h.until(page, () => JSON.parse(window.orbit.dump()).scene === "twin_worlds" && window.orbit.rect("Launch_Button"));
    await h.frames(page, 5);

    const before = await h.objects(page);
    await h.tapControl(page, "Launch_Button");
    await h.moreObjects(page, before);  // LAUNCH by touch made a craft
    await h.frames(page, 5);
    const launched = await h.dump(page);
    console.log(await h.shot(page, "phone-launched"));

    // A drag on free sky turns the view.
    const turnBefore = camera(launched).turn;
    await h.touch(page, "touchStart", [{ x: 100, y: 300 }]);
    for (let i = 1; i <= 10; i++) {
      await h.touch(page, "touchMove", [{ x: 100 + i * 18, y: 300 + i * 4 }]);
      await h.frames(page, 1);
    }
    await h.touch(page, "touchEnd", []);
    await h.frames(page, 10);
    const dragged = await h.dump(page);
    assert.notDeepStrictEqual(camera(dragged).turn, turnBefore, "the drag turned the view");

    // Two fingers spreading apart zoom in.
    const far = camera(dragged).distance;
    await h.touch(page, "touchStart", [{ x: 160, y: 420, id: 1 }, { x: 230, y: 420, id: 2 }]);
    for (let i = 1; i <= 10; i++) {
      await h.touch(page, "touchMove", [{ x: 160 - i * 8, y: 420, id: 1 }, { x: 230 + i * 8, y: 420, id: 2 }]);
      await h.frames(page, 1);
    }
    await h.touch(page, "touchEnd", []);
    await h.frames(page, 20);
    const pinched = camera(await h.dump(page)).distance;
    assert.ok(pinched < far * 0.98, `the pinch zoomed in (${far} -> ${pinched})`);
    console.log(await h.shot(page, "phone-dragged-pinched"));
    await noErrors(page);
    await page.close();
  });

// The page going hidden as a phone sends a game to the background: the page's own event.
async function hide(page, hidden) {
  await page.evaluate((now) => {
    Object.defineProperty(document, "visibilityState", { value: now ? "hidden" : "visible", configurable: true });
    Object.defineProperty(document, "hidden", { value: now, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

test("phone: the options panel; an option kept across the page being hidden and across a reload",
  async () => {
    const page = await h.open(shared.browser, "phone", shared.url);
    await h.waitFor(page, "Stage_Launch_Button");
    await h.tapControl(page, "Stage_Launch_Button");
    await h.until(page, () => JSON.parse(window.orbit.dump()).scene === "blue_marble" && window.orbit.rect("Options_Button"));
    await h.tapControl(page, "Options_Button");
    await h.waitFor(page, "Log_Toggle");
    const open = await h.dump(page);
    assert.strictEqual(open.paused, true, "the options panel pauses the game");
    const wasOn = open.options.Show_Log === true;
    await h.tapControl(page, "Log_Toggle");
    await h.frames(page, 10);
    console.log(await h.shot(page, "phone-options"));
    await h.tapControl(page, "Options_Close_Button");
    await h.frames(page, 10);
    assert.strictEqual((await h.dump(page)).options.Show_Log, !wasOn);

    // Hidden: the game goes to the background and saves its options, which reach the
    // browser's storage; then the page is ended as a phone ends a page in the background, with
    // no word to it.
    await h.until(page, () => window.orbit.stored() > 0 || true);
    const stored = await page.evaluate(() => window.orbit.stored());
    await hide(page, true);
    await h.until(page, (n) => window.orbit.stored() > n, stored);
    await hide(page, false);
    await h.frames(page, 5);
    await noErrors(page);
    await page.close({ runBeforeUnload: false });

    const again = await h.open(shared.browser, "phone", shared.url);
    await h.waitFor(again, "Stage_Launch_Button");
    assert.strictEqual((await h.dump(again)).options.Show_Log, !wasOn, "kept after the page was hidden and ended");

    // Switched back on the panel, then a reload.
    await h.tapControl(again, "Options_Button");
    await h.tapControl(again, "Log_Toggle");
    await h.tapControl(again, "Options_Close_Button");
    await h.frames(again, 5);
    const before = await again.evaluate(() => window.orbit.stored());
    await hide(again, true);
    await h.until(again, (n) => window.orbit.stored() > n, before);
    await again.reload();
    await h.waitFor(again, "Stage_Launch_Button");
    assert.strictEqual((await h.dump(again)).options.Show_Log, wasOn, "kept across a reload");
    await noErrors(again);
    await again.close();
  });

test("tablets: the iPad's LAUNCH is scaled by the adjuster, another tablet's is not", async () => {
  const widths = {};
  for (const device of ["ipad", "ipadDesktop", "androidTablet"]) {
    const page = await h.open(shared.browser, device, shared.url + "?scene=blue_marble&seed=3");
    await h.waitFor(page, "Launch_Button");
    await h.frames(page, 5);
    const r = await h.rect(page, "Launch_Button");  // as laid out once the stage has started
    widths[device] = r.w;
    console.log(`${device}: LAUNCH ${JSON.stringify(r)}; ${await h.shot(page, "tablet-" + device)}`);
    const d = await h.dump(page);
    assert.strictEqual(d.scene, "blue_marble", "the address's scene opens");
    await h.tapControl(page, "Launch_Button");
    await h.moreObjects(page, d.objects.length);  // LAUNCH by touch
    await noErrors(page);
    await page.close();
  }
  assert.ok(Math.abs(widths.ipad / widths.androidTablet - 0.8) < 0.02, JSON.stringify(widths));
  assert.ok(Math.abs(widths.ipadDesktop - widths.ipad) < 0.5, "iPadOS's desktop user agent is an iPad");
});

test("desktop: the mouse is a finger and the wheel zooms; the dump is the --dump JSON", async () => {
  const page = await h.open(shared.browser, "desktop", shared.url + "?scene=blue_marble&seed=7");
  await h.waitFor(page, "Launch_Button");
  await h.frames(page, 5);
  const r = await h.rect(page, "Launch_Button");
  const d = await h.dump(page);
  for (const key of ["frame", "time", "scene", "objects", "texts", "time_scale", "paused"])
    assert.ok(key in d, `the dump has ${key}`);
  await page.mouse.move(r.x + r.w / 2, r.y + r.h / 2);
  await page.mouse.down();
  await h.frames(page, 2);
  await page.mouse.up();
  await h.moreObjects(page, d.objects.length);  // a click on LAUNCH launches
  await h.frames(page, 5);
  const clicked = await h.dump(page);

  const far = camera(clicked).distance;
  await page.mouse.move(640, 300);
  for (let i = 0; i < 5; i++) {
    await page.mouse.wheel({ deltaY: -120 });
    await h.frames(page, 2);
  }
  await h.frames(page, 20);
  const wheeled = camera(await h.dump(page));
  assert.ok(wheeled.distance < far * 0.98, `the wheel zoomed in (${far} -> ${wheeled.distance})`);

  await page.mouse.move(300, 300);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(300 + i * 20, 300);
    await h.frames(page, 1);
  }
  await page.mouse.up();
  await h.frames(page, 10);
  assert.notDeepStrictEqual(camera(await h.dump(page)).turn, wheeled.turn, "a mouse drag turns the view");
  console.log(await h.shot(page, "desktop-stage"));
  await noErrors(page);
  await page.close();
});

test("offline: once loaded, the site reloads from the browser's cache with the server stopped", async () => {
  // A browser and a server of its own: nothing else is cached, and no connection stays open.
  const own = await h.startServer();
  const offline = await h.launch();
  const page = await h.open(offline, "phone");
  try {
    await page.goto(own.url);
    await h.waitFor(page, "Stage_Launch_Button");
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();  // now under the worker's control
    await h.waitFor(page, "Stage_Launch_Button");
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), "the worker serves the page");
    const { installabilityErrors } = await page.cdp.send("Page.getInstallabilityErrors");
    assert.deepStrictEqual(installabilityErrors, [], "the site can be added to the home screen");
    // One cache, named by the version of the site it holds.
    const { caches, version } = await page.evaluate(async () => ({
      caches: await window.caches.keys(),
      version: (await (await fetch("sw.js")).text()).match(/VERSION = "([0-9a-f]{16})"/)[1],
    }));
    assert.deepStrictEqual(caches, ["orbit-sandbox-" + version]);
    await own.stop();
    await page.reload();
    await h.waitFor(page, "Stage_Launch_Button");
    console.log(await h.shot(page, "phone-offline"));
    await noErrors(page);
  } finally {
    await h.close(offline);
    await own.stop();
  }
});

// Files the page hands to the player as downloads land in a folder of the test's own.
async function downloads(page) {
  const fs = require("fs");
  const os = require("os");
  const path = require("path");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orbit-downloads-"));
  await page.cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  return {
    folder,
    async next(pattern) {
      for (let i = 0; i < 600; i++) {
        const hit = fs.readdirSync(folder).find((f) => pattern.test(f));
        if (hit) return path.join(folder, hit);
        await new Promise((done) => setTimeout(done, 100));
      }
      throw new Error(`no download matching ${pattern} in ${folder}`);
    },
  };
}

test("desktop: O downloads a screenshot, ?record=1 offers the record, a Japanese browser reads Japanese",
  async () => {
    const fs = require("fs");
    const page = await h.open(shared.browser, "desktop");
    const files = await downloads(page);
    await page.goto(shared.url + "?scene=blue_marble&seed=9&record=1");
    await h.waitFor(page, "Launch_Button");
    await h.frames(page, 5);
    const r = await h.rect(page, "Launch_Button");
    await page.keyboard.press("o");
    const png = await files.next(/^\d{10}img\.png$/);
    assert.deepStrictEqual([...fs.readFileSync(png).subarray(1, 4)], [0x50, 0x4e, 0x47], "a PNG");

    const before = await h.objects(page);
    await page.mouse.click(r.x + r.w / 2, r.y + r.h / 2);
    await h.moreObjects(page, before);
    await h.frames(page, 90);  // the record is handed to the file system once a second
    await page.click("#record");
    const record = fs.readFileSync(await files.next(/^record\.txt$/), "utf8");
    assert.match(record, /\n# scene blue_marble\n# seed 9\n0 screen 1280 720\n/, "the record names its scene and seed");
    assert.match(record, /\d+ down 500 /, "the record holds the mouse's press");
    await noErrors(page);
    await page.close();
    fs.rmSync(files.folder, { recursive: true, force: true });

    // The browser's language as the page reads it (Chromium takes its own from the system).
    const japanese = await h.open(shared.browser, "phone");
    await japanese.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, "language", { get: () => "ja-JP" });
      Object.defineProperty(navigator, "languages", { get: () => ["ja-JP", "ja"] });
    });
    await japanese.goto(shared.url);
    await h.waitFor(japanese, "Stage_Launch_Button");
    await h.frames(japanese, 5);
    const d = await h.dump(japanese);
    const active = new Set(d.objects.filter((o) => o.active).map((o) => o.path));
    const shown = Object.entries(d.texts).filter(([p]) => active.has(p.replace(/#\d+$/, ""))).map(([, t]) => t);
    const jp = shown.filter((t) => /[\u3040-\u30ff\u4e00-\u9fff]/.test(t));
    assert.ok(jp.length > 0, `Japanese texts shown: ${JSON.stringify(shown)}`);
    console.log(`${jp[0]}; ${await h.shot(japanese, "phone-japanese")}`);
    await noErrors(japanese);
    await japanese.close();
  });

test("phone: turned to landscape and back, the HUD is laid out for each; frames ask GL for no state",
  async () => {
    const page = await h.open(shared.browser, "phone");
    // Every question to WebGL that waits for the GPU process, counted.
    await page.evaluateOnNewDocument(() => {
      window.glQuestions = 0;
      for (const name of ["getParameter", "isEnabled", "getError"]) {
        const ask = WebGL2RenderingContext.prototype[name];
        WebGL2RenderingContext.prototype[name] = function (...args) {
          window.glQuestions++;
          return ask.apply(this, args);
        };
      }
    });
    await page.goto(shared.url + "?scene=blue_marble&seed=2");
    await h.waitFor(page, "Launch_Button");
    await h.frames(page, 10);
    const asked = await page.evaluate(() => window.glQuestions);
    await h.frames(page, 30);
    const perFrame = (await page.evaluate(() => window.glQuestions) - asked) / 30;
    assert.ok(perFrame < 1, `GL state questions a frame: ${perFrame}`);

    for (const [width, height] of [[844, 390], [390, 844]]) {
      await page.setViewport({ ...h.devices.phone.viewport, width, height });
      await h.until(page, ([w, h]) => {
        const d = JSON.parse(window.orbit.dump());
        const r = window.orbit.rect("Launch_Button");
        return r && r.x + r.w <= w + 0.5 && r.y + r.h <= h + 0.5 && r.x >= -0.5 && r.y >= -0.5 && d;
      }, [width, height]);
      await h.frames(page, 5);
      console.log(`${width}x${height}: ${await h.shot(page, `phone-${width}x${height}`)}`);
    }
    await noErrors(page);
    await page.close();
  });

test("a new version of the site replaces the one the browser keeps", async () => {
  const fs = require("fs");
  const os = require("os");
  const path = require("path");
  // A copy of the site, to be changed as a new build changes it: another page file, another
  // version in the worker.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), "orbit-site-"));
  fs.cpSync(h.site, copy, { recursive: true });
  const own = await h.startServer(copy);
  const fresh = await h.launch();
  try {
    const page = await h.open(fresh, "desktop", own.url);
    await h.waitFor(page, "Stage_Launch_Button");
    await page.evaluate(() => navigator.serviceWorker.ready);
    const first = await page.evaluate(() => caches.keys());

    const sw = path.join(copy, "sw.js");
    fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(/VERSION = "[0-9a-f]{16}"/, 'VERSION = "0123456789abcdef"'));
    fs.appendFileSync(path.join(copy, "orbit.js"), "\nwindow.orbitNewVersion = true;\n");
    await page.reload();  // the browser finds the new worker, which caches the new files
    await h.until(page, () => caches.keys().then((k) => k.length === 1 && k[0] === "orbit-sandbox-0123456789abcdef"));
    await page.reload();  // now served by the new version
    await h.waitFor(page, "Stage_Launch_Button");
    assert.notDeepStrictEqual(first, ["orbit-sandbox-0123456789abcdef"]);
    assert.deepStrictEqual(await page.evaluate(() => caches.keys()), ["orbit-sandbox-0123456789abcdef"],
      "the old version's cache is gone");
    assert.strictEqual(await page.evaluate(() => window.orbitNewVersion), true, "the new page file is served");
    await noErrors(page);
  } finally {
    await h.close(fresh);
    await own.stop();
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

test("?record=1 writes a record that ?input= plays again exactly, in the same build", async () => {
  // The game as played: a stage for 240 frames, LAUNCH clicked twice.
  const page = await h.open(shared.browser, "desktop", shared.url + "?scene=blue_marble&seed=4&record=1&frames=240");
  await h.waitFor(page, "Launch_Button");
  await h.frames(page, 5);
  const r = await h.rect(page, "Launch_Button");
  for (let i = 0; i < 2; i++) {
    await page.mouse.move(r.x + r.w / 2, r.y + r.h / 2);
    await page.mouse.down();
    await h.frames(page, 3);
    await page.mouse.up();
    await h.frames(page, 20);
  }
  // The page hidden for a while and shown again: the game pauses and resumes, and the record
  // keeps both where they came.
  await hide(page, true);
  await h.frames(page, 10);
  await hide(page, false);
  await h.until(page, () => JSON.parse(window.orbit.dump()).frame >= 240);
  await h.frames(page, 5);
  const played = await page.evaluate(() => window.orbit.dump());
  const record = await page.evaluate(() => new TextDecoder().decode(FS.readFile("/orbit/data/record.txt")));
  assert.match(record, /# end after 240 frames\n$/);
  assert.match(record, / down 500 /, "the clicks are in it");
  assert.match(record, /\n\d+ pause\n(.*\n)*\d+ resume\n/, "the page hidden and shown again is in it");
  await page.close();

  // The record, as a file of the site, played in a fresh page.
  const replay = await h.open(shared.browser, "desktop");
  await replay.setBypassServiceWorker(true);  // the site's worker would fetch it from the server
  await replay.setRequestInterception(true);
  replay.on("request", (req) => {
    if (new URL(req.url()).pathname === "/record.txt") req.respond({ contentType: "text/plain", body: record });
    else req.continue();
  });
  await replay.goto(shared.url + "?input=record.txt");
  await h.until(replay, () => window.orbit && JSON.parse(window.orbit.dump() || "{}").frame >= 240);
  await h.frames(replay, 5);
  const again = await replay.evaluate(() => window.orbit.dump());
  assert.strictEqual(JSON.parse(again).frame, 240);
  assert.strictEqual(again, played, "the replay ends where the game did, to the last digit");
  await noErrors(replay);
  await replay.close();
});
