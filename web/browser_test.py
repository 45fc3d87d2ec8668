#!/usr/bin/env python3
"""The browser build played in headless Chromium: two level passes with the autopilot, a picture during
play that shows the scene, a reload with the same profile that continues at the next level, and a
scripted finger (the desktop's input script format, played by the page as touch events on the canvas)
that steers the first level to its end.

Usage: browser_test.py SITE_FOLDER. Prints one line per check; exit 1 when one fails."""
import os
import queue
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# How long the test's server holds what the page asks for under slow/: longer than the game's first
# 30 frames take to come.
SLOW_SECONDS = 8
CONSOLE = re.compile(r'"(.*)", source: ')


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Browser:
    """One headless Chromium run of the page, read line by line from its console on stderr."""

    def __init__(self, url, profile, window="540,1200"):
        command = ["chromium", "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                   "--enable-logging=stderr", "--v=0", "--user-data-dir=" + profile,
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--no-first-run", "--window-size=" + window]
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        self.process = subprocess.Popen(command + [url], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        text=True, errors="replace", start_new_session=True)
        self.lines = []
        self.queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            self.queue.put(line)

    def wait_for(self, predicate, seconds):
        """Console lines until `predicate(lines)` holds; False when the time runs out or Chromium ends."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self.queue.get(timeout=0.2)
            except queue.Empty:
                if self.process.poll() is not None and self.queue.empty():
                    return False
                continue
            found = CONSOLE.search(line)
            if found:
                self.lines.append(found.group(1))
                if predicate(self.lines):
                    return True
        return False

    def close(self):
        try:
            os.killpg(self.process.pid, 15)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
            self.process.wait()


PROGRESS = re.compile(r"level (\d+)(?: \([^)]*\))?: (.*)")
WEBGL_ERROR = re.compile(r"WebGL: [A-Z_]+:|GL_INVALID_|GL_OUT_OF_MEMORY")
CLOSING = re.compile(r"ran (\d+) frames, \d+ level passes?, ([\d.]+) s of game time")


def progress(lines):
    return [line for line in lines if PROGRESS.match(line)]


def level_of(line):
    return int(PROGRESS.match(line).group(1))


def outcome_of(line):
    return PROGRESS.match(line).group(2)


def saved_after_run(lines):
    return any("after the run" in line and line.startswith("storage:") for line in lines)


def png_pixels(path):
    """(width, height, rows of RGB(A) bytes) of an 8-bit RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, chunks, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG layout"
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(chunks)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), left), (abs(guess - up), up), (abs(guess - corner), corner))
                line[x] = (line[x] + near[1]) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def picture_shows_scene(path):
    """The picture is not blank: many colours, and no colour covers nine tenths of it."""
    width, height, channels, rows = png_pixels(path)
    counts = {}
    for row in rows[::4]:
        for x in range(0, width * channels, channels * 4):
            colour = row[x:x + 3]
            counts[colour] = counts.get(colour, 0) + 1
    total = sum(counts.values())
    return len(counts) >= 64 and max(counts.values()) < 0.9 * total, f"{width}x{height}, {len(counts)} colours"


def main():
    site = sys.argv[1]
    work = tempfile.mkdtemp(prefix="mosquito-browser-")
    uploads = os.path.join(work, "uploads")
    os.makedirs(uploads)
    port = free_port()
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "serve.py"), "--port", str(port),
                               "--uploads", uploads, "--slow", str(SLOW_SECONDS), site], start_new_session=True)
    base = f"http://127.0.0.1:{port}/index.html"
    failures = []

    def check(name, ok, detail=""):
        print(f"browser test: {name}: {'ok' if ok else 'FAILED'}{' (' + detail + ')' if detail else ''}")
        sys.stdout.flush()
        if not ok:
            failures.append(name)

    # What WebGL refused, from every run: a refused call draws nothing, and the picture checks cannot
    # tell a missing human from an empty room.
    refused = []

    def play(query, profile, until, seconds=150, window="540,1200"):
        browser = Browser(base + "?" + query, profile, window)
        try:
            done = browser.wait_for(until, seconds)
        finally:
            browser.close()
        refused.extend(line for line in browser.lines if WEBGL_ERROR.search(line))
        return done, browser.lines

    try:
        time.sleep(0.5)
        profile = os.path.join(work, "profile")
        started = time.monotonic()
        done, lines = play("autopilot=1&levels=2", profile,
                           lambda lines: len(progress(lines)) >= 2 and saved_after_run(lines))
        passes = progress(lines)
        check("two autopilot passes",
              done and [level_of(line) for line in passes[:2]] == [1, 2] and
              all(outcome_of(line).startswith("completed in ") for line in passes[:2]),
              "; ".join(passes) or "no progress line; console: " + " | ".join(lines[-5:]))
        first = [line for line in lines if line.startswith("page: first game frame")]
        check("first frame", bool(first), first[0] if first else "no first frame")
        ran = [line for line in lines if line.startswith("ran ")]
        print(f"browser test: first run took {time.monotonic() - started:.1f} s; {ran[0] if ran else 'no closing line'}")

        done, lines = play("autopilot=1&levels=1", profile, lambda lines: len(progress(lines)) >= 1)
        passes = progress(lines)
        check("a reload continues at the next level", bool(passes) and level_of(passes[0]) == 3,
              passes[0] if passes else "no progress line")

        shot = os.path.join(uploads, "shot.png")
        done, lines = play("autopilot=1&screenshot=/shot.png&at-frame=30&upload=1", os.path.join(work, "profile-2"),
                           lambda lines: any(line.startswith("page: picture uploaded") for line in lines), 90)
        shown, detail = picture_shows_scene(shot) if os.path.exists(shot) else (False, "no picture")
        check("a picture during play shows the scene", shown, detail)
        if os.environ.get("MOSQUITO_BROWSER_PICTURE") and os.path.exists(shot):
            shutil.copy(shot, os.environ["MOSQUITO_BROWSER_PICTURE"])

        # The page dispatches the script's fingers as DOM touch events on the canvas. The script counts
        # frames, so the page has the game count each frame as the 1/60 s of game time the script was
        # written for, however long SwiftShader takes to draw it: the run is the same at any load. The
        # server gives the script late, and the game waits for it: its first frames are not lost. A
        # smaller window draws faster (nearly 800 frames at a fixed frame time); Chromium's headless
        # window is never narrower than 500 pixels. The phone's screen is named: the page takes it from
        # the canvas, and headless Chromium's first layout of the page is now and then 56 pixels taller
        # than the usual one, which gives the game another screen and the mosquito another path.
        done, lines = play("touch=slow/input/first-level.jsonl&levels=1&autopilot=0&screen=274x609",
                           os.path.join(work, "profile-3"), lambda lines: any(line.startswith("ran ") for line in lines),
                           240, "360,800")
        passes = progress(lines)
        check("a scripted finger on the canvas steers the stick through level 1",
              bool(passes) and level_of(passes[0]) == 1 and outcome_of(passes[0]).startswith("completed"),
              passes[0] if passes else "no progress line; console: " + " | ".join(lines[-8:]))
        closing = next((line for line in lines if line.startswith("ran ")), "no closing line")
        counted = CLOSING.match(closing)
        check("the scripted run's frames are 1/60 s of game time each",
              bool(counted) and abs(float(counted.group(2)) - int(counted.group(1)) / 60) <= 0.1, closing)
        touches = [line for line in lines if line.startswith("page: touch script: ")]
        check("the scripted finger went down at frame 30 and up at frame 190",
              any(line.startswith("page: touch script: down at frame 30 ") for line in touches) and
              any(line.startswith("page: touch script: up at frame 190 ") for line in touches),
              "; ".join(touches) or "no touch played")
        check("WebGL refused no call", not refused,
              f"{len(refused)} refusals, first: {refused[0]}" if refused else "")
    finally:
        os.killpg(server.pid, 15)
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("browser test: failed: " + ", ".join(failures))
        return 1
    print("browser test: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
