#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine.h"

namespace display {

// Buffered input over an open picture file: a DOS memory block filled by DOS reads.
struct PictureInput {
  uint16_t handle = 0;
  uint16_t buffer_segment = 0;
  uint32_t size = 0;              // buffer size in bytes
  uint32_t left = 0;              // bytes not yet delivered
  uint32_t position = 0;          // offset of the next byte in the buffer
  bool end = false;               // a read failed or the file has no more bytes
  const uint8_t* data = nullptr;  // host view of the buffer (plain conventional memory)
};

// Allocates 0x0FFF paragraphs, or the largest free block when DOS has less. nullopt: no memory.
std::optional<PictureInput> open_picture_input(platform::Machine& pc, uint16_t handle);
// Releases the buffer (DOS function 49h).
void close_picture_input(platform::Machine& pc, PictureInput& input);
// Reads the next buffer's worth from the file (DOS function 3Fh). False, with end set, when the
// read fails or delivers nothing.
bool refill_picture_input(platform::Machine& pc, PictureInput& input);

// The next byte of the picture file, or -1 once the end flag is set.
inline int next_picture_byte(platform::Machine& pc, PictureInput& input) {
  if (input.left == 0 && !refill_picture_input(pc, input)) return -1;
  --input.left;
  return input.data[input.position++];
}

// The bytes buffered and not yet delivered (for taking runs of literals at once).
inline std::span<const uint8_t> buffered_picture_bytes(const PictureInput& input) {
  return {input.data + input.position, input.left};
}
// Marks n of the buffered bytes as delivered (n <= left).
inline void consume_picture_bytes(PictureInput& input, uint32_t n) {
  input.position += n;
  input.left -= n;
}

}  // namespace display
