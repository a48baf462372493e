#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "platform/adapters/adapter.h"
#include "platform/adapters/crtc6845.h"

namespace platform {

namespace hercules_port {
constexpr uint16_t kCrtcFirst = 0x3B0, kCrtcLast = 0x3B7;  // the 6845, decoded on 3B0-3B7
constexpr uint16_t kCrtcIndex = 0x3B4, kCrtcData = 0x3B5;  // where the BIOS and programs reach it
constexpr uint16_t kModeControl = 0x3B8, kLightPenSet = 0x3B9, kStatus = 0x3BA, kLightPenClear = 0x3BB;
constexpr uint16_t kConfiguration = 0x3BF;
}  // namespace hercules_port

// Hercules Graphics Card: monochrome text (as the monochrome display adapter) and 720 x 348
// graphics, 64 KB at B000, on a monochrome monitor.
//
// B0000-B7FFF is always decoded (page 0); B8000-BFFFF (page 1) only while the configuration
// switch maps it, else nothing answers there. Ports 3B0-3B7 are the 6845 (even: index, odd:
// data), 3B8 mode control, 3B9/3BB set and clear the light-pen latch, 3BA status, 3BF the
// configuration switch (write-only).
class Hercules : public Adapter, public PortDevice, public MemoryDevice {
 public:
  static constexpr uint32_t kVramSize = 0x10000;
  static constexpr uint32_t kPageSize = 0x8000;

  // Mode control (0x3B8) bits.
  static constexpr uint8_t kGraphics = 0x02, kVideoOn = 0x08, kBlink = 0x20, kPage1 = 0x80;
  // Configuration switch (0x3BF) bits.
  static constexpr uint8_t kAllowGraphics = 0x01, kMapPage1 = 0x02;
  // Status (0x3BA) bits; the card reports the vertical sync inverted.
  static constexpr uint8_t kHorizontalRetrace = 0x01, kLightPenLatched = 0x02, kNoVerticalSync = 0x80;

  // Lit pixels and normal text in the phosphor's normal intensity (white).
  static constexpr Rgb kPhosphor{0xAA, 0xAA, 0xAA};

  void attach(Memory& memory, PortBus& ports) override;
  Frame scanout() const override;
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint8_t read(uint32_t addr) override;
  void write(uint32_t addr, uint8_t value) override;
  void read_block(uint32_t addr, std::span<uint8_t> dst) override;
  void write_block(uint32_t addr, std::span<const uint8_t> src) override;

  uint8_t crtc(int index) const { return crtc_.reg(index); }
  uint8_t mode_control() const { return mode_control_; }
  uint8_t configuration() const { return configuration_; }
  bool light_pen_latched() const { return crtc_.light_pen(); }
  bool shows_graphics() const { return (mode_control_ & kGraphics) && (configuration_ & kAllowGraphics); }
  uint32_t shown_page_offset() const {
    return (mode_control_ & kPage1) && (configuration_ & kMapPage1) ? kPageSize : 0;
  }
  std::span<const uint8_t> vram() const { return vram_; }

 private:
  bool decodes(uint32_t addr) const;
  Frame text_frame() const;
  Frame graphics_frame() const;

  Crtc6845 crtc_;
  uint8_t mode_control_ = 0;
  uint8_t configuration_ = 0;
  std::array<uint8_t, kVramSize> vram_{};
};

}  // namespace platform
