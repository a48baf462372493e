#include "formats/byte_source.h"

namespace formats {

bool ByteSource::refill() {
  if (!refill_) return false;
  std::span<const uint8_t> next = refill_();
  cur_ = next.data();
  end_ = next.data() + next.size();
  return cur_ != end_;
}

ByteSource picture_source(platform::Machine& pc, display::PictureInput& input) {
  // The source owns whatever the buffer holds; the input's own count says all is delivered.
  auto take_buffered = [&input] {
    std::span<const uint8_t> bytes = display::buffered_picture_bytes(input);
    display::consume_picture_bytes(input, static_cast<uint32_t>(bytes.size()));
    return bytes;
  };
  std::span<const uint8_t> first = take_buffered();
  return ByteSource(first, [&pc, &input, take_buffered]() -> std::span<const uint8_t> {
    if (!display::refill_picture_input(pc, input)) return {};
    return take_buffered();
  });
}

}  // namespace formats
