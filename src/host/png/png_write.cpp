// The PNG writer: colours to palette indices, rows packed and filtered, one zlib stream through
// libdeflate, the chunks around it.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/png/png.h"

namespace host {

namespace {

using platform::Frame;

// Bytes left as they come: each is written before it is read.
using Bytes = std::unique_ptr<uint8_t[]>;
Bytes uninitialised(size_t n) { return Bytes(new uint8_t[n]); }

// Open addressing over 1024 slots keeps the table at most a quarter full.
class ColourTable {
 public:
  // The colour's index, added when new; -1 when the palette is full.
  int index_of(uint32_t rgb) {
    uint32_t slot = (rgb * 0x9E3779B1u) >> (32 - kBits);
    for (;; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == rgb + 1) return values_[slot];
      if (keys_[slot] != 0) continue;
      if (size_ == 256) return -1;
      keys_[slot] = rgb + 1;
      values_[slot] = uint8_t(size_);
      palette_[size_++] = rgb;
      return values_[slot];
    }
  }
  size_t size() const { return size_; }
  uint32_t colour(size_t i) const { return palette_[i]; }  // 0xRRGGBB

 private:
  static constexpr int kBits = 10;
  static constexpr uint32_t kSlots = 1u << kBits;
  std::array<uint32_t, kSlots> keys_{};  // colour + 1; 0 is a free slot
  std::array<uint8_t, kSlots> values_{};
  std::array<uint32_t, 256> palette_{};  // in order of first appearance
  size_t size_ = 0;
};

// One line of pixels to indices; false past 256 colours.
bool index_line(const uint8_t* rgb, int width, ColourTable& table, uint8_t* out) {
  for (int x = 0; x < width; ++x, rgb += 3) {
    const int k = table.index_of(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    if (k < 0) return false;
    out[x] = uint8_t(k);
  }
  return true;
}

int bit_depth_for(size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// Packs a line of indices at `depth` bits, the leftmost pixel in the high bits. `out` may be
// `index` itself or lie before it: each byte is written after the indices it holds are read.
void pack_line(const uint8_t* index, int width, int depth, uint8_t* out) {
  if (depth == 8) {
    std::memmove(out, index, size_t(width));
    return;
  }
  const int per_byte = 8 / depth;
  for (int x = 0; x < width; x += per_byte) {
    uint8_t byte = 0;
    const int n = std::min(per_byte, width - x);
    for (int k = 0; k < n; ++k) byte = uint8_t(byte | index[x + k] << (8 - depth * (k + 1)));
    *out++ = byte;
  }
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// One filtered line: the filter type byte, then the bytes. `bpp` is the filter's byte distance.
void filter_line(PngFilter filter, const uint8_t* line, const uint8_t* above, size_t bytes, size_t bpp, uint8_t* out) {
  out[0] = uint8_t(filter);
  uint8_t* d = out + 1;
  for (size_t i = 0; i < bytes; ++i) {
    const uint8_t a = i >= bpp ? line[i - bpp] : 0, b = above ? above[i] : 0;
    const uint8_t c = above && i >= bpp ? above[i - bpp] : 0;
    switch (filter) {
      case PngFilter::Sub: d[i] = uint8_t(line[i] - a); break;
      case PngFilter::Up: d[i] = uint8_t(line[i] - b); break;
      case PngFilter::Paeth: d[i] = uint8_t(line[i] - paeth(a, b, c)); break;
      default: d[i] = line[i]; break;
    }
  }
}

// The filter of the smallest sum of bytes taken as signed, the usual guess for deflate.
PngFilter cheapest_filter(const uint8_t* line, const uint8_t* above, size_t bytes, size_t bpp, uint8_t* scratch) {
  PngFilter best = PngFilter::Unfiltered;
  uint64_t best_cost = UINT64_MAX;
  for (PngFilter f : {PngFilter::Unfiltered, PngFilter::Sub, PngFilter::Up, PngFilter::Paeth}) {
    filter_line(f, line, above, bytes, bpp, scratch);
    uint64_t cost = 0;
    for (size_t i = 1; i <= bytes; ++i) cost += uint64_t(std::abs(int(int8_t(scratch[i]))));
    if (cost < best_cost) best_cost = cost, best = f;
  }
  return best;
}

// The image data before compression: each line's filter byte and bytes, from `lines` of
// `line_bytes` each, `stride` apart.
Bytes filtered_lines(const uint8_t* lines, size_t stride, int height, size_t line_bytes, size_t bpp, PngFilter filter) {
  Bytes out = uninitialised(size_t(height) * (line_bytes + 1));
  Bytes scratch = uninitialised(line_bytes + 1);
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = lines + size_t(y) * stride;
    const uint8_t* above = y > 0 ? line - stride : nullptr;
    PngFilter f = filter;
    if (f == PngFilter::Adaptive) f = cheapest_filter(line, above, line_bytes, bpp, scratch.get());
    filter_line(f, line, above, line_bytes, bpp, &out[size_t(y) * (line_bytes + 1)]);
  }
  return out;
}

// A frame as palette indices, one line after another, each behind a byte for its filter type.
struct IndexedFrame {
  ColourTable colours;
  std::vector<uint8_t> lines;  // height x (1 + width) bytes, indices not yet packed
};

std::unique_ptr<IndexedFrame> index_colours(const Frame& frame) {
  auto indexed = std::make_unique<IndexedFrame>();
  const size_t stride = size_t(frame.width) + 1;
  indexed->lines.resize(size_t(frame.height) * stride);
  for (int y = 0; y < frame.height; ++y) {
    uint8_t* line = &indexed->lines[size_t(y) * stride];
    line[0] = uint8_t(PngFilter::Unfiltered);
    const uint8_t* rgb = &frame.rgb[size_t(y) * size_t(frame.width) * 3];
    if (!index_line(rgb, frame.width, indexed->colours, line + 1)) return nullptr;
  }
  return indexed;
}

// Colour numbers to indices in the order their colours first appear, as index_colours gives
// them for the same pixels, in the numbers' own buffer: then each line moves up behind its
// filter byte, the last line first.
std::unique_ptr<IndexedFrame> index_numbers(std::vector<uint8_t> numbers, const std::array<platform::Rgb, 256>& colours,
                                            int width, int height) {
  auto indexed = std::make_unique<IndexedFrame>();
  std::array<int, 256> index_of_number;
  index_of_number.fill(-1);
  for (uint8_t& v : numbers) {
    int& k = index_of_number[v];
    if (k < 0) k = indexed->colours.index_of(uint32_t(colours[v].r) << 16 | uint32_t(colours[v].g) << 8 | colours[v].b);
    v = uint8_t(k);
  }
  const size_t w = size_t(width), stride = w + 1;
  numbers.resize(size_t(height) * stride);
  for (size_t y = size_t(height); y-- > 0;) {
    std::memmove(&numbers[y * stride + 1], &numbers[y * w], w);
    numbers[y * stride] = uint8_t(PngFilter::Unfiltered);
  }
  indexed->lines = std::move(numbers);
  return indexed;
}

// Packs every line in place, to `line_bytes` behind its filter byte: the lines end up one after
// another at the front of the buffer.
void pack_lines(IndexedFrame& indexed, int width, int height, int depth, size_t line_bytes) {
  const size_t stride = size_t(width) + 1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = &indexed.lines[size_t(y) * stride];
    uint8_t* to = &indexed.lines[size_t(y) * (line_bytes + 1)];
    to[0] = from[0];
    pack_line(from + 1, width, depth, to + 1);
  }
}

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A compressor costs some hundred kilobytes to set up: each thread keeps its own, per level.
libdeflate_compressor* compressor(int level) {
  thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorFree>, 13> compressors;
  level = std::clamp(level, 1, 12);
  if (!compressors[size_t(level)]) compressors[size_t(level)].reset(libdeflate_alloc_compressor(level));
  return compressors[size_t(level)].get();
}

uint8_t* put32(uint8_t* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) *out++ = uint8_t(v >> shift);
  return out;
}

// A chunk whose data already stands at out + 8; answers the end of the chunk.
uint8_t* close_chunk(uint8_t* out, const char (&type)[5], size_t size) {
  put32(out, uint32_t(size));
  std::memcpy(out + 4, type, 4);
  return put32(out + 8 + size, libdeflate_crc32(0, out + 4, size + 4));
}

uint8_t* put_chunk(uint8_t* out, const char (&type)[5], const uint8_t* data, size_t size) {
  if (size) std::memcpy(out + 8, data, size);
  return close_chunk(out, type, size);
}

}  // namespace

namespace {

// The lines ready for compression: `raw_size` bytes, each line behind its filter byte.
struct RawImage {
  int width = 0, height = 0, depth = 8;
  const ColourTable* colours = nullptr;  // none: RGB
  const uint8_t* raw = nullptr;
  size_t raw_size = 0;
};

std::vector<uint8_t> png_file(const RawImage& image, int level) {
  libdeflate_compressor* z = compressor(level);
  if (!z) return {};
  const size_t palette_bytes = image.colours ? image.colours->size() * 3 : 0;
  constexpr size_t kChunkFrame = 12;  // length, type, CRC
  const size_t bound = libdeflate_zlib_compress_bound(z, image.raw_size);
  // The bound is about the size of the lines; only what is written of it is ever touched.
  const size_t capacity = 8 + (kChunkFrame + 13) + (kChunkFrame + palette_bytes) + (kChunkFrame + bound) + kChunkFrame;
  const Bytes out = uninitialised(capacity);
  uint8_t* at = out.get();
  constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(at, kSignature, sizeof kSignature);
  at += sizeof kSignature;

  uint8_t header[13];
  put32(put32(header, uint32_t(image.width)), uint32_t(image.height));
  // Bit depth, colour type (3 palette, 2 RGB), compression, filter method, no interlace.
  const uint8_t rest[] = {uint8_t(image.depth), uint8_t(image.colours ? 3 : 2), 0, 0, 0};
  std::memcpy(header + 8, rest, sizeof rest);
  at = put_chunk(at, "IHDR", header, sizeof header);
  if (image.colours) {
    uint8_t plte[256 * 3];
    for (size_t i = 0; i < image.colours->size(); ++i) {
      const uint32_t c = image.colours->colour(i);
      plte[i * 3] = uint8_t(c >> 16), plte[i * 3 + 1] = uint8_t(c >> 8), plte[i * 3 + 2] = uint8_t(c);
    }
    at = put_chunk(at, "PLTE", plte, palette_bytes);
  }
  const size_t compressed = libdeflate_zlib_compress(z, image.raw, image.raw_size, at + 8, bound);
  if (compressed == 0) return {};
  at = close_chunk(at, "IDAT", compressed);
  at = close_chunk(at, "IEND", 0);
  return std::vector<uint8_t>(out.get(), at);
}

// `release` lets the screen's pixels go once the lines no longer need them.
template <class Release>
std::vector<uint8_t> encode_indexed(IndexedFrame& indexed, int width, int height, PngTuning tuning, Release release) {
  const int depth = bit_depth_for(indexed.colours.size());
  const size_t line_bytes = (size_t(width) * size_t(depth) + 7) / 8;
  const PngFilter filter = tuning.filter.value_or(PngFilter::Unfiltered);
  release();
  pack_lines(indexed, width, height, depth, line_bytes);
  const uint8_t* raw = indexed.lines.data();
  Bytes filtered;
  if (filter != PngFilter::Unfiltered) {
    // Filters see the packed bytes of the line above: lines of `line_bytes` behind their type byte.
    filtered = filtered_lines(raw + 1, line_bytes + 1, height, line_bytes, 1, filter);
    raw = filtered.get();
  }
  return png_file({width, height, depth, &indexed.colours, raw, size_t(height) * (line_bytes + 1)}, tuning.level);
}

// `spent`, when given, is the frame itself, whose pixels go as soon as nothing needs them.
std::vector<uint8_t> encode(const Frame& frame, PngTuning tuning, Frame* spent) {
  if (frame.width <= 0 || frame.height <= 0 || frame.rgb.size() < size_t(frame.width) * size_t(frame.height) * 3)
    return {};
  const int width = frame.width, height = frame.height;
  // the frame and the file need not both be held
  const auto release = [spent] {
    if (spent) std::vector<uint8_t>().swap(spent->rgb);
  };
  if (std::unique_ptr<IndexedFrame> indexed = index_colours(frame))
    return encode_indexed(*indexed, width, height, tuning, release);
  const size_t line_bytes = size_t(width) * 3;
  const Bytes filtered =
      filtered_lines(frame.rgb.data(), line_bytes, height, line_bytes, 3, tuning.filter.value_or(PngFilter::Adaptive));
  release();
  return png_file({width, height, 8, nullptr, filtered.get(), size_t(height) * (line_bytes + 1)}, tuning.level);
}

// `spent`, when given, is the frame itself, whose pixels become the lines.
std::vector<uint8_t> encode(const platform::PaletteFrame& frame, PngTuning tuning, platform::PaletteFrame* spent) {
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() != size_t(frame.width) * size_t(frame.height))
    return {};
  std::unique_ptr<IndexedFrame> indexed =
      index_numbers(spent ? std::move(spent->pixels) : frame.pixels, frame.colours, frame.width, frame.height);
  return encode_indexed(*indexed, frame.width, frame.height, tuning, [] {});
}

}  // namespace

std::vector<uint8_t> encode_png(const Frame& frame, PngTuning tuning) { return encode(frame, tuning, nullptr); }

std::vector<uint8_t> encode_png(Frame&& frame, PngTuning tuning) { return encode(frame, tuning, &frame); }

bool write_png(const std::filesystem::path& path, const Frame& frame, WhenPresent present) {
  const std::vector<uint8_t> png = encode_png(frame);
  return !png.empty() && write_whole_file(path, png, present);
}

bool write_png(const std::filesystem::path& path, Frame&& frame, WhenPresent present) {
  const std::vector<uint8_t> png = encode_png(std::move(frame));
  return !png.empty() && write_whole_file(path, png, present);
}

std::vector<uint8_t> encode_png(const platform::PaletteFrame& frame, PngTuning tuning) {
  return encode(frame, tuning, nullptr);
}

std::vector<uint8_t> encode_png(platform::PaletteFrame&& frame, PngTuning tuning) {
  return encode(frame, tuning, &frame);
}

bool write_png(const std::filesystem::path& path, platform::PaletteFrame&& frame, WhenPresent present) {
  const std::vector<uint8_t> png = encode_png(std::move(frame));
  return !png.empty() && write_whole_file(path, png, present);
}

bool write_png(const std::filesystem::path& path, Screen&& screen, WhenPresent present) {
  return std::visit([&](auto& pixels) { return write_png(path, std::move(pixels), present); }, screen);
}

}  // namespace host
