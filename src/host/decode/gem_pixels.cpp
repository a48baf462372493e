// GEM bit images: every record kind (bit strings, solid runs, pattern runs, line repetition). One
// plane shows a set bit as ink on paper, as GEM programs and the peers show it; 2 to 4 planes take
// the colours of an XIMG palette in the header (levels 0-1000) or else GEM's 16 standard colours,
// white first; 8 planes take an XIMG palette or else a grey scale, as ffmpeg shows them.
#include <algorithm>
#include <array>
#include <vector>

#include "host/decode/own_pixels.h"

namespace host {

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr uint8_t kPatternRun = 0x00;
constexpr uint8_t kBitString = 0x80;
constexpr uint8_t kLineRepeatMark = 0xFF;

// GEM's colours of 4 planes: white, the bright colours, light and dark grey, the dark colours, black.
constexpr platform::Rgb kGemColours[16] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                           {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {174, 174, 174},
                                           {85, 85, 85},    {174, 0, 0},   {0, 174, 0},   {174, 174, 0},
                                           {0, 0, 174},     {174, 0, 174}, {0, 174, 174}, {0, 0, 0}};

uint16_t big_endian(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// The scan lines of the file's records, one plane each. A record that runs past the end of a line
// is cut there.
class GemLines {
 public:
  GemLines(std::span<const uint8_t> records, size_t line_bytes, size_t pattern_length)
      : in_(records), line_(line_bytes), pattern_length_(pattern_length) {}

  // The next scan line and how many picture lines show it; nullopt once the file ends or a
  // record is damaged (*damaged tells which).
  std::optional<size_t> next(bool* damaged) {
    size_t repeat = 1;
    at_ = 0;
    while (at_ < line_.size()) {
      if (in_.empty()) return std::nullopt;
      const uint8_t kind = take();
      if (kind == kPatternRun) {
        if (in_.empty()) return std::nullopt;
        const uint8_t times = take();
        if (times == 0) {
          if (in_.size() < 2) return std::nullopt;
          if (take() != kLineRepeatMark) return *damaged = true, std::nullopt;
          repeat = std::max<size_t>(take(), 1);
          continue;
        }
        if (in_.size() < pattern_length_) return std::nullopt;
        const std::span<const uint8_t> pattern = in_.first(pattern_length_);
        in_ = in_.subspan(pattern_length_);
        for (size_t i = 0; i < size_t(times) * pattern_length_ && at_ < line_.size(); ++i)
          line_[at_++] = pattern[i % pattern_length_];
      } else if (kind == kBitString) {
        if (in_.empty()) return std::nullopt;
        const size_t count = take();
        if (in_.size() < count) return std::nullopt;
        for (size_t i = 0; i < count && at_ < line_.size(); ++i) line_[at_++] = in_[i];
        in_ = in_.subspan(count);
      } else {
        // A solid run: bit 7 the value of every bit, the rest the count of bytes.
        const uint8_t value = (kind & 0x80) ? 0xFF : 0x00;
        for (size_t i = 0; i < size_t(kind & 0x7F) && at_ < line_.size(); ++i) line_[at_++] = value;
      }
    }
    return repeat;
  }
  std::span<const uint8_t> line() const { return line_; }

 private:
  uint8_t take() {
    const uint8_t b = in_[0];
    in_ = in_.subspan(1);
    return b;
  }

  std::span<const uint8_t> in_;
  std::vector<uint8_t> line_;
  size_t pattern_length_;
  size_t at_ = 0;
};

uint8_t reversed(uint8_t v) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = uint8_t(r | (((v >> i) & 1) << (7 - i)));
  return r;
}

// An XIMG header (the mark, an RGB colour model, then a triple of levels 0-1000 a colour) names
// the colours; nullopt for a header without one.
std::optional<std::array<platform::Rgb, 256>> ximg_colours(std::span<const uint8_t> header, size_t colours) {
  constexpr size_t kPaletteAt = 22;
  if (header.size() < kPaletteAt + 6 * colours || !std::equal(header.begin() + 16, header.begin() + 20, "XIMG") ||
      big_endian(header, 20) != 0)
    return std::nullopt;
  std::array<platform::Rgb, 256> palette{};
  for (size_t i = 0; i < colours; ++i) {
    const auto level = [&](size_t c) {
      const unsigned v = std::min<unsigned>(big_endian(header, kPaletteAt + 6 * i + 2 * c), 1000);
      return uint8_t((v * 255 + 500) / 1000);
    };
    palette[i] = {level(0), level(1), level(2)};
  }
  return palette;
}

std::array<platform::Rgb, 256> colours_of(std::span<const uint8_t> header, size_t planes) {
  std::array<platform::Rgb, 256> palette{};
  if (planes == 1) {
    palette[0] = {255, 255, 255};  // paper; colour 1, ink, is black
    return palette;
  }
  if (const auto named = ximg_colours(header, size_t(1) << planes)) return *named;
  if (planes == 8) {
    for (size_t i = 0; i < 256; ++i) {
      const auto v = uint8_t(255 - reversed(uint8_t(i)));
      palette[i] = {v, v, v};
    }
  } else {
    std::copy(std::begin(kGemColours), std::end(kGemColours), palette.begin());
  }
  return palette;
}

}  // namespace

std::optional<OwnPixels> decode_gem_pixels(std::span<const uint8_t> file, std::string* why) {
  if (file.size() < kHeaderBytes) {
    *why = "the file ends in its header";
    return std::nullopt;
  }
  const size_t header_words = big_endian(file, 2), planes = big_endian(file, 4), pattern = big_endian(file, 6);
  const int width = big_endian(file, 12), height = big_endian(file, 14);
  if (!(planes >= 1 && planes <= 4) && planes != 8) {
    *why = "the host decodes GEM IMG files of 1 to 4 or 8 planes, not " + std::to_string(planes);
    return std::nullopt;
  }
  if (width == 0 || height == 0 || pattern == 0 || header_words < kHeaderBytes / 2) {
    *why = "a damaged header";
    return std::nullopt;
  }
  if (uint64_t(width) * uint64_t(height) > kMostOwnPixels) {
    *why = "the header claims " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the host decodes";
    return std::nullopt;
  }
  OwnPixels out;
  platform::PaletteFrame numbers;
  numbers.width = width, numbers.height = height;
  const size_t data = std::min(file.size(), header_words * 2);
  numbers.colours = colours_of(file.first(data), planes);
  numbers.allocate();
  GemLines lines(file.subspan(data), size_t(width + 7) / 8, pattern);
  std::vector<uint8_t> index(size_t(width), 0);
  for (int y = 0; y < height;) {
    std::fill(index.begin(), index.end(), 0);
    size_t repeat = 1;
    for (size_t plane = 0; plane < planes; ++plane) {
      bool damaged = false;
      const std::optional<size_t> asked = lines.next(&damaged);
      if (!asked) {
        out.incomplete =
            damaged ? "a damaged record in picture line " + std::to_string(y + 1) + " of " + std::to_string(height)
                    : ends_early_text(y, height);
        out.screen = std::move(numbers);
        return out;
      }
      if (plane == 0) repeat = *asked;
      for (int x = 0; x < width; ++x)
        index[size_t(x)] = uint8_t(index[size_t(x)] | (((lines.line()[size_t(x) / 8] >> (7 - x % 8)) & 1) << plane));
    }
    for (size_t r = 0; r < repeat && y < height; ++r, ++y)
      std::copy(index.begin(), index.end(), numbers.pixels.begin() + ptrdiff_t(y) * width);
  }
  out.screen = std::move(numbers);
  return out;
}

}  // namespace host
