#pragma once
#include <cstdint>
#include <optional>

#include "platform/machine.h"

// Video BIOS (INT 10h) calls that display routines and readers make alike, each with its
// registers in one place.
namespace display::bios {

// 4F00h: the VESA controller information into the 256-byte block at info. Answers AX as the
// BIOS left it (004Fh: a VESA BIOS is there).
uint16_t vesa_controller_info(platform::Machine& pc, platform::FarPtr info);
// 4F00h, and when it answered 004Fh, 4F03h: the current mode as BX names it, flag bits and all.
// None without a VESA BIOS.
std::optional<uint16_t> current_vesa_mode(platform::Machine& pc, platform::FarPtr info);

// 1000h: palette register index (0-15, 16 the overscan) set to value.
void set_palette_register(platform::Machine& pc, uint8_t index, uint8_t value);
// 0Bh: BH = 0 sets the background (border in text) colour, BH = 1 the CGA palette, from BL.
void set_cga_colours(platform::Machine& pc, uint8_t which, uint8_t value);

// 02h: the cursor of a page to row and column.
void set_cursor(platform::Machine& pc, uint8_t page, uint8_t row, uint8_t column);
// 09h, CX = 1: a character and its attribute at the page's cursor, which stays where it is.
void write_char(platform::Machine& pc, uint8_t page, uint8_t code, uint8_t attribute);

}  // namespace display::bios
