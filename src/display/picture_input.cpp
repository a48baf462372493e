/*
 * Keeps a picture file's bytes flowing through one DOS memory block. The opener allocates the
 * block and leaves it empty, each refill overwrites it from the start, and the closer gives it
 * back. The file handle stays open throughout, since no function here closes it.
 */
#include "display/picture_input.h"

#include <algorithm>

#include "platform/dos/calls.h"

namespace display {
namespace {

using platform::FarPtr;
using platform::Machine;

}  // namespace

std::optional<PictureInput> open_picture_input(Machine& pc, uint16_t handle) {
  // 0x0FFF paragraphs are 65520 bytes, which still fits the 16-bit count of the read in
  // refill_picture_input; 0x1000 would be 65536 and become 0 there.
  constexpr uint16_t kWanted = 0x0FFF;
  uint16_t largest = 0;
  uint16_t paragraphs = kWanted;
  auto segment = platform::dos::allocate(pc, kWanted, &largest);
  if (!segment && largest > 0) {
    paragraphs = largest;
    segment = platform::dos::allocate(pc, largest);
  }
  if (!segment) return std::nullopt;
  PictureInput input;
  input.handle = handle;
  input.buffer_segment = *segment;
  input.size = uint32_t(paragraphs) * 16;
  auto bytes = pc.memory().ram(*segment, 0, input.size);
  if (bytes.size() != input.size) {
    platform::dos::release(pc, *segment);
    return std::nullopt;
  }
  input.data = bytes.data();
  return input;
}

bool refill_picture_input(Machine& pc, PictureInput& input) {
  if (input.end || input.data == nullptr) {
    input.end = true;
    return false;
  }
  auto count = platform::dos::read(pc, input.handle, FarPtr{input.buffer_segment, 0}, uint16_t(input.size));
  if (!count || *count == 0) {
    input.end = true;
    return false;
  }
  input.left = std::min<uint32_t>(*count, input.size);
  input.position = 0;
  return true;
}

void close_picture_input(Machine& pc, PictureInput& input) {
  // Clearing data afterwards makes a second close harmless and a later refill report the end.
  if (input.data != nullptr) platform::dos::release(pc, input.buffer_segment);
  input.data = nullptr;
  input.left = 0;
  input.position = 0;
}

}  // namespace display
