#include "platform/vga.h"

#include "platform/mode_programming.h"

namespace platform {

void Vga::attach(Memory&, PortBus&) {}
Frame Vga::scanout() const { return Frame::blank(640, 400); }
uint8_t Vga::in(uint16_t) { return 0xFF; }
void Vga::out(uint16_t, uint8_t) {}
uint8_t Vga::read(uint32_t) { return 0xFF; }
void Vga::write(uint32_t, uint8_t) {}

void vga_load_mode_registers(PortBus&, const BiosMode&, Profile) {}
void vga_set_window(PortBus&, uint8_t, uint16_t) {}
uint16_t vga_window(PortBus&, uint8_t) { return 0; }

}  // namespace platform
