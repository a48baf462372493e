#!/usr/bin/python3
"""Draws the same screens with two builds of MAVROK and puts them side by side (the first build
left, the second right), one PNG a screen: the text test cards, a GX text screen, the BIOS's
characters on graphics screens, and the run-time error line and the title line in the three
character heights.

Usage: tools/font_comparison.py OLD_BUILD NEW_BUILD OUT_DIR
  OLD_BUILD, NEW_BUILD: build directories holding mavrok and mavrok-testcard. An older build of
  the tree, e.g.:  git worktree add /tmp/old REV && cmake -S /tmp/old -B /tmp/old/build
                   -DCMAKE_BUILD_TYPE=Release && cmake --build /tmp/old/build -j8 --target
                   mavrok mavrok-testcard
Needs python3-pil.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

# name: adapter, mode of the test card
TEST_CARDS = {
    "text_vga_mode3": ("vga", "3"),
    "text_ega_mode3": ("ega", "3"),
    "text_cga_mode3": ("cga", "3"),
    "text_hercules_mode7": ("hercules", "7"),
    "graphics_cga_mode4_8x8": ("cga", "4"),
    "graphics_ega_mode10_8x14": ("ega", "10"),
    "graphics_vga_mode12_8x16": ("vga", "12"),
}
# name: adapter, BIOS mode (decimal) the program sets before it finds that no file matches,
# character height; the shot keeps the error line's text rows 0-1
ERROR_LINES = {
    "error_line_cga_mode4_8x8": ("cga", "4", 8),
    "error_line_ega_mode16_8x14": ("ega", "16", 14),
    "error_line_vga_mode18_8x16": ("vga", "18", 16),
}
# name: adapter, BIOS mode, character height. The title is written before the picture, so the
# picture is one of 200 lines, which leaves text row 24 free in these modes; the shot keeps
# text rows 23-24.
TITLE_LINES = {
    "title_line_ega_mode16_8x14": ("ega", "16", 14),
    "title_line_vga_mode18_8x16": ("vga", "18", 16),
}
TITLE_PICTURE = ("PLASMA.PCX", "3")
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")
GX_SCREENS = {"gx_text_vga": "vga", "gx_text_ega": "ega", "gx_text_cga": "cga"}

GAP = 8
# Codes 01-1F and 7F as the PC shows them.
SYMBOLS = {ch: code + 1 for code, ch in enumerate("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")} | {"⌂": 0x7F}


def cp437(text):
    return bytes(SYMBOLS[ch] if ch in SYMBOLS else ch.encode("cp437")[0] for ch in text)


def gx_text_screen():
    """A GX file (mode byte 3, 80 x 25) of a DOS program's screen: frames, shades, accents."""
    rows = [[(0x20, 0x17)] * 80 for _ in range(25)]

    def put(row, column, text, attribute):
        for i, ch in enumerate(cp437(text)):
            rows[row][column + i] = (ch, attribute)

    def frame(top, left, bottom, right, attribute, double):
        h, v, corners = ("═", "║", "╔╗╚╝") if double else ("─", "│", "┌┐└┘")
        put(top, left, corners[0] + h * (right - left - 1) + corners[1], attribute)
        put(bottom, left, corners[2] + h * (right - left - 1) + corners[3], attribute)
        for r in range(top + 1, bottom):
            put(r, left, v, attribute)
            put(r, right, v, attribute)

    put(0, 0, " Datei  Bearbeiten  Ansicht  Hilfe".ljust(80), 0x70)
    frame(2, 4, 14, 44, 0x1F, True)
    put(3, 6, "Übersicht der Bilder", 0x1E)
    put(4, 5, "╟" + "─" * 39 + "╢", 0x1F)
    for i, line in enumerate(["BILD.PCX   640 x 480   256 Farben", "GRÜN.OGF   320 x 200    16 Farben",
                              "KÄSE.GX1   Textbild    80 x 25", "LÖWE.IMG   720 x 348   ½ Größe"]):
        put(5 + i, 6, line, 0x17 if i else 0x71)
    put(10, 6, "Spaß: ♥♦♣♠ ☺☻ ♪♫ ° ± ² √ ∞ ≈ ≤ ≥", 0x1B)
    put(11, 6, "Mädchen, Straße, naïve, café, señor", 0x1A)
    put(12, 6, "░░░▒▒▒▓▓▓███  ▀▀▀▄▄▄  ■ · ∙ ¿¡ «»", 0x1C)
    frame(6, 48, 19, 76, 0x4F, False)
    put(7, 50, "┌─┬─┐ ╔═╦═╗ ╓─╥─╖ ╒═╤═╕", 0x4E)
    put(8, 50, "├─┼─┤ ╠═╬═╣ ╟─╫─╢ ╞═╪═╡", 0x4E)
    put(9, 50, "└─┴─┘ ╚═╩═╝ ╙─╨─╜ ╘═╧═╛", 0x4E)
    put(11, 50, "0123456789 ABCDEFGHIJKLM", 0x4F)
    put(12, 50, "NOPQRSTUVWXYZ abcdefghijk", 0x4F)
    put(13, 50, "lmnopqrstuvwxyz !\"#$%&'()", 0x4F)
    put(14, 50, "αßΓπΣσµτΦΘΩδ∞φε∩ ≡ ⌠⌡ ÷ ⌐¬", 0x4F)
    put(15, 50, "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûù", 0x4F)
    put(16, 50, "ÿÖÜ¢£¥₧ƒáíóúñÑªº", 0x4F)
    put(17, 50, "☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂", 0x4F)
    put(22, 2, " F1 Hilfe  F2 Zeigen  F3 Umwandeln  Esc Ende ", 0x30)
    characters = bytes(c for row in rows for c, _ in row)
    attributes = bytes(a for row in rows for _, a in row)
    raw = characters + attributes
    packed = bytearray()
    for start in range(0, len(raw), 127):  # literal groups only: a valid stream, if not a small one
        chunk = raw[start:start + 127]
        packed += bytes([len(chunk)]) + chunk
    return bytes([0xFB, 0x03, 0x40]) + bytes(packed)


def run(args, cwd, status=0):
    done = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    if done.returncode != status:
        sys.exit(f"{' '.join(args)}: status {done.returncode}\n{done.stderr.decode(errors='replace')}")


def test_card(build, adapter, mode, out):
    run([os.path.join(build, "mavrok-testcard"), f"--adapter={adapter}", f"--mode={mode}", f"--out={out}"], ".")


def first_key_wait(build, adapter, words, out, work, rows, status=0):
    """The screen at the program's first key wait, cut to the pixel rows [top, bottom)."""
    shots = os.path.join(work, "shots")
    run([os.path.join(build, "mavrok"), "--display=none", f"--adapter={adapter}", f"--screenshots={shots}",
         "--keys=Esc", *words], work, status)
    shot = Image.open(os.path.join(shots, "0001.png"))
    shot.crop((0, rows[0], shot.width, rows[1])).save(out)
    os.remove(os.path.join(shots, "0001.png"))
    os.rmdir(shots)


def gx_screen(build, adapter, out, work):
    gx = os.path.join(work, "TEXT.GX1")
    with open(gx, "wb") as f:
        f.write(gx_text_screen())
    pngs = os.path.join(work, "png")
    run([os.path.join(build, "mavrok"), f"--to-png={pngs}", f"--adapter={adapter}", gx], work)
    os.replace(os.path.join(pngs, "TEXT.png"), out)
    os.rmdir(pngs)


def side_by_side(left, right, out):
    a, b = Image.open(left).convert("RGB"), Image.open(right).convert("RGB")
    both = Image.new("RGB", (a.width + GAP + b.width, max(a.height, b.height)), (0x80, 0x80, 0x80))
    both.paste(a, (0, 0))
    both.paste(b, (a.width + GAP, 0))
    both.save(out, optimize=True)


def draw_all(build, work):
    shots = {}
    for name, (adapter, mode) in TEST_CARDS.items():
        shots[name] = os.path.join(work, name + ".png")
        test_card(build, adapter, mode, shots[name])
    for name, (adapter, mode, cell) in ERROR_LINES.items():
        shots[name] = os.path.join(work, name + ".png")
        # No file matches: the run-time error line, and the program's status for it.
        first_key_wait(build, adapter, ["KEINE.PCX", "3", mode], shots[name], work, (0, 2 * cell), status=1)
    picture, kind = TITLE_PICTURE
    for name, (adapter, mode, cell) in TITLE_LINES.items():
        shots[name] = os.path.join(work, name + ".png")
        first_key_wait(build, adapter, [os.path.join(SAMPLES, picture), kind, mode], shots[name], work,
                       (23 * cell, 25 * cell))
    for name, adapter in GX_SCREENS.items():
        shots[name] = os.path.join(work, name + ".png")
        gx_screen(build, adapter, shots[name], work)
    return shots


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    old_build, new_build, out_dir = (os.path.abspath(a) for a in sys.argv[1:])
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as old_work, tempfile.TemporaryDirectory() as new_work:
        old, new = draw_all(old_build, old_work), draw_all(new_build, new_work)
        for name in old:
            side_by_side(old[name], new[name], os.path.join(out_dir, name + ".png"))
            print(os.path.join(out_dir, name + ".png"))


if __name__ == "__main__":
    main()
