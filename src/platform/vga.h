#pragma once
#include "platform/adapter.h"

namespace platform {

enum class VgaVariant { Ega, Vga, Svga };

// EGA, VGA and VGA with VESA BIOS and 2 MB (SVGA).
class Vga : public Adapter, public PortDevice, public MemoryDevice {
 public:
  explicit Vga(VgaVariant variant) : variant_(variant) {}
  void attach(Memory& memory, PortBus& ports) override;
  Frame scanout() const override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint8_t read(uint32_t addr) override;
  void write(uint32_t addr, uint8_t value) override;

 private:
  VgaVariant variant_;
};

}  // namespace platform
