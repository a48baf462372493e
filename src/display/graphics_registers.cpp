/*
 * Sets up plane access on a VGA by writing its sequencer and graphics controller registers through
 * the machine's ports, an index first and then the value. The registers keep what was written, so
 * a caller sets masks and planes before it touches video memory.
 */
#include "display/graphics_registers.h"

#include "platform/adapters/vga_registers.h"

namespace display {
namespace {

using platform::Machine;
namespace port = platform::vga_port;
namespace gc = platform::vga_gc;

void set_graphics_register(Machine& pc, uint8_t index, uint8_t value) {
  pc.out(port::kGraphicsIndex, index);
  pc.out(port::kGraphicsData, value);
}

// One 16-bit output: the index to the index port, the value to the data port after it.
void set_graphics_word(Machine& pc, uint8_t index, uint8_t value) {
  // The low byte is the index: register 8 with value 0xFF goes out as 0xFF08.
  pc.outw(port::kGraphicsIndex, uint16_t(value << 8 | index));
}

}  // namespace

void reset_graphics_controller(Machine& pc) {
  set_graphics_word(pc, gc::kSetReset, 0x00);
  set_graphics_word(pc, gc::kEnableSetReset, 0x00);
  set_graphics_word(pc, gc::kBitMask, 0xFF);
}

void select_plain_plane_access(Machine& pc) { set_graphics_register(pc, gc::kMode, 0); }

void set_map_mask(Machine& pc, uint8_t mask) {
  pc.out(port::kSequencerIndex, platform::vga_seq::kMapMask);
  pc.out(port::kSequencerData, mask);
}

void set_read_map(Machine& pc, uint8_t plane) { set_graphics_register(pc, gc::kReadMap, plane); }

void set_bit_mask(Machine& pc, uint8_t mask) { set_graphics_register(pc, gc::kBitMask, mask); }

}  // namespace display
