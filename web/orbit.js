// The page around the game: what the game is started with (the address's scene, seed and
// record), the browser's lasting storage for the options, the page's lifecycle, a touch screen
// that never scrolls or zooms the page, the screen a game that has ended leaves, and
// window.orbit for the browser tests.
"use strict";
(function () {
  const params = new URLSearchParams(window.location.search);
  const args = [];
  if (params.get("scene")) args.push("--scene", params.get("scene"));
  if (params.get("seed")) args.push("--seed", params.get("seed"));
  if (/^\d+$/.test(params.get("frames") || "")) args.push("--frames", params.get("frames"));
  // ?input=FILE plays a record (or any input script) of this site's own: fetched before the
  // game starts, then given to it as --input.
  const inputPath = "/orbit/input.txt";
  let input = null;
  if (params.get("input")) {
    const address = new URL(params.get("input"), window.location.href);
    if (address.origin === window.location.origin) {
      input = address.href;
      args.push("--input", inputPath);
    } else {
      console.warn("orbit: an input script is read only from this site");
    }
  }
  const recording = params.get("record") === "1";
  const recordPath = "/orbit/data/record.txt";
  if (recording) args.push("--record", recordPath);

  // The options folder's lasting copy, in IndexedDB through Emscripten's IDBFS. A save is
  // stored at once, in the same task as the save itself: the page may be ended right after it
  // (a reload, a closed tab, a phone ending a page in the background), and IDBFS's own
  // synchronisation first reads back what IndexedDB holds, over several tasks, which a page
  // being unloaded never finishes. So the page keeps what IndexedDB holds (IDBFS's "remote set":
  // the entries it read at start, then those it stored) and hands IDBFS's reconcile the folder
  // against that, which writes every changed file in one IndexedDB transaction, committed at
  // once: a page ended at any moment leaves the stored folder as it was or as it is now.
  const configFolder = "/orbit/config";
  let known = null;      // IDBFS's entries of what IndexedDB holds, null while not known
  let readable = false;  // whether the stored options were read at start
  let stored = 0, refusedLogged = false;
  function entries(set) {
    const copy = {};
    for (const path of Object.keys(set.entries)) copy[path] = set.entries[path];
    return copy;
  }
  function store() {
    // Options that could not be read are not written over with others.
    if (!readable) {
      if (!refusedLogged) console.warn("orbit: the stored options could not be read; they are not written over");
      refusedLogged = true;
      return;
    }
    const mount = FS.lookupPath(configFolder).node.mount;
    // What IndexedDB holds is not known (a store failed): IDBFS reads it back first.
    const resync = () => {
      known = null;
      FS.syncfs(false, (error) => {
        if (error) return console.warn("orbit: the options could not be stored:", error);
        IDBFS.getLocalSet(mount, (e, local) => { if (!e) known = entries(local); });
        stored++;
      });
    };
    const failed = (error) => {
      console.warn("orbit: the options could not be stored:", error);
      resync();
    };
    if (!known) return resync();
    // The database is open since the options were read: IDBFS hands it over at once.
    IDBFS.getDB(mount.mountpoint, (error, db) => {
      if (error) return failed(error);
      IDBFS.getLocalSet(mount, (error, local) => {
        if (error) return failed(error);
        let transaction = null, settled = false;
        const settle = (error) => {
          if (settled) return;
          settled = true;
          if (error) failed(error);
          else stored++;
        };
        const remote = { type: "remote", entries: known, db: { transaction: (...args) => {
          transaction = db.transaction(...args);
          transaction.addEventListener("abort", () => settle(transaction.error || "the transaction was ended"));
          return transaction;
        } } };
        known = entries(local);
        IDBFS.reconcile(local, remote, settle);
        // Every request is made by now: commit without waiting for the task to end.
        if (transaction && transaction.commit) transaction.commit();
      });
    });
  }

  function download(path) {
    const data = FS.readFile(path);
    const name = path.substring(path.lastIndexOf("/") + 1);
    const type = name.endsWith(".png") ? "image/png" : "text/plain";
    const url = URL.createObjectURL(new Blob([data], { type: type }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  const Module = window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => {
      ENV.SDL_VIDEODRIVER = "emscripten";
      ENV.SDL_AUDIODRIVER = "emscripten";
      FS.mkdir("/orbit");
      FS.mkdir("/orbit/config");
      FS.mkdir("/orbit/data");
      // The options live in IndexedDB: read back before the game starts.
      FS.mount(IDBFS, {}, "/orbit/config");
      if (input) {
        addRunDependency("orbit-input");
        fetch(input).then((r) => r.ok ? r.arrayBuffer() : Promise.reject(new Error("HTTP " + r.status)))
          .then((bytes) => FS.writeFile(inputPath, new Uint8Array(bytes)))
          .catch((e) => console.warn("orbit: the input script could not be read:", e))
          .finally(() => removeRunDependency("orbit-input"));
      }
      addRunDependency("orbit-stored-options");
      FS.syncfs(true, (error) => {
        if (error) {
          console.warn("orbit: the stored options could not be read:", error);
        } else {
          // The folder now holds what IndexedDB holds, with the same times.
          readable = true;
          IDBFS.getLocalSet(FS.lookupPath(configFolder).node.mount, (e, local) => {
            if (!e) known = entries(local);
          });
        }
        removeRunDependency("orbit-stored-options");
      });
    }],
    // A file the game finished below its folders: options go to lasting storage, the rest
    // (screenshots) to the player as a download.
    orbitFileWritten: (path) => {
      if (path.startsWith("/orbit/config/")) store();
      else if (path.startsWith("/orbit/data/")) download(path);
    },
    // The game has ended (it quit, with its options saved): a page cannot close itself, so it
    // says so, in the browser's language, and offers to play again.
    orbitEnded: () => {
      attached = false;
      const japanese = /^ja\b/i.test(navigator.language || "");
      const ended = document.getElementById("ended");
      ended.lang = japanese ? "ja" : "en";
      document.getElementById("ended-text").textContent =
        japanese ? "ゲームは終了しました。" : "The game has ended.";
      const again = document.getElementById("play-again");
      again.textContent = japanese ? "もう一度遊ぶ" : "Play again";
      ended.classList.add("shown");
      again.focus();
    },
    orbitAttached: () => {
      attached = started = true;
      document.getElementById("loader").style.display = "none";
      if (recording) document.getElementById("record").style.display = "block";
    },
  };

  // The page being hidden is the application going to the background, at once: a hidden page
  // plays no frames, and a phone may end it without telling.
  // Attached: the game takes the page's hiding and size; started: it answers window.orbit,
  // also once it has ended.
  let hidden = false, attached = false, started = false;
  function background(now) {
    if (now === hidden || !attached) return;
    hidden = now;
    Module._orbit_web_background(now ? 1 : 0);
  }
  document.addEventListener("visibilitychange", () => background(document.visibilityState === "hidden"));
  window.addEventListener("pagehide", () => background(true));
  window.addEventListener("pageshow", () => background(document.visibilityState === "hidden"));

  // The game's window follows the page's size (a phone turned, a window resized).
  window.addEventListener("resize", () => {
    if (attached) Module._orbit_web_resize(Math.round(window.innerWidth), Math.round(window.innerHeight));
  });

  // The game has the whole screen: no scrolling, zooming, text selection or context menu.
  // SDL cancels every touch it reads; the browser hands some touches out as not cancellable
  // (a second tap on the same spot), where cancelling does nothing but print a complaint: skip
  // it there.
  if (window.TouchEvent) {
    const cancel = Event.prototype.preventDefault;
    TouchEvent.prototype.preventDefault = function () {
      if (this.cancelable) cancel.call(this);
    };
  }
  const stop = (e) => e.preventDefault();
  document.addEventListener("contextmenu", stop);
  document.addEventListener("touchmove", stop, { passive: false });
  document.addEventListener("gesturestart", stop);
  document.addEventListener("dblclick", stop);
  document.addEventListener("wheel", (e) => { if (e.ctrlKey) e.preventDefault(); }, { passive: false });

  // Full screen on the first tap: browsers grant it only inside a gesture. Asked once the game
  // has played the frame that handles the tap: asking uses up the tap's permission to open a
  // window, and a tap on a link opens its tab first (full screen is asked again on the next tap).
  let askedFullscreen = false;
  document.addEventListener("touchend", () => {
    if (askedFullscreen) return;
    askedFullscreen = true;
    requestAnimationFrame(() => {
      const root = document.documentElement;
      const ask = root.requestFullscreen || root.webkitRequestFullscreen;
      if (ask) Promise.resolve(ask.call(root, { navigationUI: "hide" })).catch(() => { askedFullscreen = false; });
    });
  });

  document.getElementById("play-again").addEventListener("click", () => window.location.reload());

  document.getElementById("record").addEventListener("click", () => {
    try { download(recordPath); } catch (e) { console.warn("orbit: no record yet"); }
  });

  // For the browser tests: the same JSON as --dump, a control's box in CSS pixels, and how far
  // a rewind has come. Each answers "nothing yet" ("" or null) until the game has started:
  // before, its functions exist but its memory does not.
  window.orbit = {
    // How many times the options have reached lasting storage since the page opened.
    stored: () => stored,
    dump: () => started && Module._orbit_web_dump ? UTF8ToString(Module._orbit_web_dump()) : "",
    // While a rewind plays the stage's frames again: how many it has played, of how many.
    rewinding: () => {
      if (!started || !Module._orbit_web_rewinding) return null;
      const out = Module._malloc(8);
      const on = Module._orbit_web_rewinding(out);
      const done = HEAP32[out >> 2], total = HEAP32[(out >> 2) + 1];
      Module._free(out);
      return on ? { done, total } : null;
    },
    rect: (name) => {
      if (!started || !Module._orbit_web_rect) return null;
      const size = lengthBytesUTF8(name) + 1;
      const text = Module._malloc(size);
      const out = Module._malloc(16);
      stringToUTF8(name, text, size);
      const found = Module._orbit_web_rect(text, out);
      const box = Array.from(HEAPF32.subarray(out >> 2, (out >> 2) + 4));
      Module._free(text);
      Module._free(out);
      if (!found) return null;
      const canvas = Module.canvas;
      const scale = canvas.width / canvas.getBoundingClientRect().width || 1;
      return { x: box[0] / scale, y: box[1] / scale, w: box[2] / scale, h: box[3] / scale };
    },
  };

  // Browsers run service workers only for pages served over HTTPS or from this machine.
  if ("serviceWorker" in navigator && window.isSecureContext)
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("orbit: no offline copy:", e));
  else
    console.warn("orbit: no offline copy: the page is not served over HTTPS");
})();
