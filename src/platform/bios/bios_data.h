#pragma once
#include <cstdint>

// Where the BIOS keeps its variables: the BIOS data area at 0040:0000, the interrupt vectors,
// and the ROM places that programs read directly.
namespace platform::bios_data {

constexpr uint16_t kSegment = 0x0040;

constexpr uint16_t kEquipment = 0x10;        // word; bits 4-5 the initial video mode
constexpr uint16_t kVideoMode = 0x49;        // byte; current BIOS mode
constexpr uint16_t kColumns = 0x4A;          // word; text columns
constexpr uint16_t kPageSize = 0x4C;         // word; bytes of one display page
constexpr uint16_t kPageOffset = 0x4E;       // word; start of the active page in video memory
constexpr uint16_t kCursorPositions = 0x50;  // 8 words, one per page: low byte column, high row
constexpr uint16_t kCursorShape = 0x60;      // word: low byte end line, high byte start line
constexpr uint16_t kActivePage = 0x62;       // byte
constexpr uint16_t kCrtcPort = 0x63;         // word; 0x3D4 colour, 0x3B4 monochrome
constexpr uint16_t kModeControl = 0x65;      // byte; the CGA/MDA mode control value
constexpr uint16_t kCgaColourSelect = 0x66;  // byte; the CGA colour select value (port 0x3D9)
constexpr uint16_t kRowsMinusOne = 0x84;     // byte; text rows - 1 (EGA and later)
constexpr uint16_t kCharHeight = 0x85;       // word; scan lines of a character cell
constexpr uint16_t kEgaInfo = 0x87;          // byte; bit 7: the last mode set kept memory
constexpr uint16_t kEgaSwitches = 0x88;      // byte; feature and switch settings
constexpr uint16_t kVgaInfo = 0x89;          // byte; VGA display data
constexpr uint16_t kSavePointer = 0xA8;      // far pointer to the video save pointer table

// The print-screen status byte at 0050:0000: 0 done, 1 printing, 0xFF failed.
constexpr uint16_t kPrintStatusSegment = 0x0050;
constexpr uint8_t kPrintDone = 0x00;
constexpr uint8_t kPrintBusy = 0x01;
constexpr uint8_t kPrintFailed = 0xFF;

// Interrupt vectors the video BIOS owns or sets (far pointers at 0000:n*4).
constexpr uint8_t kVectorPrintScreen = 0x05;
constexpr uint8_t kVectorVideo = 0x10;
constexpr uint8_t kVectorGraphicsFontHigh = 0x1F;  // 8x8 patterns of codes 128-255
constexpr uint8_t kVectorMouse = 0x33;
constexpr uint8_t kVectorGraphicsFont = 0x43;  // the graphics-mode character set
constexpr uint16_t vector_offset(uint8_t n) { return uint16_t(n * 4); }

// The 8x8 patterns of codes 0-127 in the system ROM, where CGA-era programs find them.
constexpr uint16_t kRomFontSegment = 0xF000;
constexpr uint16_t kRomFontOffset = 0xFA6E;

}  // namespace platform::bios_data
