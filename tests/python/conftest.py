"""Fixtures of the Python package's tests: the built program, and pictures of every format in a
table of modes, made by the program's own --make (so that every answer can be set beside the
command line's)."""
import os
import struct
import subprocess

import numpy
import pytest
from PIL import Image

PROGRAM = os.environ.get("MAVROK_PROGRAM", "")
SOURCE_DIR = os.environ.get("MAVROK_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))

# (type, mode, adapter): every mode each writer holds on the SVGA, and the other adapters' own.
SVGA_MODES = {
    0: ["4", "5", "6", "13", "14", "15", "16", "17", "18", "19", "256", "257", "259", "261"],
    1: ["4", "5", "6", "13", "14", "15", "16", "17", "18", "19"],
    2: ["4", "5", "6"],
    3: ["4", "5", "6", "13", "14", "15", "16", "17", "18", "19"],
    6: ["4", "5", "6", "13", "14", "15", "16", "17", "18", "19"],
    7: ["4", "5", "6", "13", "14", "15", "16", "17", "18"],
}
OTHER_ADAPTERS = [(3, "16", "ega"), (6, "15", "ega"), (7, "14", "ega"), (0, "16", "ega"), (3, "4", "cga"),
                  (7, "6", "cga"), (1, "5", "cga"), (2, "6", "cga")] + [(t, "HG", "hercules") for t in SVGA_MODES]
TABLE = [(t, m, "svga") for t, modes in SVGA_MODES.items() for m in modes] + OTHER_ADAPTERS
EXTENSIONS = {0: ".SCN", 1: ".PIC", 2: ".IMG", 3: ".PCX", 6: ".OGF", 7: ".GX1"}


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def photo(width=200, height=150):
    """A picture with gradients, edges and distinct colours everywhere."""
    y, x = numpy.mgrid[0:height, 0:width]
    ring = ((x - width / 2) ** 2 + (y - height / 2) ** 2) ** 0.5
    rgb = numpy.stack([x * 255 // (width - 1), y * 255 // (height - 1), (ring * 6).astype(int) % 256], axis=2)
    return rgb.astype(numpy.uint8)


@pytest.fixture(scope="session")
def program():
    if not os.access(PROGRAM, os.X_OK):
        pytest.skip("MAVROK_PROGRAM names no built mavrok")
    return PROGRAM


@pytest.fixture(scope="session")
def photo_png(tmp_path_factory):
    path = tmp_path_factory.mktemp("source") / "photo.png"
    Image.fromarray(photo()).save(path)
    return str(path)


@pytest.fixture(scope="session")
def pictures(program, photo_png, tmp_path_factory):
    """{(type, mode, adapter): path} of pictures made by --make, named T<type>_<mode>_<adapter>."""
    folder = tmp_path_factory.mktemp("pictures")
    made = {}
    for t, m, a in TABLE:
        out = folder / f"{t}-{m}-{a}"
        dither = "none" if t == 7 else "diffusion"  # a GX file holds 64 KB
        r = run([program, f"--make={t}", f"--mode={m}", f"--adapter={a}", f"--dither={dither}", f"--out={out}",
                 "--quiet", photo_png])
        assert r.returncode == 0, r.stderr
        (file,) = out.iterdir()
        target = folder / f"T{t}_{m}_{a}{EXTENSIONS[t]}"
        file.rename(target)
        out.rmdir()
        made[(t, m, a)] = str(target)
    return made


@pytest.fixture(scope="session")
def reference_pngs(program, pictures, tmp_path_factory):
    """{picture path: the PNG that --to-png writes of it}."""
    out = tmp_path_factory.mktemp("reference")
    r = run([program, f"--to-png={out}", "--quiet", *pictures.values()])
    assert r.returncode == 0, r.stderr
    return {p: str(out / (os.path.splitext(os.path.basename(p))[0] + ".png")) for p in pictures.values()}


def cli_lines(stderr):
    """{path: message} of the command line's 'mavrok: PATH: message' lines."""
    said = {}
    for line in stderr.splitlines():
        if line.startswith("mavrok: "):
            path, _, message = line[len("mavrok: "):].partition(": ")
            said.setdefault(path, message)
    return said


def pixels_of(png):
    with Image.open(png) as im:
        return numpy.asarray(im.convert("RGB"))


def dcx(*pcx_files):
    """A DCX file of the PCX files, a page each."""
    table = struct.pack("<I", 987654321)
    offset = 4 * (len(pcx_files) + 2)
    for data in pcx_files:
        table += struct.pack("<I", offset)
        offset += len(data)
    return table + struct.pack("<I", 0) + b"".join(pcx_files)
