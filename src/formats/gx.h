#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "display/mode_table.h"
#include "platform/machine.h"
#include "platform/routine.h"

// GX screen dumps: the video memory of the mode a screen was saved in, every line after the
// first as its difference from the line above, the whole stream then run-length packed.
namespace formats {

// Puts a GX file (argument 1, a DOS name) back into video memory, organised as its mode byte
// says, in whatever mode the adapter is in (mode byte 8 on a Hercules card in graphics: page 0).
bool GXREST(platform::Machine& pc, platform::Args args);
// Saves the screen of the BIOS's current mode, text or graphics, as a GX file; a Hercules card
// in graphics (BIOS mode 7) as its shown page 0 under mode byte 8.
bool GXSAVE(platform::Machine& pc, platform::Args args);

// The colour-select byte of the last GX file restored, which GXSAVE writes into a graphics file;
// kGxDefaultColourSelect before any. One of the program's variables, kept in its data segment.
uint8_t gx_colour_select(platform::Machine& pc);
void set_gx_colour_select(platform::Machine& pc, uint8_t value);
inline constexpr uint8_t kGxDefaultColourSelect = 0x40;

inline constexpr uint8_t kGxGraphicsKind = 0xFA;
inline constexpr uint8_t kGxTextKind = 0xFB;
inline constexpr size_t kGxHeaderSize = 3;  // kind, mode byte, colour-select byte
inline constexpr uint16_t kGxWorkParagraphs = 0x1000;
inline constexpr size_t kGxWorkBufferSize = size_t{kGxWorkParagraphs} * 16;
inline constexpr size_t kGxMaxRawStream = kGxWorkBufferSize - kGxHeaderSize;
// One DOS read or write moves at most 65,535 bytes: the header and the packed stream.
inline constexpr size_t kGxMaxPackedStream = 0xFFFF - kGxHeaderSize;
// Where the reader unpacks a text screen in its work buffer.
inline constexpr size_t kGxTextUnpackOffset = 4096;
inline constexpr uint8_t kGxPaletteBytes = 16;

// How the memory of a mode byte is organised.
enum class GxLayout : uint8_t { Text, Banked, Planar };

// One stored plane: the plane the writer reads (read map select) and the planes the reader
// writes it into (map mask).
struct GxPlane {
  uint8_t read_map;
  uint8_t map_mask;
};

struct GxModeRow {
  uint8_t first_mode;  // the row serves mode bytes from here up to the next row's
  GxLayout layout;
  uint16_t segment;
  uint16_t cells;           // text: character and attribute words
  uint16_t bytes_per_line;  // B
  uint16_t lines;           // L
  uint8_t banks;            // line y starts at 0x2000 x (y mod banks) + B x (y div banks)
  bool palette_first;       // the 16 palette register values open the raw stream
  std::span<const GxPlane> planes;

  uint16_t line_offset(uint16_t y) const {
    return static_cast<uint16_t>(display::banked_line_offset(y, banks, bytes_per_line));
  }
  // F: one flag bit for each byte of a line.
  uint16_t flag_bytes() const { return static_cast<uint16_t>((bytes_per_line + 7) / 8); }
};

// The row of the mode table that a mode byte falls in.
const GxModeRow& gx_mode_row(uint8_t mode_byte);
// The 480-line modes (0x11, 0x12) are saved with every line of their screen; the row that
// stores them so.
bool gx_whole_screen_mode(uint8_t mode_byte);
inline constexpr uint16_t kGxWholeScreenLines = 480;
GxModeRow gx_saved_row(uint8_t mode_byte);

// Where a file's packed stream (offset 0: the header) ends when unpacked as row lays it out;
// past the file's size when the file is too short for it.
size_t gx_stream_end(std::span<const uint8_t> file, const GxModeRow& row);
// The row a file is restored by: its mode byte's row, with all 480 lines in a 480-line mode
// when the stream holds exactly that many and not exactly 350. Every other file (350 lines, cut
// short, or with bytes after its data) keeps the row's lines.
GxModeRow gx_file_row(std::span<const uint8_t> file);

// Packs a raw stream, from its last byte back to its first, into literal groups (control byte
// 1 to 127, then the bytes) and repeat groups (0x80 + 2 to 127, then the byte): a stretch longer
// than one group has its full groups at the end and the remainder in front.
std::vector<uint8_t> gx_pack(std::span<const uint8_t> raw);

// Unpacks a packed stream one byte at a time. The count is 8 bits, so a control byte with count
// 0 makes a group of 256; a repeat group steps past its data byte when it is over. Positions
// beyond the stream (a file shorter than its mode needs) deliver 0.
class GxUnpacker {
 public:
  explicit GxUnpacker(std::span<const uint8_t> stream, size_t position = 0) : stream_(stream), position_(position) {}

  uint8_t next() {
    if (count_ == 0) {
      const uint8_t control = at(position_++);
      count_ = control & 0x7F;
      repeat_ = (control & 0x80) != 0;
    }
    const uint8_t value = at(position_);
    if (--count_ == 0) repeat_ = false;
    if (!repeat_) ++position_;
    return value;
  }
  void next(std::span<uint8_t> out) {
    for (uint8_t& b : out) b = next();
  }
  size_t position() const { return position_; }

 private:
  uint8_t at(size_t i) const { return i < stream_.size() ? stream_[i] : 0; }

  std::span<const uint8_t> stream_;
  size_t position_;
  uint8_t count_ = 0;
  bool repeat_ = false;
};

// Registers 0 to 15 and the overscan register as the EGA powers on: what the writer stores
// when it cannot read the palette registers.
inline constexpr std::array<uint8_t, 17> kGxDefaultPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                                              0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

}  // namespace formats
