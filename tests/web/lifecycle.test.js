// The page's life in Debian's Chromium, as a phone's browser lives it: the browser killed
// around a save of the options, the page reloaded or closed at once after a change, and really
// hidden behind another tab or a minimised window and shown again. Each test has a browser of
// its own: one is killed, another hides its pages. Run by tools/web_test.sh after tools/web.sh.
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
