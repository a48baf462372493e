#include "platform/adapters/vga_registers.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {

using namespace vga_port;

// The index/data flip-flop of the attribute port goes back to "index" on a read of input status
// 1, which sits at 0x3DA with a colour CRTC and at 0x3BA with a monochrome one. The port that is
// not decoded in the current setting reads as open bus, so both are read.
void reset_flip_flop(Machine& pc) {
  pc.in(kColourInputStatus1);
  pc.in(kMonoInputStatus1);
}

}  // namespace

void write_crtc(Machine& pc, uint8_t index, uint8_t value) {
  uint16_t port = bda16(pc, bios_data::kCrtcPort);
  if (port != kMonoCrtcIndex && port != kColourCrtcIndex) port = kColourCrtcIndex;
  pc.out(port, index);
  pc.out(uint16_t(port + 1), value);
}

void write_sequencer(Machine& pc, uint8_t index, uint8_t value) {
  pc.out(kSequencerIndex, index);
  pc.out(kSequencerData, value);
}

void write_graphics(Machine& pc, uint8_t index, uint8_t value) {
  pc.out(kGraphicsIndex, index);
  pc.out(kGraphicsData, value);
}

void reset_graphics_controller(Machine& pc) {
  using namespace vga_gc;
  write_graphics(pc, kSetReset, 0x00);
  write_graphics(pc, kEnableSetReset, 0x00);
  write_graphics(pc, kDataRotate, 0x00);  // rotate 0, replace
  write_graphics(pc, kMode, 0x00);        // write mode 0, read mode 0
  write_graphics(pc, kBitMask, 0xFF);
  write_sequencer(pc, vga_seq::kMapMask, kVgaAllPlanes);
}

void write_attribute(Machine& pc, uint8_t index, uint8_t value) {
  reset_flip_flop(pc);
  pc.out(kAttribute, index & vga_attr::kIndex);
  pc.out(kAttribute, value);
  pc.out(kAttribute, vga_attr::kPaletteOn);
}

uint8_t read_attribute(Machine& pc, uint8_t index) {
  reset_flip_flop(pc);
  pc.out(kAttribute, index & vga_attr::kIndex);
  uint8_t value = pc.in(kAttributeRead);
  reset_flip_flop(pc);
  pc.out(kAttribute, vga_attr::kPaletteOn);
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
  if (index == vga_attr::kOverscan) pc.memory().write8(area.seg, uint16_t(area.off + 16), value);
}

uint8_t known_palette_register(Machine& pc, uint8_t index) {
  if (has_vga_bios(pc)) return read_attribute(pc, index);
  FarPtr area = dynamic_save_area(pc);
  if (area.is_null()) return 0;
  if (index == vga_attr::kOverscan) return pc.memory().read8(area.seg, uint16_t(area.off + 16));
  return index < 16 ? pc.memory().read8(area.seg, uint16_t(area.off + index)) : 0;
}

void write_dac(Machine& pc, uint8_t first, std::span<const uint8_t> triples) {
  pc.out(kDacWriteIndex, first);
  for (uint8_t level : triples) pc.out(kDacData, level & vga_dac::kLevel);
}

void read_dac(Machine& pc, uint8_t first, std::span<uint8_t> triples) {
  pc.out(kDacReadIndex, first);
  for (uint8_t& level : triples) level = pc.in(kDacData)&vga_dac::kLevel;
}

}  // namespace platform::vbios
