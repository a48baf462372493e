/*
 * Presents a Hercules card that does nothing: reads answer 0xFF, writes are ignored, and scanout
 * returns a blank 720 x 350 frame.
 */
#include "platform/hercules.h"

#include "platform/mode_programming.h"

namespace platform {

void Hercules::attach(Memory&, PortBus&) {}
Frame Hercules::scanout() const { return Frame::blank(720, 350); }
uint8_t Hercules::in(uint16_t) { return 0xFF; }
void Hercules::out(uint16_t, uint8_t) {}
uint8_t Hercules::read(uint32_t) { return 0xFF; }
void Hercules::write(uint32_t, uint8_t) {}
void hercules_load_text_registers(PortBus&) {}

}  // namespace platform
