/*
 * Draws a run-length coded picture file on the screen, or writes the screen to such a file,
 * leaving headers, palettes and run codes to function pointers supplied by each format. On the
 * reading side, an accepted header yields a LineFormat, and that format together with the mode's
 * geometry decides where decoded lines land. One line buffer serves in turn for the header, mode
 * detection, the palette block and the decoded lines, so each step has to finish with it before
 * the next starts. The progress counts live in the emulated machine's data segment, where a later
 * call can fetch them.
 */
#include "formats/picture_pipeline.h"

#include "display/graphics_registers.h"
#include "display/mode_detection.h"

#include <algorithm>
#include <array>
#include <string>

#include "formats/dos_file.h"
#include "formats/program_variables.h"
#include "platform/dos/calls.h"

namespace formats {

namespace dos = platform::dos;
using display::MemoryLayout;
using display::ModeGeometry;

namespace {

// Widened to size_t before multiplying, so large header values cannot wrap at 16 bits. Planes 0
// with 80 bytes gives 80, planes 4 gives 320.
size_t line_length(const LineFormat& format) { return std::max<size_t>(format.planes, 1) * format.plane_bytes; }

}  // namespace

// The first failing test names the refusal. Passing also guarantees 1 to 8 bits per pixel, which
// the placement code relies on when it divides 8 by that field.
HeaderRefusal line_refusal(const LineFormat& format) {
  if (format.planes > 4) return HeaderRefusal::TooManyPlanes;
  if (format.bits_per_pixel == 0 || format.bits_per_pixel > 8) return HeaderRefusal::BitsPerPixel;
  if (line_length(format) > display::kLineBufferSize) return HeaderRefusal::LineTooLong;
  return HeaderRefusal::None;
}

std::optional<size_t> decoded_line_length(const LineFormat& format) {
  if (line_refusal(format) != HeaderRefusal::None) return std::nullopt;
  return line_length(format);
}

namespace {

// The picture's last pixels when they fill only part of a byte: the byte's index in the plane
// line and their bits, on screens that keep several pixels in a byte. Pictures whose width fills
// whole bytes, and bytes beyond the plane line, have none.
void place_partial_byte(const LineFormat& format, const ModeGeometry& geometry, display::ScreenPlacement& p) {
  if (geometry.bits_per_pixel >= 8) return;
  const int32_t pixels_per_byte = 8 / format.bits_per_pixel;
  const int32_t width = int32_t(format.xmax) - int32_t(format.xmin) + 1;
  const int32_t last_pixels = width > 0 ? width % pixels_per_byte : 0;
  // The index must lie inside the plane line: a 643-pixel line at 1 bit per pixel has its last 3
  // pixels in byte 80, so B must be at least 81.
  if (last_pixels == 0 || width / pixels_per_byte >= format.plane_bytes) return;
  p.partial = width / pixels_per_byte;
  // The shift moves ones from the high byte into the top of the low byte, and the cast keeps the
  // low one. For 3 pixels of 1 bit, 0xFF00 >> 3 is 0x1FE0, giving mask 0xE0: the three leftmost
  // pixels.
  p.partial_mask = uint8_t(0xFF00u >> (last_pixels * format.bits_per_pixel));
}

display::ScreenPlacement place_whole_bytes(const LineFormat& format, const ModeGeometry& geometry) {
  display::ScreenPlacement p;
  const int32_t plane_bytes = format.plane_bytes;
  switch (geometry.layout) {
    case MemoryLayout::CgaInterleaved:
      // The position fields do not count here: 200 lines from the top, each its first B bytes.
      p.w = plane_bytes;
      p.lines = geometry.lines;
      return p;
    case MemoryLayout::HerculesBanked:
      // Down to the last screen line whatever the picture's height.
      p.y0 = format.ymin;
      p.x0 = format.xmin / 8;
      p.w = plane_bytes;
      p.lines = std::max<int32_t>(0, int32_t(geometry.lines) - p.y0);
      return p;
    case MemoryLayout::Linear:
    case MemoryLayout::Planar:
    case MemoryLayout::VesaBanked: break;
  }
  const int32_t pixels_per_byte = 8 / format.bits_per_pixel;
  const int32_t width = int32_t(format.xmax) - int32_t(format.xmin) + 1;
  p.y0 = format.ymin;
  // Pictures start on a byte column, so the division drops the remainder: xmin 13 at 1 bit per
  // pixel starts in column 1, which is pixel 8.
  p.x0 = format.xmin / pixels_per_byte;
  // A last column before the first leaves no bytes to write; the lines are still decoded.
  p.w = std::max(0, std::min(width / pixels_per_byte, plane_bytes));
  // ymax is inclusive, hence the + 1. With ymin 100 and ymax 249 on 200 lines this gives min(250,
  // 200) - 100 = 100; a picture starting below the screen gets 0.
  p.lines = std::max<int32_t>(0, std::min<int32_t>(int32_t(format.ymax) + 1, geometry.lines) - p.y0);
  return p;
}

}  // namespace

display::ScreenPlacement place_picture(const LineFormat& format, const ModeGeometry& geometry) {
  display::ScreenPlacement p = place_whole_bytes(format, geometry);
  place_partial_byte(format, geometry, p);
  return p;
}

DrawnArea drawn_area(const LineFormat& format, const ModeGeometry& geometry) {
  const display::ScreenPlacement p = place_picture(format, geometry);
  // Pixels per byte column, for example 640 / 80 = 8. The max keeps a geometry with 0 bytes per
  // line from dividing by zero.
  const int32_t column_pixels = geometry.width / std::max<int32_t>(geometry.bytes_per_line, 1);
  // partial is an index, so adding 1 turns it into a count of bytes that includes the partial one.
  const int32_t written_bytes = std::max(p.w, p.partial + 1);
  // The picture's bits of a plane line, in the screen's pixels: a byte column holds column_pixels.
  const int64_t width = int64_t(format.xmax) - int64_t(format.xmin) + 1;
  // Converts by bits, because picture and screen may differ in depth: 640 pixels of 1 bit fill 80
  // bytes, which on a screen with 4 pixels per byte cover 640 * 1 * 4 / 8 = 320 pixels. Adding 7
  // rounds up.
  const int64_t picture_pixels = (std::max<int64_t>(width, 0) * format.bits_per_pixel * column_pixels + 7) / 8;
  const int32_t height = std::max(0, int32_t(format.ymax) - int32_t(format.ymin) + 1);
  // The line count is cut to the picture's own height because the CGA and Hercules placements run
  // on to the last screen line even for a shorter picture.
  return {p.x0 * column_pixels, p.y0, int32_t(std::min<int64_t>(int64_t(written_bytes) * column_pixels, picture_pixels)),
          std::min(p.lines, height)};
}

PaletteGroup palette_group(const ModeGeometry& geometry) {
  switch (geometry.layout) {
    case MemoryLayout::CgaInterleaved: return PaletteGroup::Cga;
    case MemoryLayout::Planar: return PaletteGroup::Planar;
    case MemoryLayout::HerculesBanked: return PaletteGroup::None;
    case MemoryLayout::Linear:
    case MemoryLayout::VesaBanked: break;
  }
  // Linear and banked layouts say nothing about depth, so only those with 8 bits per pixel count
  // as DAC modes.
  return geometry.bits_per_pixel == 8 ? PaletteGroup::Dac : PaletteGroup::None;
}

std::optional<size_t> read_file_tail(platform::Machine& pc, uint16_t handle, uint32_t length, platform::FarPtr into,
                                     size_t capacity, uint32_t data_offset) {
  std::optional<size_t> result;
  const std::optional<uint32_t> size = dos::seek(pc, handle, dos::kSeekEnd, 0);
  // Testing the size first keeps the unsigned subtraction below from wrapping when the file is
  // shorter than the block.
  if (size && *size >= length) {
    // The whole 32-bit position: a block beyond 64 KB lies in CX:DX's high word.
    if (dos::seek(pc, handle, dos::kSeekSet, static_cast<int32_t>(*size - length))) {
      // A DOS read takes a 16-bit count. When capacity is the smallest of the three, the start of
      // the block is kept and its end is left out.
      const auto count = static_cast<uint16_t>(std::min<size_t>({length, capacity, 0xFFFF}));
      if (const std::optional<uint16_t> got = dos::read(pc, handle, into, count)) result = *got;
    }
  }
  // Runs on every path, even after a failed seek or read, because line decoding continues from
  // this position.
  dos::seek(pc, handle, dos::kSeekSet, static_cast<int32_t>(data_offset));
  return result;
}

// The span points into the shared line buffer, so a palette step must use it before the next tail
// call or the first decoded line overwrites it.
std::span<uint8_t> PaletteFile::tail(platform::Machine& pc, uint32_t length) {
  const std::optional<size_t> got =
      read_file_tail(pc, handle, length, line.ptr(), display::kLineBufferSize, data_offset);
  return got ? line.bytes().first(*got) : std::span<uint8_t>{};
}

namespace {

// Releases the input buffer when the routine returns.
class InputBuffer {
 public:
  InputBuffer(platform::Machine& pc, display::PictureInput input) : pc_(pc), input_(input) {}
  ~InputBuffer() { display::close_picture_input(pc_, input_); }
  // A copy would close the same input buffer a second time in its destructor.
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  display::PictureInput& input() { return input_; }

 private:
  platform::Machine& pc_;
  display::PictureInput input_;
};

void keep_lines_decoded(platform::Machine& pc, LinesDecoded lines) {
  pc.memory().write16(platform::DataArea::kSegment, variables::kLinesTried, lines.tried);
  pc.memory().write16(platform::DataArea::kSegment, variables::kLinesWhole, lines.whole);
}

bool leaves_graphics_controller(MemoryLayout layout) {
  return layout == MemoryLayout::Linear || layout == MemoryLayout::Planar || layout == MemoryLayout::VesaBanked;
}

void draw_lines(platform::Machine& pc, const PictureReader& reader, const LineFormat& format, size_t line_length,
                const ModeGeometry& geometry, display::LineBuffer& line, display::PictureInput& input) {
  display::VesaWindowState window;
  if (geometry.layout == MemoryLayout::VesaBanked) display::set_vesa_window(pc, 0, window);
  const display::ScreenPlacement placement = place_picture(format, geometry);
  ByteSource source = picture_source(pc, input);
  const std::span<uint8_t> decoded = line.bytes().first(line_length);
  int32_t k = 0;
  for (; k < placement.lines; ++k) {
    // A line that was not decoded completely is not written.
    if (reader.decode_line(source, decoded) < line_length) break;
    display::write_scanline(pc, geometry, decoded, format.plane_bytes, placement, k, window);
  }
  // k equals the number of whole lines after either exit: if the input ends within the 151st of
  // 200 lines, 200 tried and 150 whole are stored.
  keep_lines_decoded(pc, {uint16_t(placement.lines), uint16_t(k)});
  if (leaves_graphics_controller(geometry.layout)) display::reset_graphics_controller(pc);
}

}  // namespace

bool show_picture(platform::Machine& pc, platform::Args args, const PictureReader& reader) {
  // Clears the counts before anything can fail, so an early return does not leave those of the
  // previous picture.
  keep_lines_decoded(pc, {});
  const std::optional<uint16_t> handle = dos::open_read(pc, platform::arg_text(args, 0));
  if (!handle) return false;
  DosFile file(pc, *handle);
  std::optional<display::PictureInput> input = display::open_picture_input(pc, *handle);
  if (!input) return false;
  // Locals are destroyed in reverse order, so the input buffer is released before the DosFile
  // declared above it goes away.
  InputBuffer buffer(pc, *input);
  display::LineBuffer line(pc);

  std::array<uint8_t, 128> header_bytes{};
  if (reader.header_size > header_bytes.size()) return false;
  const std::span<uint8_t> header = std::span(header_bytes).first(reader.header_size);
  const std::optional<uint16_t> got = dos::read(pc, *handle, line.ptr(), reader.header_size);
  if (!got || *got < reader.header_size) return false;
  // The header needs its own copy, since mode detection and the palette step reuse the line buffer
  // while the header is still wanted.
  std::copy_n(line.bytes().begin(), header.size(), header.begin());

  const HeaderCheck check = reader.check_header(header);
  if (!check.accepted()) return false;
  const LineFormat& format = check.format;
  // Relies on check_header having applied line_refusal's tests; an accepted format then always has
  // a length here.
  const size_t line_length = *decoded_line_length(format);
  const std::optional<display::DisplayMode> mode = display::detect_display_mode(pc, line.ptr());
  if (!mode) return false;
  const ModeGeometry* geometry = display::mode_geometry(*mode);
  if (!geometry || !geometry->shown_by_readers) return false;

  PaletteFile palette_file{*handle, line, reader.header_size};
  // Must come before the drawing: a palette step may move the file position and fill the line
  // buffer, and read_file_tail returns the position to the end of the header.
  reader.palette_step(pc, *geometry, header, palette_file);
  draw_lines(pc, reader, format, line_length, *geometry, line, buffer.input());
  return true;
}

LinesDecoded lines_decoded(platform::Machine& pc) {
  platform::Memory& memory = pc.memory();
  return {memory.read16(platform::DataArea::kSegment, variables::kLinesTried),
          memory.read16(platform::DataArea::kSegment, variables::kLinesWhole)};
}

bool save_screen(platform::Machine& pc, platform::Args args, const PictureWriter& writer) {
  const std::optional<uint16_t> handle = dos::create(pc, platform::arg_text(args, 0));
  if (!handle) return false;
  DosFile file(pc, *handle);
  const std::optional<display::DisplayMode> mode = display::detect_bios_display_mode(pc);
  const ModeGeometry* geometry = mode ? display::mode_geometry(*mode) : nullptr;
  if (!geometry || !geometry->saved_by_writers) return true;  // nothing written: no file is left

  display::LineBuffer line(pc);
  // The worst case of either run code: twice the longest unit, and one byte more. Every block
  // written is built in this buffer, so each fits one DOS write.
  platform::Scratch encoded(pc.data(), 2 * display::kLineBufferSize + 2);
  WriterBuffers buffers{line, encoded.bytes(), encoded.ptr()};

  const size_t header_size = writer.build_header(pc, *geometry, buffers);
  if (header_size == 0) return true;  // a mode the format has no header for
  if (!write_block(pc, *handle, encoded.ptr(), uint16_t(header_size))) return false;
  for (int32_t y = 0; y < geometry->lines; ++y) {
    // The unit's length comes from read_scanline, and only that much of the line buffer is
    // encoded. Raw and encoded bytes stay in separate buffers.
    const size_t unit = display::read_scanline(pc, *geometry, y, line.bytes());
    const size_t size = writer.encode_line(line.bytes().first(unit), buffers.encoded);
    if (size > 0 && !write_block(pc, *handle, encoded.ptr(), uint16_t(size))) return false;
  }
  // Written after the last line because readers look for the block at the file's end. The encoded
  // buffer is free again by now, the last line having been written out.
  const size_t block_size = writer.build_palette_block(pc, *geometry, buffers);
  if (block_size > 0 && !write_block(pc, *handle, encoded.ptr(), uint16_t(block_size))) return false;
  return true;
}

}  // namespace formats
