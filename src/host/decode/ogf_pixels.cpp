// OGF pictures of the forms the OGF reader shows (1 bit x 1 to 4 planes, 2 bits, 8 bits), their
// lines decoded by the format's own run code. The colours are those the reader loads: the mode of
// the form is set on the host's own PC, the palette block (or grey) is loaded by the same video
// BIOS calls the reader makes, and the colour of every pixel value is read back from the adapter.
#include <algorithm>
#include <vector>

#include "display/bios_calls.h"
#include "display/palettes.h"
#include "formats/byte_source.h"
#include "formats/ogf.h"
#include "host/decode/own_pixels.h"
#include "platform/adapters/cga.h"
#include "platform/bios/bios_data.h"
#include "platform/data_area.h"
#include "platform/regs.h"

namespace host {

namespace {

constexpr uint8_t kKindGrey = 0, kKindBlock = 1;

enum class OgfColours { Dac, Planar, Cga, BlackAndWhite };

std::optional<OgfColours> colours_of(int bits, int planes) {
  if (bits == 8 && planes == 1) return OgfColours::Dac;
  if (bits == 2 && planes == 1) return OgfColours::Cga;
  if (bits == 1 && planes == 1) return OgfColours::BlackAndWhite;
  if (bits == 1 && planes <= 4) return OgfColours::Planar;
  return std::nullopt;
}

// The BIOS mode whose palette steps the reader takes for the form.
uint8_t mode_of(OgfColours colours) {
  switch (colours) {
    case OgfColours::Dac: return 0x13;
    case OgfColours::Planar: return 0x12;
    case OgfColours::Cga: return 0x04;
    case OgfColours::BlackAndWhite: break;
  }
  return 0x11;
}

void load_dac_block(platform::Machine& pc, std::span<const uint8_t> block) {
  platform::Scratch scratch(pc.data(), display::kDacPaletteSize);
  const size_t count = std::min(block.size(), display::kDacPaletteSize);
  std::copy_n(block.begin(), count, scratch.bytes().begin());
  if (count == display::kDacPaletteSize) display::load_dac_palette(pc, scratch.ptr());
  else display::load_dac_registers(pc, scratch.ptr(), uint16_t(count / 3));
}

// A block shorter than 16 triples loads the registers it has whole, by the level bits 2-3.
void load_ega_block(platform::Machine& pc, std::span<const uint8_t> block) {
  if (block.size() >= 48) {
    display::load_ega_palette(pc, block.first<48>());
    return;
  }
  for (size_t i = 0; i + 3 <= block.size(); i += 3) {
    const auto level = [&](size_t c) { return uint8_t((block[i + c] >> 2) & 3); };
    display::bios::set_palette_register(pc, uint8_t(i / 3), display::ega_register_value(level(0), level(1), level(2)));
  }
}

// The colours of the pixel values as the OGF reader leaves them; block is nullopt when the file
// is shorter than the block its header names.
std::array<platform::Rgb, 256> reader_colours(OgfColours colours, uint8_t kind,
                                              std::optional<std::span<const uint8_t>> block) {
  platform::Machine pc{platform::Profile::Svga};
  platform::Regs mode;
  mode.ax = mode_of(colours);
  pc.int10(mode);
  switch (colours) {
    case OgfColours::Dac:
      if (kind == kKindGrey) display::grey_dac(pc);
      else if (kind == kKindBlock && block) load_dac_block(pc, *block);
      break;
    case OgfColours::Planar:
      if (kind == kKindGrey) display::grey_dac(pc);
      else if (kind == kKindBlock && block) load_ega_block(pc, *block);
      break;
    case OgfColours::Cga:
      if (block && !block->empty()) {
        pc.out(platform::cga_port::kColourSelect, (*block)[0]);
        pc.memory().write8(platform::bios_data::kSegment, platform::bios_data::kCgaColourSelect, (*block)[0]);
      }
      break;
    case OgfColours::BlackAndWhite: break;
  }
  const std::optional<platform::PaletteFrame> screen = pc.palette_scanout();
  return screen ? screen->colours : std::array<platform::Rgb, 256>{};
}

}  // namespace

std::optional<OwnPixels> decode_ogf_pixels(std::span<const uint8_t> file, std::string* why) {
  if (file.size() < sizeof(formats::OgfHeader)) {
    *why = "the file ends in its header";
    return std::nullopt;
  }
  const auto h = formats::header_from<formats::OgfHeader>(file);
  const LineForm lines = line_form_of(h);
  const int64_t width = lines.width, height = lines.height;
  const int bits = lines.bits, planes = lines.planes;
  const size_t plane_bytes = lines.plane_bytes;
  const std::optional<OgfColours> colours = colours_of(bits, planes);
  if (h.signature != formats::OgfHeader{}.signature) {
    *why = "a damaged header";
    return std::nullopt;
  }
  if (std::string refusal = line_form_refusal("OGF", lines, colours.has_value()); !refusal.empty()) {
    *why = std::move(refusal);
    return std::nullopt;
  }
  // The palette block is the file's last L bytes; the lines end where it begins.
  const size_t length = h.palette_length.get();
  const bool holds_block = file.size() >= sizeof(formats::OgfHeader) + length;
  const std::optional<std::span<const uint8_t>> block = holds_block ? std::optional(file.last(length)) : std::nullopt;
  platform::PaletteFrame numbers;
  numbers.colours = reader_colours(*colours, h.palette_kind, block);
  numbers.width = int(width), numbers.height = int(height);
  numbers.allocate();
  const size_t data_end = holds_block ? file.size() - length : file.size();
  formats::ByteSource source(file.subspan(sizeof(formats::OgfHeader), data_end - sizeof(formats::OgfHeader)));
  std::vector<uint8_t> line(plane_bytes * size_t(planes));
  OwnPixels out;
  for (int64_t y = 0; y < height; ++y) {
    if (formats::decode_ogf_line(source, line) < line.size()) {
      out.incomplete = ends_early_text(int(y), int(height));
      break;
    }
    uint8_t* row = &numbers.pixels[size_t(y) * size_t(width)];
    for (int64_t x = 0; x < width; ++x) row[x] = colour_number(line, plane_bytes, bits, planes, int(x));
  }
  out.screen = std::move(numbers);
  return out;
}

}  // namespace host
