#!/usr/bin/env python3
"""The Windows build's window under Wine, on Xvfb: at the coin prompt its picture is the
headless screenshot's pixel for pixel, read at each screen pixel's centre by the window's own
rule for the picture's place (host/view.cpp), as the Linux window's test reads it; F11 makes it
cover the screen with the same picture and F11 again brings it back; a key sent to it reaches
the game, and closing it (Alt+F4) ends the game with status 0. Started as from the desktop
with a bad argument, it says why in a message box.

  window_test.py --exe kelvara.exe --screenshot coin.png --wine wine64 --wineserver wineserver
                 --work DIR
"""
import argparse
import math
import os
import subprocess
import sys
import time

WIDTH, HEIGHT = 640, 200


def picture_rect(width, height):
    """Where the 4:3 picture sits in a window of this size, as PictureRect places it."""
    if width * 3 > height * 4:
        rect_height, rect_width = height, math.floor(height * 4 / 3 + 0.5)
    else:
        rect_width, rect_height = width, math.floor(width * 3 / 4 + 0.5)
    return (width - rect_width) // 2, (height - rect_height) // 2, rect_width, rect_height


def parse_ppm(data):
    """(width, height, rgb bytes) of a binary PPM, or None."""
    fields, at = [], 0
    while len(fields) < 4:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        end = at
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        if end == at:
            return None
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6":
        return None
    width, height = int(fields[1]), int(fields[2])
    rgb = data[at + 1:]
    return (width, height, rgb) if len(rgb) >= width * height * 3 else None


class Session:
    def __init__(self, options):
        self.options = options
        self.work = options.work
        os.makedirs(self.work, exist_ok=True)
        self.xvfb = None
        self.game = None
        self.display = None

    def start_xvfb(self):
        read_end, write_end = os.pipe()
        with open(os.path.join(self.work, "xvfb.log"), "wb") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24",
                 "-nolisten", "tcp"], pass_fds=[write_end], stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            sys.exit("window_test: Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def x(self, *command):
        environment = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(command, env=environment, capture_output=True, timeout=90).stdout

    def start_wine(self):
        # Wine's desktop takes its size from the display its session started on: the session
        # starts afresh on this one (its own services out of the test's output).
        environment = dict(os.environ, DISPLAY=self.display)
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
                 "stderr": subprocess.DEVNULL, "env": environment}
        subprocess.run([self.options.wineserver, "-k"], **quiet)
        subprocess.run([self.options.wineserver, "-w"], **quiet)
        subprocess.run([self.options.wineserver, "-p"], **quiet)
        subprocess.run([self.options.wine, "cmd", "/c", "exit"], **quiet)

    def start_game(self):
        environment = dict(os.environ, DISPLAY=self.display)
        with open(os.path.join(self.work, "game.log"), "wb") as log:
            self.game = subprocess.Popen(
                [self.options.wine, os.path.abspath(self.options.exe), "--time", "12:00:00", "--volume", "0"],
                env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                cwd=self.work)
        found = self.x("timeout", "60", "xdotool", "search", "--sync", "--onlyvisible",
                       "--name", "^Kelvara$").split()
        if not found:
            sys.exit("window_test: the game's window did not come up")
        self.window = found[0].decode()

    def window_picture(self):
        capture = parse_ppm(self.x("import", "-window", self.window, "-depth", "8", "ppm:-"))
        if capture is None:
            return None, None
        width, height, rgb = capture
        left, top, rect_width, rect_height = picture_rect(width, height)
        picture = bytearray()
        for y in range(HEIGHT):
            window_y = top + int((y + 0.5) * rect_height / HEIGHT)
            row = window_y * width
            for x in range(WIDTH):
                at = (row + left + int((x + 0.5) * rect_width / WIDTH)) * 3
                picture += rgb[at:at + 3]
        return bytes(picture), (width, height)

    def stop(self):
        if self.game is not None and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        # Wine's session ends with the display it was started on.
        subprocess.run([self.options.wineserver, "-k"], stderr=subprocess.DEVNULL)
        if self.xvfb is not None:
            self.xvfb.kill()
            self.xvfb.wait()


def message_box(session, options):
    """Started as from the desktop (start /unix hands it neither a console nor any stream, as a
    double-click does) with a file dragged onto it, the game says why in a message box, kept as
    message-box.png to be looked at; its OK ends the game with the status of a bad argument."""
    dragged = os.path.join(os.path.abspath(options.work), "dragged onto it.txt")
    with open(dragged, "w") as file:
        file.write("a file\n")
    environment = dict(os.environ, DISPLAY=session.display)
    game = subprocess.Popen(
        [options.wine, "start", "/wait", "/unix", os.path.abspath(options.exe),
         "Z:" + dragged.replace("/", "\\")],
        env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    try:
        found = session.x("timeout", "60", "xdotool", "search", "--sync", "--onlyvisible",
                          "--name", "^Kelvara$").split()
        if not found:
            sys.exit("window_test: started from the desktop with a bad argument, no message box")
        box = found[0].decode()
        geometry = session.x("xdotool", "getwindowgeometry", box).decode()
        session.x("import", "-window", "root", os.path.join(options.work, "message-box.png"))
        session.x("xdotool", "windowfocus", "--sync", box)
        session.x("xdotool", "key", "Return")
        status = game.wait(timeout=120)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
    if status != 2:
        sys.exit(f"window_test: after the message box the game ended with status {status}")
    size = geometry.split("Geometry:")[-1].strip()
    print(f"window_test: started from the desktop with a file dragged onto it, the game said why "
          f"in a message box ({size}; message-box.png), and its OK ended it with status 2")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--wineserver", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()

    expected = subprocess.run(["convert", options.screenshot, "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout
    if len(expected) != WIDTH * HEIGHT * 3:
        sys.exit("window_test: the screenshot is not 640 x 200")
    session = Session(options)
    try:
        session.start_xvfb()
        session.start_wine()
        started = time.monotonic()
        session.start_game()
        shown, size = None, None
        while time.monotonic() - started < 300:
            shown, size = session.window_picture()
            if shown == expected:
                break
            time.sleep(0.25)
        if shown != expected:
            if shown is not None:
                with open(os.path.join(options.work, "window.rgb"), "wb") as file:
                    file.write(shown)
                session.x("import", "-window", session.window,
                          os.path.join(options.work, "window.png"))
            differing = 0 if shown is None else sum(
                shown[i:i + 3] != expected[i:i + 3] for i in range(0, len(expected), 3))
            sys.exit(f"window_test: the window ({size}) never showed the coin prompt's picture: "
                     f"{differing} of {WIDTH * HEIGHT} pixels differ at the end")
        print(f"window_test: the window, {size[0]} x {size[1]}, shows the headless screenshot "
              f"at the coin prompt, all {WIDTH * HEIGHT} pixels, "
              f"{time.monotonic() - started:.1f} s after the start")
        # F11 makes the window cover the screen, Windows' way (SDL's own full screen), with
        # the same picture in its place; F11 again brings the window back.
        session.x("xdotool", "windowfocus", "--sync", session.window)
        session.x("xdotool", "key", "F11")
        deadline = time.monotonic() + 120
        full = None
        while time.monotonic() < deadline:
            full, full_size = session.window_picture()
            if full_size == (1600, 1200) and full == expected:
                break
            time.sleep(0.25)
        if full_size != (1600, 1200) or full != expected:
            sys.exit(f"window_test: after F11 the window is {full_size}, "
                     f"{'the same' if full == expected else 'another'} picture")
        print("window_test: F11 covers the 1600 x 1200 screen with the same picture")
        session.x("xdotool", "key", "F11")
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and session.window_picture()[1] != size:
            time.sleep(0.25)
        if session.window_picture() != (expected, size):
            sys.exit("window_test: F11 again did not bring the window back")
        print(f"window_test: F11 again brings the {size[0]} x {size[1]} window back")
        # A key reaches the game: H calls the coin, and the picture moves on from the prompt.
        session.x("xdotool", "windowfocus", "--sync", session.window)
        session.x("xdotool", "key", "h")
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and session.window_picture()[0] == expected:
            time.sleep(0.25)
        if session.window_picture()[0] == expected:
            sys.exit("window_test: H did not reach the game")
        print("window_test: H reached the game: the coin is called")
        # Closing the window (Alt+F4, Windows' own) ends the game at once, with status 0.
        session.x("xdotool", "key", "alt+F4")
        try:
            status = session.game.wait(timeout=120)
        except subprocess.TimeoutExpired:
            sys.exit("window_test: closing the window did not end the game")
        if status != 0:
            sys.exit(f"window_test: the game ended with status {status}")
        print("window_test: closing the window ended the game, with status 0")
        message_box(session, options)
    finally:
        session.stop()


if __name__ == "__main__":
    main()
