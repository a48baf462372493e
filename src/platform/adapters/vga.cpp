#include "platform/adapters/vga.h"

// Construction, the bus mapping and the register ports. CPU access to video memory is in
// vga_memory.cpp, the scan-out in vga_scanout.cpp.
namespace platform {

namespace {

constexpr uint32_t kA000 = 0xA0000, kLastVideoByte = 0xBFFFF;
constexpr uint32_t kSvgaPlane = 0x80000;  // 512 KB a plane: 2 MB

}  // namespace

Vga::Vga(VgaVariant variant)
    : variant_(variant),
      plane_size_(variant == VgaVariant::Svga ? kSvgaPlane : kEgaVgaPlane),
      vram_(size_t(plane_size_) * 4),
      written_pages_((vram_.size() / kPageBytes + 63) / 64) {}

void Vga::attach(Memory& memory, PortBus& ports) {
  using namespace vga_port;
  memory.map(kA000, kLastVideoByte, this);
  for (const uint16_t base : {kMonoBase, kColourBase}) {
    ports.map(base + kCrtcIndex, base + kCrtcData, this);
    ports.map(base + kInputStatus1, base + kInputStatus1, this);
  }
  ports.map(kAttribute, kGraphicsData, this);
}

uint8_t Vga::plane_byte(int plane, uint32_t address) const {
  if (address >= plane_size_) return 0xFF;
  return vram_[size_t(address) * 4 + size_t(plane & 3)];
}

bool Vga::seq_defined(uint8_t index) const {
  if (index <= vga_seq::kLastStandard) return true;
  return variant_ == VgaVariant::Svga && index >= vga_seq::kFirstExtension && index <= vga_seq::kLastExtension;
}

uint8_t Vga::in(uint16_t port) {
  const uint16_t base = crtc_base();
  if (port == base + vga_port::kInputStatus1) return in_status();
  if (port == base + vga_port::kCrtcIndex) return ega() ? 0xFF : crtc_index_;
  if (port == base + vga_port::kCrtcData) return ega() || crtc_index_ > vga_crtc::kLast ? 0xFF : crtc_[crtc_index_];
  if (port == vga_port::kMiscWrite) return vga_misc::kInputStatus0;
  if (ega()) return 0xFF;
  return in_register(port);
}

uint8_t Vga::in_register(uint16_t port) {
  using namespace vga_port;
  switch (port) {
    case kAttribute: return attr_index_;
    case kAttributeRead: {
      const uint8_t index = attr_index_ & vga_attr::kIndex;
      return index <= vga_attr::kLast ? attr_[index] : 0xFF;
    }
    case kSequencerIndex: return seq_index_;
    case kSequencerData: return seq_defined(seq_index_) ? seq_[seq_index_] : 0xFF;
    case kPelMask:
    case kDacReadIndex:
    case kDacWriteIndex:
    case kDacData: return dac_.in(port);
    case kFeatureRead: return 0x00;
    case kMiscRead: return misc_;
    case kGraphicsIndex: return gc_index_;
    case kGraphicsData: return gc_index_ <= vga_gc::kLast ? gc_[gc_index_] : 0xFF;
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
  return static_cast<uint8_t>((retrace ? vga_status::kVerticalRetrace : 0) |
                              (not_displaying ? vga_status::kNotDisplaying : 0));
}

void Vga::out(uint16_t port, uint8_t value) {
  using namespace vga_port;
  const uint16_t base = crtc_base();
  if (port == base + kCrtcIndex) {
    crtc_index_ = value;
    return;
  }
  if (port == base + kCrtcData) {
    out_crtc(value);
    return;
  }
  switch (port) {
    case kAttribute: out_attribute(value); break;
    case kMiscWrite: misc_ = value; break;
    case kSequencerIndex: seq_index_ = value; break;
    case kSequencerData:
      if (seq_defined(seq_index_)) seq_[seq_index_] = value;
      break;
    case kGraphicsIndex: gc_index_ = value; break;
    case kGraphicsData:
      if (gc_index_ <= vga_gc::kLast) gc_[gc_index_] = value;
      break;
    default:
      if (!ega()) dac_.out(port, value);  // the EGA has no DAC: 3C6-3C9 are not decoded
      break;
  }
}

void Vga::out_attribute(uint8_t value) {
  if (!attr_data_next_) {
    attr_index_ = value & (vga_attr::kIndex | vga_attr::kPaletteOn);
  } else {
    const uint8_t index = attr_index_ & vga_attr::kIndex;
    if (index <= (ega() ? vga_attr::kLastEga : vga_attr::kLast)) attr_[index] = value;
  }
  attr_data_next_ = !attr_data_next_;
}

// On the VGA, the protect bit makes registers 0-7 read-only; only the line compare bit 8 in the
// overflow register stays writable.
void Vga::out_crtc(uint8_t value) {
  using namespace vga_crtc;
  const uint8_t index = crtc_index_;
  if (index > kLast) return;
  if (write_protected() && index <= kLastProtected) {
    if (index == kOverflow)
      crtc_[kOverflow] = static_cast<uint8_t>((crtc_[kOverflow] & ~kLineCompareBit8) | (value & kLineCompareBit8));
    return;
  }
  crtc_[index] = value;
}

}  // namespace platform
