// The VESA BIOS Extension (INT 10h AX = 4Fxxh) of the SVGA: version 2.0, 2 MB, modes 0x100-0x107
// with two 64 KB windows at A000 (A for writes, B for reads) and a 64 KB granularity.
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/bios/mode_programming.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {

constexpr uint16_t kSuccess = 0x004F;
constexpr uint16_t kFailed = 0x014F;
constexpr uint16_t kTotalMemory64k = 32;
constexpr std::string_view kOemString = "SVGA 2 MB VESA BIOS";
constexpr std::string_view kVendorName = "Modelled PC";
constexpr std::string_view kProductName = "SVGA";
constexpr std::string_view kProductRevision = "1.0";

using Block = std::array<uint8_t, 256>;

void put16(Block& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void put_far(Block& b, size_t at, uint16_t seg, uint16_t off) {
  put16(b, at, off);
  put16(b, at + 2, seg);
}

void controller_information(Machine& pc, Regs& r) {
  Block b{};
  b[0] = 'V';
  b[1] = 'E';
  b[2] = 'S';
  b[3] = 'A';
  put16(b, 0x04, 0x0200);
  put_far(b, 0x06, kRomSegment, kRomOemString);
  // Capabilities 0: a 6-bit DAC, VGA compatible.
  put_far(b, 0x0E, kRomSegment, kRomVesaModeList);
  put16(b, 0x12, kTotalMemory64k);
  put16(b, 0x14, 0x0100);  // OEM software revision
  put_far(b, 0x16, kRomSegment, kRomVendorName);
  put_far(b, 0x1A, kRomSegment, kRomProductName);
  put_far(b, 0x1E, kRomSegment, kRomProductRevision);
  pc.memory().write(r.es, r.di, b);
  r.ax = kSuccess;
}

void mode_information(Machine& pc, Regs& r) {
  const BiosMode* mode = is_vesa_number(r.cx & 0x3FFF) ? find_bios_mode(pc.profile(), r.cx & 0x3FFF) : nullptr;
  if (!mode) {
    r.ax = kFailed;
    return;
  }
  bool planar = mode->kind == ModeKind::Planar;
  Block b{};
  put16(b, 0x00, 0x001F);  // supported, extended information, BIOS output, colour, graphics
  b[0x02] = 0x05;          // window A: present, writable
  b[0x03] = 0x03;          // window B: present, readable
  put16(b, 0x04, 64);      // granularity in KB
  put16(b, 0x06, 64);      // window size in KB
  put16(b, 0x08, 0xA000);
  put16(b, 0x0A, 0xA000);
  put_far(b, 0x0C, kRomSegment, kRomRetf);
  put16(b, 0x10, mode->bytes_per_line);
  put16(b, 0x12, mode->width);
  put16(b, 0x14, mode->height);
  b[0x16] = 8;
  b[0x17] = mode->char_height;
  b[0x18] = planar ? 4 : 1;
  b[0x19] = planar ? 4 : 8;
  b[0x1A] = 1;               // banks
  b[0x1B] = planar ? 3 : 4;  // memory model: planar or packed pixel
  uint32_t page = uint32_t(mode->bytes_per_line) * mode->height * (planar ? 4 : 1);
  b[0x1D] = uint8_t(std::min<uint32_t>(kTotalMemory64k * 0x10000u / page, 256) - 1);  // image pages - 1
  b[0x1E] = 1;
  pc.memory().write(r.es, r.di, b);
  r.ax = kSuccess;
}

void set_vesa_mode(Machine& pc, Regs& r) {
  bool keep = (r.bx & 0x8000) != 0;
  uint16_t number = r.bx & 0x7FFF;
  if (number < kFirstVesaMode) {
    const BiosMode* mode = find_bios_mode(pc.profile(), number);
    if (!mode) {
      r.ax = kFailed;
      return;
    }
    set_mode(pc, *mode, uint8_t(number), keep);
    r.ax = kSuccess;
    return;
  }
  const BiosMode* mode = is_vesa_number(number) ? find_bios_mode(pc.profile(), number) : nullptr;
  if (!mode) {  // an unknown number, or a flag (linear frame buffer) this BIOS does not offer
    r.ax = kFailed;
    return;
  }
  set_mode(pc, *mode, vesa_mode_byte(number), keep);
  r.ax = kSuccess;
}

void window_control(Machine& pc, Regs& r) {
  if (r.bl > 1 || r.bh > 1) {
    r.ax = kFailed;
    return;
  }
  if (r.bh == 0) {
    if (r.dx >= kVesaWindows) {
      r.ax = kFailed;
      return;
    }
    vga_set_window(pc.ports(), r.bl, r.dx);
  } else {
    r.dx = vga_window(pc.ports(), r.bl);
  }
  r.ax = kSuccess;
}

}  // namespace

void load_vesa_rom(Machine& pc) {
  Memory& m = pc.memory();
  auto text = [&](uint16_t off, std::string_view s) {
    m.load_rom(Memory::physical(kRomSegment, off), std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  };
  text(kRomOemString, kOemString);
  text(kRomVendorName, kVendorName);
  text(kRomProductName, kProductName);
  text(kRomProductRevision, kProductRevision);
  std::array<uint8_t, 18> list{};
  for (uint16_t i = 0; i <= kLastVesaMode - kFirstVesaMode; ++i) {
    list[i * 2] = uint8_t(kFirstVesaMode + i);
    list[i * 2 + 1] = uint8_t((kFirstVesaMode + i) >> 8);
  }
  list[16] = list[17] = 0xFF;
  m.load_rom(Memory::physical(kRomSegment, kRomVesaModeList), list);
}

void vesa_functions(Machine& pc, Regs& r) {
  if (!pc.adapter_row().has_vesa()) return;  // no VESA BIOS: AX comes back as it went in
  switch (r.al) {
    case 0x00: controller_information(pc, r); break;
    case 0x01: mode_information(pc, r); break;
    case 0x02: set_vesa_mode(pc, r); break;
    case 0x03:
      r.bx = current_mode_number(pc);
      r.ax = kSuccess;
      break;
    case 0x05: window_control(pc, r); break;
    default: break;  // functions not offered: AL is not 4Fh
  }
}

}  // namespace platform::vbios
