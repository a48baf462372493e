"""MAVROK's engine in the process: DOS-era screen pictures (PCX, OGF, GX, GEM IMG, BSAVE PIC and
OVI memory images) recognised, shown on a modelled PC of their own and given back as that PC
showed them; modern pictures made into them by the DOS program's own writers.

    >>> import mavrok
    >>> mavrok.identify("RINGS.OGF")
    <mavrok.Identification type 6 (OGF), mode 18, svga, high: ...>
    >>> picture = mavrok.open("RINGS.OGF")
    >>> picture.to_numpy().shape, len(picture.palette)
    ((480, 640), 256)
    >>> open("RINGS.PCX", "wb").write(mavrok.make(picture.to_pil(), type=3, mode=18))

A source is a path, a bytes-like object or a binary file object (read from where it stands).
Every call releases the interpreter lock and may run in many threads at once. Failures raise
mavrok.Error with the message the command line gives.
"""
import builtins
import collections
import os
import tempfile
import warnings

from ._errors import Error, MavrokWarning
from . import _mavrok

_mavrok._set_error_class(Error)

__all__ = ["Error", "Format", "Identification", "Made", "MavrokWarning", "Picture", "formats", "identify", "make",
           "open", "pages", "version"]

Identification = _mavrok.Identification
Picture = _mavrok.Picture
version = __version__ = _mavrok.version

Format = collections.namedtuple("Format", "type tag name extension")
_FORMATS = tuple(Format(*row) for row in _mavrok.formats())


def formats():
    """The picture types: Format(type=3, tag='PCX', name='PCX file', extension='.PCX'), ..."""
    return list(_FORMATS)


class Made(bytes):
    """A made DOS picture file's bytes, with its DOS ``name`` ("PICTURE.PCX") and ``warning``
    ("" when it was made as asked)."""

    def __new__(cls, data, name, warning):
        made = super().__new__(cls, data)
        made.name = name
        made.warning = warning
        return made

    def __reduce__(self):
        return (Made, (bytes(self), self.name, self.warning))


_BYTES_LIKE = (bytes, bytearray, memoryview)


def _is_path(source):
    return isinstance(source, (str, os.PathLike))


def _read(source):
    """The bytes of a file object, read from where it stands."""
    try:
        data = source.read()
    except (OSError, ValueError) as e:
        raise Error(f"cannot be read: {e}", "unreadable") from e
    if not isinstance(data, _BYTES_LIKE):
        raise TypeError(f"a binary file object is needed, not one that reads {type(data).__name__}")
    return data


def _kind_of(source):
    """('path', bytes of the path) or ('bytes', a bytes-like object)."""
    if _is_path(source):
        return "path", os.fsencode(source)
    if isinstance(source, _BYTES_LIKE):
        return "bytes", source
    if hasattr(source, "read"):
        return "bytes", _read(source)
    raise TypeError(f"a path, bytes or a binary file object is needed, not {type(source).__name__}")


_MODE_VALUES = "a BIOS mode, a VESA mode 256-262, or HG"


def _mode_word(mode):
    """The mode word as the command line takes it: 19, '19', '0x13' and 0x13 give '19'; 'hg' 'HG'."""
    if mode is None:
        return None
    if isinstance(mode, int) and not isinstance(mode, bool):
        number = mode
    elif isinstance(mode, str):
        word = mode.strip()
        if word.lower() == "hg":
            return "HG"
        try:
            number = int(word, 16) if word.lower().startswith("0x") else int(word, 10)
        except ValueError:
            raise Error(f"mode: bad value '{mode}' ({_MODE_VALUES})", "refused") from None
        if word.startswith(("+", "-")):
            number = -1
    else:
        raise TypeError(f"a mode is a number or a mode word, not {type(mode).__name__}")
    if not 0 <= number <= 262:
        raise Error(f"mode: bad value '{mode}' ({_MODE_VALUES})", "refused")
    return str(number)


def _type_number(type_, needed=False):
    """The picture type's number from its number, tag ('OGF') or extension ('.gx1')."""
    if type_ is None:
        if needed:
            raise Error("needs a picture type: 0, 1, 2, 3, 6 or 7", "refused")
        return None
    for f in _FORMATS:
        if type_ == f.type and not isinstance(type_, bool):
            return f.type
        if isinstance(type_, str) and type_.strip().upper().lstrip(".") in (str(f.type), f.tag, f.extension[1:]):
            return f.type
    raise Error(f"type: bad value '{type_}' (0, 1, 2, 3, 6 or 7)", "refused")


def _adapter_name(adapter):
    if adapter is None:
        return None
    if not isinstance(adapter, str):
        raise TypeError(f"an adapter is named: svga, vga, ega, cga or hercules, not {type(adapter).__name__}")
    return adapter.lower()


def identify(source):
    """What the file is, from its bytes: an Identification with ``type`` (0, 1, 2, 3, 6, 7),
    ``format`` ('PCX'), ``mode`` (the mode word that shows it), ``adapter``, ``description``,
    ``confidence`` ('low', 'medium', 'high'), ``area`` and ``modes``; None for a file that is
    none of the six formats. A file that cannot be read raises Error."""
    kind, value = _kind_of(source)
    if kind == "path":
        return _mavrok.identify_file(value)
    return _mavrok.identify_bytes(value)


def pages(source):
    """The pages of a DCX file (a container of PCX pages) as a list of their PCX files' bytes, for
    identify and open; None for a file that is no DCX. A table that cannot be read, or a page
    whose offset lies outside the file, raises Error."""
    kind, value = _kind_of(source)
    if kind == "path":
        try:
            with builtins.open(value, "rb") as f:
                value = f.read()
        except OSError as e:
            raise Error(f"cannot be read: {e.strerror or e}", "unreadable") from e
    if not _mavrok.has_pages(value):
        return None
    return [_mavrok.page(value, n) for n in range(1, _mavrok.page_count(value) + 1)]


def open(source, type=None, mode=None, adapter=None, whole_screen=False):  # noqa: A001 (as Image.open)
    """The picture as the modelled PC shows it, in its recognised type, mode and adapter, or in
    those given (type: number or tag; mode: 18, '0x12', 'HG'; adapter: 'svga', 'vga', 'ega',
    'cga', 'hercules'). A PCX or OGF picture is its own area of the screen unless whole_screen.
    A mode that does not show it whole gives a MavrokWarning (and ``picture.warning``), and so
    does a picture shown only in part (``picture.incomplete``: the file ends early, ...). A file
    that no mode shows whole is its own pixels (``picture.own_pixels``, mode '')."""
    picture = _show(source, type, mode, adapter, whole_screen)
    if picture.warning:
        warnings.warn(picture.warning, MavrokWarning, stacklevel=2)
    if picture.incomplete:
        warnings.warn("shown only in part: " + picture.incomplete, MavrokWarning, stacklevel=2)
    return picture


def _show(source, type=None, mode=None, adapter=None, whole_screen=False):
    """open() without its warning."""
    kind, value = _kind_of(source)
    options = (_type_number(type), _mode_word(mode), _adapter_name(adapter), bool(whole_screen))
    if kind == "path":
        return _render_path(value, options)
    return _mavrok.render_bytes(value, *options)


# The engine shows a path in the file's own directory, whose DOS names it makes first: some 2 µs
# an entry. Beyond this many entries the file is shown from its bytes instead, which the engine
# writes to a scratch directory of its own (some 0.3 ms).
_DIRECTORY_SHOWN_IN_PLACE = 100


def _small_directory(path):
    try:
        with os.scandir(os.path.dirname(path) or b".") as entries:
            for count, _ in enumerate(entries):
                if count >= _DIRECTORY_SHOWN_IN_PLACE:
                    return False
    except OSError:
        pass
    return True


def _render_path(path, options):
    """A file shown in place or from its bytes, whichever costs less. A file that is no picture or
    cannot be read is left to the engine for its message."""
    if _small_directory(path):
        return _mavrok.render_file(path, *options)
    if options[0] is None or options[1] is None:
        if _mavrok.identify_file(path) is None:
            return _mavrok.render_file(path, *options)
    try:
        with builtins.open(path, "rb") as f:
            data = f.read()
    except OSError:
        return _mavrok.render_file(path, *options)
    return _mavrok.render_bytes(data, *options)


_DITHER = {"diffusion": "diffusion", "none": "none", True: "diffusion", False: "none", None: "none"}


def make(image, type, mode, adapter="svga", fit="scale", dither="diffusion", name=None):
    """The image made into a DOS picture file of that type for that mode, as --make makes it:
    fitted to the mode's screen ('scale', 'none', 'stretch'), in the colours the mode shows,
    dithered by error diffusion or not ('diffusion', 'none'), saved by the type's own writer.
    image: a path, the bytes or a binary file object of a PNG, JPEG, GIF or BMP file, a PIL image, or a numpy array
    (H x W grey, H x W x 3 RGB, H x W x 4 RGBA, uint8). Answers Made: bytes with .name and
    .warning; a made-but-not-as-asked picture also gives a MavrokWarning."""
    try:
        dither_word = _DITHER[dither]
    except (KeyError, TypeError):
        raise Error(f"dither: bad value '{dither}' (diffusion or none)", "refused") from None
    options = (_type_number(type, needed=True), _mode_word(mode) or "", _adapter_name(adapter) or "svga",
               str(fit).lower(), dither_word)
    if options[1] == "":
        raise Error("needs a mode, the mode the picture is made for", "refused")
    if _is_path(image):
        data, made_name, warning = _mavrok.make_file(os.fsencode(image), *options)
    elif isinstance(image, _BYTES_LIKE) or (hasattr(image, "read") and not hasattr(image, "getbands")):
        contents = image if isinstance(image, _BYTES_LIKE) else _read(image)
        data, made_name, warning = _mavrok.make_bytes(contents, *options, name or "picture")
    else:
        from ._images import rgb_of, name_of

        data, made_name, warning = _mavrok.make_rgb(rgb_of(image), *options, name or name_of(image))
    if warning:
        warnings.warn(warning, MavrokWarning, stacklevel=2)
    return Made(data, made_name, warning)


def _to_pil(self):
    """A PIL image of the picture: mode 'P' with its palette, else 'RGB'; ``info`` holds its
    type, mode word and adapter."""
    from PIL import Image

    pixels = self.to_numpy().tobytes()
    if self.palette is None:
        im = Image.frombytes("RGB", self.size, pixels)
    else:
        im = Image.frombytes("P", self.size, pixels)
        im.putpalette(bytes(c for colour in self.palette for c in colour), "RGB")
    im.info.update(type=self.type, mode=self.mode, adapter=self.adapter)
    return im


def _save_png(self, target):
    """Writes the PNG that --to-png writes of the picture to a path (replaced only once the new
    file is complete) or a binary file object."""
    data = self.png_bytes()
    if not _is_path(target):
        target.write(data)
        return
    target = os.fspath(target)
    descriptor, temporary = tempfile.mkstemp(prefix=".", suffix=".tmp", dir=os.path.dirname(target) or ".")
    try:
        with builtins.open(descriptor, "wb") as out:
            out.write(data)
        os.chmod(temporary, 0o666 & ~_UMASK)
        os.replace(temporary, target)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def _array(self, dtype=None, copy=None):
    pixels = self.to_numpy()
    return pixels if dtype is None else pixels.astype(dtype)


def _umask():
    """The process's umask, read where Linux shows it: setting it to read it back is not safe
    while other threads make files."""
    try:
        with builtins.open("/proc/self/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except (OSError, ValueError):
        pass
    return 0o022


_UMASK = _umask()
Picture.to_pil = _to_pil
Picture.save_png = _save_png
Picture.__array__ = _array
