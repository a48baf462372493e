// PCX pictures of every form the PCX code has, their lines decoded by the format's own run code:
// 24-bit colour (8 bits x 3 planes; a fourth plane, alpha, is passed over), 256 colours from the
// palette block (grey without one), 16 colours of 1 bit x 2 to 4 planes or 4 bits packed, and 4
// colours of 2 bits, all from the header's palette; 1 bit x 1 plane black and white.
#include <algorithm>
#include <vector>

#include "formats/byte_source.h"
#include "formats/pcx.h"
#include "host/decode/own_pixels.h"

namespace host {

namespace {

enum class PcxForm { Rgb, Block, Planes, Packed, BlackAndWhite };

std::optional<PcxForm> form_of(int bits, int planes) {
  if (bits == 8 && (planes == 3 || planes == 4)) return PcxForm::Rgb;
  if (bits == 8 && planes == 1) return PcxForm::Block;
  if (bits == 1 && planes == 1) return PcxForm::BlackAndWhite;
  if (bits == 1 && planes <= 4) return PcxForm::Planes;
  if ((bits == 2 || bits == 4) && planes == 1) return PcxForm::Packed;
  return std::nullopt;
}

// The colours of a picture with a palette: the block at the end of a version-5 file, else a grey
// ramp, for 256 colours; the header's 16 triples for the others.
platform::PaletteFrame with_colours(const formats::PcxHeader& h, PcxForm form, std::span<const uint8_t> file,
                                    bool* block_found) {
  platform::PaletteFrame frame;
  *block_found = false;
  if (form == PcxForm::Block) {
    const size_t block = formats::kPcxPaletteBlockSize;
    *block_found = h.version == 5 && file.size() >= sizeof(formats::PcxHeader) + block &&
                   file[file.size() - block] == formats::kPcxPaletteMarker;
    for (size_t i = 0; i < 256; ++i) {
      if (*block_found) {
        const uint8_t* c = &file[file.size() - block + 1 + 3 * i];
        frame.colours[i] = {c[0], c[1], c[2]};
      } else {
        frame.colours[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
      }
    }
  } else if (form == PcxForm::BlackAndWhite) {
    frame.colours[1] = {255, 255, 255};
  } else {
    for (size_t i = 0; i < 16; ++i) frame.colours[i] = {h.palette[3 * i], h.palette[3 * i + 1], h.palette[3 * i + 2]};
  }
  return frame;
}

}  // namespace

std::optional<OwnPixels> decode_pcx_pixels(std::span<const uint8_t> file, std::string* why) {
  if (file.size() < sizeof(formats::PcxHeader)) {
    *why = "the file ends in its header";
    return std::nullopt;
  }
  const auto h = formats::header_from<formats::PcxHeader>(file);
  const LineForm lines = line_form_of(h);
  const int64_t width = lines.width, height = lines.height;
  const int bits = lines.bits, planes = lines.planes;
  const size_t plane_bytes = lines.plane_bytes;
  const std::optional<PcxForm> form = form_of(bits, planes);
  if (h.manufacturer != formats::kPcxManufacturer) {
    *why = "a damaged header";
    return std::nullopt;
  }
  if (std::string refusal = line_form_refusal("PCX", lines, form.has_value()); !refusal.empty()) {
    *why = std::move(refusal);
    return std::nullopt;
  }
  bool block_found = false;
  OwnPixels out;
  platform::PaletteFrame numbers;
  platform::Frame rgb;
  if (*form == PcxForm::Rgb) {
    rgb = platform::Frame::blank(int(width), int(height));
  } else {
    numbers = with_colours(h, *form, file, &block_found);
    numbers.width = int(width), numbers.height = int(height);
    numbers.allocate();
  }
  const size_t data_end = block_found ? file.size() - formats::kPcxPaletteBlockSize : file.size();
  formats::ByteSource source(file.subspan(sizeof(formats::PcxHeader), data_end - sizeof(formats::PcxHeader)));
  std::vector<uint8_t> line(plane_bytes * size_t(planes));
  for (int64_t y = 0; y < height; ++y) {
    if (formats::decode_pcx_line(source, line) < line.size()) {
      out.incomplete = ends_early_text(int(y), int(height));
      break;
    }
    if (*form == PcxForm::Rgb) {
      uint8_t* row = &rgb.rgb[size_t(y) * size_t(width) * 3];
      for (int64_t x = 0; x < width; ++x)
        for (size_t c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = line[c * plane_bytes + size_t(x)];
    } else {
      uint8_t* row = &numbers.pixels[size_t(y) * size_t(width)];
      for (int64_t x = 0; x < width; ++x) row[x] = colour_number(line, plane_bytes, bits, planes, int(x));
    }
  }
  if (*form == PcxForm::Rgb) out.screen = std::move(rgb);
  else out.screen = std::move(numbers);
  return out;
}

}  // namespace host
