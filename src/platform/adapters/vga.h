#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/adapters/adapter.h"
#include "platform/adapters/vga_dac.h"
#include "platform/adapters/vga_registers.h"
#include "platform/zeroed_bytes.h"

namespace platform {

enum class VgaVariant { Ega, Vga, Svga };

// EGA, VGA and VGA with VESA BIOS and 2 MB (SVGA).
//
// Ports: 0x3C0 attribute controller (index/data flip-flop, reset by a read of input status 1;
// 0x3C1 reads the data on the VGA), 0x3C2 misc output (read back at 0x3CC on the VGA), 0x3C4/5
// sequencer, 0x3C6 pel mask, 0x3C7/8/9 DAC, 0x3CE/F graphics controller, CRT controller and
// input status 1 at 0x3D4/5/0x3DA or 0x3B4/5/0x3BA as misc output bit 0 selects. The EGA has
// no DAC and its registers are write-only: reads answer 0xFF there.
//
// Video memory: four planes of 64 KB (EGA, VGA) or 512 KB (SVGA). The model keeps them
// interleaved, plane p of plane address a at byte a * 4 + p, so that chain-4 addresses (plane =
// address bits 0-1, plane address = the rest) are plain linear bytes and the 256-colour screens
// scan out as one run of bytes.
//
// SVGA extension registers (sequencer indexes 0x10-0x17; the VGA and EGA have none):
//   0x10 extended mode: bit 0 extended addressing on (the two windows below, plane addresses
//        beyond 64 KB, the logical line width and start address bits 16-19); bit 1 256-colour
//        pixels one dot wide (no halving of the dot rate, as in mode 0x13).
//   0x11/0x12 window A position, low/high byte, in 64 KB units: where CPU writes to A000 go.
//   0x13/0x14 window B position, likewise: where CPU reads from A000 come from.
//   0x15/0x16 logical line width in bytes (per plane in the planar modes), low/high byte.
//   0x17 bits 0-3: start address bits 16-19.
// With extended addressing on, a CPU offset o in the window reaches, in the packed 256-colour
// modes (chain-4), linear byte A = position * 65536 + o of the 2 MB; in the planar modes
// (0x102: 100 bytes a line per plane, 60,000 a plane; 0x104: 128, 98,304; 0x106: 160, 163,840)
// plane address position * 65536 + o of every plane. So screen line y, byte column x is
// A = y * P + x, window position A div 65536, offset A mod 65536. Beyond the memory, writes are
// dropped and reads answer 0xFF. A standard mode set turns the extensions off and both
// windows to 0.
class Vga : public Adapter, public PortDevice, public MemoryDevice {
 public:
  explicit Vga(VgaVariant variant);
  void attach(Memory& memory, PortBus& ports) override;
  Frame scanout() const override;
  std::optional<PaletteFrame> palette_scanout() const override;  // the graphics modes
  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  uint8_t read(uint32_t addr) override;
  void write(uint32_t addr, uint8_t value) override;
  void read_block(uint32_t addr, std::span<uint8_t> dst) override;
  void write_block(uint32_t addr, std::span<const uint8_t> src) override;

  // Register state as the hardware holds it (also what the EGA cannot read back).
  VgaVariant variant() const { return variant_; }
  uint8_t misc() const { return misc_; }
  uint8_t seq(uint8_t index) const { return seq_[index]; }
  uint8_t gc(uint8_t index) const { return gc_[index]; }
  uint8_t crtc(uint8_t index) const { return crtc_[index]; }
  uint8_t attr(uint8_t index) const { return attr_[index & vga_attr::kIndex]; }
  const Dac& dac() const { return dac_; }
  uint8_t plane_byte(int plane, uint32_t address) const;
  std::span<const uint8_t> memory() const { return vram_; }  // interleaved, see above

 private:
  struct Target {      // where one CPU access lands
    uint32_t address;  // plane address
    uint8_t planes;    // planes written (bit mask) or, for reads, the plane read in bit 0-1
  };
  struct Geometry;

  static constexpr uint32_t kEgaVgaPlane = 0x10000;  // 64 KB a plane: 256 KB

  // The register fields the model reads, by name.
  bool ega() const { return variant_ == VgaVariant::Ega; }
  uint16_t seq_word(uint8_t low_index) const {
    return static_cast<uint16_t>(seq_[low_index] | (seq_[low_index + 1u] << 8));
  }
  bool extended() const {
    return variant_ == VgaVariant::Svga && (seq_[vga_seq::kExtendedMode] & vga_seq::kExtendedAddressing);
  }
  // The bytes of each plane a block transfer reaches: all of them with the extensions on, else 64 KB.
  uint32_t block_plane_bytes() const { return extended() ? plane_size_ : kEgaVgaPlane; }
  bool full_rate_pixels() const { return extended() && (seq_[vga_seq::kExtendedMode] & vga_seq::kFullRatePixels); }
  uint32_t start_high() const { return seq_[vga_seq::kStartHigh] & vga_seq::kStartHighBits; }
  uint16_t line_width() const { return seq_word(vga_seq::kLineWidth); }
  uint8_t map_mask() const { return seq_[vga_seq::kMapMask] & kVgaAllPlanes; }
  bool chain4() const { return !ega() && (seq_[vga_seq::kMemoryMode] & vga_seq::kChain4); }
  bool odd_even_writes() const { return !(seq_[vga_seq::kMemoryMode] & vga_seq::kSequential); }
  bool eight_dot_characters() const { return seq_[vga_seq::kClockingMode] & vga_seq::kEightDotCharacters; }
  bool screen_off() const { return seq_[vga_seq::kClockingMode] & vga_seq::kScreenOff; }
  uint8_t character_map() const { return seq_[vga_seq::kCharacterMap]; }

  uint8_t set_reset() const { return gc_[vga_gc::kSetReset]; }
  uint8_t enable_set_reset() const { return gc_[vga_gc::kEnableSetReset]; }
  uint8_t colour_compare() const { return gc_[vga_gc::kColourCompare]; }
  uint8_t colour_dont_care() const { return gc_[vga_gc::kColourDontCare]; }
  uint8_t bit_mask() const { return gc_[vga_gc::kBitMask]; }
  uint8_t rotate_count() const { return gc_[vga_gc::kDataRotate] & vga_gc::kRotateCount; }
  uint8_t logical_function() const { return (gc_[vga_gc::kDataRotate] >> vga_gc::kFunctionShift) & 3; }
  uint8_t read_map() const { return gc_[vga_gc::kReadMap] & 3; }
  uint8_t write_mode() const { return gc_[vga_gc::kMode] & vga_gc::kWriteMode; }
  bool read_compare() const { return gc_[vga_gc::kMode] & vga_gc::kReadCompare; }
  bool odd_even_reads() const { return gc_[vga_gc::kMode] & vga_gc::kOddEvenReads; }
  bool shift_interleave() const { return gc_[vga_gc::kMode] & vga_gc::kShiftInterleave; }
  bool shift_256() const { return gc_[vga_gc::kMode] & vga_gc::kShift256; }
  uint8_t memory_map() const { return (gc_[vga_gc::kMiscellaneous] >> vga_gc::kMemoryMapShift) & 3; }

  bool write_protected() const { return !ega() && (crtc_[vga_crtc::kVerticalRetraceEnd] & vga_crtc::kProtect); }
  uint8_t crtc_mode_control() const { return crtc_[vga_crtc::kModeControl]; }

  uint8_t palette(int pixel) const { return attr_[size_t(pixel & vga_attr::kLastPalette)]; }
  uint8_t attr_mode() const { return attr_[vga_attr::kModeControl]; }
  int panning() const { return attr_[vga_attr::kHorizontalPanning] & vga_attr::kPanning; }

  uint16_t window_position(int window) const;
  std::optional<uint32_t> window_offset(uint32_t addr) const;
  std::optional<Target> write_target(uint32_t offset) const;
  std::optional<Target> read_target(uint32_t offset) const;
  uint32_t load32(uint32_t address) const;
  void write_planes(uint32_t address, uint8_t planes, uint8_t value);
  uint8_t read_latched(uint32_t address, uint8_t plane);
  bool plain_writes() const;
  void write_odd_even(uint32_t addr, Target start, uint32_t first, uint32_t last, std::span<const uint8_t> src);

  uint16_t crtc_base() const { return (misc_ & vga_misc::kColourPorts) ? vga_port::kColourBase : vga_port::kMonoBase; }
  uint8_t in_status();
  uint8_t in_register(uint16_t port);
  void out_attribute(uint8_t value);
  void out_crtc(uint8_t value);
  bool seq_defined(uint8_t index) const;

  int display_end() const;
  Geometry geometry() const;
  uint32_t font_offset(bool font_a) const;
  Rgb attribute_colour(uint8_t pixel) const;
  std::array<Rgb, 256> colours_256() const;
  void scan_text(Frame& frame, const Geometry& g) const;
  void scan_graphics(PaletteFrame& frame, const Geometry& g) const;
  void scan_packed(PaletteFrame& frame, const Geometry& g) const;

  // Which pages of the memory anything has been written into: the others still hold the zeros
  // they started with, and are left untouched by a clear.
  static constexpr size_t kPageBytes = 4096;
  void note_written(size_t first, size_t bytes);
  bool zero_already(size_t first, size_t bytes) const;

  VgaVariant variant_;
  uint32_t plane_size_;
  ZeroedBytes vram_;
  std::vector<uint64_t> written_pages_;  // a bit for each page of vram_
  uint32_t latches_ = 0;                 // plane p in byte p

  uint8_t misc_ = 0;
  std::array<uint8_t, 256> seq_{};
  std::array<uint8_t, 256> gc_{};
  std::array<uint8_t, 256> crtc_{};
  std::array<uint8_t, 32> attr_{};
  uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0;
  // Internal flip-flop multiplexes port 3C0h between the index and the data.
  bool attr_data_next_ = false;
  uint8_t attr_index_ = vga_attr::kPaletteOn;  // clear: the screen is blanked
  Dac dac_;                                    // unused on the EGA, which has no DAC
  uint32_t status_reads_ = 0;
};

}  // namespace platform
