/*
 * Puts the adapter into a chosen mode and leaves display memory, colours, fonts and the BIOS data
 * area agreeing with it. set_mode drives the work: adapter registers first, then palette and DAC,
 * the text font, the memory clear, the data area and the font vector. The helpers take the mode as
 * an argument, because the data area still describes the previous mode until set_data_area has
 * run. Palette and DAC tables go in pairs: on a VGA a palette value means a colour only through
 * the table load_default_dac picks for the same mode.
 */
#include <algorithm>

#include "platform/adapters/cga.h"
#include "platform/adapters/vga_registers.h"
#include "platform/bios/mode_programming.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {

namespace bd = bios_data;
using Palette = std::array<uint8_t, 17>;  // palette registers 0-15, then the overscan register
using DacTable = std::array<uint8_t, 768>;

// 64-colour EGA set: 6-bit values rgbRGB, so colour 6 shows brown (red high, green low).
constexpr Palette kEgaPalette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                              0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
// On a 200-line (CGA-type) monitor bit 4 is the intensity and the monitor makes brown itself.
constexpr Palette kCga200Palette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10,
                                 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
// Modes 4 and 5 start in palette 1 (cyan, magenta, white) at high intensity; mode 5 without the
// colour burst shows cyan, red and white as a CGA does on an RGB monitor.
constexpr Palette kMode4Palette{0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07, 0x10,
                                0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
constexpr Palette kMode5Palette{0x00, 0x13, 0x14, 0x17, 0x02, 0x04, 0x06, 0x07, 0x10,
                                0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
// Registers 1 to 15 all hold 0x17, which cga64_dac turns into colour 15, so a lit pixel is intense
// white.
constexpr Palette kMode6Palette{0x00, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
                                0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x00};
// Monochrome values: bit 3 video, bit 4 intensity.
constexpr Palette kMonoTextPalette{0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x10,
                                   0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00};
// Mode 0x0F shows planes 0 (video) and 2 (intensity).
constexpr Palette kMode0FPalette{0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00,
                                 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00};
// 0x3F sets all six colour bits, and ega64_dac makes 42 + 21 = 63 of them for red, green and blue
// alike.
constexpr Palette kMode11Palette{0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x00};
// In 256-colour modes the DAC alone decides the colour, so the palette registers have to pass
// values through unchanged.
constexpr Palette kIdentityPalette{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};

// The 16 CGA colours as 6-bit DAC levels (brown: green halved).
void cga_colour(uint8_t c, uint8_t* rgb) {
  // Intensity adds 21 to each level, so colour 12 is 63, 21, 21. Only colour 6 departs from the
  // sum; colour 14 keeps green at 42 + 21 = 63 and stays yellow.
  uint8_t i = (c & 8) ? 21 : 0;
  rgb[0] = uint8_t(((c & 4) ? 42 : 0) + i);
  rgb[1] = uint8_t(c == 6 ? 21 : ((c & 2) ? 42 : 0) + i);
  rgb[2] = uint8_t(((c & 1) ? 42 : 0) + i);
}

// Bits 0-2 add 42 to blue, green and red, bits 3-5 add 21 to the same three. Value 0x14 has bits 2
// and 4 set and gives 42, 21, 0, the brown of kEgaPalette.
DacTable ega64_dac() {
  DacTable t{};
  for (int v = 0; v < 64; ++v) {
    t[v * 3 + 0] = uint8_t(((v >> 2) & 1) * 42 + ((v >> 5) & 1) * 21);
    t[v * 3 + 1] = uint8_t(((v >> 1) & 1) * 42 + ((v >> 4) & 1) * 21);
    t[v * 3 + 2] = uint8_t((v & 1) * 42 + ((v >> 3) & 1) * 21);
  }
  return t;
}

DacTable cga64_dac() {
  DacTable t{};
  // Intensity moves from bit 4 to bit 3 to form a colour number, and bits 3 and 5 are dropped.
  // Here 0x14 gives 4 | 8 = 12, light red, not the brown it is in ega64_dac.
  for (int v = 0; v < 64; ++v) cga_colour(uint8_t((v & 7) | ((v >> 1) & 8)), &t[v * 3]);
  return t;
}

DacTable mono64_dac() {
  DacTable t{};
  for (int v = 0; v < 64; ++v) {
    // The two bits add up to four greys: 0, 21 for intensity alone, 42 for video alone and 63 for
    // both.
    uint8_t level = uint8_t(((v & 0x08) ? 42 : 0) + ((v & 0x10) ? 21 : 0));
    t[v * 3 + 0] = t[v * 3 + 1] = t[v * 3 + 2] = level;
  }
  return t;
}

// 24 hues around the colour circle between the levels lo and hi, with three steps between.
void hue_ramp(uint8_t* out, std::array<uint8_t, 5> v) {
  // One component moves in each branch while the other two stay at lo or hi: blue at step 0,
  // magenta at 4, red at 8, yellow at 12, green at 16, cyan at 20. Step 24 would be blue again, so
  // the circle ends at 23.
  const uint8_t lo = v[0], hi = v[4];
  for (int i = 0; i < 24; ++i) {
    uint8_t r, g, b;
    if (i <= 4) {
      r = v[i];
      g = lo;
      b = hi;
    } else if (i <= 8) {
      r = hi;
      g = lo;
      b = v[8 - i];
    } else if (i <= 12) {
      r = hi;
      g = v[i - 8];
      b = lo;
    } else if (i <= 16) {
      r = v[16 - i];
      g = hi;
      b = lo;
    } else if (i <= 20) {
      r = lo;
      g = hi;
      b = v[i - 16];
    } else {
      r = lo;
      g = v[24 - i];
      b = hi;
    }
    out[i * 3 + 0] = r;
    out[i * 3 + 1] = g;
    out[i * 3 + 2] = b;
  }
}

// The 256-colour table of mode 0x13: the 16 colours, a grey ramp, then hue circles at three
// intensities, each at high, medium and low saturation, and 8 black entries.
DacTable standard256_dac() {
  DacTable t{};
  for (uint8_t c = 0; c < 16; ++c) cga_colour(c, &t[c * 3]);
  constexpr uint8_t kGrey[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                 0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  for (int i = 0; i < 16; ++i) t[(16 + i) * 3] = t[(16 + i) * 3 + 1] = t[(16 + i) * 3 + 2] = kGrey[i];
  constexpr std::array<uint8_t, 5> kRamps[9] = {
      {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
      {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  // Nine circles of 24 entries fill 32 to 247. The table starts zeroed, which is what leaves 248
  // to 255 black.
  for (int k = 0; k < 9; ++k) hue_ramp(&t[(32 + 24 * k) * 3], kRamps[k]);
  return t;
}

bool is_cga_compatible(const BiosMode& mode) { return mode.kind == ModeKind::CgaGraphics; }

void program_adapter(Machine& pc, const BiosMode& mode) { pc.adapter_row().load_mode_registers(pc.ports(), mode); }

void load_default_palette(Machine& pc, const BiosMode& mode) {
  Palette p = default_palette(pc, mode);
  for (uint8_t i = 0; i < 16; ++i) set_palette_register(pc, i, p[i]);
  // The border is element 16 of the array but register 0x11 of the attribute controller. Register
  // 0x10 there is the mode control, so the loop above must not run on to it.
  set_palette_register(pc, 0x11, p[16]);
}

// The VESA window steps through the adapter's memory 64 KB at a time.
void clear_banked(Machine& pc, uint32_t bytes) {
  // Rounds up to whole windows: 640 bytes a line by 480 lines is 307200 bytes, so 5 windows are
  // cleared.
  uint32_t windows = std::min<uint32_t>((bytes + 0xFFFF) >> 16, kVesaWindows);
  for (uint32_t w = 0; w < windows; ++w) {
    vga_set_window(pc.ports(), 0, uint16_t(w));
    pc.memory().fill(0xA000, 0, 0, 0x10000);
  }
  // Leaves the window at the start of display memory instead of at the last bank cleared.
  vga_set_window(pc.ports(), 0, 0);
}

void clear_video_memory(Machine& pc, const BiosMode& mode) {
  Memory& m = pc.memory();
  uint32_t screen_bytes = uint32_t(mode.bytes_per_line) * mode.height;
  switch (mode.kind) {
    // A blank cell is a space (0x20) under attribute 0x07. Cells are 16-bit words, hence half the
    // size in bytes.
    case ModeKind::Text: m.fill16(mode.segment, 0, 0x0720, pc.adapter_row().text_memory / 2); break;
    case ModeKind::CgaGraphics: m.fill(mode.segment, 0, 0, 0x4000); break;
    case ModeKind::Planar:
    case ModeKind::Mono2:
      // With all planes enabled one write reaches every plane, so a single pass over the addresses
      // clears them all.
      write_sequencer(pc, vga_seq::kMapMask, kVgaAllPlanes);
      if (is_vesa_number(mode.number)) clear_banked(pc, screen_bytes);
      else m.fill(mode.segment, 0, 0, 0x10000);
      break;
    case ModeKind::Linear256: m.fill(mode.segment, 0, 0, 0x10000); break;
    case ModeKind::Vesa256: clear_banked(pc, screen_bytes); break;
  }
}

// Text pages round up to 2 KB: 80 by 25 cells take 4000 bytes, giving 4096. Planar pages round up
// to 8 KB: 40 bytes by 200 lines is 8000, giving 8192. A result of 0 means no size is given, and
// state_block reports one page for it.
uint16_t page_size(const BiosMode& mode) {
  uint32_t bytes = uint32_t(mode.bytes_per_line) * mode.height;
  switch (mode.kind) {
    case ModeKind::Text: return uint16_t((mode.columns * mode.rows * 2 + 0x7FF) & ~0x7FF);
    case ModeKind::CgaGraphics: return 0x4000;
    case ModeKind::Linear256: return uint16_t(bytes);
    case ModeKind::Vesa256: return 0;
    // Above 0xE000 the rounded size no longer fits 16 bits: 128 bytes by 768 lines is 98304, which
    // would be cut to 32768 and pass for a real page size.
    default: return bytes > 0xE000 ? 0 : uint16_t((bytes + 0x1FFF) & ~0x1FFF);
  }
}

// CGA mode control values (port 0x3D8/0x3B8) that the BIOS mirrors for modes 0-7.
uint8_t mode_control(const BiosMode& mode) {
  // Bit 5 is the blink bit, which set_blink later changes in the data area copy.
  constexpr uint8_t kValues[8] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};
  return mode.number < 8 ? kValues[mode.number] : 0x29;
}

bool is_monochrome(const BiosMode& mode) { return mode.number == 0x07 || mode.number == 0x0F; }

void set_data_area(Machine& pc, const BiosMode& mode, uint8_t mode_byte, bool keep_memory) {
  set_bda8(pc, bd::kVideoMode, mode_byte);
  set_bda16(pc, bd::kColumns, mode.columns);
  set_bda16(pc, bd::kPageSize, page_size(mode));
  set_bda16(pc, bd::kPageOffset, 0);
  for (uint8_t p = 0; p < kPages; ++p) set_bda16(pc, uint16_t(bd::kCursorPositions + p * 2), 0);
  set_bda16(pc, bd::kCursorShape, mode.number == 0x07 ? 0x0B0C : 0x0607);
  set_bda8(pc, bd::kActivePage, 0);
  // write_crtc takes its port from this word, so it has to match the mode's CRTC address.
  set_bda16(pc, bd::kCrtcPort, is_monochrome(mode) ? vga_port::kMonoCrtcIndex : vga_port::kColourCrtcIndex);
  set_bda8(pc, bd::kModeControl, mode_control(mode));
  // 0x30 is palette 1 with intensity, in step with kMode4Palette: set_cga_foreground makes 0x13,
  // 0x15 and 0x17 of it.
  set_bda8(pc, bd::kCgaColourSelect, mode.number == 0x06 ? 0x3F : 0x30);
  if (!has_ega_bios(pc)) return;
  set_bda8(pc, bd::kRowsMinusOne, uint8_t(mode.rows - 1));
  set_bda16(pc, bd::kCharHeight, mode.char_height);
  // Bit 7: memory kept; bits 5-6: 256 KB on the card.
  set_bda8(pc, bd::kEgaInfo, uint8_t((keep_memory ? 0x80 : 0x00) | 0x60));
  set_bda8(pc, bd::kEgaSwitches, 0x09);  // enhanced colour display, 350 lines
  set_bda8(pc, bd::kVgaInfo, has_vga_bios(pc) ? 0x11 : 0x00);
}

void set_font_vectors(Machine& pc, const BiosMode& mode) {
  if (!has_ega_bios(pc)) return;  // a CGA BIOS draws from F000:FA6E and vector 1Fh itself
  bool cga_style = is_cga_compatible(mode) || mode.kind == ModeKind::Linear256;
  FarPtr font = cga_style ? FarPtr{bd::kRomFontSegment, bd::kRomFontOffset} : rom_font_ptr(mode.char_height);
  set_vector(pc, bd::kVectorGraphicsFont, font);
}

}  // namespace

std::array<uint8_t, 17> default_palette(Machine& pc, const BiosMode& mode) {
  switch (mode.number) {
    case 0x04: return kMode4Palette;
    case 0x05: return kMode5Palette;
    case 0x06: return kMode6Palette;
    case 0x07: return kMonoTextPalette;
    case 0x0D:
    // Where the adapter shows these 200-line modes as RGBI, intensity is bit 4, so colour 8 is
    // 0x10 instead of 0x38.
    case 0x0E: return pc.adapter_row().rgbi_200_line_planar ? kCga200Palette : kEgaPalette;
    case 0x0F: return kMode0FPalette;
    case 0x11: return kMode11Palette;
    case 0x13: return kIdentityPalette;
    default: return mode.kind == ModeKind::Vesa256 ? kIdentityPalette : kEgaPalette;
  }
}

bool cga_colour_values(Machine& pc, const BiosMode& mode) {
  if (is_cga_compatible(mode)) return true;
  return pc.adapter_row().rgbi_200_line_planar && (mode.number == 0x0D || mode.number == 0x0E);
}

uint8_t colour_value(Machine& pc, const BiosMode& mode, uint8_t c) {
  c &= 0x0F;
  // Bit 3 of the colour moves up to bit 4 in CGA values: colour 12 becomes 0x14 there and 0x3C
  // otherwise.
  return cga_colour_values(pc, mode) ? uint8_t((c & 7) | ((c & 8) << 1)) : kEgaPalette[c];
}

// The three 64-entry tables are indexed by palette value and stay black from entry 64 on. All 256
// entries are written either way, so nothing of the previous mode's colours survives.
void load_default_dac(Machine& pc, const BiosMode& mode) {
  DacTable table;
  if (mode.kind == ModeKind::Linear256 || mode.kind == ModeKind::Vesa256) table = standard256_dac();
  else if (is_cga_compatible(mode)) table = cga64_dac();
  else if (is_monochrome(mode)) table = mono64_dac();
  else table = ega64_dac();
  pc.out(vga_port::kPelMask, 0xFF);  // every DAC entry visible again, whatever a program masked
  write_dac(pc, 0, table);
}

void set_mode(Machine& pc, const BiosMode& mode, uint8_t mode_byte, bool keep_memory) {
  program_adapter(pc, mode);
  if (has_ega_bios(pc)) load_default_palette(pc, mode);
  if (has_vga_bios(pc)) load_default_dac(pc, mode);
  // Text characters are drawn from plane 2, so the font goes in at each text mode set. Normal text
  // access has to be back before the clear below writes to the text segment.
  if (has_ega_bios(pc) && mode.kind == ModeKind::Text) {
    load_font_into_plane2(pc, rom_font(mode.char_height), mode.char_height, 0, 0);
    restore_text_access(pc, mode);
  }
  if (!keep_memory) clear_video_memory(pc, mode);
  set_data_area(pc, mode, mode_byte, keep_memory);
  set_font_vectors(pc, mode);
  // Sends the value set_data_area has just stored, so it has to come after that call: 0x3F for
  // mode 6, 0x30 for the others.
  if (pc.adapter_row().cga_colour_select) pc.out(cga_port::kColourSelect, bda8(pc, bd::kCgaColourSelect));
}

}  // namespace platform::vbios
