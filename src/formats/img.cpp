#include "formats/img.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "display/mode_detection.h"
#include "display/mode_table.h"
#include "display/modes.h"
#include "formats/dos_file.h"
#include "platform/data_area.h"
#include "platform/dos/calls.h"

// Both routines move each line in one DOS call straight between the file and video memory, with
// the screen layout fixed here: no line buffer, no mode set, no palette.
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
  // The header is not examined: any version, plane count or size is shown the same way.
  platform::Scratch header(pc.data(), kHeaderSize);
  if (!dos::read(pc, *handle, header.ptr(), kHeaderSize)) return false;
  return read_lines(pc, *handle, *layout);
}

}  // namespace formats
