/*
 * Decodes a run-length BMP held whole in memory into a frame. The signature, header size and
 * compression are checked first, then the layout and palette are read, and only then are the codes
 * run; each step relies on what the one before it has established. The decoder starts from a frame
 * filled with palette colour 0 and moves a pen over it from the bottom line up, so pixels the
 * codes skip keep that colour.
 */
#include "host/make/bmp_rle.h"

#include <algorithm>
#include <vector>

#include "host/common/byte_fields.h"

namespace host {

namespace {

using Bytes = std::span<const uint8_t>;

constexpr size_t kFileHeader = 14;
constexpr uint32_t kRle8 = 1, kRle4 = 2;

struct Layout {
  int width = 0, height = 0;
  bool four_bits = false;
  std::vector<platform::Rgb> palette;
  size_t pixels_at = 0;
};

// Needs the 54 bytes that is_run_length_bmp has checked for: the last field read here ends at byte
// 49.
std::optional<Layout> layout_of(Bytes b, std::string& why) {
  const uint32_t info = little_endian(b, 14, 4);
  const int32_t width = int32_t(little_endian(b, 18, 4)), height = int32_t(little_endian(b, 22, 4));
  const uint32_t bits = little_endian(b, 28, 2), compression = little_endian(b, 30, 4), used = little_endian(b, 46, 4);
  Layout l{width, height, compression == kRle4, {}, little_endian(b, 10, 4)};
  if (width <= 0 || height <= 0) why = "a run-length BMP must be stored bottom line first";
  if (bits != (l.four_bits ? 4u : 8u)) why = "its bits a pixel do not match its compression";
  if (!why.empty()) return std::nullopt;
  // A count of 0 means the full palette, 256 colours for 8 bits and 16 for 4, so the palette has
  // at least one entry and RunDecoder may use palette[0].
  const uint32_t colours = used ? used : 1u << bits;
  // Summed in 64 bits: a header size near 2^32 would wrap in 32 bits and pass the check below.
  const uint64_t palette_at = kFileHeader + uint64_t(info);
  if (colours > (1u << bits) || palette_at + 4 * uint64_t(colours) > b.size()) why = "its palette is cut";
  if (!why.empty()) return std::nullopt;
  for (uint32_t i = 0; i < colours; ++i) {
    const size_t at = size_t(palette_at) + 4 * i;
    l.palette.push_back({b[at + 2], b[at + 1], b[at]});
  }
  return l;
}

// The decoder's position: x across, line counted from the bottom.
struct Pen {
  int x = 0, line = 0;
};

class RunDecoder {
 public:
  RunDecoder(Bytes b, const Layout& l) : b_(b), l_(l), frame_(platform::Frame::blank(l.width, l.height)) {
    for (int y = 0; y < l.height; ++y)
      for (int x = 0; x < l.width; ++x) frame_.set(x, y, l.palette[0]);
  }

  // Runs the codes to their end; answers why it stopped short, empty when it did not.
  std::string run() {
    size_t at = l_.pixels_at;
    while (true) {
      if (at + 2 > b_.size()) return "its codes run past the end of the file";
      const uint8_t count = b_[at], value = b_[at + 1];
      at += 2;
      if (count > 0) {
        for (int i = 0; i < count; ++i) {
          // With 4 bits the nibbles take turns, high one first: count 5 and value 0x12 give 1, 2,
          // 1, 2, 1.
          if (!put(l_.four_bits ? (i % 2 ? value & 15 : value >> 4) : value)) return outside();
        }
        continue;
      }
      if (value == 0) {  // end of line
        pen_ = {0, std::min(pen_.line + 1, l_.height)};
      } else if (value == 1) {  // end of picture
        return {};
      } else if (value == 2) {  // delta
        if (at + 2 > b_.size()) return "its codes run past the end of the file";
        pen_ = {std::min(pen_.x + b_[at], l_.width), std::min(pen_.line + b_[at + 1], l_.height)};
        at += 2;
      } else {  // value pixels as they stand, padded to a 16-bit boundary
        const size_t bytes = l_.four_bits ? (value + 1u) / 2 : value;
        // The padding byte is not required here; if it is absent, the check at the top of the loop
        // stops the run.
        if (at + bytes > b_.size()) return "its codes run past the end of the file";
        for (int i = 0; i < value; ++i) {
          const uint8_t byte = b_[at + size_t(l_.four_bits ? i / 2 : i)];
          if (!put(l_.four_bits ? (i % 2 ? byte & 15 : byte >> 4) : byte)) return outside();
        }
        at += bytes + bytes % 2;
      }
    }
  }

  platform::Frame take() { return std::move(frame_); }

 private:
  // A pixel past the line's end or above the top is left out, as other readers do.
  bool put(int index) {
    // Tested before the position, so a bad index is refused even where its pixel would not show.
    if (size_t(index) >= l_.palette.size()) return false;
    if (pen_.x < l_.width && pen_.line < l_.height)
      frame_.set(pen_.x, l_.height - 1 - pen_.line, l_.palette[size_t(index)]);
    pen_.x = std::min(pen_.x + 1, l_.width);
    return true;
  }
  static std::string outside() { return "a colour outside its palette"; }

  Bytes b_;
  // A reference: the layout must outlive the decoder.
  const Layout& l_;
  platform::Frame frame_;
  Pen pen_;
};

}  // namespace

bool is_run_length_bmp(std::span<const uint8_t> b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || little_endian(b, 14, 4) < 40) return false;
  const uint32_t compression = little_endian(b, 30, 4);
  return compression == kRle8 || compression == kRle4;
}

DecodedBmp decode_run_length_bmp(std::span<const uint8_t> bytes) {
  if (!is_run_length_bmp(bytes)) return {std::nullopt, "not a run-length BMP"};
  std::string why;
  const std::optional<Layout> layout = layout_of(bytes, why);
  if (!layout) return {std::nullopt, why};
  RunDecoder decoder(bytes, *layout);
  if (std::string stopped = decoder.run(); !stopped.empty()) return {std::nullopt, stopped};
  return {decoder.take(), {}};
}

}  // namespace host
