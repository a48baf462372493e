/*
 * Serves the DAC ports: an index write picks a colour and direction, then three data accesses move
 * its red, green and blue. Reads and writes share one component counter, so set an index before
 * changing direction.
 */
#include "platform/adapters/vga_dac.h"

#include "platform/adapters/vga_registers.h"

namespace platform {

uint8_t Dac::in(uint16_t port) {
  using namespace vga_port;
  switch (port) {
    case kPelMask: return pel_mask_;
    case kDacReadIndex: return reading_ ? vga_dac::kStateReading : vga_dac::kStateWriting;
    case kDacWriteIndex: return write_index_;
    case kDacData: return read_data();
    default: return 0xFF;
  }
}

void Dac::out(uint16_t port, uint8_t value) {
  using namespace vga_port;
  switch (port) {
    case kPelMask: pel_mask_ = value; break;
    case kDacReadIndex: select(true, value); break;
    case kDacWriteIndex: select(false, value); break;
    case kDacData: write_data(value); break;
    default: break;
  }
}

void Dac::select(bool reading, uint8_t index) {
  reading_ = reading;
  (reading ? read_index_ : write_index_) = index;
  // A colour left after one or two components is abandoned; the next data access starts at red.
  component_ = 0;
}

void Dac::write_data(uint8_t value) {
  pending_[component_++] = value & vga_dac::kLevel;
  if (component_ < 3) return;
  // The table changes only on the third write, so scan-out sees no half-set colour; the 8-bit
  // index steps from 255 to 0.
  colours_[write_index_++] = {pending_[0], pending_[1], pending_[2]};
  component_ = 0;
}

uint8_t Dac::read_data() {
  const Rgb& c = colours_[read_index_];
  const uint8_t v = component_ == 0 ? c.r : component_ == 1 ? c.g : c.b;
  if (++component_ == 3) {
    component_ = 0;
    ++read_index_;
  }
  return v;
}

}  // namespace platform
