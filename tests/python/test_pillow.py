"""The Pillow plugin: Image.open of every format and mode gives the pixels of --to-png; saving
makes the files that make makes; Pillow's own formats stay as they were."""
import io
import os
import subprocess
import sys

import numpy
import pytest
from PIL import Image, PcxImagePlugin, UnidentifiedImageError

import mavrok
import mavrok.pillow
from conftest import SOURCE_DIR, pixels_of

mavrok.pillow.register(pcx=True)


def test_open_and_save_as_png_gives_the_pixels_of_to_png(pictures, reference_pngs, tmp_path):
    for (type_, _, _), path in pictures.items():
        with Image.open(path) as im:
            assert im.format == {f.type: f.tag for f in mavrok.formats()}[type_]
            found = mavrok.identify(path)
            assert (im.info["type"], im.info["mode"], im.info["adapter"]) == (type_, found.mode, found.adapter)
            im.save(tmp_path / "x.png")
        assert numpy.array_equal(pixels_of(tmp_path / "x.png"), pixels_of(reference_pngs[path])), path
        with open(path, "rb") as f:
            from_object = Image.open(io.BytesIO(f.read()))
        assert numpy.array_equal(numpy.asarray(from_object.convert("RGB")), pixels_of(reference_pngs[path])), path


# The one-line use, each in a fresh interpreter: the plugin registers itself on import; PCX once
# asked for.
@pytest.mark.parametrize("type_, mode, adapter, register", [(7, "13", "svga", ""), (0, "19", "svga", ""),
                                                             (2, "HG", "hercules", ""), (1, "4", "svga", ""),
                                                             (6, "15", "ega", ""),
                                                             (3, "16", "svga", "mavrok.pillow.register(pcx=True); ")])
def test_one_line_in_a_fresh_python(pictures, reference_pngs, tmp_path, type_, mode, adapter, register):
    path = pictures[(type_, mode, adapter)]
    code = f"import mavrok.pillow, PIL.Image; {register}PIL.Image.open({path!r}).save('x.png')"
    subprocess.run([sys.executable, "-c", code], cwd=tmp_path, check=True, timeout=60)
    assert numpy.array_equal(pixels_of(tmp_path / "x.png"), pixels_of(reference_pngs[path]))


def test_pcx_stays_pillows_until_asked_for():
    spiral = os.path.join(SOURCE_DIR, "samples", "SPIRAL.PCX")
    code = ("import mavrok.pillow, PIL.Image; print(type(PIL.Image.open(%r)).__module__); "
            "mavrok.pillow.register(pcx=True); print(type(PIL.Image.open(%r)).__module__)") % (spiral, spiral)
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True, timeout=60)
    assert r.stdout.split() == ["PIL.PcxImagePlugin", "mavrok.pillow"]


def test_saving_makes_what_make_makes(pictures, photo_png, tmp_path):
    photo = Image.open(photo_png)
    for name, type_, mode in (("X.OGF", 6, 18), ("X.GX1", 7, 13), ("X.IMG", 2, 6), ("X.PIC", 1, 19),
                              ("X.SCN", 0, 257), ("X.PCX", 3, 16)):
        photo.save(tmp_path / name, mode=mode)
        assert (tmp_path / name).read_bytes() == mavrok.make(photo, type_, mode), name
    photo.save(tmp_path / "cga.ogf", mode=4, adapter="cga", dither="none", fit="stretch")
    assert (tmp_path / "cga.ogf").read_bytes() == mavrok.make(photo, 6, 4, adapter="cga", dither="none", fit="stretch")
    # A picture opened here saves in its own mode and adapter; any other needs a mode.
    ega = Image.open(pictures[(6, "15", "ega")])
    ega.save(tmp_path / "again.ogf")
    assert (tmp_path / "again.ogf").read_bytes() == mavrok.make(ega, 6, ega.info["mode"], adapter=ega.info["adapter"])
    with pytest.raises(ValueError, match="needs mode="):
        photo.save(tmp_path / "none.ogf")
    # A PCX without a mode is Pillow's own, of the image's own pixels.
    photo.save(tmp_path / "pillow.pcx")
    with Image.open(tmp_path / "pillow.pcx") as back:
        assert back.size == photo.size


def test_other_files_are_left_to_pillow(photo_png, tmp_path):
    assert Image.open(photo_png).format == "PNG"
    Image.open(photo_png).save(tmp_path / "photo.tif")
    assert Image.open(tmp_path / "photo.tif").format == "TIFF"
    (tmp_path / "notes.txt").write_text("hello\n")
    with pytest.raises(UnidentifiedImageError):
        Image.open(tmp_path / "notes.txt")
    # A 24-bit PCX, which no mode shows as it is: Pillow's own reader.
    rgb = Image.open(photo_png).convert("RGB")
    rgb.save(tmp_path / "deep.pcx")
    with Image.open(tmp_path / "deep.pcx") as deep:
        assert isinstance(deep, PcxImagePlugin.PcxImageFile)
        assert numpy.array_equal(numpy.asarray(deep.convert("RGB")), numpy.asarray(rgb))
