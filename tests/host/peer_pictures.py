#!/usr/bin/python3
"""PCX pictures placed off a byte boundary, damaged PCX headers and DCX files of PCX pages,
made here byte by byte, through `mavrok --identify` and `--to-png`, against Pillow's decoding.

- A 1-bit and a 4-plane PCX at xmin 1, 3 and 9: the PNG holds the picture as Pillow decodes it,
  pixel for pixel (the reader draws from byte column xmin div 8).
- A PCX header whose line length is shorter than its width: named as a damaged PCX, status 1.
- A DCX of three PCX pages of different sizes and forms: a line a page, PATH#N, and BASE-N.png
  each as Pillow decodes that page.

Usage: peer_pictures.py MAVROK   (exit 77: Pillow is missing)
"""
import io
import os
import struct
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("Pillow (python3-pil) is missing")
    sys.exit(77)

TIMEOUT = 60
# Colours the EGA and VGA show exactly: each channel one of the four EGA levels.
EGA_LEVELS = [0x00, 0x55, 0xAA, 0xFF]
SIXTEEN = [(EGA_LEVELS[i & 3], EGA_LEVELS[i >> 2], EGA_LEVELS[3 - (i & 3)]) for i in range(16)]
faults = []


def fault(text):
    faults.append(text)
    print("FAULT:", text)


def run(args, cwd):
    return subprocess.run(args, capture_output=True, timeout=TIMEOUT, cwd=cwd)


def run_length(line):
    out = bytearray()
    i = 0
    while i < len(line):
        n = 1
        while i + n < len(line) and n < 63 and line[i + n] == line[i]:
            n += 1
        if n > 1 or line[i] >= 0xC0:
            out += bytes([0xC0 | n, line[i]])
        else:
            out.append(line[i])
        i += n
    return bytes(out)


def pcx(width, height, planes, bits, pixel, xmin=0, ymin=0, screen=(640, 480), palette=None, line_bytes=None,
        dac=None):
    """A version 5 PCX of width x height at xmin, ymin; pixel(x, y) gives each colour number."""
    if line_bytes is None:
        line_bytes = (width * bits + 15) // 16 * 2
    colours = palette or [(0, 0, 0), (255, 255, 255)] + [(0, 0, 0)] * 14
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, bits, xmin, ymin, xmin + width - 1, ymin + height - 1, 75, 75)
    header += bytes(c for rgb in colours for c in rgb)
    header += struct.pack("<BBHHHH", 0, planes, line_bytes, 1, screen[0], screen[1])
    header += bytes(128 - len(header))
    body = bytearray()
    for y in range(height):
        for p in range(planes):
            line = bytearray(line_bytes)
            for x in range(width):
                value = pixel(x, y)
                if bits == 8:
                    line[x] = value
                elif (value >> p) & 1:
                    line[x // 8] |= 0x80 >> (x % 8)
            body += run_length(line)
    if dac is not None:
        body += bytes([12]) + bytes(c for rgb in dac for c in rgb)
    return header + bytes(body)


def ogf_runs(line):
    out = bytearray()
    for b in line:
        out += bytes([0xFF, 1, b]) if b == 0xFF else bytes([b])
    return bytes(out)


def ogf_of(pcx_bytes):
    """The OGF twin of a PCX of 1-bit planes: the same placement, lines and 16-colour palette."""
    picture = Image.open(io.BytesIO(pcx_bytes))
    xmin, ymin, xmax, ymax = struct.unpack("<HHHH", pcx_bytes[4:12])
    planes, line_bytes = pcx_bytes[65], struct.unpack("<H", pcx_bytes[66:68])[0]
    header = b"VOI\x01" + struct.pack("<HHHHHHH", xmin, ymin, xmax, ymax, 640, 480, 0)
    header += struct.pack("<BBBHBHBB", planes, 1, 1, line_bytes, 1, 48, 0, 0) + bytes(4)
    body = bytearray()
    for y in range(ymax - ymin + 1):
        for p in range(planes):
            line = bytearray(line_bytes)
            for x in range(xmax - xmin + 1):
                if (picture.getpixel((x, y)) >> p) & 1:
                    line[x // 8] |= 0x80 >> (x % 8)
            body += ogf_runs(line)
    return header + bytes(body) + pcx_bytes[16:64]


def pattern(colours):
    return lambda x, y: (x * 7 + y * 3 + (x * y) // 5) % colours


def dcx(pages):
    table_size = 4 + 4 * (len(pages) + 1)
    offsets, at = [], table_size
    for page in pages:
        offsets.append(at)
        at += len(page)
    return struct.pack("<I", 987654321) + b"".join(struct.pack("<I", o) for o in offsets + [0]) + b"".join(pages)


def same_pixels(png, peer, what):
    """The PNG's RGB pixels against Pillow's decoding of the picture."""
    try:
        got = Image.open(png).convert("RGB")
    except OSError as e:
        return fault(f"{what}: no PNG ({e})")
    want = peer.convert("RGB")
    if got.size != want.size:
        return fault(f"{what}: {got.size[0]} x {got.size[1]}, Pillow {want.size[0]} x {want.size[1]}")
    differing = sum(a != b for a, b in zip(got.getdata(), want.getdata()))
    if differing:
        fault(f"{what}: {differing} of {want.size[0] * want.size[1]} pixels differ from Pillow's")


def check_placement(mavrok, d):
    """Off a byte boundary: the reader draws from byte column xmin div 8; the PNG is that area.
    An OGF twin of each PCX, placed alike, gives Pillow's pixels of the PCX too."""
    cases = {}
    for xmin in (1, 3, 9):
        cases[f"MONO{xmin}.PCX"] = pcx(45, 20, 1, 1, pattern(2), xmin, 2)
        cases[f"EGA{xmin}.PCX"] = pcx(45, 20, 4, 1, pattern(16), xmin, 3, palette=SIXTEEN)
    for name in list(cases):
        cases[name[:-4] + ".OGF"] = ogf_of(cases[name])
    for name, data in cases.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    for extension in ("PCX", "OGF"):
        names = [n for n in cases if n.endswith(extension)]
        r = run([mavrok, f"--to-png={extension}", "--quiet"] + names, d)
        if r.returncode != 0:
            fault(f"--to-png of the placed {extension} pictures: status {r.returncode}: {r.stderr.decode(errors='replace')}")
        for name in names:
            peer = Image.open(io.BytesIO(cases[name[:-4] + ".PCX"]))
            same_pixels(os.path.join(d, extension, name[:-4] + ".png"), peer, name)


def check_damaged(mavrok, d):
    """A header that says 88 pixels of 8 bits a line but 12 bytes a line: a damaged PCX."""
    data = bytearray(pcx(88, 52, 1, 8, pattern(256), screen=(320, 200), line_bytes=88))
    data[66:68] = struct.pack("<H", 12)
    with open(os.path.join(d, "DAMAGED.PCX"), "wb") as f:
        f.write(data)
    r = run([mavrok, "--identify", "DAMAGED.PCX"], d)
    line = r.stdout.decode(errors="replace").rstrip("\n").split("\t")
    want = "PCX version 5, 88 x 52, 8 bits x 1 plane, but 12 bytes a line: damaged"
    if r.returncode != 1 or line[1:] != ["-", "-", "-", want]:
        fault(f"--identify of a damaged PCX: status {r.returncode}, {line}")
    if want not in r.stderr.decode(errors="replace") or "unknown data" in r.stderr.decode(errors="replace"):
        fault(f"--identify's message for a damaged PCX: {r.stderr.decode(errors='replace')!r}")
    r = run([mavrok, "--to-png=png", "DAMAGED.PCX"], d)
    if r.returncode != 1 or want not in r.stderr.decode(errors="replace"):
        fault(f"--to-png of a damaged PCX: status {r.returncode}, {r.stderr.decode(errors='replace')!r}")


def check_dcx(mavrok, d):
    """Three pages of different sizes and forms; Pillow's DCX reader decodes each page."""
    # Greys the DAC's six bits a level show exactly.
    grey = [((i & 63) << 2 | (i & 63) >> 4,) * 3 for i in range(256)]
    pages = [
        pcx(100, 40, 1, 1, pattern(2)),
        pcx(61, 33, 4, 1, pattern(16), xmin=9, palette=SIXTEEN),
        pcx(320, 200, 1, 8, pattern(256), screen=(320, 200), dac=grey),
    ]
    with open(os.path.join(d, "FAX.DCX"), "wb") as f:
        f.write(dcx(pages))
    r = run([mavrok, "--identify", "FAX.DCX"], d)
    lines = [l.split("\t") for l in r.stdout.decode(errors="replace").splitlines()]
    paths = [l[0] for l in lines]
    if r.returncode != 0 or paths != ["FAX.DCX#1", "FAX.DCX#2", "FAX.DCX#3"] or any(l[1] != "3" for l in lines):
        fault(f"--identify of a DCX: status {r.returncode}, {lines}")
    r = run([mavrok, "--to-png=dcx", "--quiet", "FAX.DCX"], d)
    if r.returncode != 0:
        fault(f"--to-png of a DCX: status {r.returncode}: {r.stderr.decode(errors='replace')}")
    if Image.open(os.path.join(d, "FAX.DCX")).n_frames != len(pages):
        fault("Pillow counts other pages in FAX.DCX")
    for n, page in enumerate(pages):
        # Each page as a PCX of its own: Pillow's DCX reader looks for an 8-bit page's lines at
        # offset 128 of the whole file.
        same_pixels(os.path.join(d, "dcx", f"FAX-{n + 1}.png"), Image.open(io.BytesIO(page)), f"FAX.DCX page {n + 1}")

    # A table whose second offset lies beyond the file: that page is refused, the others shown.
    broken = bytearray(dcx(pages[:2]))
    broken[8:12] = struct.pack("<I", len(broken) + 100)
    with open(os.path.join(d, "BROKEN.DCX"), "wb") as f:
        f.write(broken)
    r = run([mavrok, "--identify", "BROKEN.DCX"], d)
    lines = [l.split("\t") for l in r.stdout.decode(errors="replace").splitlines()]
    if r.returncode != 1 or len(lines) != 2 or lines[0][1] != "3" or lines[1][1] != "-":
        fault(f"--identify of a DCX with an offset beyond its end: status {r.returncode}, {lines}")


def main():
    mavrok = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        check_placement(mavrok, d)
        check_damaged(mavrok, d)
        check_dcx(mavrok, d)
    print(f"{len(faults)} faults")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
