#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "platform/adapters/adapter.h"
#include "platform/adapters/crtc6845.h"

namespace platform {

namespace cga_port {
constexpr uint16_t kCrtcFirst = 0x3D0, kCrtcLast = 0x3D7;  // the 6845, decoded on 3D0-3D7
constexpr uint16_t kCrtcIndex = 0x3D4, kCrtcData = 0x3D5;  // where the BIOS reaches it
constexpr uint16_t kModeControl = 0x3D8, kColourSelect = 0x3D9, kStatus = 0x3DA;
constexpr uint16_t kLightPenClear = 0x3DB, kLightPenSet = 0x3DC;
}  // namespace cga_port

// IBM Colour Graphics Adapter: 16 KB at B800, modes 0-6, shown on an RGB (RGBI) monitor.
//
// The card decodes B8000-BFFFF with only 14 address lines, so its 16 KB show twice there.
// Ports 3D0-3D7 are the 6845 (even: index, odd: data), 3D8 mode control, 3D9 colour select,
// 3DA status, 3DB/3DC clear and set the light-pen latch.
class Cga : public Adapter, public PortDevice, public MemoryDevice {
 public:
  static constexpr uint32_t kVramSize = 0x4000;

  // Mode control (0x3D8) bits.
  static constexpr uint8_t kHighResText = 0x01, kGraphics = 0x02, kBurstOff = 0x04, kVideoEnable = 0x08,
                           kHighResGraphics = 0x10, kBlink = 0x20;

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
  uint8_t colour_select() const { return colour_select_; }
  std::span<const uint8_t> vram() const { return vram_; }

 private:
  Frame text_frame() const;
  Frame graphics_frame() const;
  std::array<Rgb, 4> graphics_palette() const;

  Crtc6845 crtc_;
  uint8_t mode_control_ = 0;
  uint8_t colour_select_ = 0;
  std::array<uint8_t, kVramSize> vram_{};
};

}  // namespace platform
