// The page's life in Debian's Chromium, as a phone's browser lives it: the browser killed
// around a save of the options, the page reloaded or closed at once after a change, and really
// hidden behind another tab or a minimised window and shown again; links opened in a new tab;
// and the screen a game that has quit leaves. Each test has a browser of its own: one is killed,
// another hides its pages, a third keeps the popup blocker on. Run by tools/web_test.sh after
// tools/web.sh.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const h = require("./harness.js");

let server;
test.before(async () => {
  server = await h.startServer();
});
test.after(async () => {
  if (server) await server.stop();
});

const options = async (page) => (await h.dump(page)).options;
const stored = (page) => page.evaluate(() => window.orbit.stored());
async function noErrors(page) {
  assert.deepStrictEqual(page.errors, [], "the console shows no errors");
}

// One toggle of the options panel, switched as a player does: open, tap, close.
async function toggle(page, name) {
  await h.tapControl(page, "Options_Button");
  await h.tapControl(page, name);
  await h.tapControl(page, "Options_Close_Button");
  await h.frames(page, 3);
}

// The files of the stored options folder, as the page's file system holds them.
const storedFiles = (page) => page.evaluate(() => FS.readdir("/orbit/config").filter((f) => f[0] !== "."));

// Another tab of the browser brought to the front: the game's page is hidden, as a phone hides
// a page the player switches away from.
async function otherTab(browser) {
  const tab = await browser.newPage();
  await tab.bringToFront();
  return tab;
}

// The browser ended at once, every process of it, with no word to its pages (as a phone's
// system ends a browser in the background). Its profile stays, with what IndexedDB wrote, for
// the browser started again on it.
function killBrowser(browser) {
  let killed = 0;
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    let command;
    try {
      command = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
    } catch (e) {
      continue;  // gone meanwhile
    }
    if (command.includes(browser.profile)) {
      try {
        process.kill(Number(pid), "SIGKILL");
        killed++;
      } catch (e) {
        // ended by the kill of another
      }
    }
  }
  assert.ok(killed > 0, "the browser's processes were found");
}

// The page stops at the moment `moment` names, once it is armed (window.orbitStopAt), as if the
// browser ended it there: a `debugger` statement, which holds the page's thread where it is while
// the test kills it.
//  - "rename": in the save, the new preferences file written whole, not yet renamed over the old
//  - "put": in the store, the new file handed to IndexedDB, its transaction not committed
//  - "commit": in the store, the transaction's commit asked for
async function installStops(page) {
  await page.evaluateOnNewDocument(() => {
    const stopAt = (moment) => {
      if (window.orbitStopAt === moment) {
        window.orbitStopAt = null;
        debugger;  // eslint-disable-line no-debugger
      }
    };
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
      const request = put.apply(this, arguments);
      if (/preferences\.json$/.test(String(key))) stopAt("put");
      return request;
    };
    const commit = IDBTransaction.prototype.commit;
    IDBTransaction.prototype.commit = function () {
      const done = commit.apply(this, arguments);
      if (this.mode === "readwrite") stopAt("commit");
      return done;
    };
    // The game's file system is there once its script has run.
    window.addEventListener("load", () => {
      const rename = FS.rename;
      FS.rename = function (from, to) {
        if (/preferences\.json$/.test(to)) stopAt("rename");
        return rename.apply(this, arguments);
      };
    });
  });
}

test("the browser killed around a save of the options: started again, it has the old options or the new, whole",
  async () => {
    // Killed where: the options the page opened next may have.
    const moments = [
      { name: "before the save (the change in memory only)", stop: null, kept: ["old"] },
      { name: "in the save, before its file replaces the old one", stop: "rename", kept: ["old"] },
      { name: "in the store, its write handed to IndexedDB", stop: "put", kept: ["old", "new"] },
      { name: "in the store, its commit asked for", stop: "commit", kept: ["old", "new"] },
      { name: "right after the store", stop: "stored", kept: ["new"] },
    ];
    for (const moment of moments) {
      const browser = await h.launch();
      let killed = false, restarted = null;
      try {
        const page = await h.open(browser, "desktop");
        await installStops(page);
        await page.goto(server.url);
        await h.waitFor(page, "Stage_Launch_Button");
        // The old options: the log shown, stored by the page going hidden and back.
        await toggle(page, "Log_Toggle");
        const before = await stored(page);
        const tab = await otherTab(browser);
        await h.until(page, (n) => window.orbit.stored() > n, before);
        await page.bringToFront();
        await tab.close();
        const old = await options(page);
        // The new: trails off as well.
        await toggle(page, "Trail_Toggle");
        const now = await options(page);
        assert.notDeepStrictEqual(now, old);

        if (moment.stop === "stored") {
          const n = await stored(page);
          await otherTab(browser);
          await h.until(page, (k) => window.orbit.stored() > k, n);
        } else if (moment.stop) {
          await page.cdp.send("Debugger.enable");
          const stopped = new Promise((done) => page.cdp.once("Debugger.paused", done));
          await page.evaluate((m) => { window.orbitStopAt = m; }, moment.stop);
          // Hidden behind another tab, the game saves its options; the page stops on the way.
          browser.newPage().then((t) => t.bringToFront()).catch(() => {});
          await stopped;
        }
        killBrowser(browser);
        killed = true;

        restarted = await h.launch({ userDataDir: browser.profile });
        const again = await h.open(restarted, "desktop", server.url);
        await h.waitFor(again, "Stage_Launch_Button");
        const found = await options(again);
        const which = JSON.stringify(found) === JSON.stringify(old) ? "old"
          : JSON.stringify(found) === JSON.stringify(now) ? "new" : "neither";
        console.log(`killed ${moment.name}: the ${which} options`);
        assert.ok(moment.kept.includes(which),
          `killed ${moment.name}: ${JSON.stringify(found)} is not ${moment.kept.join(" or ")}`);
        assert.deepStrictEqual(await storedFiles(again), ["preferences.json"], "nothing was moved aside as broken");
        assert.ok(!again.logs.some((l) => /moved aside|could not be (read|stored)/.test(l)), again.logs.join("\n"));
        await noErrors(again);
      } finally {
        if (!killed) await browser.close();
        if (restarted) await h.close(restarted);
        else fs.rmSync(browser.profile, { recursive: true, force: true });
      }
    }
  });

test("an option changed and the page reloaded or its tab closed at once is kept", async () => {
  const browser = await h.launch();
  try {
    let page = await h.open(browser, "phone", server.url);
    await h.waitFor(page, "Stage_Launch_Button");
    for (const way of ["reloaded", "closed"]) {
      const was = (await options(page)).Show_Log;
      await toggle(page, "Log_Toggle");
      assert.strictEqual((await options(page)).Show_Log, !was);
      // Straight away: the page's going away is all the game is told.
      if (way === "reloaded") {
        await page.reload();
      } else {
        await page.close({ runBeforeUnload: false });
        page = await h.open(browser, "phone", server.url);
      }
      await h.waitFor(page, "Stage_Launch_Button");
      assert.strictEqual((await options(page)).Show_Log, !was, `kept when the page was ${way}`);
    }
    await noErrors(page);
  } finally {
    await h.close(browser);
  }
});

// The stage as far as being paused goes: its frame and its clock.
const clock = async (page) => {
  const d = await h.dump(page);
  return { frame: d.frame, time: d.time };
};
const visibility = (page) => page.evaluate(() => document.visibilityState);

test("really hidden (another tab in front, the window minimised), the game pauses and saves its options; shown, it resumes",
  async () => {
    const browser = await h.launch();
    try {
      const page = await h.open(browser, "phone", server.url + "?scene=blue_marble&seed=5");
      await h.waitFor(page, "Launch_Button");
      await h.tapControl(page, "Launch_Button");
      await h.frames(page, 10);
      const windows = await browser.target().createCDPSession();
      const { windowId } = await page.cdp.send("Browser.getWindowForTarget");
      const ways = [
        {
          name: "another tab in front", toggle: "Log_Toggle",
          async hide() {
            // Another page of the game: it reads the options the hidden one saved.
            this.tab = await h.open(browser, "phone", server.url);
            await this.tab.bringToFront();
          },
          async show() {
            await h.waitFor(this.tab, "Stage_Launch_Button");
            this.seen = await options(this.tab);
            await page.bringToFront();
            await this.tab.close();
          },
        },
        {
          name: "the window minimised", toggle: "Trail_Toggle",
          hide: () => windows.send("Browser.setWindowBounds", { windowId, bounds: { windowState: "minimized" } }),
          show: () => windows.send("Browser.setWindowBounds", { windowId, bounds: { windowState: "normal" } }),
        },
      ];
      for (const way of ways) {
        await toggle(page, way.toggle);
        const chosen = await options(page);
        const before = await stored(page);
        await way.hide();
        await h.until(page, (n) => window.orbit.stored() > n, before);  // saved, and stored
        assert.strictEqual(await visibility(page), "hidden", way.name);
        const paused = await clock(page);
        await new Promise((done) => setTimeout(done, 2000));
        assert.deepStrictEqual(await clock(page), paused, `${way.name}: no frame is played while hidden`);

        await way.show();
        assert.strictEqual(await visibility(page), "visible", way.name);
        await h.until(page, (f) => JSON.parse(window.orbit.dump()).frame > f + 2, paused.frame);
        const resumed = await clock(page);
        // From where it was: the two seconds away are not played at once.
        assert.ok(resumed.time - paused.time < 1.5, `${way.name}: resumed at ${resumed.time} from ${paused.time}`);
        assert.deepStrictEqual(await options(page), chosen);
        if (way.seen) assert.deepStrictEqual(way.seen, chosen, "another page of the game has the saved options");
        console.log(`${way.name}: paused at frame ${paused.frame}, resumed; ${await h.shot(page, "phone-resumed")}`);
      }
      await noErrors(page);
    } finally {
      await h.close(browser);
    }
  });

// A scene of the test's own joins the game's content before the game starts (the site ships
// no scene with a link): written into the page's file system among the page's preparations.
async function withScene(page, name, text) {
  await page.evaluateOnNewDocument((sceneName, sceneText) => {
    let module;
    Object.defineProperty(window, "Module", {
      configurable: true,
      get: () => module,
      set: (m) => {
        if (m === module) return;
        module = m;
        m.preRun.push(() => {
          FS.mkdirTree("/content/scenes");
          FS.writeFile(`/content/scenes/${sceneName}.json`, sceneText);
        });
      },
    });
  }, name, text);
}

test("a link opens in a new tab with no way back to the game; only http and https addresses", async () => {
  // The popup blocker on, as in a player's browser: the game opens a link in the frame after
  // the tap, still inside the tap's permission.
  const browser = await h.launch({ ignoreDefaultArgs: ["--disable-popup-blocking"] });
  try {
    const page = await h.open(browser, "phone");
    const scene = fs.readFileSync(path.join(__dirname, "fixtures/link_buttons.json"), "utf8")
      .replaceAll("@SITE@", server.url).replaceAll("@PORT@", new URL(server.url).port);
    await withScene(page, "link_buttons", scene);
    await page.goto(server.url + "?scene=link_buttons");
    await h.waitFor(page, "Web_Link");
    await h.frames(page, 5);
    const title = await page.title();
    const links = [
      { button: "Web_Link", opens: server.url + "linked.html?from=game" },
      { button: "Capital_Link", opens: server.url + "linked.html?from=capitals" },
      { button: "Script_Link", refused: "javascript:" },
      { button: "File_Link", refused: "file:" },
      { button: "Data_Link", refused: "data:" },
    ];
    for (const link of links) {
      const opened = [];
      const seen = (target) => target.type() === "page" && opened.push(target);
      browser.on("targetcreated", seen);
      if (link.opens) {
        // Tapped by hand: the page is hidden behind the new tab as soon as it opens, and plays
        // no frames then.
        await h.waitFor(page, link.button);
        const r = await h.rect(page, link.button);
        await h.touch(page, "touchStart", [{ x: r.x + r.w / 2, y: r.y + r.h / 2 }]);
        await h.frames(page, 2);
        await h.touch(page, "touchEnd", []);
        for (let i = 0; i < 300 && opened.length === 0; i++) await new Promise((done) => setTimeout(done, 100));
        browser.off("targetcreated", seen);
        assert.strictEqual(opened.length, 1, `${link.button} opened one tab`);
        const tab = await opened[0].page();
        await h.until(tab, () => document.readyState === "complete");
        assert.strictEqual(tab.url(), link.opens);
        assert.deepStrictEqual(await tab.evaluate(() => ({ opener: window.opener, referrer: document.referrer })),
          { opener: null, referrer: "" }, "the new tab cannot reach the game's page, nor is told its address");
        await tab.close();
        await page.bringToFront();
      } else {
        await h.tapControl(page, link.button);
        await h.frames(page, 10);
        await new Promise((done) => setTimeout(done, 1000));
        browser.off("targetcreated", seen);
        assert.deepStrictEqual(opened.map((t) => t.url()), [], `${link.button} opened nothing`);
        assert.ok(page.logs.some((l) => l.includes(`browser: refused to open "${link.refused}`)),
          `${link.button}: the refusal is logged`);
      }
      assert.strictEqual(page.url(), server.url + "?scene=link_buttons", "the game's page stays where it is");
      assert.strictEqual(await page.title(), title, "nothing ran in the game's page");
    }
    // The first tap opened a link, which used up its permission; full screen came at the next.
    assert.ok(await page.evaluate(() => !!document.fullscreenElement), "the page went full screen");
    console.log(await h.shot(page, "phone-links"));
    await noErrors(page);
  } finally {
    await h.close(browser);
  }
});

test("Escape quits: the page says the game has ended, in the browser's language, and plays again; the options were saved",
  async () => {
    const browser = await h.launch();
    try {
      const languages = [
        { language: "en-US", text: "The game has ended.", button: "Play again" },
        { language: "ja-JP", text: "ゲームは終了しました。", button: "もう一度遊ぶ" },
      ];
      for (const l of languages) {
        const page = await h.open(browser, "desktop");
        await page.evaluateOnNewDocument((language) => {
          Object.defineProperty(navigator, "language", { get: () => language });
          Object.defineProperty(navigator, "languages", { get: () => [language] });
        }, l.language);
        // From the start, as a player comes: the stored options are read on the way to the menu.
        await page.goto(server.url);
        await h.tapControl(page, "Stage_Launch_Button");
        await h.until(page, () => JSON.parse(window.orbit.dump()).scene === "blue_marble" && window.orbit.rect("Options_Button"));
        await toggle(page, "Log_Toggle");
        const chosen = await options(page);
        const before = await stored(page);
        await page.keyboard.press("Escape");
        await h.until(page, () => getComputedStyle(document.getElementById("ended")).display !== "none");
        const shown = await page.evaluate(() => ({
          text: document.getElementById("ended-text").textContent,
          button: document.getElementById("play-again").textContent,
          lang: document.getElementById("ended").lang,
        }));
        assert.deepStrictEqual(shown, { text: l.text, button: l.button, lang: l.language.slice(0, 2) });
        await h.until(page, (n) => window.orbit.stored() > n, before);  // the options saved on quitting
        console.log(`${l.language}: ${await h.shot(page, `desktop-ended-${l.language}`)}`);

        // Playing again opens the game afresh, with the options as they were.
        await Promise.all([page.waitForNavigation(), page.click("#play-again")]);
        await h.waitFor(page, "Stage_Launch_Button");
        assert.deepStrictEqual(await options(page), chosen);
        assert.strictEqual(await page.evaluate(() => getComputedStyle(document.getElementById("ended")).display), "none");
        await noErrors(page);
        await page.close();
      }
    } finally {
      await h.close(browser);
    }
  });
