#!/usr/bin/python3
"""The Python binding under random inputs: mutations of picture files of every format (bit flips,
bytes set to edge values, header words made huge, cuts, splices, growth) through identify, open
with and without overrides, the pixel and PNG answers, DCX pages, the Pillow plugin and make. Every answer
must be a value or mavrok.Error (make and Pillow: also ValueError for a refused request); any other
exception is a finding, and so is a process that dies or an input that takes over 30 s.

    PYTHONPATH=build/python fuzz/python_fuzz.py --seconds 600 --jobs 8
    PYTHONPATH=build/python fuzz/python_fuzz.py --iterations 300 --seed 1   (one process)

Findings are left in --findings (default build-fuzz/findings/python): finding-*.bin with a .txt
beside it that says what went wrong; replay one with --replay FILE.
"""
import argparse
import io
import os
import random
import resource
import struct
import subprocess
import sys
import time
import traceback
import warnings

import numpy

import mavrok
import mavrok.pillow
from PIL import Image, UnidentifiedImageError

mavrok.pillow.register(pcx=True)
warnings.simplefilter("ignore", mavrok.MavrokWarning)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
MODES = ["4", "6", "13", "16", "18", "19", "257", "261", "HG", "7", "0"]
ADAPTERS = ["svga", "vga", "ega", "cga", "hercules"]
# Seeds: what the writers make, for each type in a few modes.
SEED_MAKES = [(0, "19", "svga"), (0, "257", "svga"), (0, "16", "ega"), (1, "4", "svga"), (1, "18", "svga"),
              (2, "6", "svga"), (2, "HG", "hercules"), (3, "16", "svga"), (3, "19", "svga"), (3, "4", "cga"),
              (6, "18", "svga"), (6, "13", "svga"), (6, "HG", "hercules"), (7, "13", "svga"), (7, "6", "cga")]


def seed_image(width=96, height=64):
    y, x = numpy.mgrid[0:height, 0:width]
    return numpy.stack([x * 255 // width, y * 255 // height, (x * y) % 256], axis=2).astype(numpy.uint8)


def dcx(pcx_files):
    """A DCX file of the PCX files, a page each."""
    offsets, at = [], 4 * (len(pcx_files) + 2)
    for data in pcx_files:
        offsets.append(at)
        at += len(data)
    return struct.pack(f"<{len(offsets) + 2}I", 987654321, *offsets, 0) + b"".join(pcx_files)


def seeds():
    pictures = []
    for name in sorted(os.listdir(os.path.join(ROOT, "samples"))):
        with open(os.path.join(ROOT, "samples", name), "rb") as f:
            pictures.append(f.read())
    image = seed_image()
    for type_, mode, adapter in SEED_MAKES:
        pictures.append(bytes(mavrok.make(image, type_, mode, adapter=adapter, dither="none")))
    pictures.append(dcx([p for (type_, _, _), p in zip(SEED_MAKES, pictures[-len(SEED_MAKES):]) if type_ == 3]))
    modern = []
    for format_ in ("PNG", "GIF", "BMP", "JPEG"):
        out = io.BytesIO()
        Image.fromarray(image).save(out, format_)
        modern.append(out.getvalue())
    return pictures, modern


def mutate(data, rng, others):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        choice = rng.randrange(7)
        if not data:
            data = bytearray(rng.randbytes(rng.randint(1, 64)))
        elif choice == 0:
            i = rng.randrange(len(data))
            data[i] ^= 1 << rng.randrange(8)
        elif choice == 1:
            data[rng.randrange(len(data))] = rng.choice([0, 1, 0x7F, 0x80, 0xFE, 0xFF])
        elif choice == 2:  # a header word made huge or zero
            i = rng.randrange(min(len(data), 130))
            data[i:i + 2] = rng.choice([b"\xff\xff", b"\x00\x00", b"\xff\x7f", b"\x00\x80", b"\x9f\x86"])
        elif choice == 3:
            del data[rng.randrange(len(data)):]
        elif choice == 4:
            data += rng.randbytes(rng.randint(1, 4096))
        elif choice == 5:
            other = rng.choice(others)
            i = rng.randrange(len(data))
            data[i:] = other[rng.randrange(len(other) or 1):]
        else:
            i, j = sorted(rng.randrange(len(data)) for _ in range(2))
            data[i:i] = data[i:j]
    return bytes(data)


class Finding(Exception):
    pass


def check_picture(picture, rng):
    pixels = picture.to_numpy()
    if pixels.shape[:2] != (picture.height, picture.width):
        raise Finding(f"pixels of {pixels.shape} for a picture of {picture.size}")
    if picture.palette is not None and pixels.size and int(pixels.max()) >= len(picture.palette):
        raise Finding(f"colour number {int(pixels.max())} beyond a palette of {len(picture.palette)}")
    png = picture.png_bytes()
    if rng.random() < 0.05 and pixels.size:
        shown = numpy.asarray(Image.open(io.BytesIO(png)).convert("RGB"))
        rgb = pixels if picture.palette is None else numpy.array(picture.palette, numpy.uint8)[pixels]
        if not numpy.array_equal(shown, rgb):
            raise Finding("the PNG holds other pixels than to_numpy")
    if rng.random() < 0.1:
        picture.thumbnail(rng.choice([1, 7, 64]))
        picture.as_monitor_shows()
        picture.to_pil()


def run_one(data, rng, modern):
    """Raises Finding, or an exception that is one, for a wrong answer."""
    found = mavrok.identify(data)
    if found is not None and found.type not in (0, 1, 2, 3, 6, 7):
        raise Finding(f"identified as type {found.type}")
    options = {}
    if rng.random() < 0.3:
        options = {"type": rng.choice([0, 1, 2, 3, 6, 7]), "mode": rng.choice(MODES)}
        if rng.random() < 0.5:
            options["adapter"] = rng.choice(ADAPTERS)
    try:
        check_picture(mavrok.open(io.BytesIO(data), **options), rng)
    except mavrok.Error:
        pass
    try:
        for page in mavrok.pages(data) or []:
            mavrok.identify(page)
    except mavrok.Error:
        pass
    try:
        with Image.open(io.BytesIO(data)) as im:
            im.load()
    except (mavrok.Error, UnidentifiedImageError):
        pass
    except (OSError, ValueError, SyntaxError, EOFError, Image.DecompressionBombError):
        pass  # Pillow's own readers' answers to damaged files of its formats, and its size guard
    if modern is not None:
        try:
            mavrok.make(modern, rng.choice([0, 1, 2, 3, 6, 7]), rng.choice(MODES[:8]),
                        adapter=rng.choice(ADAPTERS), dither=rng.choice(["none", "diffusion"]))
        except mavrok.Error:
            pass


def worker(args):
    rng = random.Random(args.seed)
    pictures, modern = seeds()
    os.makedirs(args.findings, exist_ok=True)
    current = os.path.join(args.findings, f"current-{os.getpid()}.bin")
    deadline = time.monotonic() + args.seconds
    done = findings = 0
    while (args.iterations and done < args.iterations) or (not args.iterations and time.monotonic() < deadline):
        data = mutate(rng.choice(pictures), rng, pictures)
        made_from = mutate(rng.choice(modern), rng, modern) if rng.random() < 0.15 else None
        with open(current, "wb") as f:
            f.write(data)
        try:
            run_one(data, random.Random(done), made_from)
        except Exception:  # noqa: BLE001 -- every other answer is a finding
            findings += 1
            name = os.path.join(args.findings, f"finding-{os.getpid()}-{done}")
            with open(name + ".bin", "wb") as f:
                f.write(data)
            if made_from is not None:
                with open(name + ".make.bin", "wb") as f:
                    f.write(made_from)
            with open(name + ".txt", "w") as f:
                f.write(traceback.format_exc())
        done += 1
    os.unlink(current)
    usage = resource.getrusage(resource.RUSAGE_SELF)
    print(f"{done} {findings} {usage.ru_utime + usage.ru_stime:.1f}", flush=True)
    return 1 if findings else 0


def supervise(args):
    """Runs --jobs workers, each its own seed; reports deaths and hangs with their inputs."""
    os.makedirs(args.findings, exist_ok=True)
    workers = []
    for job in range(args.jobs):
        command = [sys.executable, __file__, "--worker", "--seconds", str(args.seconds), "--seed",
                   str(args.seed * 1000 + job), "--findings", args.findings]
        workers.append(subprocess.Popen(command, stdout=subprocess.PIPE, text=True))
    total = [0, 0, 0.0]
    problems = 0
    while workers:
        time.sleep(1)
        for w in list(workers):
            current = os.path.join(args.findings, f"current-{w.pid}.bin")
            if w.poll() is None:
                if os.path.exists(current) and time.time() - os.path.getmtime(current) > 30:
                    w.kill()
                    w.wait()
                    os.replace(current, os.path.join(args.findings, f"hang-{w.pid}.bin"))
                    problems += 1
                    workers.remove(w)
                continue
            workers.remove(w)
            out = w.stdout.read().split()
            if w.returncode not in (0, 1) or len(out) != 3:
                problems += 1
                if os.path.exists(current):
                    os.replace(current, os.path.join(args.findings, f"death-{w.pid}-{w.returncode}.bin"))
                print(f"worker {w.pid} ended with {w.returncode}", file=sys.stderr)
                continue
            for i, value in enumerate(out):
                total[i] += float(value)
    print(f"python fuzz: {int(total[0])} inputs, {int(total[1])} findings, {problems} deaths or hangs, "
          f"{total[2] / 60:.1f} CPU-minutes in {args.jobs} processes; findings in {args.findings}")
    return 1 if total[1] or problems else 0


def replay(path):
    with open(path, "rb") as f:
        data = f.read()
    made_from = None
    if os.path.exists(path.replace(".bin", ".make.bin")) and not path.endswith(".make.bin"):
        with open(path.replace(".bin", ".make.bin"), "rb") as f:
            made_from = f.read()
    run_one(data, random.Random(0), made_from)
    print("no finding")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--iterations", type=int, default=0, help="inputs in one process instead of a time")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--findings", default=os.path.join(ROOT, "build-fuzz", "findings", "python"))
    parser.add_argument("--replay")
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.replay:
        return replay(args.replay)
    if args.worker or args.iterations:
        return worker(args)
    return supervise(args)


if __name__ == "__main__":
    sys.exit(main())
