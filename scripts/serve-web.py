#!/usr/bin/env python3
"""Serves the browser version's folder (build/web/page) as a static host should serve it.

    serve-web.py DIR [--port N]    (or KELVARA_PORT=N; default 8000; 0 takes any free port)

On 127.0.0.1 only. Each file goes out as its precompressed NAME.br or NAME.gz beside it (made
by the build) when the browser takes Brotli or gzip, with its type, a validator (ETag) and Cache-Control:
no-cache, so that the browser asks again each time and an unchanged file costs a 304; the
service worker keeps the page for offline play and its own file is never cached by the
browser. Nothing outside the folder is served, a symbolic link that leads out of it included.

Every request is bounded: its line and headers must come whole within REQUEST_SECONDS of the
moment the server waits for them (a connection kept open for the next request too) and within
HEADER_BYTES, and the answer must go out within ANSWER_SECONDS; a connection that takes longer
is closed, so that slow or idle clients hold no thread for long.
"""
import argparse
import errno
import http.server
import os
import pathlib
import sys
import time

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
}

REQUEST_SECONDS = 10
ANSWER_SECONDS = 60
HEADER_BYTES = 16 * 1024
BACKLOG = 1024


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


def file_name(target):
    """The name in the folder a request's target asks for, or None for anything else: the folder
    is flat (no sub-folders, no escapes, no hidden files) and holds only the page's types."""
    path = target.split("?", 1)[0].split("#", 1)[0]
    if not path.startswith("/"):
        return None
    name = path[1:] or "index.html"
    if "%" in name or name.startswith(".") or "/" in name or "\\" in name or "\0" in name:
        return None
    if pathlib.PurePosixPath(name).suffix not in TYPES:
        return None
    return name


def inside(root, name):
    """The file of that name in the folder, where a symbolic link leads only within it; None for
    a name that is no regular file there."""
    try:
        real = (root / name).resolve(strict=True)
    except (OSError, RuntimeError):  # missing, unreadable, a loop of links
        return None
    if real.parent != root or not real.is_file():
        return None
    return real


class Closed(Exception):
    """The client went, or ran out of time or room for its request."""


class RequestReader:
    """What the request handler reads a request from: lines of the socket, each request's within
    its time (REQUEST_SECONDS from start()) and room (HEADER_BYTES)."""

    def __init__(self, connection):
        self.connection = connection
        self.buffer = b""
        self.deadline = 0.0
        self.room = 0
        self.too_long = False

    def start(self):
        self.deadline = time.monotonic() + REQUEST_SECONDS
        self.room = HEADER_BYTES
        self.too_long = False

    def readline(self, limit=-1):
        if self.room <= 0:
            self.too_long = True
            return b""
        wanted = self.room if limit < 0 else min(limit, self.room)
        while b"\n" not in self.buffer[:wanted] and len(self.buffer) < wanted:
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise Closed("too slow")
            self.connection.settimeout(left)
            try:
                data = self.connection.recv(4096)
            except OSError as error:  # the time ran out, or the client went
                raise Closed(str(error)) from error
            if not data:
                break  # the client closed its side: what came is the last line
            self.buffer += data
        end = self.buffer.find(b"\n", 0, wanted)
        cut = end + 1 if end >= 0 else min(len(self.buffer), wanted)
        line, self.buffer = self.buffer[:cut], self.buffer[cut:]
        self.room -= len(line)
        if self.room <= 0 and not line.endswith(b"\n"):
            self.too_long = True
        return line

    def read(self, size=-1):  # no request the server answers has a body
        return b""

    def close(self):
        pass


def handler_for(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "kelvara-serve"
        sys_version = ""
        protocol_version = "HTTP/1.1"
        # Every answer has a status line, a request without a version ("GET /") too.
        default_request_version = "HTTP/1.0"
        # Each answer goes out in one write, and at once: without it, the body of a small
        # answer waited for the acknowledgement of its headers (Nagle's algorithm against the
        # receiver's delayed acknowledgement), tens of milliseconds for each file.
        disable_nagle_algorithm = True

        def setup(self):
            super().setup()
            self.rfile = RequestReader(self.connection)

        def log_message(self, format, *args):  # pylint: disable=redefined-builtin
            pass  # quiet, as ./play is

        def handle_one_request(self):
            self.rfile.start()
            try:
                super().handle_one_request()
            except Closed:
                self.close_connection = True
                return
            except OSError:  # the client went, or took too long, while the answer went out
                self.close_connection = True
                return
            if self.rfile.too_long:
                self.close_connection = True

        def parse_request(self):
            if self.rfile.too_long:
                self.request_version, self.command, self.requestline = "HTTP/1.1", None, ""
                self.send_error(431, "request too large")
                return False
            if not super().parse_request():
                return False
            if self.request_version == "HTTP/0.9":  # an answer without a status line
                self.request_version = "HTTP/1.0"
                self.send_error(400, "HTTP/0.9 is not served")
                return False
            if self.rfile.too_long:
                self.send_error(431, "request too large")
                return False
            # A body is never read, so the connection cannot be read on after one.
            if self.headers.get("Content-Length") or self.headers.get("Transfer-Encoding"):
                self.close_connection = True
            return True

        def send_error(self, code, message=None, explain=None):
            if self.request_version == "HTTP/0.9":  # it would go out without a status line
                self.request_version = "HTTP/1.0"
            self.connection.settimeout(ANSWER_SECONDS)
            super().send_error(code, message, explain)

        def do_HEAD(self):
            self.answer(body=False)

        def do_GET(self):
            self.answer(body=True)

        def answer(self, body):
            name = file_name(self.path)
            file = inside(root, name) if name is not None else None
            if file is None:
                self.send_error(404, "not found")
                return
            taken = accepted(self.headers.get("Accept-Encoding", ""))
            encoding, sent = None, file
            for coding, suffix in (("br", ".br"), ("gzip", ".gz")):
                packed = inside(root, name + suffix) if coding in taken else None
                if packed is not None:
                    encoding, sent = coding, packed
                    break
            try:
                with open(sent, "rb") as opened:
                    stat = os.fstat(opened.fileno())
                    data = opened.read() if body else b""
            except PermissionError:
                self.send_error(403, "not readable")
                return
            except OSError:
                self.send_error(500, "cannot read the file")
                return
            tag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}-{encoding or "identity"}"'
            headers = {
                "Content-Type": TYPES[pathlib.PurePosixPath(name).suffix],
                "Cache-Control": "no-cache",
                "ETag": tag,
                "Vary": "Accept-Encoding",
                "X-Content-Type-Options": "nosniff",
            }
            self.connection.settimeout(ANSWER_SECONDS)
            if self.headers.get("If-None-Match") == tag:
                self.send_response(304)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.end_headers()
                return
            self.send_response(200)
            for key, value in headers.items():
                self.send_header(key, value)
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(stat.st_size))
            # The headers and the body in one write (end_headers would send the headers alone).
            self._headers_buffer.append(b"\r\n")
            self.wfile.write(b"".join(self._headers_buffer) + data)
            self._headers_buffer = []

    return Handler


class Server(http.server.ThreadingHTTPServer):
    # A thousand browsers' connections at once wait to be taken rather than being refused.
    request_queue_size = BACKLOG
    daemon_threads = True
    block_on_close = False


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
    if not root.is_dir():
        print(f"play: {options.folder} is no folder; nothing to serve", file=sys.stderr)
        return 1
    try:
        server = Server(("127.0.0.1", options.port), handler_for(root))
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
