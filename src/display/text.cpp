#include "display/text.h"

#include <array>
#include <string>

#include "display/bios_calls.h"
#include "display/mode_table.h"
#include "display/modes.h"

namespace display {
namespace {

using platform::Machine;

constexpr platform::FarPtr kRomFont{0xF000, 0xFA6E};
constexpr uint16_t kUpperFontVector = 0x1F * 4;  // 0000:007C

// The text up to its first zero byte.
std::string zero_terminated(const std::string& text) { return text.substr(0, text.find('\0')); }

using Pattern = std::array<uint8_t, 8>;

// Codes 0-127 from the ROM table, 128-255 from the table of vector 1Fh. No table there (a zero
// vector) draws a blank cell.
Pattern character_pattern(Machine& pc, uint8_t code) {
  Pattern pattern{};
  platform::FarPtr table = kRomFont;
  uint16_t index = code;
  if (code >= 128) {
    table = pc.memory().read_far(0x0000, kUpperFontVector);
    if (table.is_null()) return pattern;
    index = uint16_t(code - 128);
  }
  pc.memory().read(table.seg, uint16_t(table.off + 8 * index), pattern);
  return pattern;
}

// Stores the cell, not combined with the picture. Offsets are 16-bit and stay inside the
// 64 KB of the card, however large row or column is.
void draw_cell(Machine& pc, uint8_t code, uint8_t row, uint16_t column) {
  const Pattern pattern = character_pattern(pc, code);
  for (int k = 0; k < 8; ++k) {
    const uint16_t offset = uint16_t(hercules_offset(row * 8 + k) + column);
    pc.memory().write8(kHerculesSegment, offset, pattern[k]);
  }
}

}  // namespace

void XWRISTR(Machine& pc, platform::Args args) {
  if (args.size() != 5) return;
  const uint8_t row = uint8_t(platform::arg_int16(args, 0));
  uint8_t column = uint8_t(platform::arg_int16(args, 1));
  const uint8_t page = uint8_t(platform::arg_int16(args, 2));
  const uint8_t attribute = uint8_t(platform::arg_int16(args, 3));
  for (char c : zero_terminated(platform::arg_text(args, 4))) {
    bios::set_cursor(pc, page, row, column);
    bios::write_char(pc, page, uint8_t(c), attribute);
    ++column;
  }
}

void HWRISTR(Machine& pc, platform::Args args) {
  if (args.size() != 3) return;
  if (!hercules_graphics_test(pc)) return;
  const uint8_t row = uint8_t(platform::arg_int16(args, 0));
  uint16_t column = uint16_t(platform::arg_int16(args, 1));
  for (char c : zero_terminated(platform::arg_text(args, 2))) draw_cell(pc, uint8_t(c), row, column++);
}

}  // namespace display
