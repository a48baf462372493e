#include "platform/vga.h"

// Construction, the bus mapping and the register ports; CPU access to video memory is in
// vga_memory.cpp, scan-out in vga_scanout.cpp.
namespace platform {

namespace {

constexpr uint32_t kA000 = 0xA0000;
constexpr uint32_t kSvgaPlane = 0x80000;  // 512 KB a plane: 2 MB

}  // namespace

Vga::Vga(VgaVariant variant)
    : variant_(variant),
      plane_size_(variant == VgaVariant::Svga ? kSvgaPlane : kEgaVgaPlane),
      vram_(size_t(plane_size_) * 4, 0) {}

void Vga::attach(Memory& memory, PortBus& ports) {
  memory.map(kA000, 0xBFFFF, this);
  ports.map(0x3B4, 0x3B5, this);
  ports.map(0x3BA, 0x3BA, this);
  ports.map(0x3C0, 0x3CF, this);
  ports.map(0x3D4, 0x3D5, this);
  ports.map(0x3DA, 0x3DA, this);
}

uint8_t Vga::plane_byte(int plane, uint32_t address) const {
  if (address >= plane_size_) return 0xFF;
  return vram_[size_t(address) * 4 + size_t(plane & 3)];
}

// ---------------------------------------------------------------------------------------------
// Ports

bool Vga::seq_defined(uint8_t index) const {
  if (index <= 4) return true;
  return variant_ == VgaVariant::Svga && index >= 0x10 && index <= 0x17;
}

uint8_t Vga::in(uint16_t port) {
  const bool ega = variant_ == VgaVariant::Ega;
  const uint16_t base = crtc_base();
  if (port == base + 0xA) return in_status();
  if (port == base + 4) return ega ? 0xFF : crtc_index_;
  if (port == base + 5) return ega || crtc_index_ > 0x18 ? 0xFF : crtc_[crtc_index_];
  if (port == 0x3C2) return 0x10;  // input status 0: switch sense high, no retrace interrupt
  if (ega) return 0xFF;
  return in_register(port);
}

uint8_t Vga::in_register(uint16_t port) {
  switch (port) {
    case 0x3C0: return attr_index_;
    case 0x3C1: return (attr_index_ & 0x1F) <= 0x14 ? attr_[attr_index_ & 0x1F] : 0xFF;
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_defined(seq_index_) ? seq_[seq_index_] : 0xFF;
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: return in_dac();
    case 0x3CA: return 0x00;  // feature control
    case 0x3CC: return misc_;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_index_ <= 8 ? gc_[gc_index_] : 0xFF;
    default: return 0xFF;
  }
}

// Reading input status 1 resets the attribute flip-flop. The model's beam runs on the reads: the
// display-enable bit toggles on every read and the vertical retrace holds for 4 of every 16, so
// a program that waits for the retrace and for its end finishes. Bit 7 stays 0.
uint8_t Vga::in_status() {
  attr_data_next_ = false;
  const uint32_t phase = status_reads_++ & 15;
  const bool retrace = phase >= 12;
  const bool not_displaying = retrace || (phase & 1);
  return static_cast<uint8_t>((retrace ? 0x08 : 0) | (not_displaying ? 0x01 : 0));
}

void Vga::out(uint16_t port, uint8_t value) {
  const bool ega = variant_ == VgaVariant::Ega;
  const uint16_t base = crtc_base();
  if (port == base + 4) {
    crtc_index_ = value;
    return;
  }
  if (port == base + 5) {
    out_crtc(value);
    return;
  }
  switch (port) {
    case 0x3C0: out_attribute(value); break;
    case 0x3C2: misc_ = value; break;
    case 0x3C4: seq_index_ = value; break;
    case 0x3C5:
      if (seq_defined(seq_index_)) seq_[seq_index_] = value;
      break;
    case 0x3CE: gc_index_ = value; break;
    case 0x3CF:
      if (gc_index_ <= 8) gc_[gc_index_] = value;
      break;
    default:
      if (ega) break;  // the EGA has no DAC: 3C6-3C9 are not decoded
      if (port == 0x3C6) pel_mask_ = value;
      if (port == 0x3C7 || port == 0x3C8) {
        dac_reading_ = port == 0x3C7;
        (dac_reading_ ? dac_read_index_ : dac_write_index_) = value;
        dac_component_ = 0;
      }
      if (port == 0x3C9) out_dac(value);
      break;
  }
}

void Vga::out_attribute(uint8_t value) {
  if (!attr_data_next_) {
    attr_index_ = value & 0x3F;
  } else {
    const uint8_t index = attr_index_ & 0x1F;
    const uint8_t last = variant_ == VgaVariant::Ega ? 0x13 : 0x14;
    if (index <= last) attr_[index] = value;
  }
  attr_data_next_ = !attr_data_next_;
}

void Vga::out_crtc(uint8_t value) {
  const uint8_t index = crtc_index_;
  if (index > 0x18) return;
  // On the VGA, bit 7 of register 0x11 protects registers 0-7; only the line compare bit 8 in
  // register 7 stays writable.
  if (variant_ != VgaVariant::Ega && (crtc_[0x11] & 0x80) && index <= 7) {
    if (index == 7) crtc_[7] = static_cast<uint8_t>((crtc_[7] & ~0x10) | (value & 0x10));
    return;
  }
  crtc_[index] = value;
}

void Vga::out_dac(uint8_t value) {
  dac_pending_[dac_component_++] = value & 0x3F;
  if (dac_component_ < 3) return;
  dac_[dac_write_index_++] = {dac_pending_[0], dac_pending_[1], dac_pending_[2]};
  dac_component_ = 0;
}

uint8_t Vga::in_dac() {
  const Rgb& c = dac_[dac_read_index_];
  const uint8_t v = dac_component_ == 0 ? c.r : dac_component_ == 1 ? c.g : c.b;
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    ++dac_read_index_;
  }
  return v;
}

}  // namespace platform
