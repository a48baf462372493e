/*
 * Answers the BIOS calls that change or report colours and adapter state. The handlers at the end
 * check which adapter is present, then pass the caller's registers to the helpers above them.
 * Palette changes go through set_palette_register, which also notes them in the dynamic save area,
 * where they can be looked up on an EGA. The data area keeps the colour select and mode control
 * values between calls, so a change of a few bits starts from the stored copy, and state_block
 * reports from the same fields.
 */
#include <algorithm>
#include <vector>

#include "platform/adapters/cga.h"
#include "platform/adapters/vga_registers.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {

namespace bd = bios_data;
using vga_attr::kOverscan;

// ---- 0Bh: the CGA colour select, or the palette registers that play its part ----

uint8_t new_colour_select(uint8_t old, const Regs& r) {
  // BH = 0 replaces the low five bits, intensity included: an old value of 0x30 with BL = 0x01
  // becomes 0x21. BH = 1 changes only bit 5, from the lowest bit of BL.
  if (r.bh == 0) return uint8_t((old & 0xE0) | (r.bl & 0x1F));
  return uint8_t((old & 0xDF) | ((r.bl & 1) << 5));
}

// Colours 1-3 of modes 4 and 5 from the palette and intensity bits of the colour select value.
void set_cga_foreground(Machine& pc, const BiosMode& mode, uint8_t select) {
  uint8_t intensity = (select & 0x10) ? 0x10 : 0x00;
  // The three colours lie two apart: palette 1 gives 3, 5, 7 and palette 0 gives 2, 4, 6. A select
  // value of 0x10 thus sets 0x12, 0x14 and 0x16.
  uint8_t base = (select & 0x20) ? 3 : 2;
  for (uint8_t i = 1; i <= 3; ++i) {
    uint8_t c = uint8_t(base + 2 * (i - 1));
    // Mode 5 ignores the palette bit, but intensity still applies.
    if (mode.number == 0x05) c = i == 1 ? 3 : (i == 2 ? 4 : 7);  // no colour burst
    set_palette_register(pc, i, uint8_t(c | intensity));
  }
}

void ega_cga_palette(Machine& pc, const Regs& r) {
  const BiosMode* mode = current_mode(pc);
  if (!mode) return;
  uint8_t select = new_colour_select(bda8(pc, bd::kCgaColourSelect), r);
  set_bda8(pc, bd::kCgaColourSelect, select);
  if (r.bh == 0) {
    uint8_t value = colour_value(pc, *mode, r.bl & 0x0F);
    set_palette_register(pc, kOverscan, value);
    // In graphics modes register 0 is the background and follows the border; in text modes it is
    // the black of the characters and stays.
    if (mode->kind != ModeKind::Text) set_palette_register(pc, 0, value);
  }
  // Needed for BH = 0 as well, since BL may have changed the intensity bit. Mode 6 is left out
  // because its foreground is white whatever the palette bit says.
  if (mode->kind == ModeKind::CgaGraphics && mode->number != 0x06) set_cga_foreground(pc, *mode, select);
}

// ---- 10h ----

// The mode control register value a mode set leaves, for the EGA whose registers cannot be read.
uint8_t default_mode_control(const BiosMode& mode) {
  switch (mode.kind) {
    case ModeKind::Text: return mode.number == 0x07 ? 0x0E : 0x08;
    case ModeKind::Linear256:
    case ModeKind::Vesa256: return 0x41;
    default: return mode.number == 0x0F ? 0x0B : 0x01;
  }
}

void set_blink(Machine& pc, bool blink) {
  const BiosMode* mode = current_mode(pc);
  if (!mode) return;
  // A VGA's other mode control bits are read back and kept. On an EGA the value starts from what
  // the mode set would leave.
  uint8_t value = has_vga_bios(pc) ? read_attribute(pc, vga_attr::kModeControl) : default_mode_control(*mode);
  value = uint8_t(blink ? (value | vga_attr::kBlink) : (value & ~vga_attr::kBlink));
  write_attribute(pc, vga_attr::kModeControl, value);
  uint8_t control = bda8(pc, bd::kModeControl);
  // Bit 5 of the data area copy follows the blink state, and state_block reports it from there.
  set_bda8(pc, bd::kModeControl, uint8_t(blink ? (control | 0x20) : (control & ~0x20)));
}

void set_all_palette_registers(Machine& pc, const Regs& r) {
  std::array<uint8_t, 17> values{};
  pc.memory().read(r.es, r.dx, values);
  for (uint8_t i = 0; i < 16; ++i) set_palette_register(pc, i, values[i]);
  // Byte 16 of the caller's table is the border, which is register 0x11, not 16.
  set_palette_register(pc, kOverscan, values[16]);
}

// Writes the same 17-byte layout that set_all_palette_registers reads, so a saved table can be
// handed straight back.
void read_all_palette_registers(Machine& pc, const Regs& r) {
  std::array<uint8_t, 17> values{};
  for (uint8_t i = 0; i < 16; ++i) values[i] = read_attribute(pc, i);
  values[16] = read_attribute(pc, kOverscan);
  pc.memory().write(r.es, r.dx, values);
}

// The DAC's index wraps at 256 and the caller's buffer at the end of its segment; a count of
// more than 256 entries goes round the DAC again, as the hardware's auto-increment does.
template <typename Step>
void for_dac_block(const Regs& r, Step step) {
  // A count of 0 does nothing. CX = 300 from entry 16 takes 256 entries, moves the buffer on by
  // 768 bytes, comes back to entry 16 and does the last 44.
  uint32_t remaining = r.cx;
  uint8_t first = r.bl;
  uint16_t off = r.dx;
  while (remaining > 0) {
    uint32_t n = std::min<uint32_t>(remaining, 256);
    step(first, off, n);
    first = uint8_t(first + n);
    off = uint16_t(off + n * 3);
    remaining -= n;
  }
}

void set_dac_block(Machine& pc, const Regs& r) {
  for_dac_block(r, [&](uint8_t first, uint16_t off, uint32_t n) {
    std::vector<uint8_t> triples(n * 3);
    pc.memory().read(r.es, off, triples);
    write_dac(pc, first, triples);
  });
}

void read_dac_block(Machine& pc, const Regs& r) {
  for_dac_block(r, [&](uint8_t first, uint16_t off, uint32_t n) {
    std::vector<uint8_t> triples(n * 3);
    read_dac(pc, first, triples);
    pc.memory().write(r.es, off, triples);
  });
}

void sum_to_grey(Machine& pc, const Regs& r) {
  for_dac_block(r, [&](uint8_t first, uint16_t, uint32_t n) {
    std::vector<uint8_t> triples(n * 3);
    read_dac(pc, first, triples);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* c = &triples[i * 3];
      // The weights add up to 100 and the 50 rounds to nearest: pure red at 63 gives 1940 / 100 =
      // 19. A grey comes out unchanged, so entries visited twice by a long count are not altered
      // again.
      uint8_t grey = uint8_t((30 * c[0] + 59 * c[1] + 11 * c[2] + 50) / 100);
      c[0] = c[1] = c[2] = grey;
    }
    write_dac(pc, first, triples);
  });
}

void set_one_dac(Machine& pc, const Regs& r) {
  // The DAC takes red, green, blue in that order; the caller passes them in DH, CH and CL.
  const std::array<uint8_t, 3> rgb{r.dh, r.ch, r.cl};
  write_dac(pc, r.bl, rgb);
}

void read_one_dac(Machine& pc, Regs& r) {
  std::array<uint8_t, 3> rgb{};
  read_dac(pc, r.bl, rgb);
  r.dh = rgb[0];
  r.ch = rgb[1];
  r.cl = rgb[2];
}

// Called only with a VGA BIOS present, because these functions read registers back or use the DAC.
// An AL not listed leaves the caller's registers as they were.
bool vga_palette_function(Machine& pc, Regs& r) {
  switch (r.al) {
    case 0x07: r.bh = read_attribute(pc, r.bl); return true;
    case 0x08: r.bh = read_attribute(pc, kOverscan); return true;
    case 0x09: read_all_palette_registers(pc, r); return true;
    case 0x10: set_one_dac(pc, r); return true;
    case 0x12: set_dac_block(pc, r); return true;
    case 0x15: read_one_dac(pc, r); return true;
    case 0x17: read_dac_block(pc, r); return true;
    case 0x1A: r.bx = 0; return true;  // colour paging off, page 0
    case 0x1B: sum_to_grey(pc, r); return true;
    default: return false;
  }
}

// ---- 1Bh ----

uint16_t colours_of(const BiosMode& mode) {
  if (mode.number == 0x07 || mode.number == 0x0F) return 0;  // monochrome
  switch (mode.kind) {
    case ModeKind::CgaGraphics: return mode.bits_per_pixel == 1 ? 2 : 4;
    case ModeKind::Mono2: return 2;
    case ModeKind::Linear256:
    case ModeKind::Vesa256: return 256;
    default: return 16;
  }
}

// Codes 0 to 3 stand for 200, 350, 400 and 480 lines; taller modes also get 3.
uint8_t scan_line_code(const BiosMode& mode) {
  if (mode.height <= 200) return 0;
  if (mode.height <= 350) return 1;
  return mode.height <= 400 ? 2 : 3;
}

// The block starts zeroed, so offsets not filled below read as 0. Words are stored low byte first.
std::array<uint8_t, 64> state_block(Machine& pc) {
  std::array<uint8_t, 64> s{};
  auto put16 = [&](size_t at, uint16_t v) {
    s[at] = uint8_t(v);
    s[at + 1] = uint8_t(v >> 8);
  };
  put16(0x00, kRomStaticFunctionality);
  put16(0x02, kRomSegment);
  s[0x04] = bda8(pc, bd::kVideoMode);
  put16(0x05, bda16(pc, bd::kColumns));
  put16(0x07, bda16(pc, bd::kPageSize));
  put16(0x09, bda16(pc, bd::kPageOffset));
  // Eight pages with two bytes of cursor position each.
  for (uint16_t i = 0; i < 16; ++i) s[0x0B + i] = bda8(pc, uint16_t(bd::kCursorPositions + i));
  s[0x1B] = bda8(pc, bd::kCursorShape);
  s[0x1C] = bda8(pc, uint16_t(bd::kCursorShape + 1));
  s[0x1D] = bda8(pc, bd::kActivePage);
  put16(0x1E, bda16(pc, bd::kCrtcPort));
  s[0x20] = bda8(pc, bd::kModeControl);
  s[0x21] = bda8(pc, bd::kCgaColourSelect);
  s[0x22] = uint8_t(bda8(pc, bd::kRowsMinusOne) + 1);
  put16(0x23, bda16(pc, bd::kCharHeight));
  s[0x25] = 0x08;  // colour VGA active, no second display
  // Without a known mode the colour count, page count and scan line code stay 0.
  if (const BiosMode* mode = current_mode(pc)) {
    put16(0x27, colours_of(*mode));
    uint16_t size = bda16(pc, bd::kPageSize);
    // Counts the pages that fit in 32 KB, between 1 and 8: a size of 0x1000 gives 8 and 0x2000
    // gives 4, while 0xFA00 divides to 0 and is raised to 1. Size 0 is caught first to avoid
    // dividing by it.
    s[0x29] = uint8_t(size == 0 ? 1 : std::clamp<uint32_t>(0x8000u / size, 1, kPages));
    s[0x2A] = scan_line_code(*mode);
  }
  s[0x2D] = uint8_t(0x10 | ((bda8(pc, bd::kModeControl) & 0x20) ? 0x20 : 0));
  s[0x31] = 0x03;  // 256 KB
  return s;
}

}  // namespace

void cga_palette(Machine& pc, Regs& r) {
  if (r.bh > 1) return;
  if (pc.adapter_row().cga_colour_select) {
    // Only some bits change per call, so the rest come from the data area copy; the whole value
    // then goes to the port.
    uint8_t select = new_colour_select(bda8(pc, bd::kCgaColourSelect), r);
    set_bda8(pc, bd::kCgaColourSelect, select);
    pc.out(cga_port::kColourSelect, select);
  } else if (has_ega_bios(pc)) {
    ega_cga_palette(pc, r);
  }
}

void palette_functions(Machine& pc, Regs& r) {
  if (!has_ega_bios(pc)) return;
  switch (r.al) {
    case 0x00:
      // write_attribute masks the index, so an unchecked BL could land on a different register.
      if (r.bl <= vga_attr::kLast) set_palette_register(pc, r.bl, r.bh);
      return;
    case 0x01: set_palette_register(pc, kOverscan, r.bh); return;
    case 0x02: set_all_palette_registers(pc, r); return;
    case 0x03:
      if (r.bl <= 1) set_blink(pc, r.bl == 1);
      return;
    default: break;
  }
  // The EGA's registers are write-only and it has no DAC: the other functions leave it alone.
  if (has_vga_bios(pc)) vga_palette_function(pc, r);
}

void alternate_select(Machine& pc, Regs& r) {
  if (!has_ega_bios(pc) || r.bl != 0x10) return;
  // The data area's CRTC port tells whether the current mode is monochrome: 1 for modes 7 and
  // 0x0F, 0 for the rest.
  r.bh = bda16(pc, bd::kCrtcPort) == vga_port::kMonoCrtcIndex ? 1 : 0;
  r.bl = 0x03;  // 256 KB
  r.ch = 0x00;  // feature bits
  r.cl = bda8(pc, bd::kEgaSwitches) & 0x0F;
}

void display_combination(Machine& pc, Regs& r) {
  if (!has_vga_bios(pc)) return;  // older BIOSes do not know the function: AL stays
  if (r.al == 0x00) {
    r.bl = 0x08;  // colour VGA
    r.bh = 0x00;  // no second display
    // 1Ah in AL is how a caller learns that the function exists.
    r.al = 0x1A;
  } else if (r.al == 0x01) {
    r.al = 0x1A;
  }
}

void state_information(Machine& pc, Regs& r) {
  if (!has_vga_bios(pc) || r.bx != 0) return;
  pc.memory().write(r.es, r.di, state_block(pc));
  r.al = 0x1B;
}

// The mouse driver's EGA Register Interface keeps what it knows of the write-only registers;
// for the attribute controller that is what the BIOS set (a VGA can simply be asked).
void register_interface(Machine& pc, Regs& r) {
  if (!pc.options().mouse_driver || r.dx != 0x18 || !has_ega_bios(pc)) return;
  for (uint16_t i = 0; i < r.cl; ++i) {
    uint8_t index = uint8_t(r.ch + i);
    // An index past the last register still stores a 0, so the caller gets CL bytes in any case.
    // Index and buffer offset both wrap, at 256 and at the end of the segment.
    uint8_t value = index <= vga_attr::kLast ? known_palette_register(pc, index) : 0;
    pc.memory().write8(r.es, uint16_t(r.bx + i), value);
  }
}

}  // namespace platform::vbios
