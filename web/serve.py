#!/usr/bin/env python3
"""Serves the browser build's folder: static files with the wasm type, no caching of the page."""
import argparse
import functools
import http.server
import os
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        # The browser test's server answers what it asks for under /slow/ late, with the file of the
        # same name outside it: a page whose script comes after the game could have started.
        if self.server.slow and self.path.startswith("/slow/"):
            time.sleep(self.server.slow)
            self.path = self.path[len("/slow"):]
        super().do_GET()

    def do_POST(self):
        # Only the browser test's server takes uploads (pictures the page was asked to send), and
        # only plain file names into its own folder.
        name = self.path.rsplit("/", 1)[-1]
        if not self.server.uploads or not self.path.startswith("/upload/") or not name or \
                not all(c.isalnum() or c in "-_." for c in name) or name.startswith("."):
            self.send_error(403)
            return
        length = int(self.headers.get("Content-Length", "0"))
        if length <= 0 or length > 64 * 1024 * 1024:
            self.send_error(413)
            return
        with open(os.path.join(self.server.uploads, name), "wb") as out:
            out.write(self.rfile.read(length))
        self.send_response(204)
        self.end_headers()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--uploads", help="folder that takes POST /upload/NAME (tests only)")
    parser.add_argument("--slow", type=float, default=0.0,
                        help="seconds before GET /slow/NAME is answered with NAME (tests only)")
    parser.add_argument("folder")
    options = parser.parse_args()
    handler = functools.partial(Handler, directory=options.folder)
    with http.server.ThreadingHTTPServer((options.bind, options.port), handler) as server:
        server.uploads = options.uploads
        server.slow = options.slow
        server.serve_forever()


if __name__ == "__main__":
    main()
