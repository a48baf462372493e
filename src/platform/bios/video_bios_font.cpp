/*
 * Handles the character generator calls of INT 10h: it copies patterns into plane 2, points the
 * graphics font vectors at new patterns and reports font details. character_generator dispatches
 * on AL. Font loads go through load_font_into_plane2, which switches the adapter to plane 2 at
 * A000, so in a text mode restore_text_access has to follow before text memory works normally
 * again. The fitting step comes last and brings the CRT controller and the BIOS data area into
 * line with the new cell height.
 */
#include <algorithm>
#include <vector>

#include "platform/adapters/fonts/fonts.h"
#include "platform/adapters/vga_registers.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {

namespace bd = bios_data;
constexpr uint16_t kRomNoAlternates = 0x0203;  // an empty list of 9-dot alternate patterns

// Where character block b begins in plane 2. The VGA interleaves its blocks 4-7 between 0-3.
uint16_t block_offset(Machine& pc, uint8_t block) {
  // Blocks are 16 KB apart: block 5 starts at 0x4000 + 0x2000 = 0x6000 on a VGA. Without a VGA
  // BIOS bit 2 is ignored and block 5 lands on block 1.
  uint16_t off = uint16_t((block & 3) << 14);
  if (has_vga_bios(pc) && (block & 4)) off = uint16_t(off + 0x2000);
  return off;
}

void set_rows(Machine& pc, uint8_t selector, uint8_t dl) {
  constexpr uint8_t kRows[4] = {0, 14, 25, 43};
  // Selectors 1 to 3 store 13, 24 and 42, and anything above 3 falls back to 25 rows.
  uint8_t rows = selector == 0 ? dl : (selector < 4 ? kRows[selector] : 25);
  if (selector == 0) rows = uint8_t(rows + 1);  // DL gives rows - 1
  set_bda8(pc, bd::kRowsMinusOne, uint8_t(rows - 1));
}

// After loading a font with AL = 1xh the BIOS fits the text screen to the new cell height.
void fit_text_screen(Machine& pc, uint8_t height) {
  const BiosMode* mode = current_mode(pc);
  if (!mode || mode->kind != ModeKind::Text || height == 0 || height > 32) return;
  // 400 lines in 8-line cells make 50 rows. The checks above keep a zero height away from this
  // division.
  uint8_t rows = uint8_t(std::min(mode->height / height, 255));
  uint8_t max_scan = uint8_t(height - 1);
  if (has_vga_bios(pc)) {
    uint16_t port = bda16(pc, bd::kCrtcPort);
    pc.out(port, vga_crtc::kMaxScanLine);
    // On a VGA this register also holds bits unrelated to the cell height, so they are read back
    // and kept.
    max_scan = uint8_t((pc.in(uint16_t(port + 1)) & ~vga_crtc::kScanLines) | max_scan);
  }
  write_crtc(pc, vga_crtc::kMaxScanLine, max_scan);
  write_crtc(pc, vga_crtc::kCursorStart, uint8_t(height - 2));
  write_crtc(pc, vga_crtc::kCursorEnd, uint8_t(height - 1));
  set_bda8(pc, bd::kRowsMinusOne, uint8_t(rows - 1));
  set_bda16(pc, bd::kCharHeight, height);
  set_bda16(pc, bd::kCursorShape, uint16_t(((height - 2) << 8) | (height - 1)));
  // Rounds up to a multiple of 2 KB: 80 x 50 cells take 8000 bytes and give a page of 8192.
  set_bda16(pc, bd::kPageSize, uint16_t((mode->columns * rows * 2 + 0x7FF) & ~0x7FF));
}

void load_rom_font_block(Machine& pc, uint8_t height, uint8_t block, bool fit) {
  const BiosMode* mode = current_mode(pc);
  load_font_into_plane2(pc, rom_font(height), height, 0, block);
  if (mode && mode->kind == ModeKind::Text) restore_text_access(pc, *mode);
  if (fit) fit_text_screen(pc, height);
}

// AL = 00h/10h: CX patterns of BH bytes from ES:BP for the codes from DX on, into block BL.
void load_user_font(Machine& pc, const Regs& r, bool fit) {
  uint8_t height = r.bh;
  if (height == 0 || height > 32) return;
  // Clips the range at code 255: DX = 0x80 with CX = 0x100 loads 128 patterns, and DX of 256 or
  // more loads none.
  uint32_t count = std::min<uint32_t>(r.cx, 256u - std::min<uint32_t>(r.dx, 256u));
  std::vector<uint8_t> glyphs(count * height);
  pc.memory().read(r.es, r.bp, glyphs);
  const BiosMode* mode = current_mode(pc);
  load_font_into_plane2(pc, glyphs, height, r.dx, r.bl);
  if (mode && mode->kind == ModeKind::Text) restore_text_access(pc, *mode);
  if (fit) fit_text_screen(pc, height);
}

void font_information(Machine& pc, Regs& r) {
  FarPtr p;
  switch (r.bh) {
    case 0: p = vector(pc, bd::kVectorGraphicsFontHigh); break;
    case 1: p = vector(pc, bd::kVectorGraphicsFont); break;
    case 2: p = rom_font_ptr(14); break;
    case 3: p = rom_font_ptr(8); break;
    case 4: p = {kRomSegment, kRomFont8x8High}; break;
    case 6: p = rom_font_ptr(16); break;
    case 5:
    case 7: p = {kRomSegment, kRomNoAlternates}; break;
    // An unknown BH leaves the caller's registers untouched.
    default: return;
  }
  r.es = p.seg;
  r.bp = p.off;
  r.cx = bda16(pc, bd::kCharHeight);
  r.dl = bda8(pc, bd::kRowsMinusOne);
}

// Changes only the vector and the BIOS data area; nothing is copied into plane 2.
void set_graphics_font(Machine& pc, const Regs& r, FarPtr font, uint16_t height) {
  set_vector(pc, bd::kVectorGraphicsFont, font);
  set_bda16(pc, bd::kCharHeight, height);
  set_rows(pc, r.bl, r.dl);
}

}  // namespace

// Heights other than 14 and 16 get the 8 x 8 font. rom_font_ptr has to make the same choice.
std::span<const uint8_t> rom_font(uint8_t char_height) {
  if (char_height == 14) return fonts::cp437_8x14();
  if (char_height == 16) return fonts::cp437_8x16();
  return fonts::cp437_8x8();
}

FarPtr rom_font_ptr(uint8_t char_height) {
  if (char_height == 14) return {kRomSegment, kRomFont8x14};
  if (char_height == 16) return {kRomSegment, kRomFont8x16};
  return {kRomSegment, kRomFont8x8};
}

void load_font_into_plane2(Machine& pc, std::span<const uint8_t> glyphs, uint8_t height, uint16_t first_code,
                           uint8_t block) {
  if (height == 0) return;
  // Plane 2 alone, sequential addressing, mapped at A000.
  write_sequencer(pc, vga_seq::kMapMask, 0x04);
  write_sequencer(pc, vga_seq::kMemoryMode, 0x07);
  write_graphics(pc, vga_gc::kReadMap, 0x02);
  write_graphics(pc, vga_gc::kMode, 0x00);
  write_graphics(pc, vga_gc::kMiscellaneous, 0x04);
  uint16_t base = block_offset(pc, block);
  size_t count = glyphs.size() / height;
  for (size_t i = 0; i < count && first_code + i < 256; ++i) {
    // A pattern takes a 32-byte slot whatever its height, so code 0x41 sits 0x820 into the block.
    // This is why callers limit heights to 32.
    uint16_t off = uint16_t(base + (first_code + i) * 32);
    pc.memory().write(0xA000, off, glyphs.subspan(i * height, height));
  }
}

void restore_text_access(Machine& pc, const BiosMode& mode) {
  // Undoes the plane 2 setup: writes go to planes 0 and 1 again, with odd/even addressing, at B000
  // or B800.
  write_sequencer(pc, vga_seq::kMapMask, 0x03);
  write_sequencer(pc, vga_seq::kMemoryMode, 0x03);
  write_graphics(pc, vga_gc::kReadMap, 0x00);
  write_graphics(pc, vga_gc::kMode, vga_gc::kOddEvenReads);
  write_graphics(pc, vga_gc::kMiscellaneous, mode.segment == 0xB000 ? 0x0A : 0x0E);
}

void character_generator(Machine& pc, Regs& r) {
  if (!has_ega_bios(pc)) return;
  // Bit 4 separates the 1xh loads, which refit the screen, from the 0xh loads, which leave its
  // geometry alone.
  bool fit = (r.al & 0x10) != 0;
  switch (r.al) {
    case 0x00:
    case 0x10: load_user_font(pc, r, fit); break;
    case 0x01:
    case 0x11: load_rom_font_block(pc, 14, r.bl, fit); break;
    case 0x02:
    case 0x12: load_rom_font_block(pc, 8, r.bl, fit); break;
    case 0x04:
    case 0x14:
      // Without a VGA BIOS the 16-line font calls do nothing.
      if (has_vga_bios(pc)) load_rom_font_block(pc, 16, r.bl, fit);
      break;
    case 0x03: write_sequencer(pc, vga_seq::kCharacterMap, r.bl); break;
    case 0x20: set_vector(pc, bd::kVectorGraphicsFontHigh, {r.es, r.bp}); break;
    case 0x21: set_graphics_font(pc, r, {r.es, r.bp}, r.cx); break;
    case 0x22: set_graphics_font(pc, r, rom_font_ptr(14), 14); break;
    case 0x23: set_graphics_font(pc, r, rom_font_ptr(8), 8); break;
    case 0x24:
      if (has_vga_bios(pc)) set_graphics_font(pc, r, rom_font_ptr(16), 16);
      break;
    case 0x30: font_information(pc, r); break;
    default: break;
  }
}

}  // namespace platform::vbios
