// GEM bit images of one plane: every record kind (bit strings, solid runs, pattern runs, line
// repetition), a set bit ink on paper, as GEM programs and the peers show them.
#include <algorithm>
#include <vector>

#include "host/decode/own_pixels.h"

namespace host {

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr uint8_t kPatternRun = 0x00;
constexpr uint8_t kBitString = 0x80;
constexpr uint8_t kLineRepeatMark = 0xFF;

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

}  // namespace

std::optional<OwnPixels> decode_gem_pixels(std::span<const uint8_t> file, std::string* why) {
  if (file.size() < kHeaderBytes) {
    *why = "the file ends in its header";
    return std::nullopt;
  }
  const size_t header_words = big_endian(file, 2), planes = big_endian(file, 4), pattern = big_endian(file, 6);
  const int width = big_endian(file, 12), height = big_endian(file, 14);
  if (planes != 1) {
    *why = "the host decodes GEM IMG files of one plane, not " + std::to_string(planes);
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
  numbers.colours[0] = {255, 255, 255};  // paper; colour 1, ink, is black
  numbers.allocate();
  const size_t data = std::min(file.size(), header_words * 2);
  GemLines lines(file.subspan(data), size_t(width + 7) / 8, pattern);
  for (int y = 0; y < height;) {
    bool damaged = false;
    const std::optional<size_t> repeat = lines.next(&damaged);
    if (!repeat) {
      out.incomplete =
          damaged ? "a damaged record in picture line " + std::to_string(y + 1) + " of " + std::to_string(height)
                  : ends_early_text(y, height);
      break;
    }
    for (size_t r = 0; r < *repeat && y < height; ++r, ++y) {
      uint8_t* row = &numbers.pixels[size_t(y) * size_t(width)];
      for (int x = 0; x < width; ++x) row[x] = (lines.line()[size_t(x) / 8] >> (7 - x % 8)) & 1;
    }
  }
  out.screen = std::move(numbers);
  return out;
}

}  // namespace host
