#!/usr/bin/python3
"""Every code of every character ROM table (src/platform/adapters/fonts/fonts_*.cpp) against the
glyph of the IBM ROM font it comes from (Debian's fonts-pc), sampled at the pixel centres of the
font's outlines with fontTools: a path of its own beside the generator's FreeType one.

For the MDA also the ninth dot, which the table leaves to the card: the outline's ninth column
must be what the card makes (the eighth repeated for codes C0-DF, else dark).

Usage: rom_fonts_test.py SOURCE_DIR. Exit 77 (skipped) without fonts-pc or python3-fonttools.
"""
import os
import re
import sys

FONT_DIR = "/usr/share/fonts/pc"
SKIP = 77

# table file, font file, dots a line in the font, lines
ROMS = [
    ("fonts_cp437_8x8.cpp", "Px_IBM_CGA.ttf", 8, 8),
    ("fonts_cp437_8x14.cpp", "Px_IBM_EGA8.ttf", 8, 14),
    ("fonts_cp437_8x16.cpp", "Px_IBM_VGA8.ttf", 8, 16),
    ("fonts_mda_8x14.cpp", "Px_IBM_MDA.ttf", 9, 14),
]

LOW_SYMBOLS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_unicode(code):
    if code == 0:
        return None
    if code < 0x20:
        return LOW_SYMBOLS[code - 1]
    return "⌂" if code == 0x7F else bytes([code]).decode("cp437")


def read_table(path, lines):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.fullmatch(r"\s*((?:0x[0-9A-F]{2},\s*)+)//\s*([0-9A-F]{2})\s*", line)
            if m:
                rows[int(m.group(2), 16)] = [int(b, 16) for b in re.findall(r"0x([0-9A-F]{2})", m.group(1))]
    if sorted(rows) != list(range(256)) or any(len(r) != lines for r in rows.values()):
        sys.exit(f"{path}: not 256 patterns of {lines} lines")
    return rows


class Outlines:
    """A font's glyphs sampled on its pixel grid, the cell found from the full block (U+2588)."""

    def __init__(self, path, dots, lines):
        from fontTools.pens.boundsPen import BoundsPen
        from fontTools.ttLib import TTFont
        self.font = TTFont(path)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        pen = BoundsPen(self.glyphs)
        self.glyphs[self.cmap[0x2588]].draw(pen)
        left, bottom, right, self.top = pen.bounds
        self.left, self.unit = left, (right - left) / dots
        if abs((self.top - bottom) - lines * self.unit) > 1e-6:
            sys.exit(f"{path}: the full block is not {dots} x {lines} pixels")
        self.dots, self.lines = dots, lines

    def rows(self, char):
        from fontTools.pens.pointInsidePen import PointInsidePen
        if char is None:
            return [[0] * self.dots for _ in range(self.lines)]
        if ord(char) not in self.cmap:
            sys.exit(f"no glyph for {char!r}")
        glyph = self.glyphs[self.cmap[ord(char)]]
        out = []
        for r in range(self.lines):
            row = []
            for d in range(self.dots):
                pen = PointInsidePen(self.glyphs, (self.left + (d + 0.5) * self.unit, self.top - (r + 0.5) * self.unit))
                glyph.draw(pen)
                row.append(1 if pen.getResult() else 0)
            out.append(row)
        return out


def check(source_dir, table_file, font_file, dots, lines):
    table = read_table(os.path.join(source_dir, "src", "platform", "adapters", "fonts", table_file), lines)
    outlines = Outlines(os.path.join(FONT_DIR, font_file), dots, lines)
    faults = []
    for code in range(256):
        want = outlines.rows(cp437_unicode(code))
        got = [[(byte >> (7 - d)) & 1 for d in range(8)] for byte in table[code]]
        if got != [row[:8] for row in want]:
            shown = " ".join(f"{b:02X}" for b in table[code])
            faults.append(f"{table_file} code {code:02X}: table {shown} is not the font's glyph")
        if dots == 9:
            ninth = [row[7] if 0xC0 <= code <= 0xDF else 0 for row in want]
            if [row[8] for row in want] != ninth:
                faults.append(f"{font_file} code {code:02X}: a ninth dot the card does not make")
    return faults


def main():
    source_dir = sys.argv[1]
    try:
        import fontTools  # noqa: F401
    except ImportError:
        print("skipped: python3-fonttools is not installed")
        return SKIP
    missing = [f for _, f, _, _ in ROMS if not os.path.exists(os.path.join(FONT_DIR, f))]
    if missing:
        print(f"skipped: fonts-pc is not installed (no {', '.join(missing)} in {FONT_DIR})")
        return SKIP
    faults = []
    for rom in ROMS:
        found = check(source_dir, *rom)
        print(f"{rom[0]} against {rom[1]}: " + (f"{len(found)} faults" if found else "all 256 codes match"))
        faults += found
    print("\n".join(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
