#!/usr/bin/env python3
"""Generates src/platform/adapters/fonts/fonts_cp437_8xH.cpp, one file per height: the code page 437
character patterns in 8x8, 8x14 and 8x16, taken from the VGA console fonts of Debian's
console-setup-linux package.

The PSF fonts are ordered by their own code table; their Unicode tables say which glyph shows
which character, so every code page 437 code is looked up through its Unicode character.

Usage: tools/make_fonts.py [output directory]   (default: src/platform/adapters/fonts beside tools/)
"""
import gzip
import os
import sys

FONT_DIR = "/usr/share/consolefonts"
# Per size, the fonts searched in order: the first gives the design, the others fill in what it
# lacks. A font's Unicode table also lists stand-ins (a single-line glyph for double-line box
# characters, an arrow for a triangle); a glyph counts as the character's own only when the
# character comes first in its list, and stand-ins are taken only when no font has its own.
FONTS = {
    8: ["Uni2-VGA8.psf.gz", "FullCyrSlav-VGA8.psf.gz", "FullGreek-VGA8.psf.gz"],
    14: ["Uni2-VGA14.psf.gz", "FullCyrSlav-VGA14.psf.gz", "FullGreek-VGA14.psf.gz"],
    16: ["Uni2-VGA16.psf.gz", "FullCyrSlav-VGA16.psf.gz", "FullGreek-VGA16.psf.gz"],
}

# The 8x14 fonts lack a few characters (or hold a wrong glyph for them) that the 8x16 one has:
# these are the 8x16 glyphs cut to the first 14 rows (both designs put them in that band).
DERIVE_14_FROM_16 = "₧⌐∞∩≡ⁿ"

# Characters that no 8x8 console font has, drawn here in the same style (two-dot strokes).
DRAWN_8X8 = {
    "₧": [0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7],
    "⌐": [0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00],
    "∞": [0x00, 0x00, 0x76, 0xDB, 0xDB, 0x6E, 0x00, 0x00],
    "∩": [0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x00],
    "≡": [0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00],
}

# Codes 0x01-0x1F and 0x7F show graphic symbols on the PC; code 0 is blank.
LOW_SYMBOLS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_unicode(code):
    if code == 0:
        return None
    if code < 0x20:
        return LOW_SYMBOLS[code - 1]
    if code == 0x7F:
        return "⌂"
    return bytes([code]).decode("cp437")


# Where a font lacks a character, these stand in (same shape on the PC).
FALLBACKS = {"ß": ["β"], "β": ["ß"], "µ": ["μ"], "Ω": ["Ω"], "∅": ["φ", "ϕ"], "φ": ["ϕ", "∅"],
             "ε": ["∈"], "∩": ["⋂"], "Σ": ["∑"], "Π": ["∏"], "\u00a0": [" "], "►": ["▶"], "◄": ["◀"]}


def read_psf1(path):
    data = gzip.open(path).read()
    if data[0:2] != b"\x36\x04":
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    own, stand_in = {}, {}
    if mode & 2:
        pos = 4 + count * height
        for glyph in range(count):
            first = True
            while True:
                value = data[pos] | (data[pos + 1] << 8)
                pos += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:  # sequences follow: not needed for single characters
                    first = False
                    continue
                (own if first else stand_in).setdefault(chr(value), glyph)
                first = False
    return height, glyphs, own, stand_in


def load_fonts(height):
    fonts = []
    for file in FONTS[height]:
        path = os.path.join(FONT_DIR, file)
        font_height, glyphs, own, stand_in = read_psf1(path)
        if font_height != height:
            sys.exit(f"{path}: height {font_height}, expected {height}")
        fonts.append((glyphs, own, stand_in))
    return fonts


def find_glyph(fonts, char, table_index):
    for candidate in [char] + FALLBACKS.get(char, []):
        for font in fonts:
            table = font[table_index]
            # Some fonts hold an empty glyph for a visible character (the 8x14 pilcrow): skip it.
            if candidate in table and (any(font[0][table[candidate]]) or candidate.isspace()):
                return font[0][table[candidate]]
    return None


def glyph(fonts, char, height):
    if height == 14 and char in DERIVE_14_FROM_16:
        return find_glyph(load_fonts(16), char, 1)[:14]
    if height == 8 and char in DRAWN_8X8:
        return bytes(DRAWN_8X8[char])
    found = find_glyph(fonts, char, 1)
    if found is None:
        found = find_glyph(fonts, char, 2)
    if found is None:
        sys.exit(f"{height}-line fonts: no glyph for {char!r}")
    return found


def cp437_patterns(height):
    fonts = load_fonts(height)
    out = []
    for code in range(256):
        char = cp437_unicode(code)
        out.append(bytes(height) if char is None else glyph(fonts, char, height))
    return b"".join(out)


def c_array(name, data, height):
    lines = [f"constexpr std::array<uint8_t, {len(data)}> {name}{{"]
    for code in range(256):
        row = data[code * height:(code + 1) * height]
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in row) + f",  // {code:02X}")
    lines.append("};")
    return "\n".join(lines)


def font_file(height):
    size = f"8x{height}"
    name = f"kCp437_{size}"
    return "\n".join([
        "// Generated by tools/make_fonts.py from the VGA console fonts of Debian's console-setup-linux",
        "// package (see src/platform/adapters/fonts/LICENSE). Do not edit: run the script again.",
        "#include <array>", "#include <cstdint>", "", '#include "platform/adapters/fonts/fonts.h"', "",
        "namespace platform::fonts {", "namespace {", "",
        c_array(name, cp437_patterns(height), height), "",
        "}  // namespace", "",
        f"std::span<const uint8_t> cp437_{size}() {{ return {name}; }}", "",
        "}  // namespace platform::fonts"]) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src", "platform", "adapters", "fonts")
    for height in FONTS:
        with open(os.path.join(target, f"fonts_cp437_8x{height}.cpp"), "w", encoding="utf-8") as f:
            f.write(font_file(height))


if __name__ == "__main__":
    main()
