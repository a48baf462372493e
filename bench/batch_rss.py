#!/usr/bin/env python3
"""Resident size of a --batch run over many pictures, sampled as it goes.

Makes PICTURES links to the bundled PCX samples (PLASMA.PCX and SPIRAL.PCX, alternately),
runs build/mavrok --batch over them in mode 19, converting each to OGF, and reads the program's
resident size (VmRSS in /proc) each time its standard error reports a picture converted. Prints the size at picture 1, 1,000 and the last, every 512th, the peak and the
run's time.
Flat figures mean no growth per picture.

With "existing" the OGF targets are there before the run (links to RINGS.OGF, replaced whole by
each conversion), so that the directory, and with it DOS's table of its names, keeps its size:
what remains is any growth per picture.

Usage: bench/batch_rss.py [BUILD [PICTURES [existing]]]
"""
import os
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
pictures = int(sys.argv[2]) if len(sys.argv) > 2 else 4096
existing = len(sys.argv) > 3 and sys.argv[3] == "existing"
mavrok = os.path.join(build, "mavrok")


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    if not os.access(mavrok, os.X_OK):
        sys.exit(f"no {mavrok}: build the program first")
    with tempfile.TemporaryDirectory() as work:
        for i in range(pictures):
            source = "PLASMA.PCX" if i % 2 == 0 else "SPIRAL.PCX"
            os.link(os.path.join(root, "samples", source), os.path.join(work, f"P{i:04d}.PCX"))
            if existing:
                os.link(os.path.join(root, "samples", "RINGS.OGF"), os.path.join(work, f"P{i:04d}.OGF"))
        started = time.monotonic()
        run = subprocess.Popen([mavrok, "--display=none", "--batch", "P*.PCX", "3", "19", "0", "6"], cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, errors="replace")
        samples = {}
        seen = 0
        for line in run.stderr:
            if not line.startswith("mavrok: P") or "converted into" not in line:
                continue
            seen += 1
            size = rss_kib(run.pid)
            if size is not None:
                samples[seen] = size
        _, status, usage = os.wait4(run.pid, 0)
        run.returncode = os.waitstatus_to_exitcode(status)
        elapsed = time.monotonic() - started
    wanted = sorted({1, 1000, *range(512, seen + 1, 512), max(k for k in samples)} & set(samples))
    print(f"{seen} pictures reported in {elapsed:.1f} s, exit status {run.returncode}")
    for k in wanted:
        print(f"  picture {k:5d}: VmRSS {samples[k]:7d} KiB")
    print(f"  peak (ru_maxrss): {usage.ru_maxrss} KiB")


main()
