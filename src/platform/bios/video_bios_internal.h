#pragma once
// The video BIOS's own helpers, shared by its files (video_bios*.cpp, vesa_bios.cpp). Everything
// reaches the adapter through the port bus and memory of the machine it is given.
#include <array>
#include <cstdint>
#include <span>

#include "platform/bios/bios_data.h"
#include "platform/bios/bios_modes.h"
#include "platform/regs.h"

namespace platform {
class Machine;
}

namespace platform::vbios {

// The video BIOS ROM at C000 (32 KB): fonts for function 11h and the graphics modes, the VESA
// strings and mode list, the static functionality table, and a few entry points.
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kRomOemString = 0x0100;
constexpr uint16_t kRomVendorName = 0x0120;
constexpr uint16_t kRomProductName = 0x0140;
constexpr uint16_t kRomProductRevision = 0x0160;
constexpr uint16_t kRomVesaModeList = 0x0180;
constexpr uint16_t kRomStaticFunctionality = 0x01C0;
constexpr uint16_t kRomIret = 0x0200;  // an IRET: what vectors 10h and 33h point at
constexpr uint16_t kRomRetf = 0x0201;  // a RETF: the VESA window function
constexpr uint16_t kRomFont8x14 = 0x1000;
constexpr uint16_t kRomFont8x16 = 0x2000;
constexpr uint16_t kRomFont8x8 = 0x3000;  // all 256 codes; codes 128-255 from 0x3400
constexpr uint16_t kRomFont8x8High = 0x3400;

// The BIOS keeps its video save pointer table in RAM so that it can offer a dynamic save area
// (table offset 4): every palette register change made through the BIOS lands there too, so a
// program that cannot read the EGA's write-only registers still learns the palette really set.
constexpr uint16_t kSaveSegment = 0x0060;
constexpr uint16_t kSaveTable = 0x0000;        // 7 far pointers
constexpr uint16_t kDynamicSaveArea = 0x0020;  // 16 palette registers, overscan, then reserved
constexpr uint16_t kDynamicSaveSize = 256;

constexpr uint8_t kVesaWindows = 32;  // 2 MB in 64 KB windows

constexpr uint8_t kPages = 8;

// BIOS data area.
uint8_t bda8(Machine& pc, uint16_t off);
uint16_t bda16(Machine& pc, uint16_t off);
void set_bda8(Machine& pc, uint16_t off, uint8_t v);
void set_bda16(Machine& pc, uint16_t off, uint16_t v);
FarPtr vector(Machine& pc, uint8_t n);
void set_vector(Machine& pc, uint8_t n, FarPtr p);

bool has_ega_bios(Machine& pc);  // EGA, VGA, SVGA: palette registers, fonts, function 11h/12h
bool has_vga_bios(Machine& pc);  // VGA, SVGA: DAC, readable registers, 1Ah/1Bh

// The mode the BIOS data area says is set (VESA modes through their OEM byte), or nullptr.
const BiosMode* current_mode(Machine& pc);
uint16_t current_mode_number(Machine& pc);

// Adapter registers.
void write_crtc(Machine& pc, uint8_t index, uint8_t value);
void write_sequencer(Machine& pc, uint8_t index, uint8_t value);
void write_graphics(Machine& pc, uint8_t index, uint8_t value);
// Set/reset 0, enable set/reset 0, rotate 0, write mode 0, bit mask 0xFF, all planes written.
void reset_graphics_controller(Machine& pc);

// Attribute controller: every access resets the index/data flip-flop first and leaves the
// palette address source set (video on) afterwards.
void write_attribute(Machine& pc, uint8_t index, uint8_t value);
uint8_t read_attribute(Machine& pc, uint8_t index);  // VGA only
// A palette register (0-15) or the overscan register (0x11), also noted in the save area.
void set_palette_register(Machine& pc, uint8_t index, uint8_t value);
uint8_t known_palette_register(Machine& pc, uint8_t index);
FarPtr dynamic_save_area(Machine& pc);

// DAC: 3 bytes (6-bit levels) an entry; the entry index wraps at 256 as the DAC's does.
void write_dac(Machine& pc, uint8_t first, std::span<const uint8_t> triples);
void read_dac(Machine& pc, uint8_t first, std::span<uint8_t> triples);

// Mode set shared by function 00h and the VESA mode set. mode_byte goes to 0040:0049.
void set_mode(Machine& pc, const BiosMode& mode, uint8_t mode_byte, bool keep_memory);
std::array<uint8_t, 17> default_palette(Machine& pc, const BiosMode& mode);
void load_default_dac(Machine& pc, const BiosMode& mode);
// Whether palette values of this mode mean CGA colours (bits 0-2 blue, green, red; bit 4
// intensity), as on an EGA's 200-line monitor and a VGA's CGA-compatible modes.
bool cga_colour_values(Machine& pc, const BiosMode& mode);
// The palette value showing CGA colour c (0-15) in this mode.
uint8_t colour_value(Machine& pc, const BiosMode& mode, uint8_t c);

// Fonts.
std::span<const uint8_t> rom_font(uint8_t char_height);  // 8, 14 or 16
FarPtr rom_font_ptr(uint8_t char_height);
void load_font_into_plane2(Machine& pc, std::span<const uint8_t> glyphs, uint8_t height, uint16_t first_code,
                           uint8_t block);
void restore_text_access(Machine& pc, const BiosMode& mode);

// Characters and pixels.
void write_characters(Machine& pc, Regs& r, bool with_attribute);
void read_character(Machine& pc, Regs& r);
void write_pixel(Machine& pc, uint16_t x, uint16_t y, uint8_t colour);
uint8_t read_pixel(Machine& pc, uint16_t x, uint16_t y);
void set_cursor(Machine& pc, uint8_t page, uint8_t row, uint8_t column);
void set_cursor_shape(Machine& pc, uint8_t start, uint8_t end);
void set_active_page(Machine& pc, uint8_t page);
void scroll(Machine& pc, Regs& r, bool up);
void teletype(Machine& pc, uint8_t code, uint8_t colour);

// Function groups.
void cga_palette(Machine& pc, Regs& r);          // 0Bh
void palette_functions(Machine& pc, Regs& r);    // 10h
void character_generator(Machine& pc, Regs& r);  // 11h
void alternate_select(Machine& pc, Regs& r);     // 12h
void display_combination(Machine& pc, Regs& r);  // 1Ah
void state_information(Machine& pc, Regs& r);    // 1Bh
void register_interface(Machine& pc, Regs& r);   // F2h (mouse driver's EGA Register Interface)
void vesa_functions(Machine& pc, Regs& r);       // 4Fxxh
void print_screen(Machine& pc);                  // INT 5
void load_vesa_rom(Machine& pc);

}  // namespace platform::vbios
