"""Bad input from Python: every damaged, random or absurd file is a value or mavrok.Error, never a
crash, and the verdict and message are the command line's."""
import io
import os
import random
import struct
import subprocess
import sys
import zlib

import pytest

import mavrok
from conftest import SOURCE_DIR, cli_lines, run

pytestmark = pytest.mark.filterwarnings("ignore::mavrok.MavrokWarning")


def png_header(width, height):
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    chunk = struct.pack(">I", len(ihdr)) + b"IHDR" + ihdr + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr))
    return b"\x89PNG\r\n\x1a\n" + chunk


def pcx_header(width, height, bits=8, planes=1, y=0):
    header = struct.pack("<BBBBHHHHHH", 0x0A, 5, 1, bits, 0, y, width - 1, y + height - 1, 72, 72)
    header += bytes(48) + struct.pack("<BBHH", 0, planes, width, 1) + bytes(58)
    return header


def gem_header(width, height):
    return struct.pack(">HHHHHHHH", 1, 8, 1, 2, 85, 85, width, height)


def bad_files(pictures):
    rng = random.Random(5)
    files = {}
    one_of_each = {t: path for (t, m, a), path in sorted(pictures.items(), reverse=True)}
    for type_, path in one_of_each.items():
        with open(path, "rb") as f:
            data = f.read()
        for cut in (1, 7, 128, len(data) // 2, len(data) - 1):
            files[f"cut{cut}-{os.path.basename(path)}"] = data[:cut]
    for size in (3, 100, 4000, 16384, 64768, 100000):
        files[f"random{size}.bin"] = rng.randbytes(size)
    files["palette-and-noise.bin"] = bytes(rng.randrange(64) for _ in range(768)) + rng.randbytes(64000)
    files["huge.pcx"] = pcx_header(65535, 65535) + rng.randbytes(5000)
    files["huge-24.pcx"] = pcx_header(65535, 65535, planes=3) + rng.randbytes(5000)
    files["huge-img.img"] = gem_header(65535, 65535) + rng.randbytes(100)
    files["wide.img"] = gem_header(16384, 2) + rng.randbytes(100)
    files["huge-png.png"] = png_header(100000, 100000)
    files["below-the-screen.pcx"] = pcx_header(320, 1, y=32768) + bytes(320) + b"\x0c" + rng.randbytes(768)
    return files


@pytest.fixture(scope="module")
def bad_folder(pictures, tmp_path_factory):
    folder = tmp_path_factory.mktemp("bad")
    for name, data in bad_files(pictures).items():
        (folder / name).write_bytes(data)
    return folder


@pytest.mark.parametrize("overrides", [[], ["--type=3", "--mode=19"], ["--type=6", "--mode=18", "--adapter=ega"],
                                       ["--type=0", "--mode=257"], ["--type=7", "--mode=13"]])
def test_damaged_and_random_files_answer_as_the_command_line(program, bad_folder, tmp_path, overrides):
    files = sorted(str(p) for p in bad_folder.iterdir())
    r = run([program, f"--to-png={tmp_path}", "--quiet", *overrides, *files])
    failed = cli_lines(r.stderr)
    options = dict(o[2:].split("=") for o in overrides)
    for path in files:
        target = tmp_path / (os.path.splitext(os.path.basename(path))[0] + ".png")
        try:
            picture = mavrok.open(path, **options)
        except mavrok.Error as e:
            assert str(e) == failed.get(path), path
            continue
        # Saved, and a picture shown only in part says so, as the command line does.
        said = failed.get(path, "")
        assert said == ("shown only in part: " + picture.incomplete if picture.incomplete else ""), path
        assert picture.png_bytes() == target.read_bytes(), path
        assert mavrok.open(open(path, "rb").read(), **options).png_bytes() == target.read_bytes(), path


def test_absurd_sizes_are_refused_before_memory_is_taken(program, tmp_path):
    (tmp_path / "huge.png").write_bytes(png_header(100000, 100000))
    r = run([program, "--make=3", "--mode=19", f"--out={tmp_path}", str(tmp_path / "huge.png")])
    with pytest.raises(mavrok.Error) as e:
        mavrok.make(tmp_path / "huge.png", 3, 19)
    assert str(e.value) == cli_lines(r.stderr)[str(tmp_path / "huge.png")]
    assert "too large" in str(e.value)
    with pytest.raises(mavrok.Error):
        mavrok.make(png_header(100000, 100000), 3, 19)
    for header in (pcx_header(65535, 65535), gem_header(65535, 65535)):
        with pytest.raises(mavrok.Error):
            mavrok.open(header, type=3, mode=19)


def test_files_that_cannot_be_read(tmp_path):
    closed = open(os.path.join(SOURCE_DIR, "samples", "PLASMA.PCX"), "rb")
    closed.close()

    class Failing(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise OSError(5, "Input/output error")

    for source in (closed, Failing(), tmp_path, tmp_path / "missing.pcx"):
        for call in (mavrok.identify, mavrok.open):
            with pytest.raises(mavrok.Error) as e:
                call(source)
            assert e.value.kind == "unreadable", source
    with pytest.raises(mavrok.Error):
        mavrok.make(closed, 3, 19)
    with pytest.raises(TypeError):
        mavrok.open(io.StringIO("text"))
    with pytest.raises(TypeError):
        mavrok.identify(42)


def test_a_short_fuzz_run_finds_nothing(tmp_path):
    fuzz = os.path.join(SOURCE_DIR, "fuzz", "python_fuzz.py")
    r = subprocess.run([sys.executable, fuzz, "--iterations", "300", "--seed", "11", "--findings", str(tmp_path)],
                       capture_output=True, text=True, timeout=240)
    assert r.returncode == 0, r.stdout + r.stderr + "".join(p.read_text() for p in tmp_path.glob("*.txt"))
