/*
 * Makes one video BIOS request per function: the arguments go into a local register set, INT 10h
 * runs on it, and any answer is read back from that same set.
 */
#include "display/bios_calls.h"

#include "platform/regs.h"

namespace display::bios {

using platform::FarPtr;
using platform::Machine;
using platform::Regs;

namespace {
// Compared with the whole of AX, so a call that reports failure in AH counts as no VESA BIOS here.
constexpr uint16_t kVesaSuccess = 0x004F;
}

uint16_t vesa_controller_info(Machine& pc, FarPtr info) {
  Regs r;
  r.ax = 0x4F00;
  r.es = info.seg;
  r.di = info.off;
  pc.int10(r);
  return r.ax;
}

std::optional<uint16_t> current_vesa_mode(Machine& pc, FarPtr info) {
  if (vesa_controller_info(pc, info) != kVesaSuccess) return std::nullopt;
  Regs r;
  r.ax = 0x4F03;
  pc.int10(r);
  return r.bx;
}

void set_palette_register(Machine& pc, uint8_t index, uint8_t value) {
  Regs r;
  r.ax = 0x1000;
  r.bl = index;
  r.bh = value;
  pc.int10(r);
}

void set_cga_colours(Machine& pc, uint8_t which, uint8_t value) {
  Regs r;
  r.ah = 0x0B;
  r.bh = which;
  r.bl = value;
  pc.int10(r);
}

void set_cursor(Machine& pc, uint8_t page, uint8_t row, uint8_t column) {
  Regs r;
  r.ah = 0x02;
  r.bh = page;
  r.dh = row;
  r.dl = column;
  pc.int10(r);
}

// Nothing here moves the cursor, so writing a string needs set_cursor before each character.
void write_char(Machine& pc, uint8_t page, uint8_t code, uint8_t attribute) {
  Regs r;
  r.ah = 0x09;
  r.al = code;
  r.bh = page;
  r.bl = attribute;
  r.cx = 1;
  pc.int10(r);
}

}  // namespace display::bios
