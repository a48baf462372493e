/*
 * Picks the display card for a machine profile: SVGA, VGA and EGA share one class and differ here
 * only in the variant passed, while CGA and Hercules have their own.
 */
#include "platform/adapters/cga.h"
#include "platform/adapters/hercules.h"
#include "platform/adapters/vga.h"
#include "platform/machine.h"

namespace platform {

std::unique_ptr<Adapter> make_adapter(Profile profile) {
  switch (profile) {
    case Profile::Svga: return std::make_unique<Vga>(VgaVariant::Svga);
    case Profile::Vga: return std::make_unique<Vga>(VgaVariant::Vga);
    case Profile::Ega: return std::make_unique<Vga>(VgaVariant::Ega);
    case Profile::Cga: return std::make_unique<Cga>();
    case Profile::Hercules: return std::make_unique<Hercules>();
  }
  return nullptr;
}

}  // namespace platform
