#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/regs.h"
#include "platform/routine.h"

namespace display_test {

using Values = std::vector<platform::Value>;

inline platform::Value num(double v) { return v; }
inline platform::Value text(std::string s) { return s; }

inline void bios_mode(platform::Machine& pc, uint8_t mode) {
  platform::Regs r;
  r.ah = 0x00;
  r.al = mode;
  pc.int10(r);
}

inline void vesa_mode(platform::Machine& pc, uint16_t mode) {
  platform::Regs r;
  r.ax = 0x4F02;
  r.bx = mode;
  pc.int10(r);
}

inline uint16_t current_vesa_mode(platform::Machine& pc) {
  platform::Regs r;
  r.ax = 0x4F03;
  pc.int10(r);
  return r.bx;
}

// Both windows, so that reads (window B on this adapter) see the same 64 KB as writes.
inline void select_window(platform::Machine& pc, uint16_t position) {
  for (uint8_t which : {0, 1}) {
    platform::Regs r;
    r.ax = 0x4F05;
    r.bl = which;
    r.dx = position;
    pc.int10(r);
  }
}

inline uint16_t window_position(platform::Machine& pc) {
  platform::Regs r;
  r.ax = 0x4F05;
  r.bh = 1;
  r.bl = 0;
  pc.int10(r);
  return r.dx;
}

// VGA registers read back through their ports.
inline uint8_t graphics_register(platform::Machine& pc, uint8_t index) {
  pc.out(0x3CE, index);
  return pc.in(0x3CF);
}
inline uint8_t sequencer_register(platform::Machine& pc, uint8_t index) {
  pc.out(0x3C4, index);
  return pc.in(0x3C5);
}

// Bytes of plane p of the current planar mode, through the read map select.
inline std::vector<uint8_t> read_plane(platform::Machine& pc, int plane, uint16_t offset, size_t count) {
  pc.out(0x3CE, 4);
  pc.out(0x3CF, uint8_t(plane));
  std::vector<uint8_t> bytes(count);
  pc.memory().read(0xA000, offset, bytes);
  pc.out(0x3CE, 4);
  pc.out(0x3CF, 0);
  return bytes;
}

inline uint8_t palette_register(platform::Machine& pc, uint8_t index) {
  platform::Regs r;
  r.ax = 0x1007;
  r.bl = index;
  pc.int10(r);
  return r.bh;
}

inline void set_palette_register(platform::Machine& pc, uint8_t index, uint8_t value) {
  platform::Regs r;
  r.ax = 0x1000;
  r.bl = index;
  r.bh = value;
  pc.int10(r);
}

// A line of distinct bytes (first, first + 1, ...), so that shifted or dropped bytes show.
inline std::vector<uint8_t> ramp(size_t n, uint8_t first = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(first + i);
  return v;
}

inline std::vector<uint8_t> read_bytes(platform::Machine& pc, uint16_t seg, uint16_t off, size_t n) {
  std::vector<uint8_t> v(n);
  pc.memory().read(seg, off, v);
  return v;
}

}  // namespace display_test
