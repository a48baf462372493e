"""mavrok.identify, open and make beside the command line's --identify, --to-png and --make."""
import io
import os
import threading
import warnings

import numpy
import pytest
from PIL import Image

import mavrok
from conftest import SOURCE_DIR, cli_lines, dcx, pixels_of, run

SAMPLES = os.path.join(SOURCE_DIR, "samples")


def sources_of(path):
    """The same file as a path, as bytes, as a bytearray and as a file object."""
    with open(path, "rb") as f:
        data = f.read()
    return [path, data, bytearray(data), io.BytesIO(data)]


def test_identify_answers_as_identify_does(program, pictures):
    r = run([program, "--identify", *pictures.values()])
    assert r.returncode == 0, r.stderr
    for line in r.stdout.splitlines():
        path, type_, mode, adapter, description = line.split("\t")
        for source in sources_of(path):
            found = mavrok.identify(source)
            assert (str(found.type), found.mode, found.adapter, found.description) == (type_, mode, adapter,
                                                                                      description), path
        assert found.format == {f.type: f.tag for f in mavrok.formats()}[found.type]
        assert found.confidence in ("low", "medium", "high")


def test_identify_tells_no_picture_and_refuses_what_cannot_be_read(program, tmp_path, photo_png):
    text = tmp_path / "notes.txt"
    text.write_text("hello\n")
    empty = tmp_path / "empty.pcx"
    empty.write_bytes(b"")
    for path in (text, empty, photo_png):
        assert mavrok.identify(path) is None
        assert mavrok.identify(open(path, "rb").read()) is None
    missing = str(tmp_path / "missing.pcx")
    with pytest.raises(mavrok.Error) as e:
        mavrok.identify(missing)
    assert e.value.kind == "unreadable"
    assert str(e.value) == cli_lines(run([program, "--identify", missing]).stderr)[missing]


def test_open_gives_the_png_that_to_png_writes(pictures, reference_pngs, tmp_path):
    for path in pictures.values():
        with open(reference_pngs[path], "rb") as f:
            expected = f.read()
        expected_rgb = pixels_of(reference_pngs[path])
        for source in sources_of(path):
            picture = mavrok.open(source)
            assert picture.png_bytes() == expected, path
        pixels = picture.to_numpy()
        assert pixels.dtype == numpy.uint8 and not pixels.flags.writeable
        assert picture.size == (expected_rgb.shape[1], expected_rgb.shape[0])
        if picture.palette is None:
            assert numpy.array_equal(pixels, expected_rgb), path
        else:
            assert pixels.shape == expected_rgb.shape[:2]
            assert numpy.array_equal(numpy.array(picture.palette, dtype=numpy.uint8)[pixels], expected_rgb), path
        assert numpy.array_equal(numpy.asarray(picture.to_pil().convert("RGB")), expected_rgb), path
        picture.save_png(tmp_path / "copy.png")
        assert (tmp_path / "copy.png").read_bytes() == expected


def test_pictures_are_shown_as_recognised(pictures):
    for (type_, _, _), path in pictures.items():
        picture, found = mavrok.open(path), mavrok.identify(path)
        assert (picture.type, picture.mode, picture.adapter) == (type_, found.mode, found.adapter), path
        assert picture.to_pil().info == {"type": type_, "mode": found.mode, "adapter": found.adapter}


def test_overrides_and_their_warnings_and_refusals_as_the_command_line(program, tmp_path):
    spiral, plasma = os.path.join(SAMPLES, "SPIRAL.PCX"), os.path.join(SAMPLES, "PLASMA.PCX")
    with pytest.warns(mavrok.MavrokWarning, match="mode 19 does not show it whole; mode 257 does"):
        part = mavrok.open(spiral, mode=19)
    assert (part.mode, part.screen_size, part.monitor_size) == ("19", (320, 200), (320, 240))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for mode in ("0x13", 0x13, " 19"):
            assert mavrok.open(spiral, mode=mode).png_bytes() == part.png_bytes()
    assert mavrok.open(plasma, type="PCX").png_bytes() == mavrok.open(plasma).png_bytes()

    with pytest.raises(mavrok.Error) as e:
        mavrok.open(plasma, mode=19, adapter="ega")
    said = cli_lines(run([program, f"--to-png={tmp_path}", "--mode=19", "--adapter=ega", plasma]).stderr)
    assert (e.value.kind, str(e.value)) == ("refused", said[plasma])
    for bad in ({"mode": 999}, {"mode": "13h"}, {"adapter": "mda"}, {"type": 4}, {"type": "TIFF"}):
        with pytest.raises(mavrok.Error) as e:
            mavrok.open(plasma, **bad)
        assert e.value.kind == "refused"


def test_make_makes_the_files_that_make_makes(pictures, photo_png):
    photo = Image.open(photo_png)
    photo.load()
    for (type_, mode, adapter), path in pictures.items():
        with open(path, "rb") as f:
            expected = f.read()
        dither = "none" if type_ == 7 else "diffusion"
        made = mavrok.make(photo_png, type_, mode, adapter=adapter, dither=dither)
        assert made == expected, path
        assert made.name == "PHOTO" + os.path.splitext(path)[1]
        if mode in ("4", "16", "19", "HG"):
            assert mavrok.make(photo, type_, mode, adapter=adapter, dither=dither) == expected, path
            assert mavrok.make(numpy.asarray(photo), type_, mode, adapter=adapter, dither=dither) == expected, path


def test_images_with_alpha_and_grey_are_made_as_their_png_files(tmp_path):
    y, x = numpy.mgrid[0:60, 0:80]
    rgba = numpy.stack([x * 3, y * 4, (x + y) * 2, (x * y) % 256], axis=2).astype(numpy.uint8)
    grey = (x * 3).astype(numpy.uint8)
    for array, mode in ((rgba, "RGBA"), (grey, "L")):
        png = tmp_path / f"{mode}.png"
        Image.fromarray(array, mode).save(png)
        expected = mavrok.make(png, 6, 18)
        assert mavrok.make(Image.open(png), 6, 18) == expected
        assert mavrok.make(array, 6, 18) == expected
        assert mavrok.make(png.read_bytes(), 6, 18, name="x") == expected


def test_make_refuses_as_the_command_line(program, photo_png, tmp_path):
    with pytest.raises(mavrok.Error) as e:
        mavrok.make(photo_png, 2, 19)
    r = run([program, "--make=2", "--mode=19", f"--out={tmp_path}", photo_png])
    assert str(e.value) == cli_lines(r.stderr)["--make=2"]
    for bad in ({"type": 4, "mode": 19}, {"type": 3, "mode": None}, {"type": 3, "mode": 19, "fit": "crop"},
                {"type": 3, "mode": 19, "dither": "ordered"}, {"type": 3, "mode": 19, "adapter": "mda"}):
        with pytest.raises(mavrok.Error):
            mavrok.make(photo_png, **bad)
    for array in (numpy.zeros((10, 10, 3), numpy.float32), numpy.zeros((10, 10, 2), numpy.uint8),
                  numpy.zeros((0, 10, 3), numpy.uint8)):
        with pytest.raises(mavrok.Error):
            mavrok.make(array, 3, 19)


def test_many_threads_at_once_answer_as_one(pictures, photo_png):
    paths = list(pictures.values())
    expected = {p: mavrok.open(p).png_bytes() for p in paths}
    made = mavrok.make(photo_png, 3, 19)
    faults = []

    def work(offset):
        for p in paths[offset:] + paths[:offset]:
            if mavrok.open(p).png_bytes() != expected[p] or mavrok.identify(p) is None:
                faults.append(p)
        if mavrok.make(photo_png, 3, 19) != made:
            faults.append("make")

    threads = [threading.Thread(target=work, args=(i * 5,)) for i in range(12)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    assert not any(t.is_alive() for t in threads)
    assert faults == []


def test_formats_and_version():
    assert [(f.type, f.tag) for f in mavrok.formats()] == [(0, "OVI"), (1, "PIC"), (2, "IMG"), (3, "PCX"), (6, "OGF"),
                                                           (7, "GX")]
    assert mavrok.version == mavrok.__version__ and mavrok.version.count(".") == 2


def test_answers_pass_between_processes(pictures, photo_png):
    """Pickled, as Dask and multiprocessing hand them on."""
    import pickle

    for path in list(pictures.values())[::9]:
        picture = mavrok.open(path)
        for answer in (picture, picture.thumbnail(40)):
            again = pickle.loads(pickle.dumps(answer))
            assert (again.png_bytes(), again.size, again.mode, again.adapter, again.palette, again.monitor_size) == \
                (answer.png_bytes(), answer.size, answer.mode, answer.adapter, answer.palette, answer.monitor_size)
        found = mavrok.identify(path)
        assert repr(pickle.loads(pickle.dumps(found))) == repr(found)
    made = pickle.loads(pickle.dumps(mavrok.make(photo_png, 3, 19)))
    assert (type(made), made.name) == (mavrok.Made, "PHOTO.PCX")
    error = pickle.loads(pickle.dumps(mavrok.Error("nothing made", "refused")))
    assert (str(error), error.kind) == ("nothing made", "refused")
    with pytest.raises(ValueError):
        mavrok.Picture.__new__(mavrok.Picture).__setstate__((1, 1, b"", b"", 0, 0, 0, 0, 3, "19", "svga", b"", False, b""))


def test_the_pages_of_a_dcx_file(pictures, tmp_path):
    pcx = [open(pictures[(3, mode, "svga")], "rb").read() for mode in ("16", "19")]
    (tmp_path / "pages.dcx").write_bytes(dcx(*pcx))
    assert mavrok.pages(tmp_path / "pages.dcx") == pcx == mavrok.pages(dcx(*pcx))
    assert mavrok.open(mavrok.pages(tmp_path / "pages.dcx")[1]).png_bytes() == mavrok.open(pcx[1]).png_bytes()
    assert mavrok.pages(pcx[0]) is None
    with pytest.raises(mavrok.Error):
        mavrok.pages(dcx(*pcx)[:20])
