/*
 * Maps screen lines and byte columns to video memory for the BIOS graphics routines. An address is
 * a linear 32-bit byte offset; in banked modes its upper half selects a window position and its
 * lower half the offset in the segment. Each window's position is cached, so the ports are touched
 * only when it changes. Planar drawing and copying must stand between a begin call and end_planar,
 * because they depend on the write mode set there.
 */
#include "platform/bios/video_bios_screen.h"

#include "platform/adapters/vga_registers.h"
#include "platform/bios/mode_programming.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {
using namespace vga_gc;
void graphics(Machine& pc, uint8_t index, uint8_t value) {
  pc.outw(vga_port::kGraphicsIndex, uint16_t(index | (value << 8)));
}
}  // namespace

GraphicsScreen::GraphicsScreen(Machine& pc, const BiosMode& mode)
    : pc_(pc), mode_(mode), banked_(is_vesa_number(mode.number)) {
  if (!banked_) return;
  for (uint8_t w = 0; w < 2; ++w) saved_[w] = current_[w] = vga_window(pc.ports(), w);
}

GraphicsScreen::~GraphicsScreen() {
  if (!banked_) return;
  for (uint8_t w = 0; w < 2; ++w) {
    if (current_[w] != saved_[w]) vga_set_window(pc_.ports(), w, saved_[w]);
  }
}

uint32_t GraphicsScreen::address(uint16_t y, uint32_t x) const {
  if (mode_.kind == ModeKind::CgaGraphics) return (y & 1u) * 0x2000u + (y >> 1) * 80u + x;
  return uint32_t(y) * mode_.bytes_per_line + x;
}

uint16_t GraphicsScreen::offset_for(uint32_t a, uint8_t window) {
  if (!banked_) return uint16_t(a);
  // Address 0x12345 needs position 1 and offset 0x2345.
  uint16_t position = uint16_t(a >> 16);
  if (current_[window] != position) {
    vga_set_window(pc_.ports(), window, position);
    current_[window] = position;
  }
  return uint16_t(a);
}

uint8_t GraphicsScreen::read(uint32_t a) {
  uint16_t off = offset_for(a, 1);
  return pc_.memory().read8(mode_.segment, off);
}

void GraphicsScreen::write(uint32_t a, uint8_t v) {
  uint16_t off = offset_for(a, 0);
  pc_.memory().write8(mode_.segment, off, v);
}

void GraphicsScreen::write_run(uint32_t a, std::span<const uint8_t> bytes) {
  uint16_t off = offset_for(a, 0);
  pc_.memory().write(mode_.segment, off, bytes);
}

void GraphicsScreen::begin_planar_colour(bool xor_with_screen) {
  write_sequencer(pc_, vga_seq::kMapMask, kVgaAllPlanes);
  graphics(pc_, kMode, kWriteColour);
  graphics(pc_, kDataRotate, uint8_t((xor_with_screen ? kFunctionXor : kFunctionMove) << kFunctionShift));
}

void GraphicsScreen::planar_colour(uint32_t a, uint8_t bit_mask, uint8_t colour) {
  graphics(pc_, kBitMask, bit_mask);
  read(a);  // loads the latches, which keep the pixels outside the mask
  write(a, colour);
}

uint8_t GraphicsScreen::planar_pixel(uint32_t a, uint8_t bit) {
  uint8_t colour = 0;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    graphics(pc_, kReadMap, plane);
    // Each plane supplies one colour bit, so a pixel set in planes 0 and 2 reads as 5.
    if (read(a) & bit) colour = uint8_t(colour | (1 << plane));
  }
  graphics(pc_, kReadMap, 0);
  return colour;
}

void GraphicsScreen::begin_planar_copy() {
  write_sequencer(pc_, vga_seq::kMapMask, kVgaAllPlanes);
  graphics(pc_, kMode, kWriteLatches);
}

void GraphicsScreen::planar_copy(uint32_t from, uint32_t to) {
  // The read fills the latches with all four planes; write mode 1 stores those and ignores the 0
  // sent by the CPU.
  read(from);
  write(to, 0);
}

void GraphicsScreen::end_planar() { reset_graphics_controller(pc_); }

}  // namespace platform::vbios
