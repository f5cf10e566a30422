#!/usr/bin/env python3
"""Draws the program's icon, a cartridge with a Q on its label, as pixel art:
quillaro.svg (scalable) and icons/quillaro-N.png at 16, 32, 64 and 128
pixels, all from the one grid below. The desktop's launcher and the program's
windows use these same files. Run it after changing the grid and commit what
it writes."""
import struct
import zlib
from pathlib import Path

GRID = [
    "................",
    ".OOOOOOOOOOOOOO.",
    ".OGDGDGDGDGDGGO.",
    ".OGGGGGGGGGGGGO.",
    ".OGLLLLLLLLLLGO.",
    ".OGLRRRRRRRRLGO.",
    ".OGLRRWWWRRRLGO.",
    ".OGLRWRRRWRRLGO.",
    ".OGLRWRRRWRRLGO.",
    ".OGLRWRRRWRRLGO.",
    ".OGLRWRWRWRRLGO.",
    ".OGLRWRRWRRRLGO.",
    ".OGLRRWWRWRRLGO.",
    ".OGLLLLLLLLLLGO.",
    ".OGGGGGGGGGGGGO.",
    ".OOOOOOOOOOOOOO.",
]
COLOURS = {
    "O": (0x1C, 0x1C, 0x24),  # outline
    "G": (0x8A, 0x8A, 0x96),  # cartridge body
    "D": (0x5A, 0x5A, 0x66),  # ridges
    "L": (0xE8, 0xE4, 0xD8),  # label rim
    "R": (0xC8, 0x2A, 0x2A),  # label
    "W": (0xFF, 0xFF, 0xFF),  # the letter
}


def svg():
    rects = []
    for y, row in enumerate(GRID):
        x = 0
        while x < len(row):
            c = row[x]
            run = 1
            while x + run < len(row) and row[x + run] == c:
                run += 1
            if c in COLOURS:
                r, g, b = COLOURS[c]
                rects.append(f'  <rect x="{x}" y="{y}" width="{run}" height="1" '
                             f'fill="#{r:02x}{g:02x}{b:02x}"/>')
            x += run
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" '
            'viewBox="0 0 16 16" shape-rendering="crispEdges">\n'
            + "\n".join(rects) + "\n</svg>\n")


def png(scale):
    size = len(GRID) * scale
    raw = bytearray()
    for row in GRID:
        line = bytearray([0])
        for c in row:
            px = (*COLOURS[c], 255) if c in COLOURS else (0, 0, 0, 0)
            line += bytes(px) * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


here = Path(__file__).resolve().parent
(here / "quillaro.svg").write_text(svg())
(here / "icons").mkdir(exist_ok=True)
for scale in (1, 2, 4, 8):
    (here / "icons" / f"quillaro-{16 * scale}.png").write_bytes(png(scale))
