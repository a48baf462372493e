#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "display/line_buffer.h"
#include "display/mode_table.h"
#include "display/scanlines.h"
#include "formats/byte_source.h"
#include "platform/machine.h"
#include "platform/routine.h"

// What the run-length picture formats (PCX, OGF) share beyond their run codes: the header-to-line
// checks, the placement on the screen, the line loops of reader and writer, and the palette block
// at the end of a file.
namespace formats {

// What a header says about its lines, in the fields PCX and OGF share.
struct LineFormat {
  uint8_t planes = 0;          // 0 counts as 1
  uint8_t bits_per_pixel = 0;  // per plane
  uint16_t plane_bytes = 0;    // B
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// The line format of a header that has these fields under these names (PCX's and OGF's).
template <class Header>
LineFormat line_format_of(const Header& h) {
  return {h.planes, h.bits_per_pixel, h.bytes_per_line.get(), h.xmin.get(), h.ymin.get(), h.xmax.get(), h.ymax.get()};
}

// Why a reader refuses a header; None: it takes it.
enum class HeaderRefusal : uint8_t {
  None,
  NoSignature,      // not the format's mark (PCX's manufacturer byte, OGF's "VOI")
  ReservedByteSet,  // a byte the format keeps 0 is not (OGF's byte 27)
  TooManyPlanes,    // more than four
  BitsPerPixel,     // 0 or above 8
  LineTooLong,      // planes x B beyond the line buffer
};

// What a header says of its lines, and whether the reader takes it.
struct HeaderCheck {
  LineFormat format;  // as the header says it, also when refused
  HeaderRefusal refusal = HeaderRefusal::None;
  bool accepted() const { return refusal == HeaderRefusal::None; }
};

// Why the readers refuse lines of this form: more than four planes, bits per pixel 0 or above 8,
// or a line longer than the line buffer.
HeaderRefusal line_refusal(const LineFormat& format);
// The decoded line length n = planes x B, or nullopt for lines the readers refuse.
std::optional<size_t> decoded_line_length(const LineFormat& format);

// Where the lines go on the screen of geometry (CGA and Hercules have their own rules), with the
// partial byte of a width that does not fill whole bytes.
display::ScreenPlacement place_picture(const LineFormat& format, const display::ModeGeometry& geometry);

// The screen pixels of the picture as place_picture draws it, before clipping to the screen: from
// its first byte column and line, as wide as the picture's pixels of the bytes it writes, as high
// as the picture's lines it writes.
struct DrawnArea {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
DrawnArea drawn_area(const LineFormat& format, const display::ModeGeometry& geometry);

// The palette modes the readers tell apart.
enum class PaletteGroup { Cga, Planar, Dac, None };
PaletteGroup palette_group(const display::ModeGeometry& geometry);

// The end of an open file: the last `length` bytes, as far as into fits, read straight from the
// file; the file position then goes back to data_offset, where the picture lines begin. Answers
// the bytes read, nullopt when the file is shorter than length or a DOS call fails.
std::optional<size_t> read_file_tail(platform::Machine& pc, uint16_t handle, uint32_t length, platform::FarPtr into,
                                     size_t capacity, uint32_t data_offset);

// Decodes one line into line; answers the bytes stored (fewer only when the input ended).
using LineDecoder = size_t (*)(ByteSource& in, std::span<uint8_t> line);
// Encodes one unit into out (sized for the worst case); answers the encoded length.
using LineEncoder = size_t (*)(std::span<const uint8_t> unit, std::span<uint8_t> out);

// The open file a palette step may read its palette block from.
struct PaletteFile {
  uint16_t handle;
  display::LineBuffer& line;
  uint32_t data_offset;

  // The file's last `length` bytes (read_file_tail) in the line buffer, as many as it holds;
  // empty when the file is shorter or a DOS call fails.
  std::span<uint8_t> tail(platform::Machine& pc, uint32_t length);
};

// How one run-length format reads: its header, its palette steps, its run code.
struct PictureReader {
  uint16_t header_size;  // the picture lines start right after the header
  // The format's own header checks, then line_refusal's.
  HeaderCheck (*check_header)(std::span<const uint8_t> header);
  void (*palette_step)(platform::Machine& pc, const display::ModeGeometry& geometry, std::span<const uint8_t> header,
                       PaletteFile& file);
  LineDecoder decode_line;
};

// The reader's whole call: open, check, palette, place, decode and draw, release, close. True
// once drawing has begun (also when the file ends early), false when nothing was drawn.
bool show_picture(platform::Machine& pc, platform::Args args, const PictureReader& reader);

// How far show_picture's last call got: the picture lines it went to decode (those the screen
// has room for) and how many of them the file held whole. Both 0 when it drew nothing.
struct LinesDecoded {
  uint16_t tried = 0;
  uint16_t whole = 0;
};
LinesDecoded lines_decoded(platform::Machine& pc);

// Scratch the writers build headers and palette blocks in: the line buffer and the encoded-line
// buffer.
struct WriterBuffers {
  display::LineBuffer& line;
  std::span<uint8_t> encoded;
  platform::FarPtr encoded_ptr;
};

// How one run-length format writes: header and palette block into buffers.encoded, run code.
struct PictureWriter {
  size_t (*build_header)(platform::Machine& pc, const display::ModeGeometry& geometry, WriterBuffers& buffers);
  size_t (*build_palette_block)(platform::Machine& pc, const display::ModeGeometry& geometry, WriterBuffers& buffers);
  LineEncoder encode_line;
};

// The writer's whole call: create, header, every screen line encoded and written on its own,
// palette block, close. A write that fails or comes back short (a full disk) answers false.
// In a mode the writers do not save nothing is written (the file layer then leaves no file) and
// the answer is true.
bool save_screen(platform::Machine& pc, platform::Args args, const PictureWriter& writer);

}  // namespace formats
