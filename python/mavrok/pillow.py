"""Pillow opens and saves MAVROK's picture formats.

    import mavrok.pillow, PIL.Image
    im = PIL.Image.open("BILD.GX1")      # as the modelled PC shows it; im.info: type, mode, adapter
    im.save("BILD.OGF", mode=18)         # made by the OGF writer for mode 18 (adapter=, fit=, dither=)

Importing it registers OGF, GX, GEM IMG, BSAVE PIC and OVI, recognised by their contents.
``register(pcx=True)`` also puts MAVROK's PCX reading before Pillow's own, and saves a PCX
through MAVROK's writer where a mode is given (``im.save("X.PCX", mode=19)``; without one,
Pillow's writer as before); a PCX that no mode shows as it is (24-bit colour) stays Pillow's. A picture opened here is shown at once; Image.open raises
mavrok.Error where the file is recognised but its reader refuses it.
"""
import os

from PIL import Image, ImageFile, ImagePalette

import mavrok

_TAG_IDS = {"PCX": "MAVROK_PCX"}  # Pillow's own PCX keeps its name


def _header_test(test):
    def accept(prefix):
        return len(prefix) >= 4 and test(prefix)

    return accept


# Quick tests on the first bytes, so that other files are passed over without reading them; the
# recogniser decides. OVI memory images have no header: their size and contents tell them.
_ACCEPT = {
    "PCX": _header_test(lambda p: p[0] == 0x0A and p[1] in (0, 2, 3, 4, 5) and p[2] in (0, 1)),
    "OGF": _header_test(lambda p: p[:3] == b"VOI"),
    "GX": _header_test(lambda p: p[0] in (0xFA, 0xFB)),
    "IMG": _header_test(lambda p: p[0] == 0 and p[1] in (1, 2, 3) and p[2] == 0 and 8 <= p[3] <= 64),
    "PIC": _header_test(lambda p: p[0] == 0xFD),
    "OVI": None,
}
_EXTENSIONS = {"OGF": [".ogf"], "GX": [".gx1", ".gx"], "IMG": [".img"], "PIC": [".pic"], "OVI": [".scn", ".ovi"],
               "PCX": []}
_MIME = {"OGF": "image/x-ogf", "GX": "image/x-gx", "IMG": "image/x-gem-img", "PIC": "image/x-bsave-pic",
         "OVI": "image/x-ovi"}


class MavrokImageFile(ImageFile.ImageFile):
    """A picture file shown by MAVROK; a class per format below."""

    picture_type = None
    _picture = None

    def _open(self):
        data = None
        if isinstance(self.filename, (str, bytes)) and self.filename and os.path.isfile(self.filename):
            found = mavrok.identify(self.filename)
        else:
            data = self.fp.read()
            found = mavrok.identify(data)
        if found is None or found.type != self.picture_type:
            raise SyntaxError(f"not a {self.format_description}")
        if self.picture_type == 3 and not found.modes:
            raise SyntaxError("a PCX form that no mode shows as it is: Pillow's own reader shows its pixels")
        if data is None:
            data = self.fp.read()
        picture = mavrok.open(data)
        self._picture = picture
        self._size = picture.size
        if picture.palette is None:
            self.mode = "RGB"
        else:
            self.mode = "P"
            self.palette = ImagePalette.raw("RGB", bytes(c for colour in picture.palette for c in colour))
        self.info.update(type=picture.type, mode=picture.mode, adapter=picture.adapter,
                         description=found.description)
        self.tile = []

    def load(self):
        if self._picture is not None:
            self.im = Image.core.new(self.mode, self.size)
            self.frombytes(self._picture.to_numpy().tobytes())
            self._picture = None
            if self._exclusive_fp and self._close_exclusive_fp_after_loading and self.fp:
                self.fp.close()
                self.fp = None
        return Image.Image.load(self)


def _image_class(f):
    return type(f"{f.tag.title()}ImageFile", (MavrokImageFile,),
                {"format": f.tag, "format_description": f.name, "picture_type": f.type})


_CLASSES = {f.tag: _image_class(f) for f in mavrok.formats()}


def _saver(picture_type, fallback=None):
    def save(im, fp, filename):
        options = im.encoderinfo
        if fallback is not None and "mode" not in options:
            return fallback(im, fp, filename)
        same_type = im.info.get("type") == picture_type
        mode = options.get("mode", im.info.get("mode") if same_type else None)
        if mode is None:
            raise ValueError(f"saving type {picture_type} needs mode=, the mode the picture is made for")
        name = os.path.basename(os.fsdecode(filename)) if filename else None
        made = mavrok.make(im, picture_type, mode, adapter=options.get("adapter", im.info.get("adapter", "svga")),
                           fit=options.get("fit", "scale"), dither=options.get("dither", "diffusion"), name=name)
        fp.write(made)

    return save


def _register_format(tag, first=False):
    cls = _CLASSES[tag]
    format_id = _TAG_IDS.get(tag, tag)
    if format_id in Image.ID:
        Image.ID.remove(format_id)
    Image.register_open(format_id, cls, _ACCEPT[tag])
    if first:
        Image.ID.remove(format_id)
        Image.ID.insert(0, format_id)
    if tag == "PCX":
        Image.preinit()
        from PIL import PcxImagePlugin

        original = Image.SAVE.get("PCX", PcxImagePlugin._save)
        if getattr(original, "mavrok_saver", False):
            return
        save = _saver(cls.picture_type, fallback=original)
        save.mavrok_saver = True
        Image.register_save("PCX", save)
        return
    Image.register_save(format_id, _saver(cls.picture_type))
    Image.register_extensions(format_id, _EXTENSIONS[tag])
    Image.register_mime(format_id, _MIME[tag])


def register(pcx=False):
    """Registers OGF, GX, GEM IMG, BSAVE PIC and OVI with Pillow (done on import); with pcx=True
    also MAVROK's PCX reading, before Pillow's own."""
    for tag in ("OGF", "GX", "IMG", "PIC", "OVI"):
        if tag not in Image.ID:
            _register_format(tag)
    if pcx:
        _register_format("PCX", first=True)


register()
