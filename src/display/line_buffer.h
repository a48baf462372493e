#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/data_area.h"
#include "platform/machine.h"

// The line buffer a picture routine moves lines, headers and palette blocks through.
namespace display {

// The line buffer's capacity: four planes of the widest screen line (1280 bytes); it also holds
// the 256-byte VESA information block and the 769-byte palette block of a 256-colour picture.
inline constexpr size_t kLineBufferSize = 5120;

// A routine's line buffer in its own data area: a far pointer for BIOS and DOS calls and a host
// span for the codec. Lives for one routine call (taken and given back in scope order).
class LineBuffer {
 public:
  explicit LineBuffer(platform::Machine& pc) : scratch_(pc.data(), kLineBufferSize) {}
  platform::FarPtr ptr() const { return scratch_.ptr(); }
  std::span<uint8_t> bytes() { return scratch_.bytes(); }

 private:
  platform::Scratch scratch_;
};

}  // namespace display
