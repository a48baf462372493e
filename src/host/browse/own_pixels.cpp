/*
 * Decodes PCX, OGF and GEM bit image files straight to a Picture of the file's own size.
 * decode_own_pixels picks the decoder from the first bytes. The PCX and OGF decoders both describe
 * their file in a RunLengthPicture, have it checked and given its colours, and pass it to
 * decode_lines, which stores each line through put_line. The GEM decoder draws its planes from
 * GemLines instead. A header that cannot be used gives an Error, while data that ends early gives
 * a Picture with the lines read so far and a warning.
 */
#include "host/browse/own_pixels.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "formats/byte_source.h"
#include "formats/ogf.h"
#include "formats/pcx.h"

namespace host::browse {

namespace {

using mavrok::Error;
using mavrok::Picture;
using mavrok::Rgb;

// The sixteen colours of the EGA and VGA at their power-on palette.
constexpr std::array<Rgb, 16> kSixteen{{{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00},
                                        {0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA},
                                        {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55},
                                        {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                                        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55},
                                        {0xFF, 0xFF, 0xFF}}};
// Black and the CGA's bright palette 1, the colours of mode 4 at its start.
constexpr std::array<Rgb, 4> kCgaFour{{{0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}}};

Error refused(std::string text) { return Error{Error::Kind::Failed, std::move(text)}; }

// Has to pass before blank() allocates the pixels. The product is taken in 64 bits: 65535 x 65535
// is 4294836225, too much for an int.
std::optional<Error> too_large(uint64_t width, uint64_t height) {
  if (width * height <= kMostOwnPixels) return std::nullopt;
  return refused("its header claims " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels, more than the 100 million decoded on the host side");
}

// Zeroed pixels mean that lines the file does not reach stay at index 0, or black in an RGB
// picture.
Picture blank(int width, int height, size_t bytes_a_pixel) {
  Picture p;
  p.width = p.screen_width = p.monitor_width = width;
  p.height = p.screen_height = p.monitor_height = height;
  p.pixels.assign(size_t(width) * size_t(height) * bytes_a_pixel, 0);
  return p;
}

// Spreads the levels evenly from 0 to 255: with 64 colours, index 1 gives 255 / 63 = 4 and index
// 63 gives 255.
std::vector<Rgb> grey_ramp(size_t colours) {
  std::vector<Rgb> ramp(colours);
  for (size_t i = 0; i < colours; ++i) {
    const auto v = uint8_t(colours > 1 ? i * 255 / (colours - 1) : 0);
    ramp[i] = {v, v, v};
  }
  return ramp;
}

// Sixteen triples of 8-bit levels; all zero says nothing, and the standard colours stand in.
std::vector<Rgb> triples(std::span<const uint8_t> bytes, size_t colours) {
  // True for an empty span as well, which is how decode_img asks for the standard colours.
  const bool says_nothing = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
  std::vector<Rgb> palette;
  for (size_t i = 0; i < colours; ++i) {
    // A block that ends early keeps the triples it has, and the standard colours fill the rest: 10
    // bytes give three triples, and entry 3 onwards is standard.
    if (says_nothing || bytes.size() < 3 * (i + 1)) {
      palette.push_back(colours == 2 ? Rgb{uint8_t(i ? 0xFF : 0), uint8_t(i ? 0xFF : 0), uint8_t(i ? 0xFF : 0)}
                        : colours == 4 ? kCgaFour[i]
                                       : kSixteen[i % 16]);
    } else {
      palette.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    }
  }
  return palette;
}

// A palette block of 256 triples; levels up to 63 are the DAC's six bits.
std::vector<Rgb> block_of_256(std::span<const uint8_t> block) {
  // Judged over the whole block, since one level of 64 or more shows that all of them are 8-bit.
  const bool six_bits = std::all_of(block.begin(), block.end(), [](uint8_t b) { return b < 64; });
  std::vector<Rgb> palette(256);
  for (size_t i = 0; i < 256; ++i) {
    auto level = [&](size_t c) {
      const uint8_t v = block[3 * i + c];
      // Repeats the top bits at the bottom so that the range is filled: 63 becomes 252 | 3 = 255,
      // and 32 becomes 128 | 2 = 130.
      return six_bits ? uint8_t(v << 2 | v >> 4) : v;
    };
    palette[i] = {level(0), level(1), level(2)};
  }
  return palette;
}

// The run-length formats' lines: planes of `plane_bytes` each, `bits` a pixel in every plane.
struct RunLengthPicture {
  // The decoder fills this from the header, and check_form has to accept it before a line is
  // decoded. data_offset and data_end bound the line data, leaving out a palette at the end of the
  // file.
  int width = 0, height = 0;
  int bits = 0, planes = 1, plane_bytes = 0;
  size_t data_offset = 0, data_end = 0;
  size_t (*decode_line)(formats::ByteSource&, std::span<uint8_t>) = nullptr;
  bool encoded = true;
  std::vector<Rgb> palette;  // the picture's colours when it has at most 256; empty: RGB planes
};

// Pixel x of a plane's bytes, `bits` wide, the leftmost pixel in the high bits.
uint8_t pixel_in_plane(const uint8_t* plane, int x, int bits) {
  // With 2 bits a pixel, pixel 5 is in byte 5 / 4 = 1, and the shift is 8 - 2 * 2 = 4, so it takes
  // bits 5 and 4.
  const int per_byte = 8 / bits;
  const int shift = 8 - bits * (x % per_byte + 1);
  return uint8_t((plane[x / per_byte] >> shift) & ((1 << bits) - 1));
}

// The line holds its planes one after another, plane_bytes apart, and padding past the width is
// skipped. check_form has made sure that each plane covers the width.
void put_line(const RunLengthPicture& form, std::span<const uint8_t> line, Picture& p, int y) {
  const size_t B = size_t(form.plane_bytes);
  // An empty palette marks an RGB picture. The first three planes are red, green and blue, and a
  // fourth is decoded but not shown.
  if (form.palette.empty()) {
    uint8_t* out = p.pixels.data() + size_t(y) * size_t(p.width) * 3;
    for (int x = 0; x < p.width; ++x)
      for (size_t c = 0; c < 3; ++c) out[3 * size_t(x) + c] = line[c * B + size_t(x)];
    return;
  }
  uint8_t* out = p.pixels.data() + size_t(y) * size_t(p.width);
  for (int x = 0; x < p.width; ++x) {
    // Plane 0 gives the lowest bits: with four planes of 1 bit, a pixel set in planes 0 and 2 has
    // index 1 + 4 = 5.
    unsigned index = 0;
    for (int plane = 0; plane < form.planes; ++plane)
      index |= unsigned(pixel_in_plane(line.data() + size_t(plane) * B, x, form.bits)) << (plane * form.bits);
    out[x] = uint8_t(index);
  }
}

// Asks for a full line of all planes at a time, from the decoder or, for unencoded data, by
// copying and moving the cursor on.
Picture decode_lines(std::span<const uint8_t> file, const RunLengthPicture& form) {
  Picture p = blank(form.width, form.height, form.palette.empty() ? 3 : 1);
  p.palette = form.palette;
  std::vector<uint8_t> line(size_t(form.planes) * size_t(form.plane_bytes));
  formats::ByteSource in(file.subspan(form.data_offset, form.data_end - form.data_offset));
  for (int y = 0; y < form.height; ++y) {
    size_t got = 0;
    if (form.encoded) {
      got = form.decode_line(in, line);
    } else {
      const std::span<const uint8_t> left = in.available();
      got = std::min(left.size(), line.size());
      std::copy_n(left.begin(), got, line.begin());
      in.set_cursor(in.cursor() + got);
    }
    // A line that is only partly there is dropped whole, so y is the number of complete lines.
    if (got < line.size()) {
      p.warning = "the file ends after " + std::to_string(y) + " of its " + std::to_string(form.height) + " lines";
      break;
    }
    put_line(form, line, p, y);
  }
  return p;
}

// Which forms have colours: three or four planes of 8 bits are RGB; up to 8 bits of index in all.
std::optional<Error> choose_colours(RunLengthPicture& form, std::span<const uint8_t> sixteen,
                                    std::span<const uint8_t> block256) {
  const int index_bits = form.bits * form.planes;
  // Leaves the palette empty on purpose, as decode_lines and put_line then write three bytes a
  // pixel.
  if (form.bits == 8 && form.planes >= 3) return std::nullopt;
  if (index_bits > 8) return refused("no colours for " + std::to_string(index_bits) + "-bit indices");
  const size_t colours = size_t(1) << index_bits;
  if (colours == 256) {
    // Only a block of exactly 768 bytes is used as a palette; without one, 256 colours show as
    // greys.
    form.palette = block256.size() == 768 ? block_of_256(block256) : grey_ramp(256);
  } else if (colours <= 16) {
    form.palette = triples(sixteen, colours);
  } else {
    // In the run-length formats only 64 colours get here, from three planes of 2 bits.
    form.palette = grey_ramp(colours);
  }
  return std::nullopt;
}

// Guards the arithmetic of the line code: pixel_in_plane divides by the bits, and put_line trusts
// plane_bytes. At 1 bit, a width of 100 needs 13 bytes, since 12 hold only 96 pixels.
std::optional<Error> check_form(const RunLengthPicture& form) {
  if (form.bits != 1 && form.bits != 2 && form.bits != 4 && form.bits != 8)
    return refused(std::to_string(form.bits) + " bits a pixel");
  if (form.planes < 1 || form.planes > 4) return refused(std::to_string(form.planes) + " planes");
  if (size_t(form.plane_bytes) * 8 < size_t(form.width) * size_t(form.bits))
    return refused("lines shorter than the picture's width");
  return too_large(uint64_t(form.width), uint64_t(form.height));
}

mavrok::Result<Picture> decode_pcx(std::span<const uint8_t> file) {
  const auto h = formats::header_from<formats::PcxHeader>(file);
  RunLengthPicture form;
  form.width = h.xmax.get() - h.xmin.get() + 1;
  form.height = h.ymax.get() - h.ymin.get() + 1;
  form.bits = h.bits_per_pixel;
  form.planes = std::max<int>(h.planes, 1);
  form.plane_bytes = h.bytes_per_line.get();
  form.data_offset = sizeof(formats::PcxHeader);
  form.data_end = file.size();
  form.decode_line = formats::decode_pcx_line;
  form.encoded = h.encoding == 1;
  // Comes before check_form, which would let a width of 0 through and whose unsigned casts would
  // make a negative one huge.
  if (h.xmax.get() < h.xmin.get() || h.ymax.get() < h.ymin.get()) return refused("an empty picture");
  if (std::optional<Error> e = check_form(form)) return *e;
  std::span<const uint8_t> block;
  const size_t tail = formats::kPcxPaletteBlockSize;
  // The palette block is looked for only in pictures of one 8-bit plane, and the file must have
  // room for it behind the header, so that data_end never falls before data_offset.
  if (form.bits == 8 && form.planes == 1 && file.size() >= form.data_offset + tail &&
      file[file.size() - tail] == formats::kPcxPaletteMarker) {
    // Leaves out the marker byte in front of the triples; data_end then keeps the block from being
    // decoded as lines.
    block = file.last(tail - 1);
    form.data_end = file.size() - tail;
  }
  if (std::optional<Error> e = choose_colours(form, h.palette, block)) return *e;
  Picture p = decode_lines(file, form);
  p.type = 3;
  return p;
}

mavrok::Result<Picture> decode_ogf(std::span<const uint8_t> file) {
  const auto h = formats::header_from<formats::OgfHeader>(file);
  RunLengthPicture form;
  form.width = h.xmax.get() - h.xmin.get() + 1;
  form.height = h.ymax.get() - h.ymin.get() + 1;
  form.bits = h.bits_per_pixel;
  form.planes = std::max<int>(h.planes, 1);
  form.plane_bytes = h.bytes_per_line.get();
  form.data_offset = sizeof(formats::OgfHeader);
  const size_t length = h.palette_kind == 1 ? h.palette_length.get() : 0;
  // Tested before the subtraction below, which is unsigned and would wrap round.
  if (file.size() < form.data_offset + length) return refused("shorter than its palette block");
  form.data_end = file.size() - length;
  form.decode_line = formats::decode_ogf_line;
  if (h.xmax.get() < h.xmin.get() || h.ymax.get() < h.ymin.get()) return refused("an empty picture");
  if (std::optional<Error> e = check_form(form)) return *e;
  const std::span<const uint8_t> block = file.last(length);
  // 48 bytes are sixteen triples. A shorter block is passed as it is, and triples() fills in what
  // it lacks.
  const std::span<const uint8_t> sixteen = block.first(std::min<size_t>(block.size(), 48));
  if (std::optional<Error> e = choose_colours(form, sixteen, block.size() >= 768 ? block.first(768) : block))
    return *e;
  Picture p = decode_lines(file, form);
  p.type = 6;
  return p;
}

// ---- GEM bit images ----

uint16_t big_endian(std::span<const uint8_t> bytes, size_t at) { return uint16_t(bytes[at] << 8 | bytes[at + 1]); }

// The records of a GEM bit image: solid runs, pattern runs, bit strings, and the repetition of a
// scan line. Every store is held inside the line; a file that ends stops the picture there.
class GemLines {
 public:
  // One object serves the whole picture: the position in the data and the repetition carry over
  // from plane to plane, while the line is overwritten each time.
  GemLines(std::span<const uint8_t> data, size_t line_bytes, size_t pattern_length)
      : data_(data), line_(line_bytes), pattern_length_(pattern_length) {}

  // The next plane of a scan line into line(); false when the file ends first.
  bool next_plane() {
    // Old bytes need no clearing, because success means that the records have filled the line to
    // its end.
    at_ = 0;
    while (at_ < line_.size())
      if (!next_record()) return false;
    return true;
  }
  std::span<const uint8_t> line() const { return line_; }
  // The repetition the last scan line's records asked for (1 when none), then 1 again.
  int take_repeat() { return std::exchange(repeat_, 1); }

 private:
  std::optional<uint8_t> next() {
    if (pos_ >= data_.size()) return std::nullopt;
    return data_[pos_++];
  }
  void put(uint8_t b) {
    // Drops bytes past the end of the line, so a record that is too long cannot spill into the
    // next plane.
    if (at_ < line_.size()) line_[at_++] = b;
  }
  size_t room() const { return line_.size() - at_; }

  bool next_record() {
    const std::optional<uint8_t> kind = next();
    if (!kind) return false;
    if (*kind == 0x00) {
      const std::optional<uint8_t> times = next();
      if (!times) return false;
      if (*times == 0) {  // 00 00 FF nn: the scan line shows on nn lines
        const std::optional<uint8_t> mark = next(), lines = next();
        if (!mark || !lines || *mark != 0xFF) return false;
        // Writes no pixels, so next_plane goes on to the next record. The count is kept until
        // decode_img takes it after the last plane.
        repeat_ = *lines;
        return true;
      }
      const size_t from = pos_;
      // The pattern is stored once and written several times: with 3 times and a length of 2, two
      // bytes are read and up to six are put.
      if (data_.size() - pos_ < pattern_length_) return false;
      pos_ += pattern_length_;
      for (size_t i = 0; i < size_t(*times) * pattern_length_ && room() > 0; ++i)
        put(data_[from + i % pattern_length_]);
      return true;
    }
    if (*kind == 0x80) {
      const std::optional<uint8_t> count = next();
      if (!count || data_.size() - pos_ < *count) return false;
      for (size_t i = 0; i < *count; ++i) put(data_[pos_ + i]);
      // Moves past the whole string even when the line had no room for it, so the next read starts
      // at a record.
      pos_ += *count;
      return true;
    }
    // A solid run: bit 7 the value of every bit, the rest the count of bytes.
    for (size_t i = 0, n = std::min<size_t>(*kind & 0x7F, room()); i < n; ++i) put((*kind & 0x80) ? 0xFF : 0x00);
    return true;
  }

  std::span<const uint8_t> data_;
  std::vector<uint8_t> line_;
  size_t pattern_length_;
  size_t pos_ = 0, at_ = 0;
  int repeat_ = 1;
};

// Reads header fields up to byte 15, so the caller must pass at least 16 bytes. The header gives
// its own length in 16-bit words, hence the doubling.
mavrok::Result<Picture> decode_img(std::span<const uint8_t> file) {
  const size_t header_bytes = size_t(big_endian(file, 2)) * 2;
  const int planes = big_endian(file, 4), pattern = big_endian(file, 6);
  const int width = big_endian(file, 12), height = big_endian(file, 14);
  if (header_bytes < 16 || header_bytes > file.size() || planes < 1 || planes > 8 || pattern < 1 || width == 0 ||
      height == 0)
    return refused("a GEM IMG header that describes no picture");
  if (std::optional<Error> e = too_large(uint64_t(width), uint64_t(height))) return *e;
  Picture p = blank(width, height, 1);
  // One plane shows as the program's one-bit screens show it: a set bit lit.
  p.palette = planes == 1 ? triples({}, 2) : planes <= 4 ? triples({}, size_t(1) << planes) : grey_ramp(size_t(1) << planes);
  p.type = 2;
  // Lines are rounded up to whole bytes: a width of 10 takes (10 + 7) / 8 = 2.
  GemLines lines(file.subspan(header_bytes), size_t(width + 7) / 8, size_t(pattern));
  std::vector<uint8_t> index(static_cast<size_t>(width));
  // y moves only in the copy loop at the end, by as many lines as the repetition gives.
  for (int y = 0; y < height;) {
    std::fill(index.begin(), index.end(), 0);
    bool whole = true;
    for (int plane = 0; plane < planes && whole; ++plane) {
      whole = lines.next_plane();
      for (int x = 0; x < width && whole; ++x)
        index[size_t(x)] |= uint8_t(((lines.line()[size_t(x) / 8] >> (7 - x % 8)) & 1) << plane);
    }
    if (!whole) {
      p.warning = "the file ends after " + std::to_string(y) + " of its " + std::to_string(height) + " lines";
      break;
    }
    // The height cuts a repetition short: 5 lines asked for at y = 198 of 200 draw only two.
    for (int n = lines.take_repeat(); n > 0 && y < height; --n, ++y)
      std::copy(index.begin(), index.end(), p.pixels.begin() + ptrdiff_t(y) * width);
  }
  return p;
}

}  // namespace

// Each size test comes first, so that the signature bytes and the header can be read. The GEM test
// is last because it has only a small number, 1 to 3, to go by, where the others have a signature.
mavrok::Result<Picture> decode_own_pixels(std::span<const uint8_t> file) {
  if (file.size() >= sizeof(formats::PcxHeader) && file[0] == formats::kPcxManufacturer) return decode_pcx(file);
  if (file.size() >= sizeof(formats::OgfHeader) && file[0] == 'V' && file[1] == 'O' && file[2] == 'I')
    return decode_ogf(file);
  if (file.size() >= 16 && big_endian(file, 0) >= 1 && big_endian(file, 0) <= 3) return decode_img(file);
  return refused("no format whose own pixels the host decodes");
}

}  // namespace host::browse
