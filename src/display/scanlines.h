#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "display/mode_table.h"
#include "display/vesa_window.h"
#include "platform/machine.h"

// Moving one picture line into and out of the screen, in the layout of its mode. Every transfer
// works on the machine it is given and keeps nothing between calls.
namespace display {

// Where a reader puts its picture: first screen line, first byte column, bytes per line and
// plane, number of lines. Signed and wide so that any header value can be held and clipped.
struct ScreenPlacement {
  int32_t y0 = 0;
  int32_t x0 = 0;
  int32_t w = 0;
  int32_t lines = 0;
  // A byte that holds the picture's last pixels in only some of its bits: its index in the plane
  // line (-1: none) and those bits. The screen keeps its own pixels in the other bits. In the
  // planar and linear modes it follows the w whole bytes; in the CGA and Hercules layouts it lies
  // among them.
  int32_t partial = -1;
  uint8_t partial_mask = 0;
};

// Puts decoded picture line k at screen line y0 + k, byte column x0, in the layout of geometry.
// line is the decoded line as the picture supplies it: planes x B bytes, plane 0 first; a planar
// mode takes plane p from line[p * B], and a plane the line does not hold is written as zeros.
// Nothing is written beyond column P, at or beyond line H, or beyond the interleaved banks. The
// partial byte goes through the bit mask register in the planar and linear modes (latches loaded
// by a read) and is merged with the screen's byte in the CGA and Hercules layouts.
void write_scanline(platform::Machine& pc, const ModeGeometry& geometry, std::span<const uint8_t> line,
                    uint16_t plane_bytes, const ScreenPlacement& placement, int32_t k, VesaWindowState& window);

// Copies screen line y (from column 0, the whole line) into out: P bytes, or 4 x P in the planar
// modes (plane 0 first). Returns the bytes stored; 0 for y outside the screen or an out too small
// for the line. The VESA modes read through both windows (A and B), as adapters differ in which
// of them reads; the writers never save those modes.
size_t read_scanline(platform::Machine& pc, const ModeGeometry& geometry, int32_t y, std::span<uint8_t> out);

}  // namespace display
