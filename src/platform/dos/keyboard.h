#pragma once
#include <cstdint>
#include <deque>
#include <optional>

namespace platform {

// The keyboard buffer as DOS console input sees it: ordinary keys as their character code,
// extended keys as 0 followed by the scan code.
class KeyboardQueue {
 public:
  void push_char(uint8_t code) { bytes_.push_back(code); }
  void push_extended(uint8_t scan_code) {
    bytes_.push_back(0);
    bytes_.push_back(scan_code);
  }
  std::optional<uint8_t> pop() {
    if (bytes_.empty()) return std::nullopt;
    uint8_t b = bytes_.front();
    bytes_.pop_front();
    return b;
  }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }

 private:
  std::deque<uint8_t> bytes_;
};

// Scan codes of the extended keys the program knows.
namespace scan {
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F, kDown = 0x50,
                  kPgDn = 0x51, kInsert = 0x52, kDelete = 0x53, kF1 = 0x3B, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
}

}  // namespace platform
