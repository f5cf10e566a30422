#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, from the ground up. A file may include its own layer and the
ones below it. This table is the one place the order is written down.
"""
import os
import re
import sys

LAYERS = [
    ("platform", ["platform"]),                        # surfaces, controls, files, system
    ("machine", ["cpu", "ppu", "cartridge", "settings"]),
    ("control", ["frontend"]),                         # windows and commands, Qt-free
    ("backend", ["qt"]),                               # the Qt 6 backend
    ("programs", ["app", "tools"]),
    ("checks", ["tests", "bench", "fuzz"]),
]

# Within the machine layer the processor stays apart from the picture unit:
# it calls the memory map's two handlers through their declarations alone,
# so that its tests can link it to a flat bus of their own.
ONLY = {("cpu", "ppu"): {"ppu/bus.h"}}

# Qt's headers may be included only from the backend and the programs above it.
QT_FROM = {"backend", "programs", "checks"}

LEVEL = {folder: (i, name) for i, (name, folders) in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp")


def top_folder(path):
    return path.split("/", 1)[0]


def check(root):
    faults = []
    for folder in sorted(LEVEL):
        base = os.path.join(root, folder)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                own_level, own_name = LEVEL[folder]
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, target = m.groups()
                        if kind == "<":
                            if target.startswith("Q") and own_name not in QT_FROM:
                                faults.append(f"{rel}:{number}: {own_name} layer ({folder}/) "
                                              f"includes Qt's <{target}>")
                            continue
                        target_folder = top_folder(target)
                        if target_folder not in LEVEL:
                            continue
                        only = ONLY.get((folder, target_folder))
                        if only is not None and target not in only:
                            faults.append(f"{rel}:{number}: {folder}/ includes \"{target}\"; of "
                                          f"{target_folder}/ it may include only "
                                          f"{', '.join(sorted(only))}")
                            continue
                        level, name_ = LEVEL[target_folder]
                        if level > own_level:
                            faults.append(f"{rel}:{number}: {own_name} layer ({folder}/) includes "
                                          f"\"{target}\" of the {name_} layer ({target_folder}/) above it")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) point upwards; the order is in "
              f"scripts/check-layers.py")
        return 1
    print("check-layers: every include points to its own layer or one below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
