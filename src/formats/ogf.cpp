#include "formats/ogf.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "display/bios_calls.h"
#include "display/line_buffer.h"
#include "display/mode_table.h"
#include "display/palettes.h"
#include "formats/byte_order.h"
#include "formats/byte_source.h"
#include "formats/picture_pipeline.h"
#include "formats/run_length.h"
#include "platform/adapters/cga.h"
#include "platform/bios/bios_data.h"

// OGF reads and writes like PCX, line for line; what differs is the header, the run code and the
// palette block that ends the file.
namespace formats {

namespace bd = platform::bios_data;
using display::ModeGeometry;

static_assert(offsetof(OgfHeader, xmin) == 4 && offsetof(OgfHeader, mode) == 16);
static_assert(offsetof(OgfHeader, planes) == 18 && offsetof(OgfHeader, bits_per_pixel) == 20);
static_assert(offsetof(OgfHeader, bytes_per_line) == 21 && offsetof(OgfHeader, palette_kind) == 23);
static_assert(offsetof(OgfHeader, palette_length) == 24 && offsetof(OgfHeader, must_be_zero) == 27);

namespace {
constexpr uint8_t kRun = 0xFF;
constexpr uint8_t kKindGrey = 0, kKindBlock = 1;
constexpr size_t kCgaNeed = 1, kEgaNeed = 48;
}  // namespace

namespace {
// 0xFF, the count, the value: a run; every other byte stands for itself.
struct OgfRunCode {
  static size_t length(uint8_t first) { return first == kRun ? 3 : 1; }
  static constexpr size_t kLongestRun = 255;
  static size_t room(size_t length) { return 2 * length + 1; }
  static size_t put_run(uint8_t* out, size_t count, uint8_t value) {
    out[0] = kRun;
    out[1] = static_cast<uint8_t>(count);
    out[2] = value;
    return 3;
  }
  // The run byte itself goes out as a run of one.
  static size_t put_single(uint8_t* out, uint8_t value) {
    if (value != kRun) {
      out[0] = value;
      return 1;
    }
    return put_run(out, 1, value);
  }
  static RunToken token(uint64_t w) {
    const uint8_t first = uint8_t(w);
    const bool run = first == kRun;
    return {run ? uint8_t(w >> 16) : first, run ? uint8_t(w >> 8) : uint8_t{1}, uint8_t(run ? 3 : 1)};
  }
};
}  // namespace

HeaderCheck check_ogf_header(std::span<const uint8_t> bytes) {
  const OgfHeader h = header_from<OgfHeader>(bytes);
  const LineFormat format = line_format_of(h);
  if (h.signature != OgfHeader{}.signature) return {format, HeaderRefusal::NoSignature};
  if (h.must_be_zero != 0) return {format, HeaderRefusal::ReservedByteSet};
  return {format, line_refusal(format)};
}

size_t decode_ogf_line(ByteSource& in, std::span<uint8_t> line) { return decode_run_line<OgfRunCode>(in, line); }

size_t encode_ogf_line(std::span<const uint8_t> unit, std::span<uint8_t> out) {
  return encode_run_line<OgfRunCode>(unit, out);
}

namespace {

// Loads the first registers of a block shorter than 16 triples, whole triples only; the other
// registers keep their values.
void load_ega_registers(platform::Machine& pc, std::span<const uint8_t> triples) {
  for (size_t i = 0; i + 3 <= triples.size(); i += 3) {
    const auto level = [&](size_t c) { return static_cast<uint8_t>((triples[i + c] >> 2) & 3); };
    display::bios::set_palette_register(pc, static_cast<uint8_t>(i / 3),
                                        display::ega_register_value(level(0), level(1), level(2)));
  }
}

// The block is the last L bytes of the file. An L that does not fit the mode is read only as far
// as the line buffer holds, and its first 1, 48 or 768 bytes are used; a block shorter than the
// mode needs loads the registers it has whole, the others stay as they were.
void ogf_palette_step(platform::Machine& pc, const ModeGeometry& geometry, std::span<const uint8_t> header,
                      PaletteFile& file) {
  const OgfHeader h = header_from<OgfHeader>(header);
  const auto read_block = [&]() -> std::span<const uint8_t> { return file.tail(pc, h.palette_length.get()); };
  switch (palette_group(geometry)) {
    case PaletteGroup::Cga:
      // The colour-select byte goes to the register and to the BIOS's copy of it.
      if (const std::span<const uint8_t> block = read_block(); block.size() >= kCgaNeed) {
        pc.out(platform::cga_port::kColourSelect, block[0]);
        pc.memory().write8(bd::kSegment, bd::kCgaColourSelect, block[0]);
      }
      return;
    case PaletteGroup::Planar:
      if (h.palette_kind == kKindGrey) {
        display::grey_dac(pc);
      } else if (h.palette_kind == kKindBlock) {
        const std::span<const uint8_t> block = read_block();
        if (block.size() >= kEgaNeed) display::load_ega_palette(pc, block.first<kEgaNeed>());
        else load_ega_registers(pc, block);
      }
      return;
    case PaletteGroup::Dac:
      if (h.palette_kind == kKindBlock) {
        const std::span<const uint8_t> block = read_block();
        if (block.size() >= display::kDacPaletteSize) display::load_dac_palette(pc, file.line.ptr());
        else display::load_dac_registers(pc, file.line.ptr(), static_cast<uint16_t>(block.size() / 3));
      } else if (h.palette_kind == kKindGrey) {
        display::grey_dac(pc);
      }
      return;
    case PaletteGroup::None: return;
  }
}

// The palette block a saved screen ends with, by mode.
size_t palette_block_length(const ModeGeometry& geometry) {
  switch (palette_group(geometry)) {
    case PaletteGroup::Cga: return geometry.mode == 0x06 ? 0 : kCgaNeed;
    case PaletteGroup::Dac: return display::kDacPaletteSize;
    case PaletteGroup::Planar: return kEgaNeed;
    case PaletteGroup::None: return geometry.mode == 0x11 ? kEgaNeed : 0;
  }
  return 0;
}

size_t build_ogf_header(platform::Machine&, const ModeGeometry& geometry, WriterBuffers& buffers) {
  OgfHeader h;
  h.xmax.set(static_cast<uint16_t>(geometry.width - 1));
  h.ymax.set(static_cast<uint16_t>(geometry.lines - 1));
  h.screen_width.set(geometry.width);
  h.screen_height.set(geometry.lines);
  h.mode.set(geometry.mode);
  h.planes = geometry.planes;
  h.bits_per_pixel = geometry.bits_per_pixel;
  h.bytes_per_line.set(geometry.bytes_per_line);
  const size_t length = palette_block_length(geometry);
  h.palette_kind = length > 0 ? kKindBlock : kKindGrey;
  h.palette_length.set(static_cast<uint16_t>(length));
  std::memcpy(buffers.encoded.data(), &h, sizeof h);
  return sizeof h;
}

size_t build_ogf_palette_block(platform::Machine& pc, const ModeGeometry& geometry, WriterBuffers& buffers) {
  const size_t length = palette_block_length(geometry);
  switch (length) {
    case kCgaNeed: buffers.encoded[0] = pc.memory().read8(bd::kSegment, bd::kCgaColourSelect); break;
    case kEgaNeed: {
      const display::EgaPalette palette = display::read_ega_palette(pc, buffers.line.ptr());
      std::copy(palette.begin(), palette.end(), buffers.encoded.begin());
      break;
    }
    case display::kDacPaletteSize:
      // The DAC levels as read, 0-63: no marker, no scaling.
      display::read_dac_palette(pc, buffers.line.ptr());
      std::copy_n(buffers.line.bytes().begin(), length, buffers.encoded.begin());
      break;
  }
  return length;
}

constexpr PictureWriter kOgfWriter{build_ogf_header, build_ogf_palette_block, encode_ogf_line};

}  // namespace

constexpr PictureReader kOgfReader{32, check_ogf_header, ogf_palette_step, decode_ogf_line};

bool RESTOGF(platform::Machine& pc, platform::Args args) { return show_picture(pc, args, kOgfReader); }

bool SAVEOGF(platform::Machine& pc, platform::Args args) { return save_screen(pc, args, kOgfWriter); }

}  // namespace formats
