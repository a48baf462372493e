// BMP pictures, decoded here line by line: the OS/2 and Windows headers (12, 40, 52, 56, 108 and
// 124 bytes), 1, 4 and 8 bits a pixel through a palette, 16 and 32 bits through bit masks, 24
// bits as blue, green, red, and the run-length codes of 8 and 4 bits (BI_RLE8, BI_RLE4). A
// file that ends before its last line, or uses a colour beyond its palette, is refused.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <optional>

#include "host/common/byte_fields.h"
#include "host/make/decoders.h"

namespace host {

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

std::string cut() { return damaged("it ends before its last line"); }

// One colour of a pixel stored in bit masks, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t most = 0;

  static Channel of(uint32_t mask) {
    if (mask == 0) return {};
    const int shift = std::countr_zero(mask);
    return {mask, shift, mask >> shift};
  }
  uint8_t value(uint32_t pixel) const {
    if (most == 0) return 0;
    return uint8_t((uint64_t((pixel & mask) >> shift) * 255 + most / 2) / most);
  }
};

struct Layout {
  int width = 0, height = 0;
  bool top_first = false;
  int bits = 0;
  uint32_t compression = kRgb;
  uint32_t pixels_at = 0;
  std::vector<std::array<uint8_t, 3>> palette;  // RGB
  std::array<Channel, 4> channels;              // red, green, blue, alpha (none: no alpha)
};

bool read_exactly(std::FILE* file, uint8_t* into, size_t count) { return std::fread(into, 1, count, file) == count; }

// The masks a header without them means: 16 bits as 5 each, 32 as 8 each with alpha above.
void default_masks(Layout& l) {
  if (l.bits == 16) l.channels = {Channel::of(0x7C00), Channel::of(0x03E0), Channel::of(0x001F), Channel{}};
  if (l.bits == 32)
    l.channels = {Channel::of(0xFF0000), Channel::of(0xFF00), Channel::of(0xFF), Channel::of(0xFF000000u)};
}

// As many colours as it says (all that its bits can tell when it says 0), but no more than lie
// before the pixels.
std::string read_palette(std::FILE* file, Layout& l, size_t entry_size, uint32_t used, size_t header_end) {
  if (l.bits > 8) return {};
  const uint32_t colours =
      uint32_t(std::min<uint64_t>(used ? used : 1u << l.bits, (l.pixels_at - header_end) / entry_size));
  if (colours > 256) return damaged("its palette claims more than 256 colours");
  std::array<uint8_t, 4> entry{};
  for (uint32_t i = 0; i < colours; ++i) {
    if (!read_exactly(file, entry.data(), entry_size)) return damaged("its palette is cut");
    l.palette.push_back({entry[2], entry[1], entry[0]});
  }
  return {};
}

// The headers and the palette; the file is then at the palette's end.
std::string read_layout(std::FILE* file, Layout& l) {
  std::vector<uint8_t> h(kFileHeader + 4);
  if (!read_exactly(file, h.data(), h.size())) return damaged("it ends before its size is told");
  l.pixels_at = little_endian(h, 10, 4);
  const uint32_t info = little_endian(h, 14, 4);
  if (info != 12 && info != 40 && info != 52 && info != 56 && info != 108 && info != 124)
    return damaged("a BMP header of " + std::to_string(info) + " bytes");
  // 40-byte headers of bit-field pictures keep their three masks after them.
  h.resize(kFileHeader + info + 12);
  if (!read_exactly(file, h.data() + kFileHeader + 4, info - 4)) return damaged("it ends before its size is told");
  int64_t width = 0, height = 0;
  uint32_t used = 0;
  if (info == 12) {
    width = little_endian(h, 18, 2), height = little_endian(h, 20, 2), l.bits = int(little_endian(h, 24, 2));
  } else {
    width = int32_t(little_endian(h, 18, 4)), height = int32_t(little_endian(h, 22, 4));
    l.bits = int(little_endian(h, 28, 2)), l.compression = little_endian(h, 30, 4), used = little_endian(h, 46, 4);
  }
  l.top_first = height < 0;
  if (std::string why = size_refusal(width, height < 0 ? -height : height); !why.empty()) return why;
  l.width = int(width), l.height = int(height < 0 ? -height : height);
  const bool run_length = l.compression == kRle8 || l.compression == kRle4;
  if (l.compression > kBitFields)
    return damaged("a BMP compression this tool does not read (" + std::to_string(l.compression) + ")");
  if (run_length && l.bits != (l.compression == kRle8 ? 8 : 4))
    return damaged("its bits a pixel do not match its compression");
  if (run_length && l.top_first) return damaged("a run-length BMP must be stored bottom line first");
  if (l.compression == kBitFields && l.bits != 16 && l.bits != 32)
    return damaged("bit masks on " + std::to_string(l.bits) + " bits a pixel");
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32)
    return damaged(std::to_string(l.bits) + " bits a pixel");
  default_masks(l);
  if (l.compression == kBitFields) {
    if (info == 40 && !read_exactly(file, h.data() + kFileHeader + info, 12)) return damaged("its bit masks are cut");
    l.channels = {Channel::of(little_endian(h, 54, 4)), Channel::of(little_endian(h, 58, 4)),
                  Channel::of(little_endian(h, 62, 4)), info >= 56 ? Channel::of(little_endian(h, 66, 4)) : Channel{}};
  }
  const size_t header_end = kFileHeader + info + (info == 40 && l.compression == kBitFields ? 12 : 0);
  if (l.pixels_at < header_end) return damaged("its pixels would lie within its header");
  return read_palette(file, l, info == 12 ? 3 : 4, used, header_end);
}

size_t line_bytes(const Layout& l) { return (size_t(l.width) * size_t(l.bits) + 31) / 32 * 4; }

uint32_t stored_pixel(const uint8_t* line, int x, int bits) {
  switch (bits) {
    case 1: return (line[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (line[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    case 8: return line[x];
    case 16: return uint32_t(line[2 * x]) | uint32_t(line[2 * x + 1]) << 8;
    case 24: return uint32_t(line[3 * x]) | uint32_t(line[3 * x + 1]) << 8 | uint32_t(line[3 * x + 2]) << 16;
    default:
      return uint32_t(line[4 * x]) | uint32_t(line[4 * x + 1]) << 8 | uint32_t(line[4 * x + 2]) << 16 |
             uint32_t(line[4 * x + 3]) << 24;
  }
}

// The next stored line; the last line's padding may be left out.
bool read_line(std::FILE* file, std::vector<uint8_t>& line, int n, const Layout& l) {
  const size_t needed = n + 1 < l.height ? line.size() : (size_t(l.width) * size_t(l.bits) + 7) / 8;
  return std::fread(line.data(), 1, line.size(), file) >= needed;
}

// Whether any pixel has alpha other than 0: a picture whose alpha is 0 throughout was written by
// a program that leaves the byte unused, and is opaque.
std::optional<bool> any_alpha(std::FILE* file, const Layout& l) {
  std::vector<uint8_t> line(line_bytes(l));
  for (int n = 0; n < l.height; ++n) {
    if (!read_line(file, line, n, l)) return std::nullopt;
    for (int x = 0; x < l.width; ++x)
      if (l.channels[3].value(stored_pixel(line.data(), x, l.bits)) != 0) return true;
  }
  return false;
}

std::string plain_lines(std::FILE* file, const Layout& l, PictureRows& rows) {
  bool alpha = l.bits >= 16 && l.channels[3].mask != 0;
  if (alpha) {
    const std::optional<bool> any = any_alpha(file, l);
    if (!any) return cut();
    alpha = *any;
    if (std::fseek(file, long(l.pixels_at), SEEK_SET) != 0) return cut();
  }
  std::vector<uint8_t> line(line_bytes(l)), rgb(size_t(l.width) * 3);
  rows.begin(l.width, l.height, 1);
  for (int n = 0; n < l.height; ++n) {
    if (!read_line(file, line, n, l)) return cut();
    for (int x = 0; x < l.width; ++x) {
      const uint32_t pixel = stored_pixel(line.data(), x, l.bits);
      uint8_t* p = &rgb[3 * size_t(x)];
      if (l.bits <= 8) {
        if (pixel >= l.palette.size()) return damaged("a colour outside its palette");
        std::copy_n(l.palette[pixel].begin(), 3, p);
        continue;
      }
      const unsigned a = alpha ? l.channels[3].value(pixel) : 255;
      for (int c = 0; c < 3; ++c) {
        const unsigned v = l.bits == 24 ? (pixel >> (8 * (2 - c))) & 0xFF : l.channels[size_t(c)].value(pixel);
        p[c] = uint8_t((v * a + 127) / 255);
      }
    }
    rows.put(l.top_first ? n : l.height - 1 - n, 0, 1, rgb);
  }
  return {};
}

// The run-length codes, bottom line first: each line goes to the rows once the codes leave it.
// Pixels the codes leave out (a delta, an early end of line or of the picture) show palette
// colour 0; pixels past a line's end or above the top are left out, as other readers do.
class RunLengthLines {
 public:
  RunLengthLines(std::FILE* file, const Layout& l, PictureRows& rows)
      : file_(file), l_(l), rows_(rows), blank_(size_t(l.width) * 3) {
    for (size_t x = 0; x < size_t(l.width); ++x) std::copy_n(l.palette[0].begin(), 3, &blank_[3 * x]);
    line_ = blank_;
  }

  // Runs the codes to their end; answers why they stopped short, empty when they did not.
  std::string run() {
    rows_.begin(l_.width, l_.height, 1);
    const bool four = l_.compression == kRle4;
    uint8_t code[2];
    for (;;) {
      if (!read_exactly(file_, code, 2)) return past_the_end();
      if (code[0] > 0) {  // a run of one value, or of two nibbles in turn
        for (int i = 0; i < code[0]; ++i)
          if (!put(four ? (i % 2 ? code[1] & 15 : code[1] >> 4) : code[1])) return outside();
        continue;
      }
      if (code[1] == 0) {  // end of line
        move_to(0, line_number_ + 1);
      } else if (code[1] == 1) {  // end of picture
        move_to(0, l_.height);
        return {};
      } else if (code[1] == 2) {  // delta
        uint8_t delta[2];
        if (!read_exactly(file_, delta, 2)) return past_the_end();
        move_to(std::min(x_ + delta[0], l_.width), line_number_ + delta[1]);
      } else {  // code[1] pixels as they stand, padded to a 16-bit boundary
        const size_t bytes = four ? (code[1] + 1u) / 2 : code[1];
        uint8_t stored[256];
        if (!read_exactly(file_, stored, bytes + bytes % 2)) return past_the_end();
        for (int i = 0; i < code[1]; ++i) {
          const uint8_t byte = stored[four ? i / 2 : i];
          if (!put(four ? (i % 2 ? byte & 15 : byte >> 4) : byte)) return outside();
        }
      }
    }
  }

 private:
  bool put(int index) {
    if (size_t(index) >= l_.palette.size()) return false;
    if (x_ < l_.width && line_number_ < l_.height)
      std::copy_n(l_.palette[size_t(index)].begin(), 3, &line_[3 * size_t(x_)]);
    x_ = std::min(x_ + 1, l_.width);
    return true;
  }
  // To column x of a line at or above this one (counted from the bottom): the lines left go out.
  void move_to(int x, int line_number) {
    line_number = std::min(line_number, l_.height);
    if (line_number > line_number_) {
      if (line_number_ < l_.height) rows_.put(l_.height - 1 - line_number_, 0, 1, line_);
      for (int n = line_number_ + 1; n < line_number; ++n) rows_.put(l_.height - 1 - n, 0, 1, blank_);
      line_ = blank_;
      line_number_ = line_number;
    }
    x_ = x;
  }
  static std::string past_the_end() { return damaged("its codes run past the end of the file"); }
  static std::string outside() { return damaged("a colour outside its palette"); }

  std::FILE* file_;
  const Layout& l_;
  PictureRows& rows_;
  std::vector<uint8_t> blank_, line_;
  int x_ = 0, line_number_ = 0;
};

}  // namespace

std::string decode_bmp(std::FILE* file, PictureRows& rows) {
  Layout layout;
  if (std::string why = read_layout(file, layout); !why.empty()) return why;
  if (std::fseek(file, long(layout.pixels_at), SEEK_SET) != 0) return cut();
  if (layout.compression == kRle8 || layout.compression == kRle4) {
    if (layout.palette.empty()) return damaged("its palette is cut");
    return RunLengthLines(file, layout, rows).run();
  }
  return plain_lines(file, layout, rows);
}

}  // namespace host
