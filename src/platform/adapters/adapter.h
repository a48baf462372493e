#pragma once
#include <optional>

#include "platform/frame.h"
#include "platform/memory.h"
#include "platform/ports.h"

namespace platform {

// A display adapter: owns its registers and video memory, decodes its ports and memory windows,
// and tells what its monitor shows.
class Adapter {
 public:
  virtual ~Adapter() = default;
  virtual void attach(Memory& memory, PortBus& ports) = 0;
  virtual Frame scanout() const = 0;
  // The same screen as colour numbers, where the adapter keeps it so (else nothing): the pixels
  // of palette_scanout()->to_rgb() are those of scanout().
  virtual std::optional<PaletteFrame> palette_scanout() const { return std::nullopt; }
};

}  // namespace platform
