// How the browser build lays itself out on a phone and a tablet held either way and on a
// desktop: what the first screens say before any touch, and every control of the menu, a
// stage's HUD, the options panel and its licence page on the screen, none covering another.
// Run by tools/web_test.sh after tools/web.sh.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const h = require("./harness.js");

const shared = h.sharedBrowser(test);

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
  const context = await shared.browser.createBrowserContext();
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
  await page.goto(shared.url + address);
  return page;
}
async function leave(page) {
  assert.deepStrictEqual(page.errors, [], "the console shows no errors");
  await page.context.close();
}

const until = h.until;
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

// The characters a TrueType font maps to glyphs (its Unicode cmap, formats 4 and 12).
function fontCharacters(bytes) {
  const b = Buffer.from(bytes);
  const tables = b.readUInt16BE(4);
  let cmap = -1;
  for (let i = 0; i < tables; i++)
    if (b.toString("latin1", 12 + 16 * i, 16 + 16 * i) === "cmap") cmap = b.readUInt32BE(20 + 16 * i);
  assert.ok(cmap >= 0, "the font has a cmap");
  const mapped = new Set();
  for (let i = 0; i < b.readUInt16BE(cmap + 2); i++) {
    const sub = cmap + b.readUInt32BE(cmap + 8 + 8 * i);
    const format = b.readUInt16BE(sub);
    if (format === 4) {
      const segments = b.readUInt16BE(sub + 6) / 2;
      const ends = sub + 14, starts = ends + 2 * segments + 2;
      const deltas = starts + 2 * segments, offsets = deltas + 2 * segments;
      for (let s = 0; s < segments; s++) {
        const start = b.readUInt16BE(starts + 2 * s), end = b.readUInt16BE(ends + 2 * s);
        const delta = b.readInt16BE(deltas + 2 * s), offset = b.readUInt16BE(offsets + 2 * s);
        for (let c = start; c <= end && c !== 0xffff; c++) {
          const glyph = offset === 0 ? (c + delta) & 0xffff
            : b.readUInt16BE(offsets + 2 * s + offset + 2 * (c - start));
          if (glyph !== 0) mapped.add(c);
        }
      }
    } else if (format === 12) {
      for (let g = 0; g < b.readUInt32BE(sub + 12); g++) {
        const group = sub + 16 + 12 * g;
        for (let c = b.readUInt32BE(group); c <= b.readUInt32BE(group + 4); c++) mapped.add(c);
      }
    }
  }
  return mapped;
}

// Every character of every text in the game's content (scenes, templates, decks).
function contentCharacters() {
  const fs = require("fs");
  const path = require("path");
  const chars = new Set();
  const walk = (v) => {
    if (typeof v === "string") for (const c of v) chars.add(c.codePointAt(0));
    else if (v && typeof v === "object") Object.values(v).forEach(walk);
  };
  const folder = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, e.name);
      if (e.isDirectory()) folder(file);
      else if (e.name.endsWith(".json")) walk(JSON.parse(fs.readFileSync(file, "utf8")));
    }
  };
  folder(path.resolve(__dirname, "../../content"));
  return [...chars].filter((c) => c >= 0x20);
}

test("the site's Japanese font draws every character of the game's texts", async () => {
  // The site carries the Japanese font cut to the game's characters; a character left out is
  // drawn as a box (the hint's ideographic spaces were).
  const page = await visit("phone upright", "", "ja-JP");
  await shown(page, "Stage_Launch_Button");
  const font = await page.evaluate(() =>
    Array.from(FS.readFile("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")));
  const mapped = fontCharacters(font);
  const missing = contentCharacters().filter((c) => !mapped.has(c)).map((c) => "U+" + c.toString(16));
  assert.deepStrictEqual(missing, [], "characters the site's font lacks");
  await leave(page);
});

const optionPage = ["Rendering_Label", "Rendering_Toggle_0", "Rendering_Toggle_1", "Rendering_Toggle_2",
  "Target_FPS_Label", "Target_FPS_Toggle_0", "Target_FPS_Toggle_1", "Bloom_Toggle", "Trail_Toggle",
  "Shade_Toggle", "Log_Toggle", "BGM_Toggle", "Sound_Toggle", "Debris_Toggle", "License_Button",
  "Options_Close_Button"];
const licencePage = ["Page_Text", "License_Text", "Prev_Library_Button", "Prev_Page_Button",
  "Next_Page_Button", "Next_Library_Button", "License_Close_Button"];

test("the options panel and its licence pages are whole and answer touches on every screen", async () => {
  // Upright, the panel made for landscape was cut off at both sides, and the licence page's
  // buttons ran into one another.
  for (const screen of Object.keys(screens)) {
    const page = await visit(screen, "?scene=blue_marble&seed=6");
    await press(page, "Options_Button");
    await shown(page, "Debris_Toggle");
    await h.frames(page, 5);
    await expectLaidOut(page, optionPage, `${screen}, the options`);
    // The last toggle, once off the screen's edge, answers.
    const was = (await h.dump(page)).options.Spawn_Debris;
    await press(page, "Debris_Toggle");
    await until(page, (w) => JSON.parse(window.orbit.dump()).options.Spawn_Debris === !w, was);
    console.log(`${screen}: ${await h.shot(page, `options-${screen.replace(/[ :]/g, "-")}`)}`);

    await press(page, "License_Button");
    await shown(page, "License_Close_Button");
    await h.frames(page, 5);
    await expectLaidOut(page, licencePage, `${screen}, the licences`);
    await press(page, "Next_Library_Button");
    await until(page, () => /^SDL2 2\.26 /.test(JSON.parse(window.orbit.dump()).texts["Options/License_Page/Page_Text"]));
    console.log(`${screen}: ${await h.shot(page, `licences-${screen.replace(/[ :]/g, "-")}`)}`);
    await leave(page);
  }
});

const menu = ["Options_Button", "Game_Title_Text", "Stage_Title_Text", "Stage_Prev_Button", "Stage_Next_Button",
  "Description_En_Text", "Stage_Launch_Button"];
const hud = ["Count_Text", "Limit_Text", "Limit_Button", "Prev_Button", "Name_Text", "Next_Button",
  "Closest_Text", "Surface_Text", "Speed_Text", "Boost_Text", "Planet_Minus_Button", "Planet_Name_Text",
  "Planet_Plus_Button", "Camera_Button", "Time_Scale_Button", "Menu_Button", "FPS_Text", "Options_Button",
  "Rewind_Button", "Path_Toggle", "Random_On_Button", "Boost_Label", "Boost_Slider", "Launch_Button",
  "Log_Panel"];

test("the menu and a stage's HUD, with its event log, are whole and apart on every screen", async () => {
  // Upright on a phone the planet switch covered "Satellite = ...", and the event log ran
  // under the launch controls.
  for (const screen of Object.keys(screens)) {
    const page = await visit(screen, "");
    await shown(page, "Stage_Launch_Button");
    await h.frames(page, 5);
    await expectLaidOut(page, menu, `${screen}, the menu`);
    // The message of a stage that failed to open (empty until then) fits across the screen.
    await expectLaidOut(page, ["Load_Error_Text"], `${screen}, the menu`);

    await press(page, "Stage_Launch_Button");
    await until(page, () => JSON.parse(window.orbit.dump()).scene === "blue_marble" && window.orbit.rect("Launch_Button"));
    await press(page, "Options_Button");
    await press(page, "Log_Toggle");
    await press(page, "Options_Close_Button");
    const before = await h.objects(page);
    await press(page, "Launch_Button");
    await until(page, (n) => JSON.parse(window.orbit.dump()).objects.length > n, before);
    await h.frames(page, 30);
    assert.strictEqual((await h.dump(page)).options.Show_Log, true);
    await expectLaidOut(page, hud, `${screen}, the HUD`);
    console.log(`${screen}: ${await h.shot(page, `hud-${screen.replace(/[ :]/g, "-")}`)}`);
    await leave(page);
  }
});
