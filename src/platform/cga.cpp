/*
 * Answers port and memory reads with 0xFF, drops writes, and shows a blank 640 by 200 frame.
 */
#include "platform/cga.h"

#include "platform/mode_programming.h"

namespace platform {

void Cga::attach(Memory&, PortBus&) {}
Frame Cga::scanout() const { return Frame::blank(640, 200); }
uint8_t Cga::in(uint16_t) { return 0xFF; }
void Cga::out(uint16_t, uint8_t) {}
uint8_t Cga::read(uint32_t) { return 0xFF; }
void Cga::write(uint32_t, uint8_t) {}
void cga_load_mode_registers(PortBus&, const BiosMode&) {}

}  // namespace platform
