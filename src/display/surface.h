#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/data_area.h"
#include "platform/machine.h"
#include "platform/regs.h"

// The display surface: which picture mode the adapter runs, how its video memory is laid out,
// moving one picture line in and out of it, the palettes, and buffered input over a picture file.
// Every operation works on the machine it is given and keeps nothing between calls; the state a
// picture routine needs lives in that routine's own data area for the length of its call.
namespace display {

// A BIOS mode byte (high byte zero) or a VESA mode number 0x100-0x107.
using DisplayMode = uint16_t;

enum class MemoryLayout {
  CgaInterleaved,  // B800, two banks of 8 KB: even lines, then odd lines
  HerculesBanked,  // B000, four banks of 8 KB, 90 bytes a line
  Planar,          // A000, four bit planes at the same offsets (map mask / read map select)
  Linear,          // A000, line y at y * P
  VesaBanked,      // linear address y * P seen through the 64 KB window A at A000
};

// One row of the mode table. The same rows serve detection, the line transfers and the writers.
struct ModeGeometry {
  DisplayMode mode;
  MemoryLayout layout;
  uint16_t segment;
  uint16_t bytes_per_line;  // P, per plane in the planar modes
  uint16_t lines;           // H, screen lines
  uint16_t width;           // picture width in pixels
  uint8_t bits_per_pixel;   // per plane
  uint8_t planes;           // planes a writer records (1 or 4)
  bool shown_by_readers;
  bool saved_by_writers;
};

// Line y of a screen kept in interleaved banks of 8 KB: bank y % banks, row y / banks of
// row_bytes each (one bank: plain consecutive lines).
constexpr uint32_t banked_line_offset(uint32_t y, uint32_t banks, uint32_t row_bytes) {
  return (y % banks) * 0x2000 + (y / banks) * row_bytes;
}

// The Hercules card's graphics memory and the offset of line y in it: four banks, 90 bytes a line.
inline constexpr uint16_t kHerculesSegment = 0xB000;
constexpr uint32_t hercules_offset(int32_t y) { return banked_line_offset(uint32_t(y), 4, 90); }

// Every mode the surface knows, in mode order.
std::span<const ModeGeometry> mode_table();
// The row of a mode, or nullptr for a mode that is no picture mode.
const ModeGeometry* mode_geometry(DisplayMode mode);

// The line buffer's capacity: four planes of the widest screen line (1280 bytes); it also holds
// the 256-byte VESA information block and the 769-byte palette block of a 256-colour picture.
inline constexpr size_t kLineBufferSize = 5120;

// A routine's line buffer in its own data area: a far pointer for BIOS and DOS calls and a host
// span for the codec. Lives for one routine call (taken and given back in scope order).
class LineBuffer {
 public:
  explicit LineBuffer(platform::Machine& pc) : scratch_(pc.data(), kLineBufferSize) {}
  platform::FarPtr ptr() const { return scratch_.ptr(); }
  std::span<uint8_t> bytes() { return scratch_.bytes(); }

 private:
  platform::Scratch scratch_;
};

// The current picture mode: a VESA mode 0x100-0x107 when a VESA BIOS reports one (4F00h with
// ES:DI at info256, at least 256 bytes, then 4F03h), else the BIOS mode byte (function 0Fh) when
// it is 0x04-0x07 or 0x0D-0x13. nullopt: text, modes 0x08-0x0C, or anything above 0x13.
std::optional<DisplayMode> detect_display_mode(platform::Machine& pc, platform::FarPtr info256);
// Takes its own 256-byte block of the data area for the VESA information.
std::optional<DisplayMode> detect_display_mode(platform::Machine& pc);
// The writers' form: the BIOS mode byte alone (no VESA question), under the same picture-mode
// rule.
std::optional<DisplayMode> detect_bios_display_mode(platform::Machine& pc);

// Where a reader puts its picture: first screen line, first byte column, bytes per line and
// plane, number of lines. Signed and wide so that any header value can be held and clipped.
struct ScreenPlacement {
  int32_t y0 = 0;
  int32_t x0 = 0;
  int32_t w = 0;
  int32_t lines = 0;
};

// The VESA window position selected last within one routine call (-1: none yet).
struct VesaWindowState {
  int32_t selected = -1;
};

// INT 10h AX=4F05h, BH=0 (set), BL=window (0: A, 1: B), DX=position in 64 KB units; the answer
// is not looked at.
void position_vesa_window(platform::Machine& pc, uint8_t window, uint16_t position);
// The same for window A.
void set_vesa_window(platform::Machine& pc, uint16_t position);
// The same, remembered in state: what a reader calls for window 0 before its first line.
void set_vesa_window(platform::Machine& pc, uint16_t position, VesaWindowState& state);

// Puts decoded picture line k at screen line y0 + k, byte column x0, in the layout of geometry.
// line is the decoded line as the picture supplies it: planes x B bytes, plane 0 first; a planar
// mode takes plane p from line[p * B], and a plane the line does not hold is written as zeros.
// Nothing is written beyond column P, at or beyond line H, or beyond the interleaved banks.
void write_scanline(platform::Machine& pc, const ModeGeometry& geometry, std::span<const uint8_t> line,
                    uint16_t plane_bytes, const ScreenPlacement& placement, int32_t k, VesaWindowState& window);

// Copies screen line y (from column 0, the whole line) into out: P bytes, or 4 x P in the planar
// modes (plane 0 first). Returns the bytes stored; 0 for y outside the screen or an out too small
// for the line. The VESA modes read through both windows (A and B), as adapters differ in which
// of them reads; the writers never save those modes.
size_t read_scanline(platform::Machine& pc, const ModeGeometry& geometry, int32_t y, std::span<uint8_t> out);

// Graphics controller registers 0, 1, 8 to 0, 0, 0xFF (one 16-bit output each to 0x3CE).
void reset_graphics_controller(platform::Machine& pc);
// Graphics controller register 5 to 0: write mode 0 and read mode 0, so the CPU's bytes go to and
// come from the planes unchanged.
void select_plain_plane_access(platform::Machine& pc);
// Sequencer register 2 (map mask): the planes a CPU write reaches.
void set_map_mask(platform::Machine& pc, uint8_t mask);
// Graphics controller register 4 (read map select): the plane a CPU read comes from.
void set_read_map(platform::Machine& pc, uint8_t plane);
// INT 10h function 0Fh: the BIOS mode byte, AL whole.
uint8_t bios_video_mode(platform::Machine& pc);

// 16 triples red, green, blue; each byte carries a level 0-3.
using EgaPalette = std::array<uint8_t, 48>;
inline constexpr size_t kDacPaletteSize = 768;

// The palette register value (rgbRGB) of one triple; the level of each byte as load_ega_palette
// takes it from the whole palette (see there).
uint8_t ega_register_value(uint8_t red_level, uint8_t green_level, uint8_t blue_level);
// Loads palette registers 0-15 (INT 10h AX=1000h). A palette whose bytes are all 0, 4, 8 or 12
// carries its levels in bits 2 and 3; any other palette is read by the nearest of the four levels
// 0x00, 0x55, 0xAA, 0xFF.
void load_ega_palette(platform::Machine& pc, std::span<const uint8_t, 48> palette);
// INT 10h AX=1012h, BX=0, CX=256, ES:DX=palette768 (DAC levels 0-63).
void load_dac_palette(platform::Machine& pc, platform::FarPtr palette768);
// INT 10h AX=1012h for the first count DAC registers only, from block (count triples); the others
// keep their values. A count of 0 calls nothing.
void load_dac_registers(platform::Machine& pc, platform::FarPtr block, uint16_t count);
// INT 10h AX=101Bh, BX=0, CX=256: every DAC register to its grey value.
void grey_dac(platform::Machine& pc);
// 1A00h display combination, then 1B00h state information into scratch64 (64 bytes).
bool is_vga(platform::Machine& pc, platform::FarPtr scratch64);
// On a VGA the palette registers read back as levels x 0x55 (00, 55, AA, FF); without a VGA the
// fixed 16-colour table.
EgaPalette read_ega_palette(platform::Machine& pc, platform::FarPtr scratch64);
// INT 10h AX=1017h, BX=0, CX=256, ES:DX=buffer768.
void read_dac_palette(platform::Machine& pc, platform::FarPtr buffer768);

// Buffered input over an open picture file: a DOS memory block filled by DOS reads.
struct PictureInput {
  uint16_t handle = 0;
  uint16_t buffer_segment = 0;
  uint32_t size = 0;              // buffer size in bytes
  uint32_t left = 0;              // bytes not yet delivered
  uint32_t position = 0;          // offset of the next byte in the buffer
  bool end = false;               // a read failed or the file has no more bytes
  const uint8_t* data = nullptr;  // host view of the buffer (plain conventional memory)
};

// Allocates 0x0FFF paragraphs, or the largest free block when DOS has less. nullopt: no memory.
std::optional<PictureInput> open_picture_input(platform::Machine& pc, uint16_t handle);
// Releases the buffer (DOS function 49h).
void close_picture_input(platform::Machine& pc, PictureInput& input);
// Reads the next buffer's worth from the file (DOS function 3Fh). False, with end set, when the
// read fails or delivers nothing.
bool refill_picture_input(platform::Machine& pc, PictureInput& input);

// The next byte of the picture file, or -1 once the end flag is set.
inline int next_picture_byte(platform::Machine& pc, PictureInput& input) {
  if (input.left == 0 && !refill_picture_input(pc, input)) return -1;
  --input.left;
  return input.data[input.position++];
}

// The bytes buffered and not yet delivered (for taking runs of literals at once).
inline std::span<const uint8_t> buffered_picture_bytes(const PictureInput& input) {
  return {input.data + input.position, input.left};
}
// Marks n of the buffered bytes as delivered (n <= left).
inline void consume_picture_bytes(PictureInput& input, uint32_t n) {
  input.position += n;
  input.left -= n;
}

}  // namespace display
