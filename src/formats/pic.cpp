/*
 * Copies video memory to and from a DOS file as raw bytes, with the current BIOS mode, never the
 * file, deciding which block moves and how it is laid out. Both entry points open the file first,
 * then ask current_screen_block for the segment, length and kind. A single block is moved here
 * behind one header, while four-plane blocks go through save_planes or restore_planes, which are
 * handed the header buffer. Headers sit in Scratch buffers because the DOS transfers take far
 * pointers.
 */
#include "formats/pic.h"

#include <algorithm>
#include <optional>

#include "formats/dos_file.h"
#include "formats/screen_blocks.h"
#include "platform/data_area.h"
#include "platform/dos/calls.h"

namespace formats {
namespace {

using platform::FarPtr;
using platform::Machine;

constexpr uint16_t kPlaneHeaderSegment = 0xB800;
constexpr size_t kHeaderSize = kPicHeaderTemplate.size();

// The header template with the segment's high byte set (the low byte is always 0).
void fill_header(platform::Scratch& header, uint16_t segment) {
  std::copy(kPicHeaderTemplate.begin(), kPicHeaderTemplate.end(), header.bytes().begin());
  // Segment 0xA000 makes the header begin FD 00 A0.
  header.bytes()[2] = uint8_t(segment >> 8);
}

bool save_single(Machine& pc, uint16_t handle, const ScreenBlock& block) {
  platform::Scratch header(pc.data(), kHeaderSize);
  fill_header(header, block.segment);
  return write_block(pc, handle, header.ptr(), kHeaderSize) &&
         write_block(pc, handle, FarPtr{block.segment, 0}, block.length);
}

bool save_four_planes(Machine& pc, uint16_t handle, const ScreenBlock& block) {
  platform::Scratch header(pc.data(), kHeaderSize);
  // 0xB800 has the high byte the template already holds, so these headers equal the template;
  // block.segment plays no part.
  fill_header(header, kPlaneHeaderSegment);
  return save_planes(pc, handle, block.length, {header.ptr(), kHeaderSize});
}

// Only the identifier is looked at; an empty file has none and is refused before video memory
// is touched.
bool restore_single(Machine& pc, uint16_t handle, const ScreenBlock& block) {
  platform::Scratch header(pc.data(), kHeaderSize);
  const std::optional<uint16_t> got = platform::dos::read(pc, handle, header.ptr(), kHeaderSize);
  // The count is tested before the byte, since after an empty read the buffer holds nothing from
  // the file. A header cut short still passes if its first byte is 0xFD.
  if (!got || *got == 0 || header.bytes()[0] != kPicIdentifier) return false;
  // Target and length come from the current mode; the segment stored in the header is ignored.
  return read_block(pc, handle, FarPtr{block.segment, 0}, block.length);
}

// The planes' headers are read past unexamined, not even their identifiers.
bool restore_four_planes(Machine& pc, uint16_t handle, const ScreenBlock& block) {
  platform::Scratch header(pc.data(), kHeaderSize);
  return restore_planes(pc, handle, block.length, {header.ptr(), kHeaderSize});
}

}  // namespace

bool SAVEPIC(Machine& pc, platform::Args args) {
  DosFile file(pc, platform::dos::create(pc, platform::arg_text(args, 0)));
  if (!file.is_open()) return false;
  const std::optional<CurrentBlock> current = current_screen_block(pc);
  if (!current) return false;  // nothing written: the file layer leaves no file
  const ScreenBlock& block = current->block;
  const bool written = block.kind == BlockKind::Single ? save_single(pc, file.handle(), block)
                                                       : save_four_planes(pc, file.handle(), block);
  // Closed before the results are combined, so a failed write does not skip it and a failed close
  // also answers false.
  const bool closed = file.close();
  return written && closed;
}

bool RESTPIC(Machine& pc, platform::Args args) {
  DosFile file(pc, platform::dos::open_read(pc, platform::arg_text(args, 0)));
  if (!file.is_open()) return false;
  const std::optional<CurrentBlock> current = current_screen_block(pc);
  if (!current) return false;
  const ScreenBlock& block = current->block;
  return block.kind == BlockKind::Single ? restore_single(pc, file.handle(), block)
                                         : restore_four_planes(pc, file.handle(), block);
}

}  // namespace formats
