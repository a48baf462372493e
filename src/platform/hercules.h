#pragma once
#include "platform/adapter.h"

namespace platform {

// Hercules Graphics Card: monochrome text and 720 x 348 graphics, 64 KB at B000.
class Hercules : public Adapter, public PortDevice, public MemoryDevice {
 public:
  void attach(Memory& memory, PortBus& ports) override;
  Frame scanout() const override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint8_t read(uint32_t addr) override;
  void write(uint32_t addr, uint8_t value) override;
};

}  // namespace platform
