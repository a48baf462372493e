"""Pixels from a PIL image or a numpy array as the maker takes them: H x W x 3 uint8 RGB, what has
alpha laid over black as the maker does with a PNG's."""
import os

import numpy


def _over_black(rgba):
    alpha = rgba[:, :, 3:4].astype(numpy.uint16)
    return ((rgba[:, :, :3].astype(numpy.uint16) * alpha + 127) // 255).astype(numpy.uint8)


def _rgb_of_array(array):
    a = numpy.asarray(array)
    if a.dtype == numpy.bool_:
        a = a.astype(numpy.uint8) * 255
    if a.dtype != numpy.uint8:
        from ._errors import Error

        raise Error(f"an image array needs uint8 values (0-255), not {a.dtype}", "refused")
    if a.ndim == 2:
        a = a[:, :, None]
    if a.ndim != 3 or a.shape[2] not in (1, 3, 4):
        from ._errors import Error

        raise Error(f"an image array is H x W, H x W x 3 or H x W x 4, not {' x '.join(map(str, a.shape))}",
                    "refused")
    if a.shape[2] == 1:
        a = numpy.repeat(a, 3, axis=2)
    elif a.shape[2] == 4:
        a = _over_black(a)
    return numpy.ascontiguousarray(a)


def _rgb_of_pil(image):
    if image.mode in ("I", "I;16", "I;16L", "I;16B", "I;16N"):
        # 16-bit grey: its high byte, as the maker's PNG decoder takes it.
        grey = numpy.clip(numpy.asarray(image).astype(numpy.int64), 0, 65535) >> 8
        return _rgb_of_array(grey.astype(numpy.uint8))
    if image.mode == "F":
        return _rgb_of_array(numpy.clip(numpy.asarray(image), 0, 255).astype(numpy.uint8))
    has_alpha = "A" in image.mode or "a" in image.mode or "transparency" in image.info
    return _rgb_of_array(numpy.asarray(image.convert("RGBA" if has_alpha else "RGB")))


def _is_pil(image):
    return hasattr(image, "getbands") and hasattr(image, "convert") and hasattr(image, "im")


def rgb_of(image):
    if _is_pil(image):
        return _rgb_of_pil(image)
    return _rgb_of_array(image)


def name_of(image):
    """The image's file name, which gives the made file's DOS name; 'picture' without one."""
    filename = getattr(image, "filename", "") if _is_pil(image) else ""
    return os.path.basename(os.fsdecode(filename)) if filename else "picture"
