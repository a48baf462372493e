/*
 * Looks up which stretch of video memory holds the screen in a BIOS mode and moves four-plane
 * screens between that memory and an open file. The current mode, plus a Hercules test in mode 7,
 * picks a row of a constant table, and its block gives segment, length and kind. The plane
 * routines take the length from their caller and use the same address for each plane, so the plane
 * has to be selected before each transfer.
 */
#include "formats/screen_blocks.h"

#include <array>

#include "display/graphics_registers.h"
#include "display/mode_detection.h"
#include "display/modes.h"
#include "formats/dos_file.h"

namespace formats {
namespace {

using platform::Machine;

constexpr uint16_t kPlaneSegment = 0xA000;

// Columns: first mode, last mode, the card's state in mode 7, then segment, block length, kind.
// 28,000 bytes is a 350-line plane; modes 0x0D and 0x0E show only 8000 and 16,000 of them and
// take the surplus along. Modes 0-2 keep the 2000 bytes of a 40-column screen, so mode 2 keeps
// the top half of its 80 columns.
constexpr std::array<ScreenBlockRow, 9> kScreenBlocks{{
    {0x00, 0x02, HerculesState::Any, {0xB800, 2000, BlockKind::Single}},
    {0x03, 0x03, HerculesState::Any, {0xB800, 4000, BlockKind::Single}},
    {0x04, 0x06, HerculesState::Any, {0xB800, 0x4000, BlockKind::Single}},
    {0x07, 0x07, HerculesState::Graphics, {0xB000, 0x8000, BlockKind::Single}},
    {0x07, 0x07, HerculesState::Text, {0xB000, 4000, BlockKind::Single}},
    {0x0D, 0x10, HerculesState::Any, {0xA000, 28000, BlockKind::FourPlanes}},
    {0x11, 0x11, HerculesState::Any, {0xA000, 38400, BlockKind::Single}},
    {0x12, 0x12, HerculesState::Any, {0xA000, 38400, BlockKind::FourPlanes}},
    {0x13, 0x13, HerculesState::Any, {0xA000, 64000, BlockKind::Single}},
}};

// Both ends of the mode range count. The two mode 7 rows exclude each other through the flag, so
// the order of the table does not decide between them.
bool row_matches(const ScreenBlockRow& row, uint8_t mode, bool hercules_graphics) {
  if (mode < row.first_mode || mode > row.last_mode) return false;
  switch (row.hercules) {
    case HerculesState::Any: return true;
    case HerculesState::Graphics: return hercules_graphics;
    case HerculesState::Text: return !hercules_graphics;
  }
  return false;
}

}  // namespace

std::span<const ScreenBlockRow> screen_block_table() { return kScreenBlocks; }

// Mode 0x0E falls in the row 0x0D to 0x10 and gets 28000 bytes per plane, 112,000 for the four;
// mode 0x0A lies in no row and gets nullopt.
std::optional<ScreenBlock> find_screen_block(uint8_t bios_mode, bool hercules_graphics) {
  for (const ScreenBlockRow& row : kScreenBlocks)
    if (row_matches(row, bios_mode, hercules_graphics)) return row.block;
  return std::nullopt;
}

std::optional<CurrentBlock> current_screen_block(Machine& pc) {
  const uint8_t mode = display::bios_video_mode(pc);
  // The && keeps the Hercules test from running in modes other than 7.
  const bool hercules_graphics = mode == 0x07 && display::hercules_graphics_test(pc);
  const std::optional<ScreenBlock> block = find_screen_block(mode, hercules_graphics);
  if (!block) return std::nullopt;
  return CurrentBlock{mode, *block};
}

bool save_planes(Machine& pc, uint16_t handle, uint16_t length, PlaneHeader header) {
  display::select_plain_plane_access(pc);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    display::set_read_map(pc, plane);
    if (header.length > 0 && !write_block(pc, handle, header.at, header.length)) return false;
    if (!write_block(pc, handle, platform::FarPtr{kPlaneSegment, 0}, length)) return false;
  }
  display::set_read_map(pc, 0);
  display::reset_graphics_controller(pc);
  return true;
}

bool restore_planes(Machine& pc, uint16_t handle, uint16_t length, PlaneHeader header) {
  display::select_plain_plane_access(pc);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    // The map mask has one bit per plane, unlike Read Map Select, which takes the plane's number:
    // plane 2 gives 0x04, so the block reaches that plane alone.
    display::set_map_mask(pc, uint8_t(1u << plane));
    if (header.length > 0 && !read_block(pc, handle, header.at, header.length)) return false;
    if (!read_block(pc, handle, platform::FarPtr{kPlaneSegment, 0}, length)) return false;
  }
  display::set_map_mask(pc, 0x0F);
  display::reset_graphics_controller(pc);
  return true;
}

}  // namespace formats
