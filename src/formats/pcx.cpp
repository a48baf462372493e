#include "formats/pcx.h"

#include <algorithm>
#include <bit>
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

namespace formats {

using display::ModeGeometry;

static_assert(offsetof(PcxHeader, xmin) == 4 && offsetof(PcxHeader, palette) == 16);
static_assert(offsetof(PcxHeader, planes) == 65 && offsetof(PcxHeader, bytes_per_line) == 66);
static_assert(offsetof(PcxHeader, palette_info) == 68 && offsetof(PcxHeader, filler) == 70);

namespace {
// How the tokens of an 8-byte window lie, for each pattern of bytes from 0xC0 up (bit i: byte
// i): which bytes open a run, where each token's value byte is, how many tokens open before each
// position, and where the last whole token ends.
struct WindowShape {
  uint64_t run_bytes = 0;  // bit 7 of byte i: byte i opens a run
  std::array<uint8_t, 8> value_at{};
  std::array<uint8_t, 9> tokens_before{};
  uint8_t whole = 0;
};

constexpr std::array<WindowShape, 256> make_window_shapes() {
  std::array<WindowShape, 256> shapes{};
  for (unsigned high = 0; high < 256; ++high) {
    WindowShape& s = shapes[high];
    unsigned pos = 0, tokens = 0;
    while (pos < 8) {
      const bool run = (high >> pos) & 1;
      if (run && pos == 7) break;  // its value lies beyond the window
      s.tokens_before[pos] = uint8_t(tokens);
      if (run) s.run_bytes |= uint64_t{0x80} << (8 * pos);
      s.value_at[tokens++] = uint8_t(run ? pos + 1 : pos);
      pos += run ? 2 : 1;
    }
    s.whole = uint8_t(pos);
    s.tokens_before[pos] = uint8_t(tokens);
  }
  return shapes;
}
constexpr std::array<WindowShape, 256> kWindowShapes = make_window_shapes();

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// Bit 7 of each byte set where that byte of x is zero.
constexpr uint64_t zero_bytes(uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }

// A byte with both top bits set is a run: its low six bits count, the next byte is the value.
struct PcxRunCode {
  static size_t length(uint8_t first) { return first >= 0xC0 ? 2 : 1; }
  static constexpr size_t kLongestRun = 63;
  static size_t room(size_t length) { return 2 * length; }
  static size_t put_run(uint8_t* out, size_t count, uint8_t value) {
    out[0] = static_cast<uint8_t>(0xC0 + count);
    out[1] = value;
    return 2;
  }
  // A single byte from 0x80 up goes out as C1 v; written without a branch on the value.
  static size_t put_single(uint8_t* out, uint8_t value) {
    const size_t high = value >> 7;
    out[0] = 0xC1;
    out[high] = value;
    return 1 + high;
  }
  // Masks rather than branches: in noisy pictures runs and literals alternate at random.
  static RunToken token(uint64_t w) {
    const uint8_t first = uint8_t(w), second = uint8_t(w >> 8);
    const uint8_t run = first >= 0xC0;
    const uint8_t mask = uint8_t(-run);
    return {uint8_t((second & mask) | (first & ~mask)), uint8_t((first & 0x3F & mask) | (1 & ~mask)), uint8_t(1 + run)};
  }
  // A literal (below 0xC0) or C1, in one comparison: first ^ 0xC1 is 0 for C1, 1 to 0x3F for the
  // other runs and 0x40 or more for literals.
  static bool opens_single(uint8_t first) { return uint8_t((first ^ 0xC1) - 1) >= 0x3F; }
  // Literals and runs of one (C1 v) as a window: the shape of its bytes from 0xC0 up gives every
  // token's value byte at once, up to the first run of another count.
  //
  // Where the next window starts decides the speed on noisy pictures, so in the usual case (no
  // other runs) it comes from the window's bytes alone, not through the table: the bytes from
  // 0xC0 up that end the window alternate run byte and value from the first of them, so the last
  // byte opens a run, and is left for the next window, when there is an odd number of them.
  static WindowTaken take_singles(uint64_t w, const uint8_t* window, uint8_t* out) {
    const uint64_t high_bytes = w & (w << 1) & kHigh;
    const WindowShape& shape = kWindowShapes[((high_bytes >> 7) * 0x0102040810204080ull) >> 56];
    const uint64_t other_runs = shape.run_bytes & ~zero_bytes(w ^ 0xC1C1C1C1C1C1C1C1ull);
    for (size_t i = 0; i < 8; ++i) out[i] = window[shape.value_at[i]];
    if (other_runs == 0) [[likely]] {
      const size_t ending_high = size_t(std::countl_zero(~high_bytes & kHigh)) / 8;
      const size_t whole = 8 - (ending_high & 1);
      return {whole, shape.tokens_before[whole]};
    }
    const size_t stop = size_t(std::countr_zero(other_runs)) / 8;
    return {stop, shape.tokens_before[stop]};
  }
};
}  // namespace

HeaderCheck check_pcx_header(std::span<const uint8_t> bytes) {
  const PcxHeader h = header_from<PcxHeader>(bytes);
  const LineFormat format = line_format_of(h);
  if (h.manufacturer != kPcxManufacturer) return {format, HeaderRefusal::NoSignature};
  return {format, line_refusal(format)};
}

size_t decode_pcx_line(ByteSource& in, std::span<uint8_t> line) { return decode_run_line<PcxRunCode>(in, line); }

size_t encode_pcx_line(std::span<const uint8_t> unit, std::span<uint8_t> out) {
  return encode_run_line<PcxRunCode>(unit, out);
}

namespace {

// The CGA colours a header carries go through the video BIOS (function 0Bh), which programs the
// colour-select register on a CGA and the palette registers on an EGA or VGA. The background sits
// in the upper four bits of palette byte 0; the upper three bits of byte 3 are colour burst,
// palette and intensity, top bit first. Zero in both places (what this system writes, and what
// many writers leave) records no colours: the adapter keeps its own. Colour burst cannot be
// changed without a mode set and is not applied.
void cga_palette_step(platform::Machine& pc, const ModeGeometry& geometry, const PcxHeader& h) {
  const uint8_t background = h.palette[0] >> 4;
  const uint8_t selection = h.palette[3] >> 5;
  if (geometry.mode == 0x06) {
    // The 2-colour mode has a black background; its register holds the foreground colour,
    // which 0 (this system's files) leaves as the BIOS set it.
    if (background != 0) display::bios::set_cga_colours(pc, 0, background);
    return;
  }
  if (background == 0 && selection == 0) return;
  const uint8_t intensity = selection & 1;
  const uint8_t palette = (selection >> 1) & 1;
  display::bios::set_cga_colours(pc, 0, static_cast<uint8_t>(background | intensity << 4));
  display::bios::set_cga_colours(pc, 1, palette);
}

// A version-5 file keeps its 256 colours in the last 769 bytes: 0x0C, then 768 levels 0-255.
void dac_palette_step(platform::Machine& pc, const PcxHeader& h, PaletteFile& file) {
  const std::span<uint8_t> block = file.tail(pc, kPcxPaletteBlockSize);
  if (block.size() < kPcxPaletteBlockSize) return;
  if (block[0] != kPcxPaletteMarker) {
    display::load_ega_palette(pc, h.palette);
    return;
  }
  for (uint8_t& level : block.subspan(1)) level >>= 2;
  display::load_dac_palette(pc, file.line.ptr() + 1);
}

// Monochrome writers leave the header palette of a one-plane, 1-bit picture all zero, or store a
// placeholder of eight black entries and eight white ones: either records no colours, and
// loading it would show the picture black on black. Such a picture shows black and white, as
// every monochrome viewer shows it, not in the adapter's colours 0 and 1 (black and blue). A
// picture of more planes or bits loads even these palettes (a faded-out screen stays dark).
bool header_palette_says_nothing(const PcxHeader& h) {
  const bool monochrome = h.planes <= 1 && h.bits_per_pixel == 1;
  const auto level = [&](size_t from, size_t to, uint8_t b) {
    return std::all_of(h.palette.begin() + std::ptrdiff_t(from), h.palette.begin() + std::ptrdiff_t(to),
                       [b](uint8_t v) { return v == b; });
  };
  return monochrome && level(0, 24, 0x00) && (level(24, 48, 0x00) || level(24, 48, 0xFF));
}

void pcx_palette_step(platform::Machine& pc, const ModeGeometry& geometry, std::span<const uint8_t> header,
                      PaletteFile& file) {
  const PcxHeader h = header_from<PcxHeader>(header);
  const bool grey = h.palette_info.get() == 2;
  switch (palette_group(geometry)) {
    case PaletteGroup::Planar:
      if (grey) display::grey_dac(pc);
      else if (header_palette_says_nothing(h)) display::load_black_and_white(pc);
      else if (h.version >= 2 && h.version != 3) display::load_ega_palette(pc, h.palette);
      return;
    case PaletteGroup::Dac:
      if (h.version == 5) dac_palette_step(pc, h, file);
      if (grey) display::grey_dac(pc);
      return;
    case PaletteGroup::Cga: cga_palette_step(pc, geometry, h); return;
    case PaletteGroup::None: return;
  }
}

// What a saved header records beside the mode's geometry.
enum class HeaderPalette { Cga4, Cga2, Ega };
struct PcxModeRow {
  uint16_t mode;
  uint8_t palette_info;
  HeaderPalette palette;
};
constexpr PcxModeRow kPcxModes[] = {
    {0x04, 1, HeaderPalette::Cga4}, {0x05, 1, HeaderPalette::Cga4}, {0x06, 0, HeaderPalette::Cga2},
    {0x07, 0, HeaderPalette::Cga4}, {0x0D, 0, HeaderPalette::Ega},  {0x0E, 0, HeaderPalette::Ega},
    {0x0F, 1, HeaderPalette::Ega},  {0x10, 1, HeaderPalette::Ega},  {0x11, 0, HeaderPalette::Ega},
    {0x12, 1, HeaderPalette::Ega},  {0x13, 1, HeaderPalette::Ega},
};

std::array<uint8_t, 48> header_palette(platform::Machine& pc, HeaderPalette kind, platform::FarPtr scratch64) {
  std::array<uint8_t, 48> palette{};
  switch (kind) {
    case HeaderPalette::Cga4:
      for (size_t i = 0; i < 16; ++i) palette[3 * i + 2] = 0x27;
      break;
    case HeaderPalette::Cga2:
      for (size_t i = 0; i < 8; ++i) std::fill_n(palette.begin() + 6 * i + 3, 3, uint8_t{0xFF});
      break;
    case HeaderPalette::Ega: palette = display::read_ega_palette(pc, scratch64); break;
  }
  return palette;
}

size_t build_pcx_header(platform::Machine& pc, const ModeGeometry& geometry, WriterBuffers& buffers) {
  const auto row = std::find_if(std::begin(kPcxModes), std::end(kPcxModes),
                                [&](const PcxModeRow& r) { return r.mode == geometry.mode; });
  if (row == std::end(kPcxModes)) return 0;
  PcxHeader h;
  h.bits_per_pixel = geometry.bits_per_pixel;
  h.xmax.set(static_cast<uint16_t>(geometry.width - 1));
  h.ymax.set(static_cast<uint16_t>(geometry.lines - 1));
  h.horizontal_resolution.set(geometry.width);
  h.vertical_resolution.set(geometry.lines);
  h.palette = header_palette(pc, row->palette, buffers.line.ptr());
  h.planes = geometry.planes;
  h.bytes_per_line.set(geometry.bytes_per_line);
  h.palette_info.set(row->palette_info);
  std::memcpy(buffers.encoded.data(), &h, sizeof h);
  return sizeof h;
}

// Mode 0x13 only: the marker, then the DAC levels times 4.
size_t build_pcx_palette_block(platform::Machine& pc, const ModeGeometry& geometry, WriterBuffers& buffers) {
  if (geometry.mode != 0x13) return 0;
  display::read_dac_palette(pc, buffers.line.ptr());
  const std::span<const uint8_t> levels = buffers.line.bytes().first(display::kDacPaletteSize);
  buffers.encoded[0] = kPcxPaletteMarker;
  for (size_t i = 0; i < levels.size(); ++i) buffers.encoded[1 + i] = static_cast<uint8_t>(levels[i] << 2);
  return kPcxPaletteBlockSize;
}

constexpr PictureWriter kPcxWriter{build_pcx_header, build_pcx_palette_block, encode_pcx_line};

}  // namespace

constexpr PictureReader kPcxReader{128, check_pcx_header, pcx_palette_step, decode_pcx_line};

bool RESTPCX(platform::Machine& pc, platform::Args args) { return show_picture(pc, args, kPcxReader); }

bool SAVEPCX(platform::Machine& pc, platform::Args args) { return save_screen(pc, args, kPcxWriter); }

}  // namespace formats
