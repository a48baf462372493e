#include "host/make/vesa_pcx.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "display/line_buffer.h"
#include "display/mode_detection.h"
#include "display/palettes.h"
#include "display/scanlines.h"
#include "formats/dos_file.h"
#include "formats/pcx.h"
#include "platform/data_area.h"
#include "platform/dos/calls.h"
#include "platform/frame.h"

namespace host {

namespace {

namespace dos = platform::dos;
using display::ModeGeometry;
using platform::Machine;

constexpr display::DisplayMode kFirstVesaMode = 0x100;

// Writes count bytes of the block with one DOS write.
bool put(Machine& pc, uint16_t handle, platform::Scratch& block, size_t count) {
  return formats::write_block(pc, handle, block.ptr(), uint16_t(count));
}

// A 6-bit DAC level as the monitor shows it in 8 bits; the reader's level div 4 gives it back.
uint8_t shown_level(uint8_t level) { return platform::dac_to_8bit(level); }

// The 16 header colours: the palette registers' colours in a 16-colour mode (which the reader
// loads back), the first 16 DAC colours in a 256-colour mode (which the block supersedes).
std::array<uint8_t, 48> header_palette(Machine& pc, const ModeGeometry& g, display::LineBuffer& scratch) {
  if (g.bits_per_pixel == 1) return display::read_ega_palette(pc, scratch.ptr());
  display::read_dac_palette(pc, scratch.ptr());
  std::array<uint8_t, 48> palette{};
  std::transform(scratch.bytes().begin(), scratch.bytes().begin() + 48, palette.begin(), shown_level);
  return palette;
}

size_t build_header(Machine& pc, const ModeGeometry& g, display::LineBuffer& scratch, std::span<uint8_t> out) {
  formats::PcxHeader h;
  h.bits_per_pixel = g.bits_per_pixel;
  h.xmax.set(uint16_t(g.width - 1));
  h.ymax.set(uint16_t(g.lines - 1));
  h.horizontal_resolution.set(g.width);
  h.vertical_resolution.set(g.lines);
  h.palette = header_palette(pc, g, scratch);
  h.planes = g.planes;
  h.bytes_per_line.set(g.bytes_per_line);
  h.palette_info.set(1);
  std::memcpy(out.data(), &h, sizeof h);
  return sizeof h;
}

// The 256-colour block: the marker, then the DAC's colours as the monitor shows them.
size_t build_colour_block(Machine& pc, display::LineBuffer& scratch, std::span<uint8_t> out) {
  display::read_dac_palette(pc, scratch.ptr());
  out[0] = formats::kPcxPaletteMarker;
  const auto levels = scratch.bytes().first(display::kDacPaletteSize);
  std::transform(levels.begin(), levels.end(), out.begin() + 1, shown_level);
  return formats::kPcxPaletteBlockSize;
}

bool write_picture(Machine& pc, uint16_t handle, const ModeGeometry& g) {
  display::LineBuffer line(pc);
  // Twice the longest line, the encoder's worst case; the header and the block fit too.
  platform::Scratch encoded(pc.data(), 2 * display::kLineBufferSize + 2);
  const std::span<uint8_t> out = encoded.bytes();
  if (!put(pc, handle, encoded, build_header(pc, g, line, out))) return false;
  for (int32_t y = 0; y < g.lines; ++y) {
    const size_t unit = display::read_scanline(pc, g, y, line.bytes());
    const size_t size = formats::encode_pcx_line(line.bytes().first(unit), out);
    if (size > 0 && !put(pc, handle, encoded, size)) return false;
  }
  return g.bits_per_pixel != 8 || put(pc, handle, encoded, build_colour_block(pc, line, out));
}

}  // namespace

bool makes_own_pcx(const ModeGeometry& geometry) { return geometry.mode >= kFirstVesaMode; }

bool save_vesa_pcx(Machine& pc, platform::Args args) {
  const ModeGeometry* geometry = nullptr;
  {
    display::LineBuffer info(pc);
    const std::optional<display::DisplayMode> mode = display::detect_display_mode(pc, info.ptr());
    geometry = mode ? display::mode_geometry(*mode) : nullptr;
  }
  if (!geometry || !makes_own_pcx(*geometry)) return false;
  const std::optional<uint16_t> handle = dos::create(pc, platform::arg_text(args, 0));
  if (!handle) return false;
  formats::DosFile file(pc, *handle);
  const bool written = write_picture(pc, *handle, *geometry);
  return file.close() && written;
}

}  // namespace host
