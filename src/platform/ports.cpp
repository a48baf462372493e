/*
 * Dispatches port accesses through a table of one device pointer per port; 16-bit accesses are
 * built from two 8-bit ones.
 */
#include "platform/ports.h"

namespace platform {

void PortBus::map(uint16_t first, uint16_t last, PortDevice* device) {
  for (uint32_t p = first; p <= last && p < kDecoded; ++p) devices_[p] = device;
}

uint8_t PortBus::in(uint16_t port) {
  if (port >= kDecoded || devices_[port] == nullptr) return 0xFF;
  return devices_[port]->in(port);
}

void PortBus::out(uint16_t port, uint8_t value) {
  ++out_count_;
  if (port >= kDecoded || devices_[port] == nullptr) return;
  devices_[port]->out(port, value);
}

void PortBus::outw(uint16_t port, uint16_t value) {
  // Low byte first matters for index/data pairs: 0x0F02 to port 0x3C4 selects index 2, then sends
  // 0x0F to 0x3C5.
  out(port, static_cast<uint8_t>(value));
  out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint16_t PortBus::inw(uint16_t port) {
  uint16_t lo = in(port);
  return static_cast<uint16_t>(lo | (in(static_cast<uint16_t>(port + 1)) << 8));
}

}  // namespace platform
