#pragma once
#include <cstdint>

#include "platform/machine.h"

// The sequencer and graphics controller registers the line transfers set for plane access.
namespace display {

// Graphics controller registers 0, 1, 8 to 0, 0, 0xFF (one 16-bit output each to 0x3CE).
void reset_graphics_controller(platform::Machine& pc);
// Graphics controller register 5 to 0: write mode 0 and read mode 0, so the CPU's bytes go to and
// come from the planes unchanged.
void select_plain_plane_access(platform::Machine& pc);
// Sequencer register 2 (map mask): the planes a CPU write reaches.
void set_map_mask(platform::Machine& pc, uint8_t mask);
// Graphics controller register 4 (read map select): the plane a CPU read comes from.
void set_read_map(platform::Machine& pc, uint8_t plane);
// Graphics controller register 8 (bit mask): the bits a CPU write changes; the others come from
// the latches, which the last CPU read loaded.
void set_bit_mask(platform::Machine& pc, uint8_t mask);

}  // namespace display
