#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "display/picture_input.h"
#include "platform/machine.h"

namespace formats {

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

// The bytes of a picture file through the surface's input buffer.
ByteSource picture_source(platform::Machine& pc, display::PictureInput& input);

}  // namespace formats
