#pragma once
#include <array>
#include <cstdint>

namespace platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

// The I/O bus. Ports nobody decodes read as 0xFF and swallow writes, as on an ISA bus.
class PortBus {
 public:
  static constexpr uint16_t kDecoded = 0x400;  // devices here sit below 0x400

  void map(uint16_t first, uint16_t last, PortDevice* device);
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // A 16-bit OUT reaches port and port + 1: low byte first.
  void outw(uint16_t port, uint16_t value);
  uint16_t inw(uint16_t port);

  // Counts every OUT: lets a display host notice register changes cheaply.
  uint64_t out_count() const { return out_count_; }

 private:
  std::array<PortDevice*, kDecoded> devices_{};
  uint64_t out_count_ = 0;
};

}  // namespace platform
