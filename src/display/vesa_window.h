#pragma once
#include <cstdint>

#include "platform/machine.h"

// The 64 KB window through which the CPU sees a VESA mode's video memory.
namespace display {

// The VESA window position selected last within one routine call (-1: none yet).
struct VesaWindowState {
  int32_t selected = -1;
};

// INT 10h AX=4F05h, BH=0 (set), BL=window (0: A, 1: B), DX=position in 64 KB units; the answer
// is not looked at.
void position_vesa_window(platform::Machine& pc, uint8_t window, uint16_t position);
// The same for window A.
void set_vesa_window(platform::Machine& pc, uint16_t position);
// The same, remembered in state: what a reader calls for window 0 before its first line.
void set_vesa_window(platform::Machine& pc, uint16_t position, VesaWindowState& state);

}  // namespace display
