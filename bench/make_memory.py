#!/usr/bin/python3
"""Peak memory of --make on small files that claim large pictures.

Makes pictures of 8192 x 8192 whose files are small: a PNG of 16-bit RGBA samples (about 520 KB),
the same interlaced, an 8-bit grey PNG, a GIF, a progressive JPEG (Pillow; half-resolution colour,
and full-resolution colour, which needs twice the decoder's memory), and a BMP cut after its first
kilobyte. Runs build/mavrok --make=3 --mode=19 on each, then on the first six in one run, and
prints each run's peak resident memory (the kernel's maximum resident set of the process), its
exit status and its time.

Usage: bench/make_memory.py [BUILD]   (Debian's python3 with python3-pil)
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
mavrok = os.path.join(build, "mavrok")
SIDE = 8192


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


# Adam7: the first column and line of each pass, and its steps.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(path, depth, colour, channels, interlaced):
    """One colour throughout: its lines, filtered with 'none', compress to almost nothing."""
    sample = b"\x12\x34" if depth == 16 else b"\x80"
    pixel = sample * channels
    compressor = zlib.compressobj(9)
    data = []
    passes = PASSES if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        columns = (SIDE - x0 + dx - 1) // dx
        line = b"\x00" + pixel * columns
        for _ in range((SIDE - y0 + dy - 1) // dy):
            data.append(compressor.compress(line))
    data.append(compressor.flush())
    header = struct.pack(">IIBBBBB", SIDE, SIDE, depth, colour, 0, 0, 1 if interlaced else 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(data)) + chunk(b"IEND", b""))


def cut_bmp(path):
    pixels = 54
    header = b"BM" + struct.pack("<IHHI", pixels + SIDE * SIDE * 3, 0, 0, pixels)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 24, 0, 0, 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + bytes(1024 - pixels))


def pillow_pictures(work):
    from PIL import Image

    picture = Image.new("RGB", (SIDE, SIDE), (40, 90, 160))
    picture.save(os.path.join(work, "progressive.jpg"), quality=90, progressive=True)
    picture.save(os.path.join(work, "progressive-444.jpg"), quality=90, progressive=True, subsampling=0)
    picture.convert("P").save(os.path.join(work, "large.gif"))


def peak_of(work, names):
    """The run's peak resident memory in MB, read from the kernel's account of the child."""
    started = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.chdir(work)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execv(mavrok, [mavrok, "--make=3", "--mode=19", "--batch", "--out=made"] + names)
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss / 1024, os.waitstatus_to_exitcode(status), time.monotonic() - started


def main():
    if not os.access(mavrok, os.X_OK):
        sys.exit(f"no {mavrok}: build the program first")
    with tempfile.TemporaryDirectory() as work:
        png(os.path.join(work, "deep.png"), 16, 6, 4, False)
        png(os.path.join(work, "deep-interlaced.png"), 16, 6, 4, True)
        png(os.path.join(work, "grey.png"), 8, 0, 1, False)
        cut_bmp(os.path.join(work, "cut.bmp"))
        pillow_pictures(work)
        names = ["deep.png", "deep-interlaced.png", "grey.png", "large.gif", "progressive.jpg", "cut.bmp"]
        print(f"--make=3 --mode=19 of {SIDE} x {SIDE} pictures: peak resident memory, exit status, time")
        for name in names + ["progressive-444.jpg", None]:
            given = [name] if name else names
            label = f"{name} ({os.path.getsize(os.path.join(work, name)) // 1024} KB)" if name else "all six in one run"
            peak, status, seconds = peak_of(work, given)
            print(f"  {label:<34} {peak:8.1f} MB   status {status}   {seconds:6.2f} s")


if __name__ == "__main__":
    main()
