#pragma once
// What the PIC and OVI tests share over the picture fixture: video memory as the memory-image
// formats see it (a block from segment:0, four planes at A000, VESA banks), filled with
// distinct bytes and read back, and the list of screens to round-trip.
#include <random>
#include <string>
#include <vector>

#include "display/modes.h"
#include "formats/picture_fixture.h"
#include "formats/screen_blocks.h"
#include "platform/bios/bios_modes.h"
#include "support/bytes.h"

namespace formats::testing {

// A BIOS mode on one adapter; hercules_graphics: mode 7 with the card switched to graphics.
struct ImageScreen {
  uint16_t mode;
  platform::Profile profile;
  bool hercules_graphics = false;
};

inline std::string describe(const ImageScreen& s) {
  char text[64];
  std::snprintf(text, sizeof text, "mode 0x%X%s on %s", s.mode, s.hercules_graphics ? " (graphics)" : "",
                std::string(platform::profile_name(s.profile)).c_str());
  return text;
}

// Every BIOS mode of the screen block table on every adapter whose BIOS sets it, and Hercules
// graphics on the Hercules card.
inline std::vector<ImageScreen> bios_image_screens() {
  using platform::Profile;
  std::vector<ImageScreen> screens;
  for (Profile profile : {Profile::Cga, Profile::Hercules, Profile::Ega, Profile::Vga, Profile::Svga}) {
    for (const platform::BiosMode& bios : platform::bios_modes(profile))
      if (bios.number < 0x100 && find_screen_block(uint8_t(bios.number), false))
        screens.push_back({bios.number, profile});
  }
  screens.push_back({0x07, Profile::Hercules, true});
  return screens;
}

using test_support::random_bytes;

class MemoryImageTest : public PictureTest {
 protected:
  // BIOS function 00h, or GRAPHMODE for Hercules graphics (a VESA number through 4F02h).
  void set_screen(const ImageScreen& s) {
    if (s.hercules_graphics) return display::GRAPHMODE(pc(), {});
    platform::Regs r;
    if (s.mode >= 0x100) {
      r.ax = 0x4F02;
      r.bx = s.mode;
    } else {
      r.ax = s.mode;
    }
    pc().int10(r);
  }
  // The BIOS's mode byte as function 0Fh reports it, whatever the adapter runs.
  void report_bios_mode(uint8_t mode) { pc().memory().write8(0x40, 0x49, mode); }

  void set_graphics_controller(uint8_t index, uint8_t value) {
    pc().out(0x3CE, index);
    pc().out(0x3CF, value);
  }
  uint8_t graphics_controller(uint8_t index) {
    pc().out(0x3CE, index);
    return pc().in(0x3CF);
  }
  void set_map_mask(uint8_t mask) {
    pc().out(0x3C4, 2);
    pc().out(0x3C5, mask);
  }
  uint8_t map_mask() {
    pc().out(0x3C4, 2);
    return pc().in(0x3C5);
  }

  // Plane 0, 1, 2, 3 from A000:0, length bytes each.
  Bytes planes(uint16_t length) {
    Bytes all;
    for (uint8_t p = 0; p < 4; ++p) {
      set_graphics_controller(4, p);
      Bytes plane(length);
      pc().memory().read(0xA000, 0, plane);
      all.insert(all.end(), plane.begin(), plane.end());
    }
    set_graphics_controller(4, 0);
    return all;
  }
  void put_planes(const Bytes& all, uint16_t length) {
    for (uint8_t p = 0; p < 4; ++p) {
      set_map_mask(uint8_t(1u << p));
      pc().memory().write(0xA000, 0, std::span<const uint8_t>(all).subspan(size_t(p) * length, length));
    }
    set_map_mask(0x0F);
  }

  Bytes block_contents(const ScreenBlock& block) {
    if (block.kind == BlockKind::FourPlanes) return planes(block.length);
    Bytes bytes(block.length);
    pc().memory().read(block.segment, 0, bytes);
    return bytes;
  }
  void put_block(const ScreenBlock& block, const Bytes& bytes) {
    if (block.kind == BlockKind::FourPlanes) return put_planes(bytes, block.length);
    pc().memory().write(block.segment, 0, bytes);
  }
  size_t block_bytes(const ScreenBlock& block) {
    return size_t(block.length) * (block.kind == BlockKind::FourPlanes ? 4 : 1);
  }

  void window(uint8_t which, uint16_t bank) {
    platform::Regs r;
    r.ax = 0x4F05;
    r.bl = which;
    r.dx = bank;
    pc().int10(r);
  }
  uint16_t window_position(uint8_t which) {
    platform::Regs r;
    r.ax = 0x4F05;
    r.bh = 1;
    r.bl = which;
    pc().int10(r);
    return r.dx;
  }
  // The first size bytes of the SVGA's memory: written through window A, read through window B.
  Bytes vesa_memory(uint32_t size) {
    Bytes all(size);
    for (uint32_t at = 0; at < size; at += 0x10000) {
      window(1, uint16_t(at >> 16));
      pc().memory().read(0xA000, 0, std::span<uint8_t>(all).subspan(at, std::min<uint32_t>(0x10000, size - at)));
    }
    return all;
  }
  void put_vesa_memory(const Bytes& all) {
    for (uint32_t at = 0; at < all.size(); at += 0x10000) {
      window(0, uint16_t(at >> 16));
      pc().memory().write(0xA000, 0,
                          std::span<const uint8_t>(all).subspan(at, std::min<size_t>(0x10000, all.size() - at)));
    }
  }
};

}  // namespace formats::testing
