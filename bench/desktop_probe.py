#!/usr/bin/env python3
"""Measures the desktop program from outside: frames per second, CPU use and
peak memory, without stopping it.

Usage: desktop_probe.py PROGRAM CARTRIDGE [--real-speed] [--seconds S]
                        [--frameskip N] [--double-buffer] [--warm-up S]
                        [--size original|2|3|4] [--full-screen]

Copies PROGRAM into a scratch folder with a quillaro.ini of the options
given, starts it with CARTRIDGE on its command line on the display in
$DISPLAY (an Xvfb server, say), and reads its frame counter
(FrameLoop_FramesEnded, found with nm) from /proc/PID/mem at the start and
the end of the measured time, each taken when the counter moves, and its CPU
time (all threads) from /proc/PID/stat. Prints one line: frames, seconds,
fps, CPU use in percent of one core, peak RSS (VmHWM) in MB.

--size writes the window size into the settings; --full-screen presses F11
on the window (with xdotool) when the warm-up starts, and the warm-up then
lets the window system finish the change.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time


def symbol_offset(program, name):
    out = subprocess.run(["nm", program], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == name:
            return int(parts[0], 16)
    sys.exit(f"{name} not found in {program}")


def load_base(pid, program):
    real = os.path.realpath(program)
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            if len(fields) >= 6 and os.path.realpath(fields[5]) == real and fields[2] == "00000000":
                return int(fields[0].split("-")[0], 16)
    sys.exit("program not mapped")


def read_u64(pid, address):
    with open(f"/proc/{pid}/mem", "rb") as mem:
        mem.seek(address)
        return struct.unpack("<Q", mem.read(8))[0]


def next_frame(pid, address):
    """Waits for the counter to move and returns it with the time it moved,
    known to a fraction of a millisecond: one counted frame is the unit of
    the rate, so both ends of the measured time fall on a frame's end."""
    start = read_u64(pid, address)
    while True:
        now = read_u64(pid, address)
        if now != start:
            return now, time.monotonic()
        time.sleep(0.0001)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def press_full_screen(pid):
    """F11 on the program's main window, once it is up."""
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "Quillaro 1"],
                               capture_output=True, text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "key", "--window", found[0], "F11"], check=True)
            return
        time.sleep(0.05)
    sys.exit("the main window did not come up")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("cartridge")
    ap.add_argument("--real-speed", action="store_true")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--warm-up", type=float, default=2.0)
    ap.add_argument("--frameskip", type=int, default=0)
    ap.add_argument("--double-buffer", action="store_true")
    ap.add_argument("--size", choices=["original", "2", "3", "4"], default="original")
    ap.add_argument("--full-screen", action="store_true")
    a = ap.parse_args()

    scratch = tempfile.mkdtemp(prefix="quillaro-probe-")
    program = os.path.join(scratch, "quillaro")
    shutil.copy2(a.program, program)
    with open(os.path.join(scratch, "quillaro.ini"), "w") as ini:
        ini.write(f"[General]\nframeskip={a.frameskip}\n")
        ini.write(f"[Video]\ndoubleb={'1' if a.double_buffer else '0'}\n")
        ini.write(f"speed={'real' if a.real_speed else 'host'}\n")
        ini.write(f"size={a.size}\n")
    offset = symbol_offset(program, "FrameLoop_FramesEnded")
    proc = subprocess.Popen([program, os.path.abspath(a.cartridge)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if a.full_screen:
            press_full_screen(proc.pid)
        time.sleep(a.warm_up)
        address = load_base(proc.pid, program) + offset
        f0, t0 = next_frame(proc.pid, address)
        c0 = cpu_seconds(proc.pid)
        time.sleep(a.seconds)
        c1 = cpu_seconds(proc.pid)
        f1, t1 = next_frame(proc.pid, address)
        rss = peak_rss_mb(proc.pid)
    finally:
        proc.send_signal(signal.SIGTERM)
        proc.wait()
        shutil.rmtree(scratch)
    seconds = t1 - t0
    print(f"frames={f1 - f0} seconds={seconds:.4f} fps={(f1 - f0) / seconds:.4f} "
          f"cpu={100.0 * (c1 - c0) / a.seconds:.1f}% peak_rss={rss:.1f}MB")


if __name__ == "__main__":
    main()
