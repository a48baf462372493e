// The PNG writer: colours to palette indices, rows packed and filtered, one zlib stream through
// libdeflate, the chunks around it.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/png.h"

namespace host {

namespace {

using platform::Frame;

// Palette indices for every pixel; nullopt past 256 colours.
struct IndexedFrame {
  std::vector<uint32_t> palette;  // 0xRRGGBB, in order of first appearance
  std::vector<uint8_t> index;
};

// Open addressing over 1024 slots keeps the table at most a quarter full.
class ColourTable {
 public:
  // The colour's index, added when new; -1 when the palette is full.
  int index_of(uint32_t rgb, std::vector<uint32_t>& palette) {
    uint32_t slot = (rgb * 0x9E3779B1u) >> (32 - kBits);
    for (;; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == rgb + 1) return values_[slot];
      if (keys_[slot] != 0) continue;
      if (palette.size() == 256) return -1;
      keys_[slot] = rgb + 1;
      values_[slot] = uint8_t(palette.size());
      palette.push_back(rgb);
      return values_[slot];
    }
  }

 private:
  static constexpr int kBits = 10;
  static constexpr uint32_t kSlots = 1u << kBits;
  std::array<uint32_t, kSlots> keys_{};  // colour + 1; 0 is a free slot
  std::array<uint8_t, kSlots> values_{};
};

std::optional<IndexedFrame> index_colours(const Frame& frame) {
  IndexedFrame out;
  const size_t pixels = size_t(frame.width) * size_t(frame.height);
  out.index.resize(pixels);
  ColourTable table;
  const uint8_t* p = frame.rgb.data();
  uint32_t last = 0xFFFFFFFFu;  // no colour: screens come in runs, so most pixels stop here
  uint8_t last_index = 0;
  for (size_t i = 0; i < pixels; ++i, p += 3) {
    const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (rgb != last) {
      const int k = table.index_of(rgb, out.palette);
      if (k < 0) return std::nullopt;
      last = rgb;
      last_index = uint8_t(k);
    }
    out.index[i] = last_index;
  }
  return out;
}

int bit_depth_for(size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// Packs a line of indices at `depth` bits, the leftmost pixel in the high bits.
void pack_line(const uint8_t* index, int width, int depth, uint8_t* out) {
  if (depth == 8) {
    std::copy(index, index + width, out);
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

// The image data before compression: each line's filter byte and bytes.
std::vector<uint8_t> filtered_lines(const std::vector<uint8_t>& lines, int height, size_t line_bytes, size_t bpp,
                                    PngFilter filter) {
  std::vector<uint8_t> out(size_t(height) * (line_bytes + 1));
  std::vector<uint8_t> scratch(line_bytes + 1);
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = &lines[size_t(y) * line_bytes];
    const uint8_t* above = y > 0 ? line - line_bytes : nullptr;
    PngFilter f = filter;
    if (f == PngFilter::Adaptive) f = cheapest_filter(line, above, line_bytes, bpp, scratch.data());
    filter_line(f, line, above, line_bytes, bpp, &out[size_t(y) * (line_bytes + 1)]);
  }
  return out;
}

// The lines packed straight behind their filter bytes (0, none).
std::vector<uint8_t> unfiltered_indexed_lines(const IndexedFrame& indexed, int width, int height, int depth,
                                              size_t line_bytes) {
  std::vector<uint8_t> out(size_t(height) * (line_bytes + 1));
  for (int y = 0; y < height; ++y) {
    uint8_t* line = &out[size_t(y) * (line_bytes + 1)];
    line[0] = 0;
    pack_line(&indexed.index[size_t(y) * size_t(width)], width, depth, line + 1);
  }
  return out;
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

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
  put32(out, uint32_t(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  put32(out, libdeflate_crc32(0, &out[start], out.size() - start));
}

}  // namespace

std::vector<uint8_t> encode_png(const Frame& frame, PngTuning tuning) {
  if (frame.width <= 0 || frame.height <= 0 || frame.rgb.size() < size_t(frame.width) * size_t(frame.height) * 3)
    return {};
  std::optional<IndexedFrame> indexed = index_colours(frame);
  const int depth = indexed ? bit_depth_for(indexed->palette.size()) : 8;
  const size_t line_bytes = indexed ? (size_t(frame.width) * size_t(depth) + 7) / 8 : size_t(frame.width) * 3;

  std::vector<uint8_t> raw;
  if (indexed && tuning.filter == PngFilter::Unfiltered) {
    raw = unfiltered_indexed_lines(*indexed, frame.width, frame.height, depth, line_bytes);
  } else if (indexed) {
    std::vector<uint8_t> lines(line_bytes * size_t(frame.height));
    for (int y = 0; y < frame.height; ++y) {
      pack_line(&indexed->index[size_t(y) * size_t(frame.width)], frame.width, depth, &lines[size_t(y) * line_bytes]);
    }
    raw = filtered_lines(lines, frame.height, line_bytes, 1, tuning.filter);
  } else {
    raw = filtered_lines(frame.rgb, frame.height, line_bytes, 3, tuning.filter);
  }
  if (indexed) indexed->index = {};

  libdeflate_compressor* z = compressor(tuning.level);
  if (!z) return {};
  std::vector<uint8_t> idat(libdeflate_zlib_compress_bound(z, raw.size()));
  idat.resize(libdeflate_zlib_compress(z, raw.data(), raw.size(), idat.data(), idat.size()));
  if (idat.empty()) return {};

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(idat.size() + 1024);
  std::vector<uint8_t> header;
  put32(header, uint32_t(frame.width));
  put32(header, uint32_t(frame.height));
  // Bit depth, colour type (3 palette, 2 RGB), compression, filter method, no interlace.
  header.insert(header.end(), {uint8_t(depth), uint8_t(indexed ? 3 : 2), 0, 0, 0});
  put_chunk(png, "IHDR", header.data(), header.size());
  if (indexed) {
    std::vector<uint8_t> plte;
    for (uint32_t c : indexed->palette) plte.insert(plte.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    put_chunk(png, "PLTE", plte.data(), plte.size());
  }
  put_chunk(png, "IDAT", idat.data(), idat.size());
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}

bool write_png(const std::filesystem::path& path, const Frame& frame) {
  const std::vector<uint8_t> png = encode_png(frame);
  if (png.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return (std::fclose(f) == 0) && written;
}

}  // namespace host
