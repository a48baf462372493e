// The EGA/VGA BIOS parameter tables: the registers each mode loads, and the SVGA window calls.
#include <array>
#include <cstdint>

#include "platform/adapters/vga_registers.h"
#include "platform/bios/mode_programming.h"

namespace platform {

namespace {

// These counts size the arrays in ModeRegisters and also bound the load loops. Element 0 of seq is
// register 1 and element 0 of attr is register 0x10, so both loops add their first register number
// to the array index.
constexpr size_t kSeqLoaded = vga_seq::kLastStandard;                          // 1-4: all but the reset register
constexpr size_t kCrtcRegisters = vga_crtc::kLast + 1u;                        // 0x00-0x18
constexpr size_t kGcRegisters = vga_gc::kLast + 1u;                            // 0-8
constexpr size_t kAttrLoaded = vga_attr::kLast - vga_attr::kModeControl + 1u;  // 0x10-0x14

// misc does double duty: it is written to the adapter, and its kColourPorts bit also tells load
// which port base the CRT controller and input status register answer at. Palette contents are not
// part of a row.
struct ModeRegisters {
  uint16_t mode;
  uint8_t misc;
  std::array<uint8_t, kSeqLoaded> seq;       // clocking, map mask, character map, memory mode
  std::array<uint8_t, kCrtcRegisters> crtc;  // CRT controller
  std::array<uint8_t, kGcRegisters> gc;      // graphics controller
  std::array<uint8_t, kAttrLoaded> attr;     // attribute: mode, overscan, plane enable, panning, colour select
};

constexpr std::array<uint8_t, kGcRegisters> kGcText{0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
// Differs from kGcText only in the miscellaneous register, 0x0A for 0x0E. restore_text_access
// picks between the same two values by the mode's segment, so a change here has to be made there
// too.
constexpr std::array<uint8_t, kGcRegisters> kGcMono{0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0A, 0x00, 0xFF};
constexpr std::array<uint8_t, kGcRegisters> kGcCga4{0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x0F, 0x00, 0xFF};
constexpr std::array<uint8_t, kGcRegisters> kGcCga2{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0xFF};
constexpr std::array<uint8_t, kGcRegisters> kGcPlanar{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
// Mode 0x0F loads this in place of kGcPlanar. Only register 7, colour don't care, differs: 0x05
// keeps planes 0 and 2, the same two that the 0x05 in that mode's plane enable entry lets through.
constexpr std::array<uint8_t, kGcRegisters> kGcPlanar2{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x05, 0xFF};
constexpr std::array<uint8_t, kGcRegisters> kGc256{0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};

// 400-line text (9 x 16 cells), 200-line graphics double-scanned to 400, 350 and 480 lines.
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc40{0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00,
                                                         0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                         0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc80{0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                                         0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                         0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// The same timing as kVgaCrtc80. Only the underline register 0x14 differs: 0x0F is the last line
// of a 16-line cell, while the 0x1F used by the colour modes lies beyond the cell, so no underline
// shows there.
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtcMono{0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                                           0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                           0x8F, 0x28, 0x0F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtcCga4{0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00,
                                                           0xC1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                           0x8F, 0x14, 0x00, 0x96, 0xB9, 0xA2, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtcCga2{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                           0xC1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                           0x8F, 0x28, 0x00, 0x96, 0xB9, 0xC2, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc0D{0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00,
                                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                         0x8F, 0x14, 0x00, 0x96, 0xB9, 0xE3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc0E{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                         0x8F, 0x28, 0x00, 0x96, 0xB9, 0xE3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc350{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                          0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83, 0x85,
                                                          0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF};
// Matches kVgaCrtc480 except in mode control, register 0x17: 0xC3 against 0xE3. A timing change to
// one array has to go into the other as well, or modes 0x11 and 0x12 drift apart.
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc480Mono{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00,
                                                              0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEA, 0x8C,
                                                              0xDF, 0x28, 0x00, 0xE7, 0x04, 0xC3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc480{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00,
                                                          0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEA, 0x8C,
                                                          0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kVgaCrtc13{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                         0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                         0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};

// Rows can stand in any order, but mode numbers have to be unique because the search stops at the
// first match. Modes 0x07 and 0x0F have bit 0 of misc clear (0x66 and 0xA2), which sends their CRT
// controller values to the monochrome ports.
constexpr ModeRegisters kVgaTable[] = {
    {0x00, 0x67, {0x08, 0x03, 0x00, 0x02}, kVgaCrtc40, kGcText, {0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {0x01, 0x67, {0x08, 0x03, 0x00, 0x02}, kVgaCrtc40, kGcText, {0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {0x02, 0x67, {0x00, 0x03, 0x00, 0x02}, kVgaCrtc80, kGcText, {0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {0x03, 0x67, {0x00, 0x03, 0x00, 0x02}, kVgaCrtc80, kGcText, {0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {0x04, 0x63, {0x09, 0x03, 0x00, 0x02}, kVgaCrtcCga4, kGcCga4, {0x01, 0x00, 0x03, 0x00, 0x00}},
    {0x05, 0x63, {0x09, 0x03, 0x00, 0x02}, kVgaCrtcCga4, kGcCga4, {0x01, 0x00, 0x03, 0x00, 0x00}},
    {0x06, 0x63, {0x01, 0x01, 0x00, 0x06}, kVgaCrtcCga2, kGcCga2, {0x01, 0x00, 0x01, 0x00, 0x00}},
    {0x07, 0x66, {0x00, 0x03, 0x00, 0x02}, kVgaCrtcMono, kGcMono, {0x0E, 0x00, 0x0F, 0x08, 0x00}},
    {0x0D, 0x63, {0x09, 0x0F, 0x00, 0x06}, kVgaCrtc0D, kGcPlanar, {0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x0E, 0x63, {0x01, 0x0F, 0x00, 0x06}, kVgaCrtc0E, kGcPlanar, {0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x0F, 0xA2, {0x01, 0x0F, 0x00, 0x06}, kVgaCrtc350, kGcPlanar2, {0x0B, 0x00, 0x05, 0x00, 0x00}},
    {0x10, 0xA3, {0x01, 0x0F, 0x00, 0x06}, kVgaCrtc350, kGcPlanar, {0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x11, 0xE3, {0x01, 0x0F, 0x00, 0x06}, kVgaCrtc480Mono, kGcPlanar, {0x01, 0x00, 0x01, 0x00, 0x00}},
    {0x12, 0xE3, {0x01, 0x0F, 0x00, 0x06}, kVgaCrtc480, kGcPlanar, {0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x13, 0x63, {0x01, 0x0F, 0x00, 0x0E}, kVgaCrtc13, kGc256, {0x41, 0x00, 0x0F, 0x00, 0x00}},
};

// The EGA with its enhanced colour display: 350-line text in 8 x 14 cells, 200-line graphics
// for the CGA-type monitor (positive vertical sync, misc bit 7 clear).
constexpr std::array<uint8_t, kCrtcRegisters> kEgaCrtc40{0x2D, 0x27, 0x2B, 0x2D, 0x28, 0x6D, 0x6C, 0x1F, 0x00,
                                                         0x0D, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x2B,
                                                         0x5D, 0x14, 0x0F, 0x5E, 0x0A, 0xA3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kEgaCrtc80{0x5B, 0x4F, 0x53, 0x37, 0x51, 0x5B, 0x6C, 0x1F, 0x00,
                                                         0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x2B,
                                                         0x5D, 0x28, 0x0F, 0x5E, 0x0A, 0xA3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kEgaCrtcCga4{0x37, 0x27, 0x2D, 0x37, 0x31, 0x15, 0x04, 0x11, 0x00,
                                                           0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE1, 0x24,
                                                           0xC7, 0x14, 0x00, 0xE0, 0xF0, 0xA2, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kEgaCrtcCga2{0x70, 0x4F, 0x59, 0x2D, 0x5E, 0x06, 0x04, 0x11, 0x00,
                                                           0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x23,
                                                           0xC7, 0x28, 0x00, 0xDF, 0xEF, 0xC2, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kEgaCrtc0D{0x37, 0x27, 0x2D, 0x37, 0x30, 0x14, 0x04, 0x11, 0x00,
                                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE1, 0x24,
                                                         0xC7, 0x14, 0x00, 0xE0, 0xF0, 0xE3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kEgaCrtc0E{0x70, 0x4F, 0x59, 0x2D, 0x5E, 0x06, 0x04, 0x11, 0x00,
                                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x23,
                                                         0xC7, 0x28, 0x00, 0xDF, 0xEF, 0xE3, 0xFF};
constexpr std::array<uint8_t, kCrtcRegisters> kEgaCrtc350{0x5B, 0x4F, 0x53, 0x37, 0x52, 0x00, 0x6C, 0x1F, 0x00,
                                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x2B,
                                                          0x5D, 0x28, 0x0F, 0x5F, 0x0A, 0xE3, 0xFF};

// Modes 0x07 and 0x11-0x13 have no row, so asking for them on an EGA writes nothing. The graphics
// controller arrays are shared with the VGA table, and an edit to one of those reaches both
// adapters.
constexpr ModeRegisters kEgaTable[] = {
    {0x00, 0xA7, {0x0B, 0x03, 0x00, 0x03}, kEgaCrtc40, kGcText, {0x08, 0x00, 0x0F, 0x00, 0x00}},
    {0x01, 0xA7, {0x0B, 0x03, 0x00, 0x03}, kEgaCrtc40, kGcText, {0x08, 0x00, 0x0F, 0x00, 0x00}},
    {0x02, 0xA7, {0x01, 0x03, 0x00, 0x03}, kEgaCrtc80, kGcText, {0x08, 0x00, 0x0F, 0x00, 0x00}},
    {0x03, 0xA7, {0x01, 0x03, 0x00, 0x03}, kEgaCrtc80, kGcText, {0x08, 0x00, 0x0F, 0x00, 0x00}},
    {0x04, 0x23, {0x0B, 0x03, 0x00, 0x02}, kEgaCrtcCga4, kGcCga4, {0x01, 0x00, 0x03, 0x00, 0x00}},
    {0x05, 0x23, {0x0B, 0x03, 0x00, 0x02}, kEgaCrtcCga4, kGcCga4, {0x01, 0x00, 0x03, 0x00, 0x00}},
    {0x06, 0x23, {0x01, 0x01, 0x00, 0x06}, kEgaCrtcCga2, kGcCga2, {0x01, 0x00, 0x01, 0x00, 0x00}},
    {0x0D, 0x23, {0x0B, 0x0F, 0x00, 0x06}, kEgaCrtc0D, kGcPlanar, {0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x0E, 0x23, {0x01, 0x0F, 0x00, 0x06}, kEgaCrtc0E, kGcPlanar, {0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x0F, 0xA2, {0x01, 0x0F, 0x00, 0x06}, kEgaCrtc350, kGcPlanar2, {0x0B, 0x00, 0x05, 0x00, 0x00}},
    {0x10, 0xA7, {0x01, 0x0F, 0x00, 0x06}, kEgaCrtc350, kGcPlanar, {0x01, 0x00, 0x0F, 0x00, 0x00}},
};

// Taking the array by reference lets N be deduced, so a table can grow without a count to keep in
// step. The result points into a static table and stays valid; nullptr means the mode has no row,
// which the callers take as nothing to load.
template <size_t N>
const ModeRegisters* find_registers(const ModeRegisters (&table)[N], uint16_t mode) {
  for (const ModeRegisters& r : table) {
    if (r.mode == mode) return &r;
  }
  return nullptr;
}

// The VESA modes' CRT controller, from the geometry: 8 dots a character clock, no double scan.
std::array<uint8_t, kCrtcRegisters> vesa_crtc(const BiosMode& m, bool packed) {
  using namespace vga_crtc;
  // Integer division drops any remainder, so the width has to be a multiple of 8, and of 16 for a
  // planar mode, whose line offset below divides by 16.
  const int clocks = m.width / 8;
  const int lines = m.height;
  // For 480 lines this gives total 525, retrace 490 and end 479. Only bits 0-9 of these values
  // reach the registers, so total must not pass 1023, which allows heights up to 978.
  const int total = lines + 45, retrace = lines + 10, end = lines - 1;
  // Moves bit n of v to position to, clearing everything else: bit(525, 9, 5) is 0x20, because 525
  // is 0x20D and has bit 9 set.
  auto bit = [](int v, int n, int to) { return uint8_t(((v >> n) & 1) << to); };
  std::array<uint8_t, kCrtcRegisters> c{};
  c[kHorizontalTotal] = uint8_t(clocks + 20);
  c[kHorizontalDisplayEnd] = uint8_t(clocks - 1);
  c[kHorizontalBlankStart] = uint8_t(clocks);
  c[kHorizontalBlankEnd] = 0x82;
  c[kHorizontalRetraceStart] = uint8_t(clocks + 4);
  c[kHorizontalRetraceEnd] = 0x80;
  c[kVerticalTotal] = uint8_t(total);
  // Collects bits 8 and 9 of values whose own registers hold only the low byte. With 480 lines,
  // total 0x20D adds 0x20, end 0x1DF adds 0x02 and 0x08, and retrace 0x1EA adds 0x04: 0x2E before
  // the line compare bit. Two terms use bit 8 of end because display end and blank start are both
  // set from it.
  c[kOverflow] = uint8_t(bit(total, 8, 0) | bit(end, 8, 1) | bit(retrace, 8, 2) | bit(end, 8, 3) | kLineCompareBit8 |
                         bit(total, 9, 5) | bit(end, 9, 6) | bit(retrace, 9, 7));
  // Bit 5 is bit 9 of the vertical blank start. 600 lines make end 599, or 0x257, and the register
  // 0x60; 480 lines leave it at 0x40.
  c[kMaxScanLine] = uint8_t(0x40 | bit(end, 9, 5));  // bit 6: line compare bit 9; one scan line a row
  c[kVerticalRetraceStart] = uint8_t(retrace);
  c[kVerticalRetraceEnd] = 0x8C;
  c[kVerticalDisplayEnd] = uint8_t(end);
  // The unit is two memory addresses. A planar line of 800 dots gives 50, or 100 bytes in each
  // plane; a packed line of 640 gives 80, and with double word addressing each unit is 8 bytes, so
  // 640 bytes.
  c[kOffset] = uint8_t(packed ? m.width / 8 : m.width / 16);
  c[kUnderline] = packed ? kDoubleWords : 0x00;  // packed pixels fetch double words
  c[kVerticalBlankStart] = uint8_t(end);
  c[kVerticalBlankEnd] = uint8_t(total - 1);
  // The mode control values of the VGA table's mode 0x13 for packed pixels and mode 0x12 for
  // planar ones.
  c[kModeControl] = packed ? 0xA3 : 0xE3;
  c[kLineCompare] = 0xFF;
  return c;
}

ModeRegisters vesa_registers(const BiosMode& m) {
  // Builds a row of the same shape as the static tables, so load needs no special case. Vesa256
  // takes its memory mode, graphics controller and attribute mode values from mode 0x13; every
  // other kind is treated as planar and follows mode 0x12.
  const bool packed = m.kind == ModeKind::Vesa256;
  ModeRegisters r{m.number,
                  0xE3,
                  {0x01, kVgaAllPlanes, 0x00, uint8_t(packed ? 0x0E : 0x06)},
                  vesa_crtc(m, packed),
                  packed ? kGc256 : kGcPlanar,
                  {uint8_t(packed ? 0x41 : 0x01), 0x00, kVgaAllPlanes, 0x00, 0x00}};
  return r;
}

// An indexed register: the index port, then the data port after it.
void out_indexed(PortBus& ports, uint16_t index_port, uint8_t index, uint8_t value) {
  // The index port is left on this register. Code that runs between a program's own port accesses
  // has to save and restore the index around this call, as vga_set_window does.
  ports.out(index_port, index);
  ports.out(uint16_t(index_port + 1), value);
}

void load_sequencer(PortBus& ports, const ModeRegisters& r) {
  using namespace vga_seq;
  out_indexed(ports, vga_port::kSequencerIndex, kReset, kSynchronousReset);  // while the clocks change
  // Misc selects the dot clock, so it is written while the sequencer is held in reset. The loop
  // that follows starts at register 1 and leaves the reset in force until the final write releases
  // it.
  ports.out(vga_port::kMiscWrite, r.misc);
  for (size_t i = 0; i < kSeqLoaded; ++i)
    out_indexed(ports, vga_port::kSequencerIndex, uint8_t(kClockingMode + i), r.seq[i]);
  out_indexed(ports, vga_port::kSequencerIndex, kReset, kRunning);
}

void load_crt_controller(PortBus& ports, uint16_t index_port, const ModeRegisters& r) {
  using namespace vga_crtc;
  // The protect bit in this register locks CRT controller registers 0-7, and the previous mode may
  // have left it set. It is cleared first, or the loop's first eight writes would be lost; the
  // loop then stores the table's full value, protect bit included, after those registers are done.
  out_indexed(ports, index_port, kVerticalRetraceEnd, uint8_t(r.crtc[kVerticalRetraceEnd] & ~kProtect));
  for (size_t i = 0; i < kCrtcRegisters; ++i) out_indexed(ports, index_port, uint8_t(i), r.crtc[i]);
}

void load_attributes(PortBus& ports, uint16_t input_status, const ModeRegisters& r, bool ega) {
  using namespace vga_attr;
  // Index and data share one port, and a read of input status 1 makes the next write an index. The
  // read has to use the colour or monochrome address that matches misc, or the first index could
  // be taken as data.
  ports.in(input_status);  // the attribute flip-flop to the index
  // An EGA stops at kLastEga, so the rest of attr is not sent to it. Registers below kModeControl,
  // the palette, keep their contents.
  const size_t count = (ega ? kLastEga : kLast) - kModeControl + 1u;
  for (size_t i = 0; i < count; ++i) {
    ports.out(vga_port::kAttribute, uint8_t(kModeControl + i));
    ports.out(vga_port::kAttribute, r.attr[i]);
  }
  // Each index and data pair in the loop brings the flip-flop back to the index, so this write is
  // taken as one. The loop's indexes lack this bit, which blanks the display; without this last
  // write the screen would stay blank.
  ports.out(vga_port::kAttribute, kPaletteOn);  // the palette drives the screen again
}

void load(PortBus& ports, const ModeRegisters& r, bool ega) {
  using namespace vga_port;
  // The sequencer step has to come first because it also writes misc, which moves the CRT
  // controller and input status ports between the colour and monochrome addresses used below.
  load_sequencer(ports, r);
  const uint16_t base = (r.misc & vga_misc::kColourPorts) ? kColourBase : kMonoBase;
  load_crt_controller(ports, uint16_t(base + kCrtcIndex), r);
  for (size_t i = 0; i < kGcRegisters; ++i) out_indexed(ports, kGraphicsIndex, uint8_t(i), r.gc[i]);
  load_attributes(ports, uint16_t(base + kInputStatus1), r, ega);
}

// Extended mode, both windows at 0, the logical line width, start address bits 16-19 at 0.
void load_extensions(PortBus& ports, uint8_t mode_bits, uint16_t line_bytes) {
  using namespace vga_seq;
  // Starts at zero and is written out whole, so every extension register in the range that is not
  // set below is cleared of what an earlier mode left. A line of 1024 bytes, 0x0400, goes out as
  // 0x00 and then 0x04.
  std::array<uint8_t, kLastExtension - kFirstExtension + 1> values{};
  values[kExtendedMode - kFirstExtension] = mode_bits;
  values[kLineWidth - kFirstExtension] = uint8_t(line_bytes);
  values[kLineWidth + 1 - kFirstExtension] = uint8_t(line_bytes >> 8);
  for (size_t i = 0; i < values.size(); ++i)
    out_indexed(ports, vga_port::kSequencerIndex, uint8_t(kFirstExtension + i), values[i]);
}

// Window A's position registers, then window B's: low byte, high byte.
uint8_t window_register(uint8_t window) { return uint8_t(vga_seq::kWindowA + 2 * window); }

}  // namespace

void ega_load_mode_registers(PortBus& ports, const BiosMode& mode) {
  if (const ModeRegisters* r = find_registers(kEgaTable, mode.number)) load(ports, *r, true);
}

void vga_load_mode_registers(PortBus& ports, const BiosMode& mode) {
  if (const ModeRegisters* r = find_registers(kVgaTable, mode.number)) load(ports, *r, false);
}

void svga_load_mode_registers(PortBus& ports, const BiosMode& mode) {
  using namespace vga_seq;
  // VESA modes are computed from their geometry and lower numbers are looked up in the VGA table.
  // A low number without a row leaves the mode registers alone, yet both windows still return to
  // 0.
  if (mode.number >= kFirstVesaMode) {
    const bool packed = mode.kind == ModeKind::Vesa256;
    load(ports, vesa_registers(mode), false);
    load_extensions(ports, packed ? kExtendedAddressing | kFullRatePixels : kExtendedAddressing, mode.bytes_per_line);
  } else if (const ModeRegisters* r = find_registers(kVgaTable, mode.number)) {
    load(ports, *r, false);
    // A standard mode set after a VESA mode has to clear extended addressing and the logical line
    // width, or they would stay in force.
    load_extensions(ports, 0x00, 0);
  }
  vga_set_window(ports, 0, 0);
  vga_set_window(ports, 1, 0);
}

void vga_set_window(PortBus& ports, uint8_t window, uint16_t position) {
  using namespace vga_port;
  // Window 0 is A and 1 is B; a larger number would address registers past window B's pair, so the
  // call is ignored.
  if (window > 1) return;
  // The index is put back at the end, so a program that selected a sequencer register before this
  // call can still use the data port for it afterwards.
  const uint8_t saved = ports.in(kSequencerIndex);
  // Position 0x0123 goes out as 0x23 here and 0x01 to the register after it.
  out_indexed(ports, kSequencerIndex, window_register(window), uint8_t(position));
  out_indexed(ports, kSequencerIndex, uint8_t(window_register(window) + 1), uint8_t(position >> 8));
  ports.out(kSequencerIndex, saved);
}

uint16_t vga_window(PortBus& ports, uint8_t window) {
  using namespace vga_port;
  // An unknown window reads as 0, which a caller can't tell from a window at position 0.
  if (window > 1) return 0;
  const uint8_t saved = ports.in(kSequencerIndex);
  ports.out(kSequencerIndex, window_register(window));
  const uint8_t low = ports.in(kSequencerData);
  ports.out(kSequencerIndex, uint8_t(window_register(window) + 1));
  const uint8_t high = ports.in(kSequencerData);
  ports.out(kSequencerIndex, saved);
  return uint16_t(low | (high << 8));
}

}  // namespace platform
