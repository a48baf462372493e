#!/usr/bin/python3
"""Recognition and PNG export of files that other programs wrote.

PCX files from ImageMagick, netpbm's ppmtopcx (in its variants) and Pillow, GEM IMG files from
netpbm's pbmtogem, and files that are no picture at all (PNG, GIF, JPEG, BMP, text, empty,
random bytes) go through `mavrok --identify`: each picture must get its type and a mode that shows
it whole, no other file may be taken for a picture. Then `mavrok --to-png` must give the pixels
that Pillow and netpbm decode, exactly where the mode shows the file's colours, within the mode's
levels where it does not, and the GEM IMG files the pixels of the PBM pictures they were made from. Prints a table right / ambiguous / wrong per format.

Usage: peer_corpus.py MAVROK   (exit 77: a peer program is missing)
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("Pillow (python3-pil) is missing")
    sys.exit(77)

TIMEOUT = 60
PEERS = ["convert", "ppmtopcx", "pbmtogem", "pcxtoppm", "giftopnm"]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=TIMEOUT, **kw)


def shell(command, cwd):
    r = subprocess.run(command, shell=True, cwd=cwd, capture_output=True, timeout=TIMEOUT)
    if r.returncode != 0:
        raise RuntimeError(f"{command}: {r.stderr.decode(errors='replace')}")


def source_pictures(d):
    """A colourful 320 x 200 picture and its forms of fewer colours and other sizes."""
    img = Image.new("RGB", (320, 200))
    px = img.load()
    for y in range(200):
        for x in range(320):
            px[x, y] = ((x * 4) % 256, (y * 5) % 256, ((x + y) * 3) % 256)
    img.save(f"{d}/rgb320.ppm")
    img.quantize(256).convert("RGB").save(f"{d}/c256_320.ppm")
    img.resize((640, 480)).quantize(16).convert("RGB").save(f"{d}/c16_640.ppm")
    img.resize((640, 350)).quantize(16).convert("RGB").save(f"{d}/c16_350.ppm")
    img.resize((640, 200)).convert("1").save(f"{d}/mono640.pbm")
    img.resize((720, 348)).convert("1").save(f"{d}/mono720.pbm")
    img.resize((320, 200)).convert("1").save(f"{d}/mono320.pbm")
    img.resize((800, 600)).quantize(256).convert("RGB").save(f"{d}/c256_800.ppm")
    return img


# name: (type, the mode words that show it whole with its colours; None: no mode does)
def make_corpus(d):
    img = source_pictures(d)
    expected = {}

    def pcx(name, modes):
        expected[name] = ("3", modes)

    p256 = img.quantize(256)
    p256.save(f"{d}/pillow_p256.pcx"); pcx("pillow_p256.pcx", {"19"})
    img.resize((640, 480)).quantize(16).save(f"{d}/pillow_p16_640.pcx"); pcx("pillow_p16_640.pcx", {"257", "18"})
    img.resize((640, 200)).convert("1").save(f"{d}/pillow_mono.pcx"); pcx("pillow_mono.pcx", {"6", "17"})
    img.save(f"{d}/pillow_rgb.pcx"); pcx("pillow_rgb.pcx", None)
    img.resize((800, 600)).quantize(256).save(f"{d}/pillow_p256_800.pcx"); pcx("pillow_p256_800.pcx", {"259"})

    shell("convert c256_320.ppm -colors 256 magick_256.pcx", d); pcx("magick_256.pcx", {"19"})
    shell("convert c16_640.ppm -colors 16 magick_16.pcx", d); pcx("magick_16.pcx", {"257", "18"})
    shell("convert mono640.pbm magick_mono.pcx", d); pcx("magick_mono.pcx", None)  # three 8-bit planes
    shell("convert rgb320.ppm magick_rgb.pcx", d); pcx("magick_rgb.pcx", None)

    shell("ppmtopcx c256_320.ppm > netpbm_auto256.pcx 2>/dev/null", d); pcx("netpbm_auto256.pcx", {"19"})
    shell("ppmtopcx -8bit c16_640.ppm > netpbm_8bit_640.pcx 2>/dev/null", d); pcx("netpbm_8bit_640.pcx", {"257"})
    shell("ppmtopcx c16_640.ppm > netpbm_auto16.pcx 2>/dev/null", d); pcx("netpbm_auto16.pcx", {"18"})
    shell("ppmtopcx c16_350.ppm > netpbm_16_350.pcx 2>/dev/null", d); pcx("netpbm_16_350.pcx", {"16", "18"})
    shell("ppmtopcx -24bit rgb320.ppm > netpbm_24bit.pcx 2>/dev/null", d); pcx("netpbm_24bit.pcx", None)
    shell("ppmtopcx -packed c16_640.ppm > netpbm_packed.pcx 2>/dev/null", d); pcx("netpbm_packed.pcx", None)
    shell("ppmtopcx -planes=1 mono640.pbm > netpbm_planes1.pcx 2>/dev/null", d); pcx("netpbm_planes1.pcx", {"6", "17"})
    shell("ppmtopcx -planes=1 mono320.pbm > netpbm_mono320.pcx 2>/dev/null", d)
    pcx("netpbm_mono320.pcx", {"6", "17", "13", "14", "16", "18"})
    shell("ppmtopcx -xpos=16 -ypos=8 c256_320.ppm > netpbm_offset.pcx 2>/dev/null", d)
    pcx("netpbm_offset.pcx", {"256", "257"})

    shell("pbmtogem mono640.pbm > netpbm_640.img 2>/dev/null", d); expected["netpbm_640.img"] = ("2", {"6", "4", "5"})
    shell("pbmtogem mono720.pbm > netpbm_720.img 2>/dev/null", d); expected["netpbm_720.img"] = ("2", {"HG"})
    shell("pbmtogem mono320.pbm > netpbm_320.img 2>/dev/null", d); expected["netpbm_320.img"] = ("2", {"6", "4", "5"})

    img.save(f"{d}/not_png.png"); img.save(f"{d}/not_gif.gif"); img.save(f"{d}/not_jpeg.jpg")
    img.save(f"{d}/not_bmp.bmp")
    with open(f"{d}/not_text.txt", "w") as f:
        f.write("Ein Text, kein Bild.\n" * 200)
    open(f"{d}/not_empty", "wb").close()
    rng = random.Random(7)
    # Random bytes, some of the sizes of headerless memory images, some from a format's first byte.
    sizes = [4000, 16384, 64768, 20000, 2000, 32768, 112000, 38400]
    for i, (first, size) in enumerate(zip([None, 0x0A, 0xFD, 0xFA, 0xFB, 0x00, None, None], sizes)):
        data = bytearray(rng.getrandbits(8) for _ in range(size))
        if first is not None:
            data[0] = first
        with open(f"{d}/not_random{i}.bin", "wb") as f:
            f.write(data)
    for name in os.listdir(d):
        if name.startswith("not_"):
            expected[name] = (None, None)
    return expected


def format_of(name):
    if name.startswith("not_"):
        return "none"
    return "GEM IMG" if name.endswith(".img") else "PCX"


def identify(mavrok, d, names):
    r = run([mavrok, "--identify"] + names, cwd=d)
    lines = {}
    for line in r.stdout.decode().splitlines():
        fields = line.split("\t")
        assert len(fields) == 5, line
        lines[fields[0]] = fields
    return lines


def judge(fields, want):
    wtype, modes = want
    if wtype is None:
        return "right" if fields[1] == "-" else "wrong"
    if fields[1] != wtype:
        return "wrong"
    if modes is None:  # no mode shows it: placed, but said so and not sure
        return "right" if "no mode shows" in fields[4] else "wrong"
    if fields[2] not in modes:
        return "wrong"
    if fields[0].endswith(".img") and "compressed" not in fields[4]:
        return "wrong"  # pbmtogem packs its lines: the line must say so
    return "ambiguous" if "ambiguous" in fields[4] else "right"


def peer_rgb(d, name):
    """The file's pixels as Pillow decodes it, else netpbm's pcxtoppm; None when neither can."""
    try:
        return Image.open(f"{d}/{name}").convert("RGB")
    except Exception:
        pass
    ppm = f"{d}/{name}.peer.ppm"
    r = subprocess.run(f"pcxtoppm '{name}' > '{ppm}'", shell=True, cwd=d, capture_output=True, timeout=TIMEOUT)
    return Image.open(ppm).convert("RGB") if r.returncode == 0 else None


def levels_of(mode):
    """How far a colour may lie from the file's: the monitor's steps in that mode."""
    if mode in {"19"} or int(mode if mode.isdigit() else 0) >= 256:
        return 3  # 6-bit DAC levels
    if mode in {"6", "17", "HG"}:
        return 0  # black and white
    return 43  # the 2-bit levels of the 16-colour palette


def compare_pngs(mavrok, d, lines, expected):
    names = [n for n, (t, m) in expected.items() if t == "3" and m is not None]
    r = run([mavrok, "--to-png=png", "--quiet"] + names, cwd=d)
    problems = []
    for name in names:
        fields = lines[name]
        png = f"{d}/png/{os.path.splitext(name)[0]}.png"
        if not os.path.exists(png):
            problems.append(f"{name}: no PNG ({r.stderr.decode().strip()})")
            continue
        ours = Image.open(png).convert("RGB")
        theirs = peer_rgb(d, name)
        if theirs is None:
            continue
        if ours.size != theirs.size:
            problems.append(f"{name}: {ours.size} against {theirs.size}")
            continue
        worst = max(max(abs(a - b) for a, b in zip(p, q)) for p, q in zip(ours.getdata(), theirs.getdata()))
        limit = levels_of(fields[2])
        status = "ok" if worst <= limit else "DIFFERS"
        print(f"  {name:24s} mode {fields[2]:>3s}: largest difference {worst:3d} (allowed {limit}) {status}")
        if worst > limit:
            problems.append(f"{name}: differs by {worst} in mode {fields[2]}")
    return problems


def compare_gem_pngs(mavrok, d):
    """A GEM IMG file's set bits are ink, dark on lit paper as gemtopnm decodes them: inside the
    picture the PNG's dark pixels are the black pixels of the PBM picture pbmtogem made it from,
    the rest of the screen stays dark."""
    sources = {"netpbm_640.img": "mono640.pbm", "netpbm_720.img": "mono720.pbm", "netpbm_320.img": "mono320.pbm"}
    r = run([mavrok, "--to-png=gem", "--quiet"] + list(sources), cwd=d)
    problems = []
    for name, pbm in sources.items():
        png = f"{d}/gem/{os.path.splitext(name)[0]}.png"
        if not os.path.exists(png):
            problems.append(f"{name}: no PNG ({r.stderr.decode().strip()})")
            continue
        ours = Image.open(png).convert("RGB")
        ink = Image.open(f"{d}/{pbm}").convert("1")
        wrong = 0
        for y in range(ours.size[1]):
            for x in range(ours.size[0]):
                inside = x < ink.size[0] and y < ink.size[1]
                paper = inside and ink.getpixel((x, y)) != 0
                wrong += (ours.getpixel((x, y)) != (0, 0, 0)) != paper
        print(f"  {name:24s} {ours.size[0]} x {ours.size[1]}: {wrong} pixels unlike the PBM picture")
        if wrong:
            problems.append(f"{name}: {wrong} pixels differ from {pbm}")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    mavrok = os.path.abspath(sys.argv[1])
    missing = [p for p in PEERS if shutil.which(p) is None]
    if missing:
        print("missing peer programs: " + ", ".join(missing))
        return 77
    with tempfile.TemporaryDirectory(prefix="mavrok-peers-") as d:
        expected = make_corpus(d)
        names = sorted(expected)
        lines = identify(mavrok, d, names)
        table, problems = {}, []
        for name in names:
            verdict = judge(lines[name], expected[name])
            row = table.setdefault(format_of(name), {"right": 0, "ambiguous": 0, "wrong": 0})
            row[verdict] += 1
            print(f"{verdict:9s} " + "\t".join(lines[name]))
            if verdict == "wrong":
                problems.append(f"{name}: {lines[name]}")
        print("\nformat    right  ambiguous  wrong")
        for fmt, row in table.items():
            print(f"{fmt:8s}  {row['right']:5d}  {row['ambiguous']:9d}  {row['wrong']:5d}")
        print("\nPNG copies against the peers' decoding:")
        problems += compare_pngs(mavrok, d, lines, expected)
        problems += compare_gem_pngs(mavrok, d)
        for p in problems:
            print("FAULT: " + p)
        return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
