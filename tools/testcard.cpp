// mavrok-testcard --adapter=NAME --mode=HEX --out=FILE.png
// Sets a display mode on the modelled PC through its video BIOS, draws a test card through the
// BIOS (bars of every palette entry, a grid, a title, the character set) and saves what the
// monitor shows. --mode=HG draws the Hercules graphics screen, which the BIOS does not know.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "display/modes.h"
#include "display/text.h"
#include "host/png/png.h"
#include "platform/bios/bios_data.h"
#include "platform/bios/bios_modes.h"
#include "platform/machine.h"

namespace {

using platform::BiosMode;
using platform::Machine;
using platform::ModeKind;
using platform::Regs;

// The output file has no default and must be given. The mode stays text because HG is not a
// hexadecimal number.
struct Options {
  platform::Profile profile = platform::Profile::Svga;
  std::string mode = "3";
  std::string out;
};

constexpr std::string_view kUsage =
    "usage: mavrok-testcard --adapter=svga|vga|ega|cga|hercules --mode=HEX|HG --out=FILE.png\n";

// Gives nothing for an unknown option, an unknown adapter or an empty mode or file name, and main
// then prints the usage. When an option is repeated, the last one counts.
std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // The rest of the argument after the prefix. It may be empty and still counts as found, so an
    // empty --out= is turned down by the check after the loop.
    auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (a.substr(0, name.size()) == name) return a.substr(name.size());
      return std::nullopt;
    };
    if (auto v = value("--adapter=")) {
      auto p = platform::parse_profile(*v);
      if (!p) return std::nullopt;
      o.profile = *p;
    } else if (auto v = value("--mode=")) {
      o.mode = std::string(*v);
    } else if (auto v = value("--out=")) {
      o.out = std::string(*v);
    } else {
      return std::nullopt;
    }
  }
  if (o.out.empty() || o.mode.empty()) return std::nullopt;
  return o;
}

// Returns the registers as the BIOS left them, which is how mode_now() gets its answer.
Regs int10(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.int10(r);
  return r;
}

// The BIOS's own view of the mode it set: function 4F03h on a VESA BIOS, else 0Fh.
uint16_t mode_now(Machine& pc) {
  Regs r = int10(pc, 0x4F03);
  // AX = 004Fh is the VESA status for a supported and successful call; with any other answer BX
  // means nothing and the older function is asked.
  if (r.ax == 0x004F) return r.bx;
  return int10(pc, 0x0F00).al & 0x7F;
}

// Success is judged by reading the mode back, not by a status from the call. Numbers from 100h up
// go to the VESA function, smaller ones to function 00h, whose bit 7 (keep the screen memory) is
// masked off.
bool set_mode(Machine& pc, uint16_t number) {
  if (number >= 0x100) int10(pc, 0x4F02, number);
  else int10(pc, number & 0x7F);
  return mode_now(pc) == number;
}

// Function 09h leaves the cursor where it is, so it is set anew before each character. Nothing
// wraps to the next row: the caller must keep the text within the line.
void text_at(Machine& pc, uint8_t row, uint8_t column, std::string_view text, uint8_t attribute) {
  for (char c : text) {
    int10(pc, 0x0200, 0, 0, uint16_t(row << 8 | column++));
    int10(pc, uint16_t(0x0900 | uint8_t(c)), attribute, 1);
  }
}

std::string title(const Options& o, uint16_t number) {
  char buf[80];
  std::snprintf(buf, sizeof buf, " MAVROK test card: mode %Xh on %s ", number,
                std::string(platform::profile_name(o.profile)).c_str());
  return buf;
}

// Text: a row per background colour with every foreground on it, then the character set.
void draw_text_card(Machine& pc, const BiosMode& mode, const std::string& name) {
  uint8_t cols = mode.columns;
  text_at(pc, 0, 0, name.substr(0, cols), 0x1F);
  // Five cells a colour at 80 columns, two at 40.
  int per_colour = cols / 16;
  for (uint8_t bg = 0; bg < 8; ++bg) {
    for (uint8_t fg = 0; fg < 16; ++fg) {
      int10(pc, 0x0200, 0, 0, uint16_t((2 + bg) << 8 | fg * per_colour));
      // CX repeats the character over the colour's cells. A letter in its own background colour
      // could not be seen, so a solid block takes its place. Backgrounds stop at 7 because bit 7
      // of the attribute normally means blinking.
      int10(pc, uint16_t(0x0900 | (fg == bg ? 0xDB : 'A' + fg)), uint16_t(bg << 4 | fg), uint16_t(per_colour));
    }
  }
  for (int code = 0; code < 256; ++code) {
    // 32 characters a row, or 64 from 128 columns up: at 80 columns the set fills rows 11 to 18,
    // at 132 columns rows 11 to 14.
    uint8_t row = uint8_t(11 + code / (cols / 2 >= 64 ? 64 : 32));
    uint8_t column = uint8_t(code % (cols / 2 >= 64 ? 64 : 32));
    int10(pc, 0x0200, 0, 0, uint16_t(row << 8 | column));
    int10(pc, uint16_t(0x0900 | code), 0x07, 1);
  }
  // Parks the cursor at row 24, column 0, below the character set.
  int10(pc, 0x0200, 0, 0, 0x1800);
}

uint16_t colours_of(const BiosMode& mode) {
  switch (mode.kind) {
    case ModeKind::CgaGraphics: return mode.bits_per_pixel == 2 ? 4 : 2;
    case ModeKind::Mono2: return 2;
    case ModeKind::Linear256:
    case ModeKind::Vesa256: return 256;
    default: return 16;
  }
}

// A window of character cells filled with one colour (function 06h with AL = 0).
void fill_cells(Machine& pc, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t colour) {
  // Both corners are inclusive, hence the - 1 in the callers' bottom and right values.
  int10(pc, 0x0600, uint16_t(colour << 8), uint16_t(top << 8 | left), uint16_t(bottom << 8 | right));
}

void draw_bars(Machine& pc, const BiosMode& mode, uint16_t colours, uint8_t rows) {
  uint8_t cols = mode.columns;
  if (colours <= 16) {
    int width = cols / colours;
    for (int c = 0; c < colours; ++c) {
      fill_cells(pc, 2, uint8_t(c * width), uint8_t(rows * 2 / 3), uint8_t(c * width + width - 1), uint8_t(c));
    }
    return;
  }
  // 256 colours make a 16 x 16 table. With 25 rows the height comes to (16 - 1) / 16 = 0, so it is
  // held at one row at least; otherwise the table would collapse.
  int width = cols / 16, height = std::max(1, (rows * 2 / 3 - 1) / 16);
  for (int c = 0; c < 256; ++c) {
    uint8_t top = uint8_t(2 + (c / 16) * height), left = uint8_t((c % 16) * width);
    fill_cells(pc, top, left, uint8_t(top + height - 1), uint8_t(left + width - 1), uint8_t(c));
  }
}

void draw_grid(Machine& pc, const BiosMode& mode, uint8_t colour) {
  int step = mode.width >= 1024 ? 64 : 32;
  for (int y = 0; y < mode.height; y += step)
    for (int x = 0; x < mode.width; ++x) int10(pc, uint16_t(0x0C00 | colour), 0, uint16_t(x), uint16_t(y));
  for (int x = 0; x < mode.width; x += step)
    for (int y = 0; y < mode.height; ++y) int10(pc, uint16_t(0x0C00 | colour), 0, uint16_t(x), uint16_t(y));
  // The last row and column are seldom multiples of the step: at 640 x 480 the loops end at x =
  // 608 and y = 448, and these lines close the frame at 639 and 479.
  for (int x = 0; x < mode.width; ++x) int10(pc, uint16_t(0x0C00 | colour), 0, uint16_t(x), uint16_t(mode.height - 1));
  for (int y = 0; y < mode.height; ++y) int10(pc, uint16_t(0x0C00 | colour), 0, uint16_t(mode.width - 1), uint16_t(y));
}

// The order matters, as each part paints over the one before: the grid lies lowest, the bars cover
// it, and the title and characters come last to stay readable.
void draw_graphics_card(Machine& pc, const BiosMode& mode, const std::string& name) {
  uint16_t colours = colours_of(mode);
  // With 256 colours the default palette has white at 15; in the smaller modes it is the highest
  // colour number.
  uint8_t white = uint8_t(colours == 256 ? 15 : colours - 1);
  // Character height; a CGA BIOS always uses 8.
  uint16_t cell = pc.memory().read16(platform::bios_data::kSegment, platform::bios_data::kCharHeight);
  // A height of 0 in the data area falls back to the mode table's rows and avoids a division by
  // zero. Otherwise 480 lines with 16-line characters give 30 rows.
  uint8_t rows = cell == 0 ? mode.rows : uint8_t(mode.height / cell);
  draw_grid(pc, mode, white);
  draw_bars(pc, mode, colours, rows);
  text_at(pc, 0, 1, name, white);
  uint8_t cols = mode.columns;
  for (int code = 32; code < 256; ++code) {
    // At most 64 a row, with a free column at either side: 40 columns give 38 a row, so the 224
    // characters from 32 on take six rows.
    int per_row = std::min<int>(cols - 2, 64);
    int i = code - 32;
    uint8_t row = uint8_t(rows * 2 / 3 + 2 + i / per_row);
    if (row >= rows) break;
    int10(pc, 0x0200, 0, 0, uint16_t(row << 8 | (1 + i % per_row)));
    int10(pc, uint16_t(0x0900 | code), white, 1);
  }
}

// The Hercules card in graphics: a grid straight into page 0, the title through HWRISTR.
void draw_hercules_card(Machine& pc, const std::string& name) {
  // An array cannot have length zero, so this one merely lends its address to an empty argument
  // list.
  platform::Value none[1];
  display::GRAPHMODE(pc, std::span(none, 0));
  for (int y = 0; y < 348; ++y) {
    uint16_t line = uint16_t(0x2000 * (y % 4) + 90 * (y / 4));
    for (int b = 0; b < 90; ++b) {
      // The top bit is the leftmost pixel, so 80h in every fourth byte draws a vertical line each
      // 32 pixels; the lowest bit of byte 89 below is the right edge, x = 719.
      uint8_t v = (y % 32 == 0 || y == 347) ? 0xFF : (b % 4 == 0 ? 0x80 : 0x00);
      if (b == 89) v |= 0x01;
      if (y >= 100 && y < 200) v = uint8_t(b * 3);  // a ramp of bit patterns
      pc.memory().write8(0xB000, uint16_t(line + b), v);
    }
  }
  const platform::Value args[3] = {2.0, 10.0, name};
  display::HWRISTR(pc, args);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> o = parse(argc, argv);
  if (!o) {
    std::cerr << kUsage;
    return 2;
  }
  Machine pc{o->profile};
  if (o->mode == "HG" || o->mode == "hg") {
    if (o->profile != platform::Profile::Hercules) {
      std::cerr << "mavrok-testcard: Hercules graphics needs --adapter=hercules\n";
      return 1;
    }
    draw_hercules_card(pc, " MAVROK test card: Hercules graphics ");
  } else {
    char* end = nullptr;
    unsigned long number = std::strtoul(o->mode.c_str(), &end, 16);
    // The whole text must be hexadecimal, and the range is checked before the cast: 10003 would
    // otherwise be cut to mode 3.
    const BiosMode* mode =
        *end == 0 && number <= 0xFFFF ? platform::find_bios_mode(o->profile, uint16_t(number)) : nullptr;
    if (!mode || !set_mode(pc, uint16_t(number))) {
      std::cerr << "mavrok-testcard: the " << platform::profile_name(o->profile) << " BIOS has no mode " << o->mode
                << "\n";
      return 1;
    }
    std::string name = title(*o, uint16_t(number));
    if (mode->kind == ModeKind::Text) draw_text_card(pc, *mode, name);
    else draw_graphics_card(pc, *mode, name);
  }
  if (!host::write_png(o->out, pc.scanout())) {
    std::cerr << "mavrok-testcard: cannot write " << o->out << "\n";
    return 1;
  }
  return 0;
}
