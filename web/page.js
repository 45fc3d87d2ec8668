// The page around the game's WebAssembly build (mosquito.js): the game's options from the URL query
// (the command line's names: ?autopilot=1&levels=3&seed=7), the canvas and the simulated phone
// screen from the window and its devicePixelRatio, the loading bar, the data folder on IndexedDB
// (synced after every change, and when the page is hidden or left), the game's progress lines and
// its log's warnings on the browser console, and a visible note when progress cannot be kept.
"use strict";

(function () {
    const query = new URLSearchParams(location.search);
    const note = document.getElementById("note");
    const loading = document.getElementById("loading");
    const loadingBar = document.getElementById("loading-bar");
    const loadingLabel = document.getElementById("loading-label");
    const canvas = document.getElementById("canvas");
    const dataFolder = "/data";
    const verbose = query.get("verbose") === "1";

    function showNote(text) {
        note.textContent = text;
        note.hidden = false;
        console.warn("page: " + text);
    }

    // Options that take no value on the command line; the page's own options go to no one else.
    const flags = new Set(["stand-in-levels", "offline", "tap-cursor", "debug-lines", "analytics-unavailable"]);
    const pageOnly = new Set(["input", "touch", "lang", "verbose", "upload"]);
    // An input script's times are frames, written for frames of 1/60 s (the desktop's repeatable runs).
    const scriptFrameTime = "0.016667";
    function GameArguments(inputFile, touchUrl) {
        const args = ["--data-dir", dataFolder, "--verbose"];
        for (const [name, value] of query) {
            if (pageOnly.has(name)) {
                continue;
            }
            const off = value === "0" || value === "false";
            if (name === "autopilot") {
                args.push(off ? "--no-autopilot" : "--autopilot");
            } else if (flags.has(name)) {
                if (!off) {
                    args.push("--" + name);
                }
            } else {
                args.push("--" + name, value);
            }
        }
        // The simulated phone is the real one: the canvas in device pixels.
        const ratio = window.devicePixelRatio || 1;
        const box = canvas.getBoundingClientRect();
        if (!query.has("screen") && box.width > 0 && box.height > 0) {
            args.push("--screen", Math.round(box.width * ratio) + "x" + Math.round(box.height * ratio));
        }
        if (!query.has("dpi")) {
            args.push("--dpi", String(Math.round(160 * ratio)));
        }
        if (inputFile) {
            args.push("--input", inputFile);
        }
        // A script counts frames while the game moves by game time: on the browser's clock the same
        // script steers the mosquito elsewhere at another frame rate (SwiftShader's frames take from
        // 40 to 300 ms as the machine's load goes). A scripted run reports the frames' time the
        // scripts are written for, so that it plays as on the desktop; ?frame-time=S chooses another.
        if ((inputFile || touchUrl) && !query.has("frame-time")) {
            args.push("--frame-time", scriptFrameTime);
        }
        return args;
    }

    // The game's log lines come as "[Kind] text", followed by stack-trace lines of the same entry.
    let lastKind = "Info";
    function LogLine(text) {
        const kind = /^\[(\w+)\]/.exec(text);
        if (kind) {
            lastKind = kind[1];
        }
        if (lastKind === "Warning") {
            console.warn(text);
        } else if (lastKind === "Error" || lastKind === "Exception" || lastKind === "Assert") {
            console.error(text);
        } else if (!kind && text.startsWith("mosquito:")) {
            console.error(text); // the host's own messages (a store that cannot be written, …)
            showNote(text.replace(/^mosquito: /, ""));
        } else if (verbose) {
            console.info(text);
        }
    }

    // IndexedDB: loaded before the game starts. A store's commit (an fsync) writes the folder through
    // to IndexedDB itself before it returns; this writes back the other changes (the log) after the
    // frame that made them, and everything when the page is hidden or left.
    let storageWorks = true;
    let gameEnded = false; // the game has printed its closing line
    let syncing = false;
    let syncAgain = false;
    let syncsDone = 0;
    function SyncStorage(reason) {
        if (!storageWorks) {
            return;
        }
        if (syncing) {
            syncAgain = true;
            return;
        }
        syncing = true;
        Module.FS.syncfs(false, error => {
            syncing = false;
            if (error) {
                storageWorks = false;
                showNote("Progress cannot be saved in this browser (" + error + "); the game plays on without saving.");
                return;
            }
            ++syncsDone;
            if (syncAgain) {
                syncAgain = false;
                SyncStorage("change");
                return;
            }
            if (verbose || syncsDone === 1 || reason !== "change" || gameEnded) {
                console.log("storage: the data folder is saved in IndexedDB (" + reason + ", sync " + syncsDone +
                            (gameEnded ? ", after the run" : "") + ")");
            }
        });
    }
    let changePending = false;
    function DataChanged(path) {
        if (!path || !path.startsWith(dataFolder + "/") || changePending) {
            return;
        }
        // Every write of a frame is taken in by one sync after it.
        changePending = true;
        setTimeout(() => {
            changePending = false;
            SyncStorage("change");
        }, 0);
    }
    document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") {
            SyncStorage("page hidden");
        }
    });
    window.addEventListener("pagehide", () => SyncStorage("page left"));

    // One tab of the game saves at a time: a second tab's copy of the folder would overwrite the
    // first one's progress. The origin's Web Lock is held for the life of the page.
    function ClaimStorage() {
        if (!navigator.locks) {
            return;
        }
        Module.addRunDependency("storage-claim");
        navigator.locks.request("mosquito-data-folder", { ifAvailable: true }, lock => {
            if (!lock) {
                storageWorks = false;
                showNote("The game is open in another tab: this one plays without saving.");
                Module.removeRunDependency("storage-claim");
                return undefined;
            }
            Module.removeRunDependency("storage-claim");
            return new Promise(() => {}); // held until the page goes
        }).catch(error => {
            console.warn("page: the tab lock cannot be taken (" + error + ")");
            Module.removeRunDependency("storage-claim");
        });
    }

    function MountStorage() {
        const FS = Module.FS;
        FS.mkdir(dataFolder);
        try {
            FS.mount(Module.IDBFS, {}, dataFolder);
        } catch (error) {
            storageWorks = false;
            showNote("Progress cannot be saved in this browser (" + error + "); the game plays on without saving.");
            return;
        }
        Module.addRunDependency("storage");
        FS.syncfs(true, error => {
            if (error) {
                storageWorks = false;
                showNote("Progress cannot be loaded or saved in this browser (" + error +
                         "); the game plays on without saving.");
            }
            // Every change to a file goes through these calls of the file system (SQLite's writes,
            // journal deletes, the file writer's renames): each one marks the folder for a sync.
            for (const name of ["write", "truncate", "ftruncate", "rename", "unlink", "mkdir", "rmdir"]) {
                const original = FS[name];
                FS[name] = function (target, ...rest) {
                    const result = original.call(FS, target, ...rest);
                    const path = typeof target === "string" ? target
                               : typeof target === "number" ? (FS.getStream(target) || {}).path
                               : target && target.path;
                    DataChanged(path && !path.startsWith("/") ? FS.cwd() + "/" + path : path);
                    return result;
                };
            }
            Module.removeRunDependency("storage");
        });
    }

    // Only a language that needs CJK glyphs loads the large fallback font, before the game starts.
    const cjkFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    const language = (query.get("lang") || navigator.language || "en").toLowerCase();
    function LoadCjkFontIfAsked() {
        if (!/^(ja|zh|ko)\b/.test(language)) {
            return;
        }
        Module.addRunDependency("cjk-font");
        fetch("fonts/DroidSansFallbackFull.ttf")
            .then(answer => answer.ok ? answer.arrayBuffer() : Promise.reject(answer.status))
            .then(bytes => {
                Module.FS.mkdirTree("/usr/share/fonts/truetype/droid");
                Module.FS.writeFile(cjkFont, new Uint8Array(bytes));
                console.log("page: the CJK font is loaded for language " + language);
            })
            .catch(error => console.warn("page: the CJK font cannot be loaded (" + error + "); CJK text is not drawn"))
            .finally(() => Module.removeRunDependency("cjk-font"));
    }

    // An input script of the desktop's format (?input=URL), written into the game's file system.
    const inputUrl = query.get("input");
    const inputFile = inputUrl ? "/input.jsonl" : "";
    function LoadInputScript() {
        if (!inputUrl) {
            return;
        }
        Module.addRunDependency("input-script");
        fetch(inputUrl)
            .then(answer => answer.ok ? answer.text() : Promise.reject("HTTP " + answer.status))
            .then(text => Module.FS.writeFile(inputFile, text))
            .catch(error => showNote("The input script " + inputUrl + " cannot be loaded (" + error + ")"))
            .finally(() => Module.removeRunDependency("input-script"));
    }

    // The game's own output: progress lines, its closing line, the picture it was asked for.
    function GameOutput(text) {
        console.log(text);
        if (/^ran \d+ frames/.test(text)) {
            gameEnded = true;
            if (!syncing && !changePending) {
                SyncStorage("run ended");
            }
        }
        const picture = /^picture of frame \d+ written to (.+)$/.exec(text);
        if (picture && query.get("upload") === "1") {
            // For tests: the served folder's upload address takes the picture (scripts/web --serve
            // does not accept uploads; the browser test's server does).
            const bytes = Module.FS.readFile(picture[1]);
            fetch("upload/" + picture[1].split("/").pop(), { method: "POST", body: bytes })
                .then(answer => console.log("page: picture uploaded (HTTP " + answer.status + ")"))
                .catch(error => console.warn("page: the picture cannot be uploaded (" + error + ")"));
        }
    }

    // ?touch=URL plays an input script of the same format as DOM touch and mouse events on the
    // canvas, as a finger would give them: through the browser, SDL's Emscripten back end and the
    // game's input bridge. Frames count the game's frames from the first one. The script is loaded
    // before the game starts: frames that passed before it came would give their events late, at once.
    let touchScript = [];
    let frameNumber = 0;
    const touchUrl = query.get("touch");
    function LoadTouchScript() {
        if (!touchUrl) {
            return;
        }
        Module.addRunDependency("touch-script");
        fetch(touchUrl)
            .then(answer => answer.ok ? answer.text() : Promise.reject("HTTP " + answer.status))
            .then(text => {
                touchScript = text.split("\n").filter(line => line.trim()).map(line => JSON.parse(line));
                console.log("page: touch script of " + touchScript.length + " events");
            })
            .catch(error => showNote("The touch script " + touchUrl + " cannot be loaded (" + error + ")"))
            .finally(() => Module.removeRunDependency("touch-script"));
    }
    const unplayed = new Set();
    function PlayTouches() {
        const box = canvas.getBoundingClientRect();
        while (touchScript.length > 0 && touchScript[0].frame <= frameNumber) {
            const event = touchScript.shift();
            const x = box.left + event.x * box.width;
            const y = box.top + event.y * box.height;
            // Where each finger went down and up, and when: a run that went astray shows whether its
            // touches came and where they landed.
            const pointer = ["down", "move", "up", "mouse-down", "mouse-move", "mouse-up"].includes(event.type);
            if (pointer && (verbose || !event.type.endsWith("move"))) {
                console.log("page: touch script: " + event.type + " at frame " + frameNumber + " (" + x.toFixed(0) +
                            ", " + y.toFixed(0) + " on the " + box.width.toFixed(0) + "x" + box.height.toFixed(0) +
                            " canvas)" + (touchScript.length === 0 ? ", its last event" : ""));
            }
            if (event.type === "down" || event.type === "move" || event.type === "up") {
                const touch = new Touch({ identifier: event.id || 0, target: canvas, clientX: x, clientY: y,
                                          pageX: x, pageY: y, screenX: x, screenY: y });
                const type = { down: "touchstart", move: "touchmove", up: "touchend" }[event.type];
                const touches = event.type === "up" ? [] : [touch];
                canvas.dispatchEvent(new TouchEvent(type, { bubbles: true, cancelable: true, touches: touches,
                                                            targetTouches: touches, changedTouches: [touch] }));
            } else if (event.type.startsWith("mouse-")) {
                const type = { "mouse-down": "mousedown", "mouse-move": "mousemove", "mouse-up": "mouseup" }[event.type];
                canvas.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y,
                                                            screenX: x, screenY: y, button: 0,
                                                            buttons: type === "mouseup" ? 0 : 1 }));
            } else if (!unplayed.has(event.type)) {
                unplayed.add(event.type);
                console.warn("page: the touch script's " + event.type + " events are not played (only fingers " +
                             "and the mouse are)");
            }
        }
    }

    let firstFrame = true;
    window.Module = {
        canvas: canvas,
        arguments: GameArguments(inputFile, touchUrl),
        print: GameOutput,
        printErr: LogLine,
        preRun: [() => {
            Module.ENV.SDL_VIDEODRIVER = "emscripten";
            Module.ENV.MOSQUITO_ASSETS = "/assets"; // where the data file packs them
            if (query.has("lang")) {
                // SDL answers the game's question for the device's languages with this first.
                Module.ENV.SDL_PREFERRED_LOCALES = query.get("lang");
            }
            console.log("page: mosquito " + Module.arguments.join(" "));
            ClaimStorage();
            MountStorage();
            LoadCjkFontIfAsked();
            LoadInputScript();
            LoadTouchScript();
        }],
        setStatus: text => {
            const progress = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
            if (progress) {
                loadingBar.style.width = (100 * Number(progress[1]) / Number(progress[2])).toFixed(1) + "%";
            }
            if (text) {
                loadingLabel.textContent = text.replace(/\s*\(.*\)$/, "");
            }
        },
        onFrameGap: () => {
            ++frameNumber;
            PlayTouches();
            if (firstFrame) {
                firstFrame = false;
                loading.hidden = true;
                console.log("page: first game frame " + performance.now().toFixed(0) + " ms after navigation");
            }
        },
        onAbort: reason => showNote("The game stopped: " + reason),
    };
    window.addEventListener("error", event => showNote("The game stopped: " + event.message));
    // The simulated phone's screen is taken from the canvas once, at the start: a later change of the
    // page's size is said, since the game's screen then differs from the canvas.
    window.addEventListener("resize", () => {
        const box = canvas.getBoundingClientRect();
        console.log("page: the page is resized; the canvas is " + box.width.toFixed(0) + "x" + box.height.toFixed(0) +
                    " CSS pixels");
    });
    // Browsers start audio only after a gesture: the first touch, click or key resumes it.
    const resumeAudio = () => {
        const contexts = (Module.AL && Module.AL.contexts) || {};
        for (const id in contexts) {
            const context = contexts[id] && contexts[id].audioCtx;
            if (context && context.state === "suspended") {
                context.resume();
            }
        }
    };
    for (const type of ["touchstart", "mousedown", "keydown"]) {
        window.addEventListener(type, resumeAudio, { capture: true, passive: true });
    }
})();
