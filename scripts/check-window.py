#!/usr/bin/env python3
"""Checks the real window on an X display: the enlarged picture on the screen
must be the runner's picture of the same cartridge, every pixel an N x N block.

Usage: check-window.py PROGRAM RUNNER CARTRIDGE [--size 2|3|4] [--full-screen]
                       [--resize WIDTHxHEIGHT] [--shot FILE]

Starts a scratch copy of PROGRAM with the size in its settings and CARTRIDGE
on its command line, on the display in $DISPLAY (an Xvfb server with a window
manager, say), waits for the picture to settle, optionally presses F11, takes
a screenshot of the whole screen with ImageMagick's import, and compares the
picture's place in it with RUNNER --png of the same cartridge, enlarged N
times. With --resize the window is first given that size (as a drag of its
edge would), and N is the largest whole scale that fits above the status
line, the picture centred there. The cartridge must show a still picture after its first second
(tests/roms/sprites.nes does). Prints where the picture was found and how
many pixels differ; exits 1 when any does or the picture is not found.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def ppm(path):
    """Width, height and RGB bytes of a binary PPM file."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "an 8-bit binary PPM"
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def to_ppm(src, dst):
    subprocess.run(["convert", src, dst], check=True)


def window_geometry(pid):
    """The main window's client area on the screen: x, y, width, height."""
    for _ in range(100):
        ids = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "Quillaro 1"],
                             capture_output=True, text=True).stdout.split()
        if ids:
            info = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True,
                                  text=True).stdout
            get = lambda key: int(info.split(key)[1].split()[0])
            return ids[0], (get("Absolute upper-left X:"), get("Absolute upper-left Y:"),
                            get("Width:"), get("Height:"))
        time.sleep(0.05)
    sys.exit("the main window did not come up")


def differing(shot, picture, x0, y0, n):
    """Pixels of the shot at (x0, y0) that are not the picture enlarged n x n."""
    sw, _, s = shot
    pw, ph, p = picture
    rows = [b"".join(p[(r * pw + x) * 3:(r * pw + x) * 3 + 3] * n for x in range(pw))
            for r in range(ph)]
    bad = 0
    for y in range(ph * n):
        start = ((y0 + y) * sw + x0) * 3
        seen, want = s[start:start + pw * n * 3], rows[y // n]
        if seen != want:
            bad += sum(seen[i:i + 3] != want[i:i + 3] for i in range(0, len(want), 3))
    return bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("runner")
    ap.add_argument("cartridge")
    ap.add_argument("--size", choices=["2", "3", "4"], default="3")
    ap.add_argument("--full-screen", action="store_true")
    ap.add_argument("--resize", metavar="WIDTHxHEIGHT",
                    help="give the window this size (its inside) before the shot")
    ap.add_argument("--shot", help="keep the screenshot in this file (PNG)")
    a = ap.parse_args()

    scratch = tempfile.mkdtemp(prefix="quillaro-window-")
    try:
        program = os.path.join(scratch, "quillaro")
        shutil.copy2(a.program, program)
        with open(os.path.join(scratch, "quillaro.ini"), "w") as ini:
            ini.write(f"[Video]\nsize={a.size}\n")
        picture_png = os.path.join(scratch, "picture.png")
        subprocess.run([a.runner, "--frames", "120", "--png", picture_png, a.cartridge],
                       check=True, stdout=subprocess.DEVNULL)
        proc = subprocess.Popen([program, os.path.abspath(a.cartridge)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window, client = window_geometry(proc.pid)
            if a.resize:
                width, height = (int(v) for v in a.resize.lower().split("x"))
                subprocess.run(["xdotool", "windowsize", window, str(width), str(height)],
                               check=True)
            if a.full_screen:
                subprocess.run(["xdotool", "key", "--window", window, "F11"], check=True)
            time.sleep(2)
            window, client = window_geometry(proc.pid)
            shot_png = a.shot or os.path.join(scratch, "shot.png")
            subprocess.run(["import", "-window", "root", shot_png], check=True)
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait()
        to_ppm(shot_png, os.path.join(scratch, "shot.ppm"))
        to_ppm(picture_png, os.path.join(scratch, "picture.ppm"))
        shot = ppm(os.path.join(scratch, "shot.ppm"))
        picture = ppm(os.path.join(scratch, "picture.ppm"))
        cx, cy, cw, ch = client
        if a.resize and not a.full_screen and (cw, ch) != (width, height):
            print(f"window client {cw} x {ch} at ({cx}, {cy}): not resized to {width} x {height}")
            return 1
        if a.full_screen:
            n = min(ch // 240, cw // 256)
            places = [(cx + (cw - 256 * n) // 2, cy + (ch - 240 * n) // 2, n)]
        elif a.resize:
            # Centred above the status line (25 pixels) and below the menu bar,
            # whose height the window system's font decides.
            places = []
            for menu in range(0, 60):
                area = ch - menu - 25
                n = min(area // 240, cw // 256)
                if n >= 1:
                    places.append((cx + (cw - 256 * n) // 2,
                                   cy + menu + (area - 240 * n) // 2, n))
        else:
            n = int(a.size)
            places = [(cx + (cw - 256 * n) // 2, cy + dy, n) for dy in range(0, 60)]
        for x0, y0, n in places:
            if y0 + 240 * n > shot[1] or x0 + 256 * n > shot[0]:
                continue
            bad = differing(shot, picture, x0, y0, n)
            if bad == 0 or a.full_screen:
                print(f"window client {cw} x {ch} at ({cx}, {cy}); picture {256 * n} x {240 * n}"
                      f" at ({x0}, {y0}): {bad} pixels differ from the runner's, enlarged {n} x {n}")
                return 0 if bad == 0 else 1
        print(f"window client {cw} x {ch} at ({cx}, {cy}): the runner's picture, enlarged"
              f" {n} x {n}, is nowhere below the menu bar")
        return 1
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    sys.exit(main())
