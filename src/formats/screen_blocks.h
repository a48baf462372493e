#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine.h"
#include "platform/regs.h"

// The memory-image formats (PIC, OVI) save video memory as it lies: which block each BIOS mode
// keeps its screen in, and the moves of such blocks between a file and video memory, one DOS
// transfer per block.
namespace formats {

enum class BlockKind {
  Single,      // one block from segment:0
  FourPlanes,  // the same length from A000:0 in each EGA/VGA bit plane
};

// Which state of the card a row stands for. Only mode 7 asks: a Hercules card shows graphics in
// BIOS mode 7 too, and only its light pen tells the two apart.
enum class HerculesState { Any, Graphics, Text };

struct ScreenBlock {
  uint16_t segment;
  uint16_t length;  // bytes, per plane for FourPlanes
  BlockKind kind;
};

struct ScreenBlockRow {
  uint8_t first_mode;
  uint8_t last_mode;
  HerculesState hercules;
  ScreenBlock block;
};

// The whole table, in mode order. Modes it has no row for (8-0x0C, above 0x13) are refused.
std::span<const ScreenBlockRow> screen_block_table();
// The row of a BIOS mode; hercules_graphics matters for mode 7 alone.
std::optional<ScreenBlock> find_screen_block(uint8_t bios_mode, bool hercules_graphics);
struct CurrentBlock {
  uint8_t bios_mode;
  ScreenBlock block;
};
// The block of the current BIOS mode (function 0Fh, AL whole); in mode 7 the Hercules graphics
// test decides. nullopt: a refused mode.
std::optional<CurrentBlock> current_screen_block(platform::Machine& pc);

// What goes before each plane's block in the file (PIC's BSAVE headers); length 0: nothing.
struct PlaneHeader {
  platform::FarPtr at{};
  uint16_t length = 0;
};

// The four planes to the file, plane 0 first, each from A000:0 through Read Map Select with
// Graphics Controller 5 at 0; then Read Map Select 0 and the graphics controller reset. A failed
// write returns at once and leaves Read Map Select on the plane in work.
bool save_planes(platform::Machine& pc, uint16_t handle, uint16_t length, PlaneHeader header = {});
// The file's four planes into A000:0 through the map mask with Graphics Controller 5 at 0; then
// map mask 0x0F and the graphics controller reset. Headers are read past unexamined. A failed
// read returns at once and leaves the map mask on the plane in work.
bool restore_planes(platform::Machine& pc, uint16_t handle, uint16_t length, PlaneHeader header = {});

}  // namespace formats
