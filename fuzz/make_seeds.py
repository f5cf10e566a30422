#!/usr/bin/env python3
"""Writes the seed corpus in corpus/<harness>/: small inputs that reach the
main paths of each harness. Run it after changing a seed and commit what it
writes; the fuzzers add their own findings only to a scratch folder."""
from pathlib import Path

here = Path(__file__).resolve().parent / "corpus"
# The state fuzzer starts from the pinned state files, as written.
pinned_states = Path(__file__).resolve().parent.parent / "tests" / "savestate" / "data"


def header(prg, chr_, flags6=0, flags7=0, sig=b"NES\x1a"):
    return sig + bytes([prg, chr_, flags6, flags7]) + b"\0" * 8


INES = {
    "empty-banks.nes": header(0, 0),
    "short-header.nes": header(1, 1)[:15],
    "one-one-truncated.nes": header(1, 1) + bytes(range(256)),
    "title-trailer.nes": header(0, 0) + b"  QUILLARO\xff DEMO \r rest" + b"\0" * 110,
    "lower-case.nes": header(1, 1, sig=b"nes\x1a") + b"\x01" * 32,
    "mapper-64.nes": header(2, 0, 0x00, 0x40) + b"\xea" * 64,
    "mapper-65.nes": header(2, 0, 0x01, 0x40) + b"\xea" * 64,
    "mapper-495.nes": header(1, 0, 0xFF, 0xF0),
    "huge-counts.nes": header(255, 255),
    # Data past the banks and past a trailer's length: only the banks are read.
    "longer-than-banks.nes": header(0, 1) + bytes(range(256)) * 32 + b"x" * 300,
}

INI = {
    "full.ini": b"[General]\nlastdir=/home/user/roms\nFrameskip=3\n[Video]\n"
                b"palette=lcd\ndoubleb=1\nmasks=on\n",
    "crlf-bom.ini": b"\xef\xbb\xbf[Video]\r\npalette = red\r\n\r\n; comment\r\n[General]\r\n",
    "hand-edited.ini": b"frameskip=9\n[Video\nmasks=on\n[general]\nLASTDIR\n#x=1\n"
                       b"lastdir=/a=b\n[General]\nlastdir=/second\n",
    "no-newline.ini": b"[Video]\npalette=bw",
    # Empty and one-character lines, the stuff of a runaway file, around the
    # keys; a lone CR is part of its line.
    "short-lines.ini": b"\n\n\r\n=\n[\nx\n\r[Video]\n\n \t\nmasks=on\n\n[General\n\n"
                       b"\r\n=\r\n;\n#\nframeskip=2\n\n\n",
}


def program(code, nmi=0x8010, config=0):
    """A machine input: the config byte, the NMI vector, then 6502 code at $8000."""
    return bytes([config, nmi & 0xFF, nmi >> 8]) + bytes(code)


def at(code, address, more):
    """Pads the code so that `more` lands at `address` (code starts at $8000)."""
    return code + [0xEA] * (address - 0x8000 - len(code)) + more


NMI_RTI = [0x40]
MACHINE = {
    # NMI on, an endless loop; the handler counts in $10.
    "nmi-loop": program(at([0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80], 0x8010,
                           [0xE6, 0x10, 0x40])),
    # Palette and a name table filled through $2006 / $2007, picture on.
    "vram-fill": program([0xA9, 0x3F, 0x8D, 0x06, 0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20,
                          0xA2, 0x20, 0x8A, 0x8D, 0x07, 0x20, 0xCA, 0xD0, 0xF9,
                          0xA9, 0x20, 0x8D, 0x06, 0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20,
                          0xA0, 0x00, 0x98, 0x8D, 0x07, 0x20, 0xC8, 0xD0, 0xF9,
                          0xA9, 0x18, 0x8D, 0x01, 0x20, 0x4C, 0x2B, 0x80], config=0x02),
    # Sprite memory filled from page 2 by DMA, sprites shown.
    "sprite-dma": program([0xA2, 0x00, 0x8A, 0x9D, 0x00, 0x02, 0xE8, 0xD0, 0xF9,
                           0xA9, 0x02, 0x8D, 0x14, 0x40, 0xA9, 0x10, 0x8D, 0x01, 0x20,
                           0xAD, 0x02, 0x20, 0x4C, 0x09, 0x80], config=0x12),
    # The joypad read eight times into $00-$07, over and over.
    "joypad": program([0xA9, 0x01, 0x8D, 0x16, 0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40,
                       0xA2, 0x00, 0xAD, 0x16, 0x40, 0x95, 0x00, 0xE8, 0xE0, 0x08,
                       0xD0, 0xF6, 0x4C, 0x00, 0x80] + [0x00] * 40
                      + [0x05, 0x21, 0x40, 0x41, 0x40, 0x42, 0x04, 0x25], config=0x04),
    # The NMI loop with the debugger switched on after the first frame, then
    # BreakPt (one instruction at a time with the display), then Run.
    "debugger": program(at([0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80], 0x8010,
                           [0xE6, 0x10, 0x40]) + [0xEA] * 14 + [0x43] + [0x46] * 40
                        + [0x45] * 20),
    # Ends on an unlisted opcode.
    "unlisted": program([0xEA, 0x02]),
    # Ends on decimal-mode arithmetic.
    "decimal": program([0xF8, 0x69, 0x01]),
    # An indirect jump through the top of the address space.
    "jump-ffff": program([0x6C, 0xFF, 0xFF], config=0x01),
    # A whole image file, mapper 3, CHR bank present.
    "ines-image": header(1, 1, 0x30) + bytes([0x4C, 0x00, 0x80]) + b"\0" * 61,
}


STATE = {p.name: p.read_bytes() for p in sorted(pinned_states.glob("*.state"))}


for name, table in (("ines", INES), ("ini", INI), ("machine", MACHINE), ("state", STATE)):
    folder = here / name
    folder.mkdir(parents=True, exist_ok=True)
    for file, data in table.items():
        (folder / file).write_bytes(data)
