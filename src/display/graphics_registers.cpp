/*
 * Programs the sequencer and graphics controller through index and data port pairs, where the
 * index written first decides which register the data byte reaches.
 */
#include "display/graphics_registers.h"

namespace display {
namespace {

using platform::Machine;

constexpr uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr uint16_t kGraphicsIndex = 0x3CE, kGraphicsData = 0x3CF;
constexpr uint8_t kMapMask = 2, kReadMapSelect = 4, kGraphicsMode = 5, kBitMask = 8;

void set_graphics_register(Machine& pc, uint8_t index, uint8_t value) {
  pc.out(kGraphicsIndex, index);
  pc.out(kGraphicsData, value);
}

}  // namespace

void reset_graphics_controller(Machine& pc) {
  // A 16-bit output puts the low byte in the index port and the high byte in the data port: 0xFF08
  // sets register 8 to 0xFF.
  pc.outw(kGraphicsIndex, 0x0000);  // set/reset
  pc.outw(kGraphicsIndex, 0x0001);  // enable set/reset
  pc.outw(kGraphicsIndex, 0xFF08);  // bit mask
}

void select_plain_plane_access(Machine& pc) { set_graphics_register(pc, kGraphicsMode, 0); }

// Takes one bit per plane (0x0F for all four), whereas set_read_map takes a plane number.
void set_map_mask(Machine& pc, uint8_t mask) {
  pc.out(kSequencerIndex, kMapMask);
  pc.out(kSequencerData, mask);
}

void set_read_map(Machine& pc, uint8_t plane) { set_graphics_register(pc, kReadMapSelect, plane); }

void set_bit_mask(Machine& pc, uint8_t mask) { set_graphics_register(pc, kBitMask, mask); }

}  // namespace display
