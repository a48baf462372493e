#include "formats/img.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/mode_detection.h"
#include "display/mode_table.h"
#include "display/modes.h"
#include "formats/dos_file.h"
#include "platform/data_area.h"
#include "platform/dos/calls.h"

// Both routines move each line in one DOS call straight between the file and video memory, with
// the screen layout fixed here: no line buffer, no mode set, no palette. A file in any other form
// than one bit-string record a line (runs, patterns, line repetition, other line lengths) is
// decoded as a GEM bit image instead.
namespace formats {

namespace {

namespace dos = platform::dos;
using platform::FarPtr;
using platform::Machine;

constexpr uint8_t kBitStringRecord = 0x80;
constexpr uint16_t kBankSize = 0x2000;
constexpr uint16_t kHeaderSize = 16;
constexpr uint16_t kRecordHeadSize = 2;

// A one-bit screen whose lines lie in interleaved banks of 0x2000 bytes: line y at
// kBankSize x (y mod banks) + bytes_per_line x (y div banks).
struct ImgLayout {
  uint16_t segment;
  uint8_t bytes_per_line;
  uint8_t banks;
  uint8_t groups;     // lines / banks
  uint16_t area_end;  // the video area the layout describes ends here
  // Big-endian words: version 1, 8 header words, 1 plane, pattern length 2, pixel width and
  // height in micrometres, line width in pixels, number of lines.
  std::array<uint8_t, kHeaderSize> header;
};

constexpr ImgLayout kCgaLayout{
    0xB800, 80,     2,
    100,    0x4000, {0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02, 0x00, 0xD5, 0x01, 0xAA, 0x02, 0x80, 0x00, 0xC8}};
// Display page 0 only; page 1 (B800) is not saved.
constexpr ImgLayout kHerculesLayout{
    0xB000, 90,     4,
    87,     0x8000, {0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x02, 0x01, 0xAD, 0x03, 0xB1, 0x02, 0xD0, 0x01, 0x5C}};

// The BIOS reports 7 both for monochrome text and for Hercules graphics; the light-pen test
// tells them apart.
const ImgLayout* screen_layout(Machine& pc) {
  switch (display::bios_video_mode(pc)) {
    case 0x04:
    case 0x05:
    case 0x06: return &kCgaLayout;
    case 0x07: return display::hercules_graphics_test(pc) ? &kHerculesLayout : nullptr;
    default: return nullptr;
  }
}

// Every line top first: its record head, then its bytes straight from video memory.
bool write_lines(Machine& pc, uint16_t handle, const ImgLayout& layout, FarPtr head) {
  for (uint32_t y = 0; y < uint32_t{layout.groups} * layout.banks; ++y) {
    const FarPtr line{layout.segment, uint16_t(display::banked_line_offset(y, layout.banks, layout.bytes_per_line))};
    if (!write_block(pc, handle, head, kRecordHeadSize) || !write_block(pc, handle, line, layout.bytes_per_line))
      return false;
  }
  return true;
}

bool write_picture(Machine& pc, uint16_t handle, const ImgLayout& layout) {
  platform::Scratch block(pc.data(), kHeaderSize + kRecordHeadSize);
  const auto bytes = block.bytes();
  std::copy(layout.header.begin(), layout.header.end(), bytes.begin());
  bytes[kHeaderSize] = kBitStringRecord;
  bytes[kHeaderSize + 1] = layout.bytes_per_line;
  return write_block(pc, handle, block.ptr(), kHeaderSize) &&
         write_lines(pc, handle, layout, block.ptr() + kHeaderSize);
}

// One record at offset: the head into head (a head cut short by the end of the file keeps the
// count byte of the record before), then as many data bytes as the count says. Bytes that would
// land beyond the layout's video area are passed over in the file, so a damaged count cannot
// write outside the screen while the records after it stay in step. Answers the count in force,
// nullopt when a read fails.
std::optional<uint8_t> read_record(Machine& pc, uint16_t handle, const ImgLayout& layout, platform::Scratch& head,
                                   uint16_t offset) {
  if (!dos::read(pc, handle, head.ptr(), kRecordHeadSize)) return std::nullopt;
  const uint8_t count = head.bytes()[1];
  const uint16_t room = offset < layout.area_end ? uint16_t(layout.area_end - offset) : 0;
  const uint16_t placed = std::min<uint16_t>(count, room);
  const std::optional<uint16_t> got = dos::read(pc, handle, {layout.segment, offset}, placed);
  if (!got) return std::nullopt;
  if (*got == placed && placed < count && !dos::seek(pc, handle, dos::kSeekCur, count - placed)) return std::nullopt;
  return count;
}

// Each group of banks is placed at one offset; the next group follows at the count of the
// group's last record, so the stride is the file's line length whatever the screen's is.
bool read_lines(Machine& pc, uint16_t handle, const ImgLayout& layout) {
  platform::Scratch head(pc.data(), kRecordHeadSize);
  std::fill(head.bytes().begin(), head.bytes().end(), uint8_t{0});
  uint16_t offset = 0;
  for (uint16_t group = 0; group < layout.groups; ++group) {
    for (uint16_t bank = 0; bank + 1 < layout.banks; ++bank) {
      if (!read_record(pc, handle, layout, head, offset)) return false;
      offset = uint16_t(offset + kBankSize);
    }
    const std::optional<uint8_t> count = read_record(pc, handle, layout, head, offset);
    if (!count) return false;
    offset = uint16_t(offset - kBankSize * (layout.banks - 1) + *count);
  }
  return true;
}

// ---- Files in the writer's form: 80- or 90-byte bit-string records, read as they stand ----

// The file's bytes from the current position, through a block of the data area that DOS reads
// refill. The end of the file and a failed read both end the bytes.
class FileBytes {
 public:
  FileBytes(Machine& pc, uint16_t handle) : pc_(pc), handle_(handle), block_(pc.data(), kBlockSize) {}
  std::optional<uint8_t> next() {
    if (at_ == bytes_.size() && !refill()) return std::nullopt;
    return bytes_[at_++];
  }
  // Passes over n bytes; false when the file ends first.
  bool skip(size_t n) {
    while (n > bytes_.size() - at_) {
      n -= bytes_.size() - at_;
      if (!refill()) return false;
    }
    at_ += n;
    return true;
  }

 private:
  static constexpr uint16_t kBlockSize = 4096;
  bool refill() {
    const std::optional<uint16_t> got = ended_ ? std::nullopt : dos::read(pc_, handle_, block_.ptr(), kBlockSize);
    ended_ = !got || *got == 0;
    bytes_ = block_.bytes().first(ended_ ? 0 : *got);
    at_ = 0;
    return !ended_;
  }

  Machine& pc_;
  uint16_t handle_;
  platform::Scratch block_;
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool ended_ = false;
};

// Whether every record the reader takes is a bit string of one screen line (80 or 90 bytes):
// the records are walked as the reader walks them, from offset 16, and a record cut short by
// the end of the file still counts. A failed read leaves the file to the reader, which reports
// it. The file position ends anywhere.
bool in_writer_form(Machine& pc, uint16_t handle, const ImgLayout& layout) {
  if (!dos::seek(pc, handle, dos::kSeekSet, kHeaderSize)) return true;
  FileBytes file(pc, handle);
  for (uint32_t record = 0; record < uint32_t{layout.groups} * layout.banks; ++record) {
    const std::optional<uint8_t> kind = file.next();
    if (!kind) return true;
    if (*kind != kBitStringRecord) return false;
    const std::optional<uint8_t> count = file.next();
    if (!count) return true;
    if (*count != kCgaLayout.bytes_per_line && *count != kHerculesLayout.bytes_per_line) return false;
    if (!file.skip(*count)) return true;
  }
  return true;
}

// ---- GEM bit images from elsewhere ----

// The fields of a GEM header (big-endian words) that decoding needs.
struct GemHeader {
  uint16_t header_words;
  uint16_t planes;
  uint16_t pattern_length;
  uint16_t width;  // pixels
  uint16_t lines;
};

uint16_t big_endian(std::span<const uint8_t> bytes, size_t at) { return uint16_t(bytes[at] << 8 | bytes[at + 1]); }

GemHeader gem_header(std::span<const uint8_t> bytes) {
  return {big_endian(bytes, 2), big_endian(bytes, 4), big_endian(bytes, 6), big_endian(bytes, 12),
          big_endian(bytes, 14)};
}

constexpr uint8_t kPatternRun = 0x00;
constexpr uint8_t kLineRepeatMark = 0xFF;
// A scan line decodes at most this many bytes per plane: 65,535 pixels.
constexpr size_t kMaxGemLine = 8192;

// Decodes the scan lines of a GEM bit image from a file's bytes: plane 0 of each line, the other
// planes decoded and passed over. A record that would run past the end of a plane's line is cut
// there; a pattern longer than a line keeps only the bytes a line can show.
class GemDecoder {
 public:
  GemDecoder(FileBytes& input, const GemHeader& header)
      : input_(input),
        planes_(std::max<uint16_t>(header.planes, 1)),
        pattern_length_(header.pattern_length),
        line_(size_t(header.width + 7) / 8) {
    pattern_.reserve(std::min<size_t>(pattern_length_, kMaxGemLine));
  }

  // Plane 0 of the next scan line, and how many screen lines show it (a line repetition may say
  // 0 or more than 1). nullopt once the file ends or a record is malformed.
  std::optional<uint8_t> next_line() {
    repeat_ = 1;
    for (uint16_t plane = 0; plane < planes_; ++plane) {
      at_ = 0;
      keep_ = plane == 0;
      while (at_ < line_.size())
        if (!next_record()) return std::nullopt;
    }
    return repeat_;
  }
  std::span<const uint8_t> line() const { return line_; }

 private:
  std::optional<uint8_t> next_byte() { return input_.next(); }
  void put(uint8_t b) {
    if (keep_) line_[at_] = b;
    ++at_;
  }
  size_t room() const { return line_.size() - at_; }

  bool next_record() {
    const std::optional<uint8_t> kind = next_byte();
    if (!kind) return false;
    if (*kind == kPatternRun) return pattern_run_or_repeat();
    if (*kind == kBitStringRecord) return bit_string();
    // A solid run: bit 7 the value of every bit, the rest the count of bytes.
    const size_t count = std::min<size_t>(*kind & 0x7F, room());
    for (size_t i = 0; i < count; ++i) put((*kind & 0x80) ? 0xFF : 0x00);
    return true;
  }

  bool bit_string() {
    const std::optional<uint8_t> count = next_byte();
    if (!count) return false;
    for (size_t i = 0; i < *count; ++i) {
      const std::optional<uint8_t> b = next_byte();
      if (!b) return false;
      if (room() > 0) put(*b);
    }
    return true;
  }

  // 00 nn and a pattern: the pattern nn times. 00 00 FF nn: the scan line shows on nn lines.
  bool pattern_run_or_repeat() {
    const std::optional<uint8_t> times = next_byte();
    if (!times) return false;
    if (*times == 0) {
      const std::optional<uint8_t> mark = next_byte();
      const std::optional<uint8_t> lines = next_byte();
      if (!mark || !lines || *mark != kLineRepeatMark) return false;
      repeat_ = *lines;
      return true;
    }
    pattern_.clear();
    for (size_t i = 0; i < pattern_length_; ++i) {
      const std::optional<uint8_t> b = next_byte();
      if (!b) return false;
      if (pattern_.size() < kMaxGemLine) pattern_.push_back(*b);
    }
    if (pattern_.empty()) return true;
    const size_t count = std::min(size_t{*times} * pattern_length_, room());
    for (size_t i = 0; i < count; ++i) put(pattern_[i % pattern_length_]);
    return true;
  }

  FileBytes& input_;
  const uint16_t planes_;
  const uint16_t pattern_length_;
  std::vector<uint8_t> line_;
  std::vector<uint8_t> pattern_;
  size_t at_ = 0;
  bool keep_ = false;
  uint8_t repeat_ = 1;
};

// Screen line y of the layout from the decoded line, clipped to the screen's line. A set bit of a
// GEM bit image is ink: it shows dark on lit paper, as GEM drew it. A last byte that the picture
// fills only in part keeps the screen's pixels in the rest.
void draw_gem_line(Machine& pc, const ImgLayout& layout, uint32_t y, std::span<const uint8_t> line, uint16_t width) {
  const size_t n = std::min<size_t>(line.size(), layout.bytes_per_line);
  const uint16_t offset = uint16_t(display::banked_line_offset(y, layout.banks, layout.bytes_per_line));
  const uint8_t last_bits = width % 8;
  const bool partial = last_bits != 0 && n == line.size();
  const size_t whole = partial ? n - 1 : n;
  std::array<uint8_t, kHerculesLayout.bytes_per_line> paper{};
  std::transform(line.begin(), line.begin() + std::ptrdiff_t(whole), paper.begin(),
                 [](uint8_t b) { return uint8_t(~b); });
  pc.memory().write(layout.segment, offset, std::span(paper).first(whole));
  if (!partial) return;
  const uint8_t mask = uint8_t(0xFF00u >> last_bits);
  const uint16_t at = uint16_t(offset + whole);
  const uint8_t screen = pc.memory().read8(layout.segment, at);
  pc.memory().write8(layout.segment, at, uint8_t((~line[whole] & mask) | (screen & ~mask)));
}

// The picture from the top left of the screen, as many of its lines as the screen has; true
// also when the file ends early.
bool show_gem_image(Machine& pc, uint16_t handle, const ImgLayout& layout) {
  platform::Scratch header_block(pc.data(), kHeaderSize);
  if (!dos::seek(pc, handle, dos::kSeekSet, 0)) return false;
  const std::optional<uint16_t> got = dos::read(pc, handle, header_block.ptr(), kHeaderSize);
  if (!got) return false;
  if (*got < kHeaderSize) return true;
  const GemHeader header = gem_header(header_block.bytes());
  if (!dos::seek(pc, handle, dos::kSeekSet, 2 * std::max<int32_t>(header.header_words, kHeaderSize / 2))) return false;
  if (header.width == 0) return true;
  FileBytes input(pc, handle);
  GemDecoder decoder(input, header);
  const uint32_t lines = std::min<uint32_t>(header.lines, uint32_t{layout.groups} * layout.banks);
  for (uint32_t y = 0; y < lines;) {
    const std::optional<uint8_t> repeat = decoder.next_line();
    if (!repeat) break;
    for (uint8_t r = 0; r < *repeat && y < lines; ++r, ++y) draw_gem_line(pc, layout, y, decoder.line(), header.width);
  }
  return true;
}

}  // namespace

bool SAVEIMG(Machine& pc, platform::Args args) {
  const std::optional<uint16_t> handle = dos::create(pc, platform::arg_text(args, 0));
  if (!handle) return false;
  DosFile file(pc, *handle);
  const ImgLayout* layout = screen_layout(pc);
  if (!layout) return false;  // the file stays, empty
  const bool written = write_picture(pc, *handle, *layout);
  return file.close() && written;
}

bool RESTIMG(Machine& pc, platform::Args args) {
  const std::optional<uint16_t> handle = dos::open_read(pc, platform::arg_text(args, 0));
  if (!handle) return false;
  DosFile file(pc, *handle);
  const ImgLayout* layout = screen_layout(pc);
  if (!layout) return false;
  if (!in_writer_form(pc, *handle, *layout)) return show_gem_image(pc, *handle, *layout);
  if (!dos::seek(pc, *handle, dos::kSeekSet, 0)) return false;
  // The header is not examined: any version, plane count or size is shown the same way.
  platform::Scratch header(pc.data(), kHeaderSize);
  if (!dos::read(pc, *handle, header.ptr(), kHeaderSize)) return false;
  return read_lines(pc, *handle, *layout);
}

}  // namespace formats
