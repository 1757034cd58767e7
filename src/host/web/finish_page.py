#!/usr/bin/env python3
"""Finishes the page's folder for a static host, after the build has put every file in it.

    finish_page.py DIR WORKER

Writes DIR/service-worker.js from WORKER with the build's name (made from the content of
every other file, so a new build is a new worker and a new cache), the files it keeps for
offline play (the app's icons among them) with the digest it checks them against. Then puts
beside each file its
Brotli-compressed NAME.br and gzip-compressed NAME.gz (by zopfli where it is installed, a few
per cent smaller), for a server that sends precompressed files (./play --web, or a static
host's brotli_static and gzip_static). Run it again after any change to the folder.
"""
import gzip
import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys

WORKER = "service-worker.js"


def digest_of(folder, names, keys):
    # The worker checks what it fetched against this before it keeps any of it
    # (page/service-worker.js), so both make it the same way: each file's key (the name it is
    # asked for by), a NUL, its length in decimal, a NUL and its bytes, in the order of the list.
    digest = hashlib.sha256()
    for name, key in zip(names, keys):
        data = (folder / name).read_bytes()
        digest.update(key.encode() + b"\0" + str(len(data)).encode() + b"\0" + data)
    return digest.hexdigest()


def fill(template, constant, value):
    text, found = re.subn(rf"^const {constant} = .*;$", f"const {constant} = {value};",
                          template, count=1, flags=re.M)
    if found != 1:
        raise ValueError(f"the worker has no line 'const {constant} = ...;'")
    return text


def brotli(path):
    return subprocess.run(["brotli", "-q", "11", "-c", str(path)], check=True,
                          stdout=subprocess.PIPE).stdout


def gzip_of(data, path):
    if shutil.which("zopfli"):
        return subprocess.run(["zopfli", "--i15", "-c", str(path)], check=True,
                              stdout=subprocess.PIPE).stdout
    return gzip.compress(data, compresslevel=9, mtime=0)


def main(argv):
    if len(argv) != 3:
        print("usage: finish_page.py DIR WORKER", file=sys.stderr)
        return 2
    folder = pathlib.Path(argv[1])
    template = pathlib.Path(argv[2]).read_text(encoding="utf-8")
    for stale in [*folder.glob("*.gz"), *folder.glob("*.br")]:
        stale.unlink()
    names = sorted(
        path.name for path in folder.iterdir() if path.is_file() and path.name != WORKER
    )
    # The page is kept as the folder's own address, which is what a visit asks for.
    keys = ["./" if name == "index.html" else name for name in names]
    kept = list(zip(names, keys))
    try:
        worker = fill(template, "BUILD", f"'{digest_of(folder, names, names)[:16]}'")
        worker = fill(worker, "FILES", json.dumps([key for _, key in kept]))
        worker = fill(worker, "FILES_DIGEST",
                      f"'{digest_of(folder, [name for name, _ in kept], [key for _, key in kept])}'")
    except ValueError as error:
        print(f"finish_page: {argv[2]}: {error}", file=sys.stderr)
        return 1
    (folder / WORKER).write_text(worker, encoding="utf-8")
    for name in names + [WORKER]:
        path = folder / name
        (folder / (name + ".gz")).write_bytes(gzip_of(path.read_bytes(), path))
        (folder / (name + ".br")).write_bytes(brotli(path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
