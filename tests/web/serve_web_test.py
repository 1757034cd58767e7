#!/usr/bin/env python3
"""./play --web's server (scripts/serve-web.py) from outside, on 127.0.0.1: a thousand
connections at once, a thousand slow ones, links out of its folder, a file it cannot read, a
missing folder, requests too large, and a stream of random requests, none of which may reach
outside the folder, end the server or leave it silent."""
import errno
import importlib.util
import os
import pathlib
import random
import re
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SERVER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "serve-web.py"
# What a test gives the server at most to do a thing it waits for; the thing itself ends the wait.
PATIENCE = 120
PAGE = b"<!doctype html><title>Kelvara</title>\n" * 40
SECRET = b"a file outside the served folder\n"


def load_server_module():
    found = importlib.util.spec_from_file_location("serve_web", SERVER)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def drop_to_nobody():
    os.setgid(65534)
    os.setgroups([])
    os.setuid(65534)


class Served:
    """The server on a free port for the folder, ended when the test is done with it."""

    def __init__(self, folder, as_nobody=False):
        # The system's Python, which any user may run (root's own may be in its home).
        python = "/usr/bin/python3" if as_nobody else sys.executable
        self.process = subprocess.Popen(
            [python, str(SERVER), str(folder), "--port", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=drop_to_nobody if as_nobody else None)
        line = self.process.stdout.readline().decode()
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not found:
            self.close()
            raise AssertionError("the server did not start: " + self.errors())
        self.port = int(found.group(1))

    def errors(self):
        return self.process.stderr.read().decode() if self.process.poll() is not None else ""

    def threads(self):
        status = pathlib.Path(f"/proc/{self.process.pid}/status").read_text()
        return int(re.search(r"^Threads:\s+(\d+)", status, re.M).group(1))

    def close(self):
        if self.process.stderr.closed:
            return ""
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()
        stderr = self.process.stderr.read().decode()
        self.process.stdout.close()
        self.process.stderr.close()
        return stderr


def exchange(port, request, patience=PATIENCE):
    """Sends the bytes and reads until the server closes the connection."""
    with socket.create_connection(("127.0.0.1", port), timeout=patience) as connection:
        try:
            connection.sendall(request)
            connection.shutdown(socket.SHUT_WR)
        except OSError as error:
            # A request the server refuses before it has read all of it (too large) is answered
            # and closed at once, which resets the connection if its rest came meanwhile: the
            # answer is still there to read, and the reading below ends at the reset.
            if error.errno not in (errno.EPIPE, errno.ECONNRESET, errno.ENOTCONN):
                raise
        reply = b""
        while True:
            try:
                data = connection.recv(65536)
            except ConnectionResetError:
                break
            if not data:
                break
            reply += data
        return reply


def get(port, target, headers=""):
    reply = exchange(port, f"GET {target} HTTP/1.1\r\nHost: x\r\n{headers}Connection: close\r\n\r\n"
                     .encode("latin-1"))
    head, _, body = reply.partition(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1]) if head.startswith(b"HTTP/1.1 ") else None
    return status, body


class ServeWebTest(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="kelvara-serve-"))
        self.work.chmod(0o755)
        self.folder = self.work / "page"
        self.folder.mkdir()
        (self.folder / "index.html").write_bytes(PAGE)
        (self.folder / "kelvara.js").write_bytes(b"'use strict';\n")
        (self.work / "secret.html").write_bytes(SECRET)
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.close()
        shutil.rmtree(self.work)

    def serve(self, **options):
        server = Served(self.folder, **options)
        self.servers.append(server)
        return server

    def test_a_thousand_connections_at_once_are_all_served(self):
        server = self.serve()
        # The queue of connections not yet taken is long enough for them all.
        listening = subprocess.run(["ss", "-Hltn", f"sport = :{server.port}"],
                                   capture_output=True, text=True, check=False).stdout.split()
        somaxconn = int(pathlib.Path("/proc/sys/net/core/somaxconn").read_text())
        if listening and somaxconn >= 1024:
            self.assertGreaterEqual(int(listening[2]), 1024, listening)
        connections = []
        request = b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
        for _ in range(1000):
            connection = socket.create_connection(("127.0.0.1", server.port), timeout=PATIENCE)
            connection.sendall(request)
            connections.append(connection)
        replies = {connection: b"" for connection in connections}
        selector = selectors.DefaultSelector()
        for connection in connections:
            connection.setblocking(False)
            selector.register(connection, selectors.EVENT_READ)
        deadline = time.monotonic() + PATIENCE
        while selector.get_map() and time.monotonic() < deadline:
            for key, _ in selector.select(timeout=1):
                data = key.fileobj.recv(65536)
                replies[key.fileobj] += data
                if not data:
                    selector.unregister(key.fileobj)
                    key.fileobj.close()
        served = sum(reply.startswith(b"HTTP/1.1 200 ") and reply.endswith(PAGE)
                     for reply in replies.values())
        for connection in connections:
            connection.close()
        self.assertEqual(served, 1000)

    def test_slow_connections_are_closed_and_block_no_other_request(self):
        server = self.serve()
        slow = [socket.create_connection(("127.0.0.1", server.port), timeout=PATIENCE)
                for _ in range(1000)]
        request = b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X-Slow: " + b"." * 200
        stop = threading.Event()

        def one_byte_a_second():
            for byte in request:
                for connection in slow:
                    try:
                        connection.send(bytes([byte]))
                    except OSError:
                        pass
                if stop.wait(1):
                    return

        sender = threading.Thread(target=one_byte_a_second)
        sender.start()
        try:
            self.assertEqual(get(server.port, "/")[0], 200)
            # Each slow connection is closed by the server: its read ends.
            closed = 0
            selector = selectors.DefaultSelector()
            for connection in slow:
                selector.register(connection, selectors.EVENT_READ)
            deadline = time.monotonic() + PATIENCE
            while selector.get_map() and time.monotonic() < deadline:
                for key, _ in selector.select(timeout=1):
                    try:
                        data = key.fileobj.recv(65536)
                    except OSError:
                        data = b""
                    if not data:
                        selector.unregister(key.fileobj)
                        closed += 1
            self.assertEqual(closed, 1000)
        finally:
            stop.set()
            sender.join()
            for connection in slow:
                connection.close()
        # And their threads are gone.
        deadline = time.monotonic() + PATIENCE
        while server.threads() > 4 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertLessEqual(server.threads(), 4)
        self.assertEqual(get(server.port, "/")[0], 200)

    def test_links_lead_only_within_the_folder(self):
        (self.folder / "alias.html").symlink_to("index.html")
        (self.folder / "out.html").symlink_to(self.work / "secret.html")
        (self.folder / "up.html").symlink_to("../secret.html")
        (self.folder / "loop.html").symlink_to("loop.html")
        (self.folder / "kelvara.js.gz").symlink_to(self.work / "secret.html")
        server = self.serve()
        self.assertEqual(get(server.port, "/alias.html"), (200, PAGE))
        for name in ("out.html", "up.html", "loop.html"):
            status, body = get(server.port, "/" + name)
            self.assertEqual(status, 404, name)
            self.assertNotIn(SECRET, body, name)
        # A precompressed file that leads out is not taken: the plain one goes out.
        status, body = get(server.port, "/kelvara.js", "Accept-Encoding: gzip\r\n")
        self.assertEqual((status, body), (200, b"'use strict';\n"))
        self.assertEqual(server.close(), "")

    def test_a_file_it_cannot_read_gets_a_refusal_and_no_traceback(self):
        locked = self.folder / "locked.js"
        locked.write_bytes(b"never sent\n")
        locked.chmod(0)
        server = self.serve(as_nobody=os.geteuid() == 0)
        status, body = get(server.port, "/locked.js")
        self.assertEqual(status, 403)
        self.assertNotEqual(body, b"")
        self.assertNotIn(b"never sent", body)
        self.assertEqual(get(server.port, "/")[0], 200)
        self.assertEqual(server.close(), "")

    def test_a_missing_folder_is_refused_in_one_line(self):
        for folder in (self.work / "missing", self.work / "secret.html"):
            run = subprocess.run([sys.executable, str(SERVER), str(folder), "--port", "0"],
                                 capture_output=True, text=True, timeout=PATIENCE, check=False)
            self.assertEqual(run.returncode, 1, folder)
            self.assertEqual(run.stdout, "", folder)
            self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
            self.assertIn(str(folder), run.stderr)

    def test_a_request_too_large_is_refused(self):
        server = self.serve()
        for request in (b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n",
                        b"GET / HTTP/1.1\r\n" + (b"X-Big: " + b"b" * 200 + b"\r\n") * 100 + b"\r\n",
                        b"GET / HTTP/1.1\r\n" + (b"X-Many: c\r\n" * 2000) + b"\r\n"):
            reply = exchange(server.port, request)
            self.assertRegex(reply, rb"^HTTP/1\.1 (414|431) ", request[:40])
        self.assertEqual(get(server.port, "/")[0], 200)
        self.assertEqual(server.close(), "")

    def test_random_requests_reach_nothing_outside_and_keep_the_server_answering(self):
        (self.folder / "up.html").symlink_to("../secret.html")
        (self.folder / "kelvara.js.br").write_bytes(b"br bytes")
        server = self.serve()
        sent = {"index.html": {PAGE}, "kelvara.js": {b"'use strict';\n", b"br bytes"}}
        pieces = ["/", ".", "..", "%2e", "%2f", "%00", "\\", "?", "#", "index.html", "kelvara.js",
                  "up.html", "secret.html", ".br", ".gz", "page", "\u00e9", "*", " ", "~"]
        header_lines = ["Host: x", "Accept-Encoding: br", "Accept-Encoding: gzip;q=0, br;q=0",
                        "Accept-Encoding: \u00ff\u00fe", "If-None-Match: \"x\"", "Content-Length: 5",
                        "Transfer-Encoding: chunked", "Connection: keep-alive", ": empty",
                        "No-Colon", "X: " + "y" * 300]
        methods = ["GET", "HEAD", "POST", "PUT", "get", "", "BREW", "GET GET"]
        versions = ["HTTP/1.1", "HTTP/1.0", "HTTP/0.9", "HTTP/2.0", "HTTP/1.1 x", ""]
        generator = random.Random(26)
        statuses = set()
        for case in range(1500):
            target = "/" + "".join(generator.choice(pieces)
                                   for _ in range(generator.randrange(4)))
            if generator.random() < 0.1:
                target = target[1:]
            lines = [f"{generator.choice(methods)} {target} {generator.choice(versions)}"]
            lines += generator.sample(header_lines, generator.randrange(4))
            request = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8")
            if generator.random() < 0.1:
                request = bytes(generator.randrange(256) for _ in range(generator.randrange(200)))
            if generator.random() < 0.1:
                request = request[:generator.randrange(len(request) + 1)]
            reply = exchange(server.port, request)
            self.assertNotIn(SECRET, reply, request)
            if not reply:
                continue  # closed without an answer: a request cut short
            found = re.match(rb"HTTP/1\.[01] (\d{3}) ", reply)
            self.assertIsNotNone(found, (request, reply[:80]))
            status = int(found.group(1))
            statuses.add(status)
            self.assertIn(status, {200, 304, 400, 404, 414, 431, 501, 505}, request)
            if status == 200:
                # The target as the request line's words give it.
                seen = request.split(b"\r\n", 1)[0].decode("latin-1").split()[1]
                if seen.startswith("//"):  # taken as one, as Python's HTTP server does
                    seen = "/" + seen.lstrip("/")
                name = seen.split("?", 1)[0].split("#", 1)[0][1:] or "index.html"
                self.assertIn(name, sent, request)
                body = reply.split(b"\r\n\r\n", 1)[1]
                if not request.startswith(b"HEAD"):
                    self.assertTrue(any(body.startswith(whole) for whole in sent[name]), request)
        self.assertTrue({200, 400, 404} <= statuses, statuses)
        self.assertEqual(get(server.port, "/")[0], 200)
        self.assertEqual(server.close(), "")

    def test_names_taken_from_random_targets_stay_in_the_folder(self):
        module = load_server_module()
        root = self.folder.resolve()
        generator = random.Random(9)
        alphabet = "/.%\\?#\0abc.htmljsw~ \u00e9"
        for _ in range(100000):
            target = "".join(generator.choice(alphabet) for _ in range(generator.randrange(12)))
            name = module.file_name(target)
            if name is None:
                continue
            self.assertNotIn("/", name)
            self.assertFalse(name.startswith("."), target)
            self.assertEqual((root / name).parent, root)
            file = module.inside(root, name)
            self.assertTrue(file is None or file.parent == root)


if __name__ == "__main__":
    unittest.main()
