#pragma once
#include <cstdint>
#include <span>

// The picture modes the display knows and how each lays out its video memory.
namespace display {

// A BIOS mode byte (high byte zero) or a VESA mode number 0x100-0x107.
using DisplayMode = uint16_t;

enum class MemoryLayout {
  CgaInterleaved,  // B800, two banks of 8 KB: even lines, then odd lines
  HerculesBanked,  // B000, four banks of 8 KB, 90 bytes a line
  Planar,          // A000, four bit planes at the same offsets (map mask / read map select)
  Linear,          // A000, line y at y * P
  VesaBanked,      // linear address y * P seen through the 64 KB window A at A000
};

// One row of the mode table. The same rows serve detection, the line transfers and the writers.
struct ModeGeometry {
  DisplayMode mode;
  MemoryLayout layout;
  uint16_t segment;
  uint16_t bytes_per_line;  // P, per plane in the planar modes
  uint16_t lines;           // H, screen lines
  uint16_t width;           // picture width in pixels
  uint8_t bits_per_pixel;   // per plane
  uint8_t planes;           // planes a writer records (1 or 4)
  bool shown_by_readers;
  bool saved_by_writers;
};

// Line y of a screen kept in interleaved banks of 8 KB: bank y % banks, row y / banks of
// row_bytes each (one bank: plain consecutive lines).
constexpr uint32_t banked_line_offset(uint32_t y, uint32_t banks, uint32_t row_bytes) {
  return (y % banks) * 0x2000 + (y / banks) * row_bytes;
}

// The Hercules card's graphics memory and the offset of line y in it: four banks, 90 bytes a line.
inline constexpr uint16_t kHerculesSegment = 0xB000;
constexpr uint32_t hercules_offset(int32_t y) { return banked_line_offset(uint32_t(y), 4, 90); }

// Every mode the surface knows, in mode order.
std::span<const ModeGeometry> mode_table();
// The row of a mode, or nullptr for a mode that is no picture mode.
const ModeGeometry* mode_geometry(DisplayMode mode);

}  // namespace display
