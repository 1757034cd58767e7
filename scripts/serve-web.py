#!/usr/bin/env python3
"""Serves the browser version's folder (build/web/page) as a static host should serve it.

    serve-web.py DIR [--port N]    (or KELVARA_PORT=N; default 8000; 0 takes any free port)

On 127.0.0.1 only. Each file goes out as its precompressed NAME.br or NAME.gz beside it (made
by the build) when the browser takes Brotli or gzip, with its type, a validator (ETag) and Cache-Control:
no-cache, so that the browser asks again each time and an unchanged file costs a 304; the
service worker keeps the page for offline play and its own file is never cached by the
browser. Nothing outside the folder is served.
"""
import argparse
import errno
import http.server
import os
import pathlib
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
}


def accepted(header):
    """The content codings an Accept-Encoding header takes (those not given q=0)."""
    taken = set()
    for part in header.split(","):
        coding, *parameters = [piece.strip() for piece in part.split(";")]
        refused = any(p.replace(" ", "") in ("q=0", "q=0.0", "q=0.00", "q=0.000")
                      for p in parameters)
        if coding and not refused:
            taken.add(coding.lower())
    return taken


def handler_for(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "kelvara-serve"
        sys_version = ""
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):  # pylint: disable=redefined-builtin
            pass  # quiet, as ./play is

        def do_HEAD(self):
            self.answer(body=False)

        def do_GET(self):
            self.answer(body=True)

        def find(self):
            path = self.path.split("?", 1)[0].split("#", 1)[0]
            if not path.startswith("/"):
                return None
            name = path[1:] or "index.html"
            if "%" in name or name.startswith(".") or "/" in name or "\\" in name:
                return None  # the folder is flat: no sub-folders, no escapes
            file = root / name
            if pathlib.Path(name).suffix not in TYPES:
                return None
            return file if file.is_file() else None

        def answer(self, body):
            file = self.find()
            if file is None:
                self.send_error(404, "not found")
                return
            taken = accepted(self.headers.get("Accept-Encoding", ""))
            encoding, sent = None, file
            for name, suffix in (("br", ".br"), ("gzip", ".gz")):
                packed = file.with_name(file.name + suffix)
                if name in taken and packed.is_file():
                    encoding, sent = name, packed
                    break
            stat = sent.stat()
            tag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}-{encoding or "identity"}"'
            headers = {
                "Content-Type": TYPES[file.suffix],
                "Cache-Control": "no-cache",
                "ETag": tag,
                "Vary": "Accept-Encoding",
                "X-Content-Type-Options": "nosniff",
            }
            if self.headers.get("If-None-Match") == tag:
                self.send_response(304)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.end_headers()
                return
            data = sent.read_bytes()
            self.send_response(200)
            for key, value in headers.items():
                self.send_header(key, value)
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if body:
                self.wfile.write(data)

    return Handler


def port_number(text):
    if not text.isdigit() or int(text) > 65535:
        raise argparse.ArgumentTypeError(f"'{text}' is no port number (0 to 65535)")
    return int(text)


def main():
    parser = argparse.ArgumentParser(prog="play --web", description="Serves the page's folder.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=port_number,
                        default=os.environ.get("KELVARA_PORT", "8000"),
                        help="the port on 127.0.0.1 (default: $KELVARA_PORT, else 8000)")
    options = parser.parse_args()
    root = pathlib.Path(options.folder).resolve()
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler_for(root))
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print(f"play: port {options.port} is in use; choose another with --port N",
                  file=sys.stderr)
        else:
            print(f"play: cannot serve on port {options.port}: {error.strerror}", file=sys.stderr)
        return 1
    port = server.server_address[1]
    print(f"Kelvara in the browser: http://127.0.0.1:{port}/   (Ctrl+C stops the server)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
