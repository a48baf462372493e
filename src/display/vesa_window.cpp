/*
 * Moves the VESA window with a single BIOS call, which both overloads reach through
 * position_vesa_window.
 */
#include "display/vesa_window.h"

#include "platform/regs.h"

namespace display {

using platform::Machine;
using platform::Regs;

void position_vesa_window(Machine& pc, uint8_t window, uint16_t position) {
  Regs r;
  r.ax = 0x4F05;
  r.bh = 0;
  r.bl = window;
  r.dx = position;
  pc.int10(r);
}

void set_vesa_window(Machine& pc, uint16_t position) { position_vesa_window(pc, 0, position); }

void set_vesa_window(Machine& pc, uint16_t position, VesaWindowState& state) {
  set_vesa_window(pc, position);
  // Holds the position asked for, not one the BIOS has confirmed.
  state.selected = position;
}

}  // namespace display
