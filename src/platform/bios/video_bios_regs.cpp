#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {

constexpr uint16_t kAttributePort = 0x3C0;
constexpr uint16_t kAttributeRead = 0x3C1;
constexpr uint16_t kSequencerPort = 0x3C4;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGraphicsPort = 0x3CE;
constexpr uint8_t kPaletteAddressSource = 0x20;  // set: the attribute controller drives the screen
constexpr uint8_t kOverscan = 0x11;

// The index/data flip-flop of port 0x3C0 goes back to "index" on a read of the input status
// register, which sits at 0x3DA with a colour CRTC and at 0x3BA with a monochrome one. The port
// that is not decoded in the current setting reads as open bus, so both are read.
void reset_flip_flop(Machine& pc) {
  pc.in(0x3DA);
  pc.in(0x3BA);
}

}  // namespace

void write_crtc(Machine& pc, uint8_t index, uint8_t value) {
  uint16_t port = bda16(pc, bios_data::kCrtcPort);
  if (port != 0x3B4 && port != 0x3D4) port = 0x3D4;
  pc.out(port, index);
  pc.out(uint16_t(port + 1), value);
}

void write_sequencer(Machine& pc, uint8_t index, uint8_t value) {
  pc.out(kSequencerPort, index);
  pc.out(kSequencerPort + 1, value);
}

void write_graphics(Machine& pc, uint8_t index, uint8_t value) {
  pc.out(kGraphicsPort, index);
  pc.out(kGraphicsPort + 1, value);
}

void reset_graphics_controller(Machine& pc) {
  write_graphics(pc, 0x00, 0x00);   // set/reset
  write_graphics(pc, 0x01, 0x00);   // enable set/reset
  write_graphics(pc, 0x03, 0x00);   // rotate 0, replace
  write_graphics(pc, 0x05, 0x00);   // write mode 0, read mode 0
  write_graphics(pc, 0x08, 0xFF);   // bit mask
  write_sequencer(pc, 0x02, 0x0F);  // map mask: all planes
}

void write_attribute(Machine& pc, uint8_t index, uint8_t value) {
  reset_flip_flop(pc);
  pc.out(kAttributePort, index & 0x1F);
  pc.out(kAttributePort, value);
  pc.out(kAttributePort, kPaletteAddressSource);
}

uint8_t read_attribute(Machine& pc, uint8_t index) {
  reset_flip_flop(pc);
  pc.out(kAttributePort, index & 0x1F);
  uint8_t value = pc.in(kAttributeRead);
  reset_flip_flop(pc);
  pc.out(kAttributePort, kPaletteAddressSource);
  return value;
}

FarPtr dynamic_save_area(Machine& pc) {
  FarPtr table = pc.memory().read_far(bios_data::kSegment, bios_data::kSavePointer);
  if (table.is_null()) return {};
  return pc.memory().read_far(table.seg, uint16_t(table.off + 4));
}

void set_palette_register(Machine& pc, uint8_t index, uint8_t value) {
  write_attribute(pc, index, value);
  FarPtr area = dynamic_save_area(pc);
  if (area.is_null()) return;
  if (index < 16) pc.memory().write8(area.seg, uint16_t(area.off + index), value);
  if (index == kOverscan) pc.memory().write8(area.seg, uint16_t(area.off + 16), value);
}

uint8_t known_palette_register(Machine& pc, uint8_t index) {
  if (has_vga_bios(pc)) return read_attribute(pc, index);
  FarPtr area = dynamic_save_area(pc);
  if (area.is_null()) return 0;
  if (index == kOverscan) return pc.memory().read8(area.seg, uint16_t(area.off + 16));
  return index < 16 ? pc.memory().read8(area.seg, uint16_t(area.off + index)) : 0;
}

void write_dac(Machine& pc, uint8_t first, std::span<const uint8_t> triples) {
  pc.out(kDacWriteIndex, first);
  for (uint8_t level : triples) pc.out(kDacData, level & 0x3F);
}

void read_dac(Machine& pc, uint8_t first, std::span<uint8_t> triples) {
  pc.out(kDacReadIndex, first);
  for (uint8_t& level : triples) level = pc.in(kDacData)&0x3F;
}

}  // namespace platform::vbios
