/*
 * Reads the text screen straight from the machine's memory, taking the mode and column count from
 * the BIOS data area at segment 0040.
 */
#include "support/screen.h"

namespace test_support {

int bios_mode(platform::Machine& pc) { return pc.memory().read8(0x0040, 0x0049); }

std::string text_row(platform::Machine& pc, int row) {
  const uint16_t segment = bios_mode(pc) == 7 ? 0xB000 : 0xB800;
  int columns = pc.memory().read16(0x0040, 0x004A);
  if (columns <= 0 || columns > 132) columns = 80;
  std::string text;
  for (int column = 0; column < columns; ++column) {
    // A cell is two bytes, character first: at 80 columns, row 2 column 5 is at offset 330.
    text.push_back(char(pc.memory().read8(segment, uint16_t((row * columns + column) * 2))));
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace test_support
