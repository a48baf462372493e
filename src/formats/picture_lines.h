#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>

#include "display/surface.h"
#include "platform/machine.h"
#include "platform/routine.h"

// What the run-length picture formats (PCX, OGF) share: little-endian header fields, the
// header-to-line checks, the placement on the screen, the line loops of reader and writer, and
// the palette block at the end of a file.
namespace formats {

// A 16-bit little-endian field of an on-disk header (alignment 1, so odd positions are fine).
struct Le16 {
  uint8_t lo = 0, hi = 0;
  constexpr uint16_t get() const { return static_cast<uint16_t>(lo | (hi << 8)); }
  constexpr void set(uint16_t v) {
    lo = static_cast<uint8_t>(v);
    hi = static_cast<uint8_t>(v >> 8);
  }
};
static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);

// An on-disk header from its bytes; bytes the span lacks keep the values Header{} gives them.
template <class Header>
Header header_from(std::span<const uint8_t> bytes) {
  Header h;
  std::memcpy(&h, bytes.data(), std::min(bytes.size(), sizeof h));
  return h;
}

// Encoded picture bytes as a sequence of host spans: the decoders take literal stretches and runs
// straight from the span, and ask for the next span only when one is used up.
class ByteSource {
 public:
  using Refill = std::function<std::span<const uint8_t>()>;  // an empty span: no more bytes

  explicit ByteSource(std::span<const uint8_t> bytes, Refill refill = nullptr)
      : cur_(bytes.data()), end_(bytes.data() + bytes.size()), refill_(std::move(refill)) {}

  // At least one byte is available (refills when the span is used up).
  bool ready() { return cur_ != end_ || refill(); }
  bool next(uint8_t& b) {
    if (!ready()) return false;
    b = *cur_++;
    return true;
  }
  std::span<const uint8_t> available() const { return {cur_, end_}; }
  void consume(size_t n) { cur_ += n; }
  // For a decoder's own loop over the current span: take the bounds, hand back the cursor.
  const uint8_t* cursor() const { return cur_; }
  const uint8_t* limit() const { return end_; }
  void set_cursor(const uint8_t* p) { cur_ = p; }

 private:
  bool refill();

  const uint8_t* cur_;
  const uint8_t* end_;
  Refill refill_;
};

// One token of a run-length code: a value stored count times (0: the rest of the line), taken
// from length encoded bytes.
struct RunToken {
  uint8_t value;
  uint8_t count;
  uint8_t length;
};

// What a run code's fast path took from an 8-byte window: input bytes and decoded bytes.
struct WindowTaken {
  size_t consumed = 0;
  size_t produced = 0;
};

// Decodes one line of a run code. RunCode gives length(first byte), the bytes (at most 8) of
// the token it opens, and token(w), the token in the low bytes of w. It may give
// opens_single(first byte), whether that token stores one byte, and take_singles(w, window,
// out): the leading tokens of the 8 bytes w (at window) that each store one byte, decoded at
// once into out (which has room for 8). Runs are cut at the line's end.
//
// Inside the current span tokens go through a tight loop on 8-byte loads, runs as memset; a
// token that may straddle two spans goes byte by byte. Answers the bytes stored: fewer than the
// line only when the input ended.
template <class RunCode>
size_t decode_run_line(ByteSource& in, std::span<uint8_t> line) {
  uint8_t* out = line.data();
  const size_t n = line.size();
  size_t k = 0;
  const auto store = [&](const RunToken& t) {
    const size_t room = n - k;
    const size_t count = (t.count == 0 || t.count > room) ? room : t.count;
    std::memset(out + k, t.value, count);
    k += count;
  };
  while (k < n) {
    const uint8_t* p = in.cursor();
    const uint8_t* const end = in.limit();
    while (k < n && size_t(end - p) >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if constexpr (requires { RunCode::take_singles(word, p, out); }) {
        if (RunCode::opens_single(uint8_t(word)) && n - k >= 8) [[likely]] {
          const WindowTaken taken = RunCode::take_singles(word, p, out + k);
          if (taken.produced > 0) {
            p += taken.consumed;
            k += taken.produced;
            continue;
          }
        }
      }
      const RunToken t = RunCode::token(word);
      p += t.length;
      store(t);
    }
    in.set_cursor(p);
    if (k == n) break;
    std::array<uint8_t, 8> bytes{};
    if (!in.next(bytes[0])) break;
    const size_t length = RunCode::length(bytes[0]);
    size_t got = 1;
    while (got < length && in.next(bytes[got])) ++got;
    if (got < length) break;
    uint64_t word;
    std::memcpy(&word, bytes.data(), 8);
    store(RunCode::token(word));
  }
  return k;
}

// The bytes of a picture file through the surface's input buffer.
ByteSource picture_source(platform::Machine& pc, display::PictureInput& input);

// What a header says about its lines, in the fields PCX and OGF share.
struct LineFormat {
  uint8_t planes = 0;          // 0 counts as 1
  uint8_t bits_per_pixel = 0;  // per plane
  uint16_t plane_bytes = 0;    // B
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// The decoded line length n = planes x B, or nullopt for a header the readers refuse: more than
// four planes, bits per pixel 0 or above 8, or a line longer than the line buffer.
std::optional<size_t> decoded_line_length(const LineFormat& format);

// Where the lines go on the screen of geometry (CGA and Hercules have their own rules).
display::ScreenPlacement place_picture(const LineFormat& format, const display::ModeGeometry& geometry);

// The palette modes the readers tell apart.
enum class PaletteGroup { Cga, Planar, Dac, None };
PaletteGroup palette_group(const display::ModeGeometry& geometry);

// The end of an open file: the last `length` bytes, as far as into fits, read straight from the
// file; the file position then goes back to data_offset, where the picture lines begin. Answers
// the bytes read, nullopt when the file is shorter than length or a DOS call fails.
std::optional<size_t> read_file_tail(platform::Machine& pc, uint16_t handle, uint32_t length, platform::FarPtr into,
                                     size_t capacity, uint32_t data_offset);

// Decodes one line into line; answers the bytes stored (fewer only when the input ended).
using LineDecoder = size_t (*)(ByteSource& in, std::span<uint8_t> line);
// Encodes one unit into out (sized for the worst case); answers the encoded length.
using LineEncoder = size_t (*)(std::span<const uint8_t> unit, std::span<uint8_t> out);

// The open file a palette step may read its palette block from.
struct PaletteFile {
  uint16_t handle;
  display::LineBuffer& line;
  uint32_t data_offset;
};

// How one run-length format reads: its header, its palette steps, its run code.
struct PictureReader {
  uint16_t header_size;  // the picture lines start right after the header
  // The format's own header checks; nullopt refuses the file.
  std::optional<LineFormat> (*parse_header)(std::span<const uint8_t> header);
  void (*palette_step)(platform::Machine& pc, const display::ModeGeometry& geometry, std::span<const uint8_t> header,
                       PaletteFile& file);
  LineDecoder decode_line;
};

// The reader's whole call: open, check, palette, place, decode and draw, release, close. True
// once drawing has begun (also when the file ends early), false when nothing was drawn.
bool show_picture(platform::Machine& pc, platform::Args args, const PictureReader& reader);

// Scratch the writers build headers and palette blocks in: the line buffer and the encoded-line
// buffer.
struct WriterBuffers {
  display::LineBuffer& line;
  std::span<uint8_t> encoded;
  platform::FarPtr encoded_ptr;
};

// How one run-length format writes: header and palette block into buffers.encoded, run code.
struct PictureWriter {
  size_t (*build_header)(platform::Machine& pc, const display::ModeGeometry& geometry, WriterBuffers& buffers);
  size_t (*build_palette_block)(platform::Machine& pc, const display::ModeGeometry& geometry, WriterBuffers& buffers);
  LineEncoder encode_line;
};

// The writer's whole call: create, header, every screen line encoded and written on its own,
// palette block, close. A write that fails or comes back short (a full disk) answers false.
// In a mode the writers do not save the file is left empty and the answer is true.
bool save_screen(platform::Machine& pc, platform::Args args, const PictureWriter& writer);

}  // namespace formats
