#include "platform/adapters/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/adapters/text_render.h"

// Construction, the bus mapping and the register ports.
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

// CPU access to video memory: the windows, the plane addressing of each memory mode, the
// graphics controller's write and read paths, and the whole-line fast paths.
namespace platform {

namespace {

constexpr uint32_t kWindowUnit = 0x10000;

// A 4-bit plane mask as 0xFF bytes in a 32-bit word, plane p in byte p.
constexpr uint32_t expand4(uint8_t bits) {
  uint32_t r = 0;
  for (int p = 0; p < 4; ++p) {
    if ((bits >> p) & 1) r |= 0xFFu << (8 * p);
  }
  return r;
}

constexpr uint8_t rotate_right(uint8_t v, int n) {
  n &= 7;
  return n == 0 ? v : static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}

}  // namespace

uint16_t Vga::window_position(int window) const {
  const int index = 0x11 + 2 * window;
  return static_cast<uint16_t>(seq_[size_t(index)] | (seq_[size_t(index + 1)] << 8));
}

// Graphics controller misc bits 2-3 choose where the CPU sees the memory.
std::optional<uint32_t> Vga::window_offset(uint32_t addr) const {
  static constexpr uint32_t kBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
  static constexpr uint32_t kSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
  const int map = (gc_[6] >> 2) & 3;
  if (addr < kBase[map] || addr - kBase[map] >= kSize[map]) return std::nullopt;
  return addr - kBase[map];
}

std::optional<Vga::Target> Vga::write_target(uint32_t offset) const {
  const uint8_t map_mask = seq_[2] & 0x0F;
  const bool ext = extended();
  const uint32_t base = ext ? uint32_t(window_position(0)) * kWindowUnit : 0;
  if (variant_ != VgaVariant::Ega && (seq_[4] & 0x08)) {  // chain-4: address bits 0-1 pick the plane
    uint32_t linear = base + offset;
    if (!ext) linear &= kEgaVgaPlane * 4 - 1;
    if (linear >= vram_.size()) return std::nullopt;
    return Target{linear >> 2, static_cast<uint8_t>(map_mask & (1u << (linear & 3)))};
  }
  uint32_t address = base + offset;
  uint8_t planes = map_mask;
  if (!(seq_[4] & 0x04)) {  // odd/even: even addresses to planes 0 and 2, odd to 1 and 3
    address = base + (offset & ~1u);
    planes &= (offset & 1) ? 0x0A : 0x05;
  }
  if (!ext) address &= kEgaVgaPlane - 1;
  if (address >= plane_size_) return std::nullopt;
  return Target{address, planes};
}

std::optional<Vga::Target> Vga::read_target(uint32_t offset) const {
  const bool ext = extended();
  const uint32_t base = ext ? uint32_t(window_position(1)) * kWindowUnit : 0;
  if (variant_ != VgaVariant::Ega && (seq_[4] & 0x08)) {
    uint32_t linear = base + offset;
    if (!ext) linear &= kEgaVgaPlane * 4 - 1;
    if (linear >= vram_.size()) return std::nullopt;
    return Target{linear >> 2, static_cast<uint8_t>(linear & 3)};
  }
  uint32_t address = base + offset;
  uint8_t plane = gc_[4] & 3;
  if (gc_[5] & 0x10) {  // odd/even read: address bit 0 picks the plane of the pair
    address = base + (offset & ~1u);
    plane = static_cast<uint8_t>((gc_[4] & 2) | (offset & 1));
  }
  if (!ext) address &= kEgaVgaPlane - 1;
  if (address >= plane_size_) return std::nullopt;
  return Target{address, plane};
}

uint32_t Vga::load32(uint32_t address) const {
  const uint8_t* p = &vram_[size_t(address) * 4];
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The graphics controller's write path: data (rotated), set/reset, logical function with the
// latches, bit mask; the map mask decides which planes take the result.
void Vga::write_planes(uint32_t address, uint8_t planes, uint8_t value) {
  if (planes == 0) return;
  const uint8_t write_mode = gc_[5] & 3;
  const uint8_t rotated = rotate_right(value, gc_[3] & 7);
  uint32_t mask = gc_[8] * 0x01010101u;
  uint32_t data = 0;
  switch (write_mode) {
    case 0: {
      const uint32_t enable = expand4(gc_[1]);
      data = ((rotated * 0x01010101u) & ~enable) | (expand4(gc_[0]) & enable);
      break;
    }
    case 1: data = latches_; break;
    case 2: data = expand4(value); break;
    case 3:
      mask = uint8_t(rotated & gc_[8]) * 0x01010101u;
      data = expand4(gc_[0]);
      break;
  }
  if (write_mode != 1) {
    switch ((gc_[3] >> 3) & 3) {
      case 1: data &= latches_; break;
      case 2: data |= latches_; break;
      case 3: data ^= latches_; break;
      default: break;
    }
    data = (data & mask) | (latches_ & ~mask);
  }
  uint8_t* p = &vram_[size_t(address) * 4];
  for (int plane = 0; plane < 4; ++plane) {
    if ((planes >> plane) & 1) p[plane] = static_cast<uint8_t>(data >> (8 * plane));
  }
}

// A CPU read loads the four latches; read mode 1 compares them with the colour compare register
// in the planes that colour don't care selects.
uint8_t Vga::read_latched(uint32_t address, uint8_t plane) {
  latches_ = load32(address);
  if (!(gc_[5] & 0x08)) return static_cast<uint8_t>(latches_ >> (8 * plane));
  uint8_t differ = 0;
  for (int p = 0; p < 4; ++p) {
    if (!((gc_[7] >> p) & 1)) continue;
    const uint8_t want = ((gc_[2] >> p) & 1) ? 0xFF : 0x00;
    differ |= static_cast<uint8_t>((latches_ >> (8 * p)) ^ want);
  }
  return static_cast<uint8_t>(~differ);
}

uint8_t Vga::read(uint32_t addr) {
  const auto offset = window_offset(addr);
  if (!offset) return 0xFF;
  const auto t = read_target(*offset);
  return t ? read_latched(t->address, t->planes) : 0xFF;
}

void Vga::write(uint32_t addr, uint8_t value) {
  const auto offset = window_offset(addr);
  if (!offset) return;
  if (const auto t = write_target(*offset)) write_planes(t->address, t->planes, value);
}

bool Vga::plain_writes() const {
  return (gc_[5] & 3) == 0 && (gc_[3] & 0x1F) == 0 && (gc_[1] & 0x0F) == 0 && gc_[8] == 0xFF;
}

// Fast paths for whole lines: the bytes go unchanged into the planes (or, chained, the linear
// bytes). Everything else, and every run that would wrap or leave the memory, takes the byte path.
void Vga::write_block(uint32_t addr, std::span<const uint8_t> src) {
  const auto first = window_offset(addr);
  const auto last = window_offset(addr + uint32_t(src.size()) - 1);
  const bool chained = variant_ != VgaVariant::Ega && (seq_[4] & 0x08);
  const bool odd_even = !chained && !(seq_[4] & 0x04);
  if (src.empty() || !first || !last || !plain_writes() || odd_even) {
    MemoryDevice::write_block(addr, src);
    return;
  }
  const auto start = write_target(*first);
  if (!start) return MemoryDevice::write_block(addr, src);
  const uint8_t map_mask = seq_[2] & 0x0F;
  const size_t n = src.size();
  if (chained) {
    const size_t linear = size_t(start->address) * 4 + (*first & 3);
    if (map_mask != 0x0F || linear + n > (extended() ? vram_.size() : size_t(kEgaVgaPlane) * 4)) {
      return MemoryDevice::write_block(addr, src);
    }
    std::memcpy(&vram_[linear], src.data(), n);
    return;
  }
  if (start->address + n > (extended() ? plane_size_ : kEgaVgaPlane)) { return MemoryDevice::write_block(addr, src); }
  uint8_t* at = &vram_[size_t(start->address) * 4];
  if (map_mask == 0x0F) {
    for (size_t i = 0; i < n; ++i) std::memset(at + i * 4, src[i], 4);
    return;
  }
  for (int plane = 0; plane < 4; ++plane) {
    if (!((map_mask >> plane) & 1)) continue;
    uint8_t* p = at + plane;
    for (size_t i = 0; i < n; ++i) p[i * 4] = src[i];
  }
}

void Vga::read_block(uint32_t addr, std::span<uint8_t> dst) {
  const auto first = window_offset(addr);
  const auto last = window_offset(addr + uint32_t(dst.size()) - 1);
  const bool chained = variant_ != VgaVariant::Ega && (seq_[4] & 0x08);
  if (dst.empty() || !first || !last || (gc_[5] & 0x08) || (!chained && (gc_[5] & 0x10))) {
    MemoryDevice::read_block(addr, dst);
    return;
  }
  const auto start = read_target(*first);
  if (!start) return MemoryDevice::read_block(addr, dst);
  const size_t n = dst.size();
  if (chained) {
    const size_t linear = size_t(start->address) * 4 + (*first & 3);
    if (linear + n > (extended() ? vram_.size() : size_t(kEgaVgaPlane) * 4)) {
      return MemoryDevice::read_block(addr, dst);
    }
    std::memcpy(dst.data(), &vram_[linear], n);
    latches_ = load32(uint32_t((linear + n - 1) >> 2));
    return;
  }
  if (start->address + n > (extended() ? plane_size_ : kEgaVgaPlane)) { return MemoryDevice::read_block(addr, dst); }
  const uint8_t* p = &vram_[size_t(start->address) * 4 + start->planes];
  for (size_t i = 0; i < n; ++i) dst[i] = p[i * 4];
  latches_ = load32(start->address + uint32_t(n) - 1);
}

}  // namespace platform

// Scan-out: the screen geometry the CRT controller programs, the attribute and DAC colours, and
// the text, planar and packed frames.
namespace platform {

namespace {

// Eight pixels of one plane byte: byte i of the word holds bit 7 - i (leftmost pixel first).
struct BitSpread {
  uint64_t words[256];
  constexpr BitSpread() : words{} {
    for (int b = 0; b < 256; ++b) {
      uint64_t w = 0;
      for (int i = 0; i < 8; ++i) w |= uint64_t((b >> (7 - i)) & 1) << (8 * i);
      words[b] = w;
    }
  }
};
constexpr BitSpread kSpread{};

void store_rgb(uint8_t* p, Rgb c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

Rgb dac_rgb(Rgb levels) { return {dac_to_8bit(levels.r), dac_to_8bit(levels.g), dac_to_8bit(levels.b)}; }

// An EGA palette value rgbRGB: on the 350-line monitor each gun takes 2 x high + low; on the
// CGA-type 200-line monitor bit 4 is the intensity and bits 0-2 blue, green and red.
Rgb ega_colour(uint8_t value, bool monitor_350) {
  if (!monitor_350) return rgbi_colour(static_cast<uint8_t>((value & 7) | ((value >> 1) & 8)));
  auto level = [&](int high, int low) {
    return level2_to_8bit(static_cast<uint8_t>(((value >> high) & 1) * 2 + ((value >> low) & 1)));
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace

struct Vga::Geometry {
  bool graphics = false;
  bool packed = false;       // 256 colours, one byte a pixel
  bool substituted = false;  // row scan bits replace address bits 13/14 (CGA layout)
  bool byte_mode = false;
  bool dword_mode = false;
  int width = 1, height = 1;
  int columns = 1;      // character clocks a line
  int char_width = 8;   // pixels a character clock
  int cell_height = 1;  // max scan line + 1
  uint32_t start = 0;   // CRTC address counter of the first character
  uint32_t pitch = 0;   // counter steps a row
  uint32_t plane_mask = 0xFFFF;
};

Vga::Geometry Vga::geometry() const {
  const bool ega = variant_ == VgaVariant::Ega;
  const bool ext = extended();
  Geometry g;
  g.graphics = attr_[0x10] & 1;
  g.packed = g.graphics && !ega && (gc_[5] & 0x40);
  g.columns = crtc_[1] + 1;
  if (!g.graphics) {
    g.char_width = (seq_[1] & 1) ? 8 : 9;
  } else if (g.packed) {
    // Mode 0x13 spends two dots on a pixel; the extended modes one.
    g.char_width = (ext && (seq_[0x10] & 2)) ? 8 : 4;
  }
  int display_end = crtc_[0x12] | ((crtc_[7] & 0x02) << 7);
  if (!ega) display_end |= (crtc_[7] & 0x40) << 3;
  const bool double_scan = !ega && (crtc_[9] & 0x80);
  const int lines = std::max(1, (display_end + 1) / (double_scan ? 2 : 1));
  g.cell_height = (crtc_[9] & 0x1F) + 1;
  g.substituted = (crtc_[0x17] & 3) != 3;
  // Graphics lines that a character row repeats without a change of address show once.
  g.height = (g.graphics && !g.substituted) ? std::max(1, lines / g.cell_height) : lines;
  g.width = g.columns * g.char_width;
  g.byte_mode = crtc_[0x17] & 0x40;
  g.dword_mode = !ega && (crtc_[0x14] & 0x40);
  g.start = uint32_t(crtc_[0x0C] << 8 | crtc_[0x0D]);
  g.pitch = uint32_t(crtc_[0x13]) * 2;
  g.plane_mask = kEgaVgaPlane - 1;
  if (ext) {
    g.start |= uint32_t(seq_[0x17] & 0x0F) << 16;
    const uint32_t width_bytes = seq_[0x15] | (seq_[0x16] << 8);
    g.pitch = g.packed ? width_bytes / 4 : width_bytes;
    g.plane_mask = plane_size_ - 1;
  }
  return g;
}

Rgb Vga::attribute_colour(uint8_t pixel) const {
  const uint8_t value = attr_[pixel & attr_[0x12] & 0x0F] & 0x3F;
  if (variant_ == VgaVariant::Ega) return ega_colour(value, misc_ & 0x80);
  uint8_t index = value;
  if (attr_[0x10] & 0x80) index = static_cast<uint8_t>((value & 0x0F) | ((attr_[0x14] & 3) << 4));
  index = static_cast<uint8_t>(index | ((attr_[0x14] & 0x0C) << 4));
  return dac_rgb(dac_[index & pel_mask_]);
}

// Mode 0x13 sends both halves of a pixel byte through the palette registers; the extended
// modes take the byte straight to the DAC.
std::array<Rgb, 256> Vga::colours_256() const {
  std::array<Rgb, 256> lut;
  const bool direct = extended() && (seq_[0x10] & 2);
  for (int v = 0; v < 256; ++v) {
    uint8_t index = static_cast<uint8_t>(v);
    if (!direct) index = static_cast<uint8_t>(((attr_[v >> 4] & 0x0F) << 4) | (attr_[v & 0x0F] & 0x0F));
    lut[size_t(v)] = dac_rgb(dac_[index & pel_mask_]);
  }
  return lut;
}

Frame Vga::scanout() const {
  const Geometry g = geometry();
  Frame frame = Frame::blank(g.width, g.height);
  const bool screen_off = (seq_[1] & 0x20) || !(attr_index_ & 0x20);
  if (screen_off) return frame;
  if (!g.graphics) {
    scan_text(frame, g);
  } else if (g.packed) {
    scan_packed(frame, g);
  } else {
    scan_graphics(frame, g);
  }
  return frame;
}

namespace {

// Where the CRT controller fetches the character clock `counter` of a row at row scan `rs`.
uint32_t fetch_address(uint32_t counter, int rs, uint8_t mode_control, bool word_mode, uint32_t mask) {
  uint32_t a = word_mode ? counter << 1 : counter;
  if (!(mode_control & 1)) a = (a & ~0x2000u) | (uint32_t(rs & 1) << 13);
  if (!(mode_control & 2)) a = (a & ~0x4000u) | (uint32_t((rs >> 1) & 1) << 14);
  return a & mask;
}

}  // namespace

void Vga::scan_text(Frame& frame, const Geometry& g) const {
  std::array<Rgb, 16> colours;
  for (int v = 0; v < 16; ++v) colours[size_t(v)] = attribute_colour(uint8_t(v));
  const bool ega = variant_ == VgaVariant::Ega;
  auto map_offset = [&](int m) { return uint32_t((m & 3) * 0x4000 + (ega ? 0 : (m >> 2) * 0x2000)); };
  const uint8_t s = seq_[3];
  const uint32_t font_a = map_offset(((s >> 2) & 3) | ((s >> 3) & 4));
  const uint32_t font_b = map_offset((s & 3) | ((s >> 2) & 4));
  const bool blink = attr_[0x10] & 0x08;
  const bool mono = attr_[0x10] & 0x02;
  const int underline = crtc_[0x14] & 0x1F;
  const int rows = (g.height + g.cell_height - 1) / g.cell_height;
  const int glyph_rows = std::min(g.cell_height, 32);
  std::array<uint8_t, 32> glyph{};
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < g.columns; ++col) {
      const uint32_t counter = g.start + uint32_t(row) * g.pitch + uint32_t(col);
      const uint32_t a = fetch_address(counter, 0, 0x03, !g.byte_mode, g.plane_mask);
      const uint8_t code = vram_[size_t(a) * 4];
      const uint8_t at = vram_[size_t(a) * 4 + 1];
      const uint32_t font = ((at & 0x08) ? font_a : font_b) + uint32_t(code) * 32;
      for (int r = 0; r < glyph_rows; ++r) glyph[size_t(r)] = vram_[size_t((font + uint32_t(r)) & 0xFFFF) * 4 + 2];
      TextCell cell;
      cell.glyph = std::span<const uint8_t>(glyph.data(), size_t(glyph_rows));
      cell.code = code;
      cell.width = g.char_width;
      cell.line_graphics = attr_[0x10] & 0x04;
      cell.underline_row = (mono && (at & 0x77) == 0x01) ? underline : -1;
      cell.colours.foreground = colours[at & 0x0F];
      cell.colours.background = colours[blink ? (at >> 4) & 7 : at >> 4];
      draw_text_cell(frame, col * g.char_width, row * g.cell_height, cell);
    }
  }
}

// Planar 16 colours (one bit a plane) and the CGA-compatible shift interleave (two bits a pixel
// from the even and the odd plane of each pair).
void Vga::scan_graphics(Frame& frame, const Geometry& g) const {
  std::array<Rgb, 16> colours;
  for (int v = 0; v < 16; ++v) colours[size_t(v)] = attribute_colour(uint8_t(v));
  const bool interleave = gc_[5] & 0x20;
  const int pan = attr_[0x13] & 7;
  const int clocks = g.columns + (pan ? 1 : 0);
  std::vector<uint8_t> line(size_t(clocks) * 8 + 8);
  for (int y = 0; y < g.height; ++y) {
    const int row = g.substituted ? y / g.cell_height : y;
    const int rs = g.substituted ? y % g.cell_height : 0;
    const uint32_t row_start = g.start + uint32_t(row) * g.pitch;
    for (int c = 0; c < clocks; ++c) {
      const uint32_t a = fetch_address(row_start + uint32_t(c), rs, crtc_[0x17], !g.byte_mode, g.plane_mask);
      const uint8_t* p = &vram_[size_t(a) * 4];
      uint8_t* out = &line[size_t(c) * 8];
      if (interleave) {
        for (int i = 0; i < 8; ++i) {
          const int shift = 6 - 2 * (i & 3);
          const uint8_t lo = p[i < 4 ? 0 : 1], hi = p[i < 4 ? 2 : 3];
          out[i] = static_cast<uint8_t>(((lo >> shift) & 3) | (((hi >> shift) & 3) << 2));
        }
      } else {
        const uint64_t px =
            kSpread.words[p[0]] | (kSpread.words[p[1]] << 1) | (kSpread.words[p[2]] << 2) | (kSpread.words[p[3]] << 3);
        for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(px >> (8 * i));
      }
    }
    uint8_t* dst = &frame.rgb[size_t(y) * size_t(g.width) * 3];
    for (int x = 0; x < g.width; ++x, dst += 3) store_rgb(dst, colours[line[size_t(x + pan)] & 15]);
  }
}

// 256 colours: the chained planes read as linear bytes, four to a character clock address.
void Vga::scan_packed(Frame& frame, const Geometry& g) const {
  const std::array<Rgb, 256> colours = colours_256();
  const bool ext = extended();
  const size_t mask = ext ? vram_.size() - 1 : size_t(kEgaVgaPlane) * 4 - 1;
  const size_t pitch = ext ? size_t(seq_[0x15] | (seq_[0x16] << 8)) : size_t(g.pitch) * 4;
  const size_t first = size_t(g.start) * 4;
  const int pan = (attr_[0x13] & 7) >> (ext ? 0 : 1);
  const uint8_t* mem = vram_.data();
  for (int y = 0; y < g.height; ++y) {
    const size_t start = first + size_t(y) * pitch + size_t(pan);
    uint8_t* dst = &frame.rgb[size_t(y) * size_t(g.width) * 3];
    if (start + size_t(g.width) <= mask + 1) {
      const uint8_t* src = mem + start;
      for (int x = 0; x < g.width; ++x, dst += 3) store_rgb(dst, colours[src[x]]);
    } else {
      for (int x = 0; x < g.width; ++x, dst += 3) store_rgb(dst, colours[mem[(start + size_t(x)) & mask]]);
    }
  }
}

}  // namespace platform
