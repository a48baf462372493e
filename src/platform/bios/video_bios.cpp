#include "platform/bios/video_bios.h"

#include "platform/adapters/fonts/fonts.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform {

namespace {

using namespace vbios;
namespace bd = bios_data;

void load_rom_at(Memory& m, uint16_t seg, uint16_t off, std::span<const uint8_t> bytes) {
  m.load_rom(Memory::physical(seg, off), bytes);
}

// What INT 10h function 1Bh points at: the modes, scan lines and font blocks this BIOS offers.
void load_static_functionality(Memory& m) {
  const std::array<uint8_t, 16> table{
      0xFF,           // modes 0-7
      0xE0,           // modes 0x0D-0x0F
      0x0F,           // modes 0x10-0x13
      0,    0, 0, 0,  // reserved
      0x07,           // 200, 350 and 400 scan lines in text modes
      0x08,           // character blocks
      0x02,           // blocks active at a time
      0xFF,           // palette, DAC, cursor emulation, summing and the rest of the basic services
      0x0E,           // save/restore state, light pen
      0,    0,
      0x04,  // save pointer table: dynamic save area
      0};
  load_rom_at(m, kRomSegment, kRomStaticFunctionality, table);
}

void load_video_rom(Machine& pc) {
  Memory& m = pc.memory();
  m.set_rom(Memory::physical(kRomSegment, 0), Memory::physical(kRomSegment, 0x7FFF));
  const std::array<uint8_t, 3> signature{0x55, 0xAA, 0x40};  // an option ROM of 32 KB
  load_rom_at(m, kRomSegment, 0, signature);
  const std::array<uint8_t, 2> returns{0xCF, 0xCB};  // IRET, RETF
  load_rom_at(m, kRomSegment, kRomIret, returns);
  load_rom_at(m, kRomSegment, kRomFont8x14, fonts::cp437_8x14());
  load_rom_at(m, kRomSegment, kRomFont8x16, fonts::cp437_8x16());
  load_rom_at(m, kRomSegment, kRomFont8x8, fonts::cp437_8x8());
  load_static_functionality(m);
  if (pc.adapter_row().has_vesa()) load_vesa_rom(pc);
}

void load_system_rom_font(Machine& pc) {
  Memory& m = pc.memory();
  m.set_rom(Memory::physical(0xF000, 0), Memory::physical(0xF000, 0xFFFF));
  load_rom_at(m, bd::kRomFontSegment, bd::kRomFontOffset, fonts::cp437_8x8().first(128 * 8));
  const uint8_t iret = 0xCF;
  load_rom_at(m, 0xF000, 0xFF53, std::span(&iret, 1));
}

void set_power_on_vectors(Machine& pc) {
  set_vector(pc, bd::kVectorVideo, {kRomSegment, kRomIret});
  set_vector(pc, bd::kVectorPrintScreen, {0xF000, 0xFF53});
  set_vector(pc, bd::kVectorGraphicsFontHigh, {kRomSegment, kRomFont8x8High});
  set_vector(pc, bd::kVectorGraphicsFont, {bd::kRomFontSegment, bd::kRomFontOffset});
  // A loaded mouse driver hooks vector 33h; without one DOS leaves it null.
  set_vector(pc, bd::kVectorMouse, pc.options().mouse_driver ? FarPtr{kRomSegment, kRomIret} : FarPtr{});
}

void set_save_pointer_table(Machine& pc) {
  if (!has_ega_bios(pc)) return;  // CGA and MDA-class BIOSes have none
  Memory& m = pc.memory();
  m.fill(kSaveSegment, kSaveTable, 0, kDynamicSaveArea + kDynamicSaveSize);
  // Offset 0 would hold the video parameter table; the modes' register values live in the
  // adapter's mode programming, so it stays null like the other optional entries.
  m.write_far(kSaveSegment, uint16_t(kSaveTable + 4), {kSaveSegment, kDynamicSaveArea});
  m.write_far(bd::kSegment, bd::kSavePointer, {kSaveSegment, kSaveTable});
}

void set_equipment_video(Machine& pc) {
  // Bits 4-5: 10 = 80 x 25 colour, 11 = 80 x 25 monochrome.
  const uint16_t bits = pc.adapter_row().equipment_video;
  set_bda16(pc, bd::kEquipment, uint16_t((bda16(pc, bd::kEquipment) & ~0x30) | bits));
}

void report_state(Machine& pc, Regs& r) {
  r.al = bda8(pc, bd::kVideoMode);
  // An EGA/VGA BIOS hands back the "memory kept" flag of the last mode set in bit 7.
  if (has_ega_bios(pc)) r.al = uint8_t(r.al | (bda8(pc, bd::kEgaInfo) & 0x80));
  r.ah = uint8_t(bda16(pc, bd::kColumns));
  r.bh = bda8(pc, bd::kActivePage);
}

void get_cursor(Machine& pc, Regs& r) {
  uint16_t pos = bda16(pc, uint16_t(bd::kCursorPositions + (r.bh & 7) * 2));
  r.dl = uint8_t(pos);
  r.dh = uint8_t(pos >> 8);
  r.cx = bda16(pc, bd::kCursorShape);
}

void bios_mode_set(Machine& pc, uint8_t al) {
  uint8_t number = al & 0x7F;
  if (const BiosMode* mode = find_bios_mode(pc.profile(), number)) { set_mode(pc, *mode, number, (al & 0x80) != 0); }
}

}  // namespace

VideoBios::VideoBios(Machine& pc) : pc_(pc) {}
VideoBios::~VideoBios() = default;

void VideoBios::power_on() {
  load_video_rom(pc_);
  load_system_rom_font(pc_);
  set_power_on_vectors(pc_);
  set_save_pointer_table(pc_);
  set_equipment_video(pc_);
  pc_.memory().write8(bd::kPrintStatusSegment, 0, bd::kPrintDone);
  bios_mode_set(pc_, pc_.adapter_row().start_mode);
}

void VideoBios::int10(Regs& r) {
  switch (r.ah) {
    case 0x00: bios_mode_set(pc_, r.al); break;
    case 0x01: set_cursor_shape(pc_, r.ch, r.cl); break;
    case 0x02: set_cursor(pc_, r.bh, r.dh, r.dl); break;
    case 0x03: get_cursor(pc_, r); break;
    case 0x05: set_active_page(pc_, r.al); break;
    case 0x06: scroll(pc_, r, true); break;
    case 0x07: scroll(pc_, r, false); break;
    case 0x08: read_character(pc_, r); break;
    case 0x09: write_characters(pc_, r, true); break;
    case 0x0A: write_characters(pc_, r, false); break;
    case 0x0B: cga_palette(pc_, r); break;
    case 0x0C: write_pixel(pc_, r.cx, r.dx, r.al); break;
    case 0x0D: r.al = read_pixel(pc_, r.cx, r.dx); break;
    case 0x0E: teletype(pc_, r.al, r.bl); break;
    case 0x0F: report_state(pc_, r); break;
    case 0x10: palette_functions(pc_, r); break;
    case 0x11: character_generator(pc_, r); break;
    case 0x12: alternate_select(pc_, r); break;
    case 0x1A: display_combination(pc_, r); break;
    case 0x1B: state_information(pc_, r); break;
    case 0x4F: vesa_functions(pc_, r); break;
    case 0xF2: register_interface(pc_, r); break;
    default: break;  // functions this BIOS does not know change nothing
  }
}

void VideoBios::int5() { print_screen(pc_); }

namespace vbios {

uint8_t bda8(Machine& pc, uint16_t off) { return pc.memory().read8(bd::kSegment, off); }
uint16_t bda16(Machine& pc, uint16_t off) { return pc.memory().read16(bd::kSegment, off); }
void set_bda8(Machine& pc, uint16_t off, uint8_t v) { pc.memory().write8(bd::kSegment, off, v); }
void set_bda16(Machine& pc, uint16_t off, uint16_t v) { pc.memory().write16(bd::kSegment, off, v); }
FarPtr vector(Machine& pc, uint8_t n) { return pc.memory().read_far(0, bd::vector_offset(n)); }
void set_vector(Machine& pc, uint8_t n, FarPtr p) { pc.memory().write_far(0, bd::vector_offset(n), p); }

bool has_ega_bios(Machine& pc) { return pc.adapter_row().ega_bios(); }

bool has_vga_bios(Machine& pc) { return pc.adapter_row().vga_bios(); }

uint16_t current_mode_number(Machine& pc) {
  uint8_t b = bda8(pc, bd::kVideoMode);
  if (pc.adapter_row().has_vesa()) {
    if (const std::optional<uint16_t> vesa = vesa_mode_of_byte(b)) return *vesa;
  }
  return b;
}

const BiosMode* current_mode(Machine& pc) { return find_bios_mode(pc.profile(), current_mode_number(pc)); }

}  // namespace vbios

}  // namespace platform
