/*
 * Moves single picture lines between a caller's buffer and video memory, and finds out which
 * display mode is active. A mode number leads to a row of the geometry table, and the layout in
 * that row picks the helper that writes or reads the line. The linear and banked helpers copy
 * bytes straight to an offset, while the planar ones switch planes through the adapter's registers
 * around each copy. In VESA modes a line is cut at 64 KB boundaries and the window moved for each
 * piece; the caller's VesaWindowState carries the selected window from one written line to the
 * next.
 */
#include "display/surface.h"

#include <algorithm>

namespace display {
namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Regs;
using L = MemoryLayout;

// mode, layout, segment, P (bytes per line and plane), H (lines), width in pixels,
// bits per pixel, planes, shown by readers, saved by writers.
// The VESA 16-colour modes keep each plane as one long linear plane (800 / 8 = 100,
// 1024 / 8 = 128, 1280 / 8 = 160 bytes a line) seen through the 64 KB window.
constexpr ModeGeometry kModes[] = {
    {0x04, L::CgaInterleaved, 0xB800, 80, 200, 320, 2, 1, true, true},
    {0x05, L::CgaInterleaved, 0xB800, 80, 200, 320, 2, 1, true, true},
    {0x06, L::CgaInterleaved, 0xB800, 80, 200, 640, 1, 1, true, true},
    {0x07, L::HerculesBanked, kHerculesSegment, 90, 348, 720, 1, 1, true, true},
    {0x0D, L::Planar, 0xA000, 40, 200, 320, 1, 4, true, true},
    {0x0E, L::Planar, 0xA000, 80, 200, 640, 1, 4, true, true},
    {0x0F, L::Planar, 0xA000, 80, 350, 640, 1, 4, true, true},
    {0x10, L::Planar, 0xA000, 80, 350, 640, 1, 4, true, true},
    {0x11, L::Linear, 0xA000, 80, 480, 640, 1, 1, true, true},
    {0x12, L::Planar, 0xA000, 80, 480, 640, 1, 4, true, true},
    {0x13, L::Linear, 0xA000, 320, 200, 320, 8, 1, true, true},
    {0x100, L::VesaBanked, 0xA000, 640, 400, 640, 8, 1, true, false},
    {0x101, L::VesaBanked, 0xA000, 640, 480, 640, 8, 1, true, false},
    {0x102, L::Planar, 0xA000, 100, 600, 800, 1, 4, true, false},
    {0x103, L::VesaBanked, 0xA000, 800, 600, 800, 8, 1, true, false},
    {0x104, L::Planar, 0xA000, 128, 768, 1024, 1, 4, true, false},
    {0x105, L::VesaBanked, 0xA000, 1024, 768, 1024, 8, 1, true, false},
    {0x106, L::Planar, 0xA000, 160, 1024, 1280, 1, 4, true, false},
    {0x107, L::VesaBanked, 0xA000, 1280, 1024, 1280, 8, 1, true, false},
};

// Ends of the interleaved banks as offsets from the video segment, 16 KB and 32 KB; write_banked
// clips there.
constexpr uint16_t kCgaBanksEnd = 0x4000;
constexpr uint16_t kHerculesBanksEnd = 0x8000;
constexpr uint32_t kWindowSize = 0x10000;

constexpr uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr uint16_t kGraphicsIndex = 0x3CE, kGraphicsData = 0x3CF;
constexpr uint8_t kMapMask = 2, kReadMapSelect = 4, kGraphicsMode = 5;

// Planes that a picture does not supply are written from here.
constexpr std::array<uint8_t, 1280> kZeroPlane{};

// The planar layout serves both BIOS and VESA modes, so the planar helpers ask this to learn
// whether a window has to be moved.
bool is_vesa(DisplayMode mode) { return mode >= 0x100; }

bool is_picture_bios_mode(uint16_t mode) { return (mode >= 0x04 && mode <= 0x07) || (mode >= 0x0D && mode <= 0x13); }

// The index goes out first, because the data port reaches whichever register was selected last.
void set_graphics_register(Machine& pc, uint8_t index, uint8_t value) {
  pc.out(kGraphicsIndex, index);
  pc.out(kGraphicsData, value);
}

// Saves a BIOS call while lines stay in the same window: in mode 0x101, 102 whole lines of 640
// bytes fit into the first 64 KB.
void select_window(Machine& pc, uint32_t position, VesaWindowState& window) {
  if (window.selected != int32_t(position)) set_vesa_window(pc, uint16_t(position), window);
}

// Adapters differ in which window reads: one with a single read/write window A, or A for
// writes and B for reads. Reading sets both (a missing window B refuses the call harmlessly).
void select_read_window(Machine& pc, uint32_t position, VesaWindowState& window) {
  // One number stands for both windows here, whereas set_vesa_window stores it after moving window
  // A alone. The readers therefore use a state of their own; with a writer's state this test could
  // skip positioning window B.
  if (window.selected == int32_t(position)) return;
  position_vesa_window(pc, 0, uint16_t(position));
  position_vesa_window(pc, 1, uint16_t(position));
  window.selected = int32_t(position);
}

// Bytes of a line that fit on the screen from byte column x0, at most want.
size_t visible_bytes(const ModeGeometry& g, int32_t x0, size_t want) {
  // A start left of the screen drops the whole line instead of shifting it. With 80 bytes per
  // line, x0 = 70 and want = 20, 10 bytes remain.
  if (x0 < 0 || x0 >= g.bytes_per_line) return 0;
  return std::min(want, size_t(g.bytes_per_line - x0));
}

// One stretch of a line in window-sized pieces: offset inside the window and its length.
struct Piece {
  uint32_t window;
  uint16_t offset;
  size_t start;  // index into the line
  size_t count;
};

// Splits count bytes from linear address a at the 64 KB window boundaries (at most two pieces
// for the lines of the modes in the table, as no line is longer than a window).
template <typename Fn>
void for_each_window_piece(uint32_t a, size_t count, Fn&& fn) {
  size_t start = 0;
  while (start < count) {
    uint32_t offset = a & (kWindowSize - 1);
    size_t n = std::min(count - start, size_t(kWindowSize - offset));
    fn(Piece{a >> 16, uint16_t(offset), start, n});
    start += n;
    a += uint32_t(n);
  }
}

void write_linear(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, int32_t y,
                  const ScreenPlacement& p) {
  // A negative w is raised to 0 before the cast, as it would otherwise turn into a huge size_t.
  size_t n = visible_bytes(g, p.x0, std::min(size_t(std::max(p.w, 0)), line.size()));
  if (n == 0) return;
  pc.memory().write(g.segment, uint16_t(uint32_t(y) * g.bytes_per_line + uint32_t(p.x0)), line.first(n));
}

void write_vesa_banked(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, int32_t y,
                       const ScreenPlacement& p, VesaWindowState& window) {
  size_t n = visible_bytes(g, p.x0, std::min(size_t(std::max(p.w, 0)), line.size()));
  // With a negative x0 this address wraps around, but n is then 0 and the loop below makes no
  // piece.
  uint32_t a = uint32_t(y) * g.bytes_per_line + uint32_t(p.x0);
  for_each_window_piece(a, n, [&](const Piece& piece) {
    select_window(pc, piece.window, window);
    pc.memory().write(g.segment, piece.offset, line.subspan(piece.start, piece.count));
  });
}

// Plane p of the line, or zeros when the picture has fewer planes.
std::span<const uint8_t> plane_source(std::span<const uint8_t> line, uint16_t plane_bytes, int p, size_t n) {
  size_t begin = size_t(p) * plane_bytes;
  // A plane counts only if all n bytes are there; one that is cut short comes out as zeros too. A
  // one-plane line of 80 bytes gives plane 0 its data and clears planes 1 to 3, so old screen
  // contents do not show through.
  if (begin + n <= line.size()) return line.subspan(begin, n);
  return std::span<const uint8_t>(kZeroPlane).first(n);
}

void write_planar(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, uint16_t plane_bytes, int32_t y,
                  const ScreenPlacement& p, VesaWindowState& window) {
  // The last limit keeps n within kZeroPlane, from which plane_source may take n bytes.
  size_t want = std::min({size_t(std::max(p.w, 0)), size_t(plane_bytes), kZeroPlane.size()});
  size_t n = visible_bytes(g, p.x0, want);
  if (n == 0) return;
  select_plain_plane_access(pc);
  uint32_t a = uint32_t(y) * g.bytes_per_line + uint32_t(p.x0);
  for_each_window_piece(a, n, [&](const Piece& piece) {
    // The four planes share one address, so the window is moved once per piece and only the map
    // mask changes in the inner loop.
    if (is_vesa(g.mode)) select_window(pc, piece.window, window);
    for (int plane = 0; plane < 4; ++plane) {
      set_map_mask(pc, uint8_t(1u << plane));
      auto src = plane_source(line, plane_bytes, plane, n).subspan(piece.start, piece.count);
      pc.memory().write(g.segment, piece.offset, src);
    }
  });
  // The loop ends with plane 3 selected; this leaves plane 0 as the one enabled for writing.
  set_map_mask(pc, 1);
}

// The two interleaved layouts: count bytes at offset, never past the end of the banks.
void write_banked(Machine& pc, uint16_t segment, uint32_t offset, uint16_t banks_end, std::span<const uint8_t> bytes) {
  // Must come before the subtraction below, which is unsigned and would wrap to a huge count for
  // an offset past the end.
  if (offset >= banks_end) return;
  size_t n = std::min(bytes.size(), size_t(banks_end - offset));
  pc.memory().write(segment, uint16_t(offset), bytes.first(n));
}

// The row step is the caller's choice: write_scanline passes the picture's plane line length,
// read_scanline the mode's bytes per line.
uint32_t cga_offset(int32_t y, uint32_t row_bytes) { return banked_line_offset(uint32_t(y), 2, row_bytes); }

void read_planar(Machine& pc, const ModeGeometry& g, int32_t y, std::span<uint8_t> out) {
  const size_t pbytes = g.bytes_per_line;
  select_plain_plane_access(pc);
  VesaWindowState window;
  for_each_window_piece(uint32_t(y) * g.bytes_per_line, pbytes, [&](const Piece& piece) {
    if (is_vesa(g.mode)) select_read_window(pc, piece.window, window);
    for (int plane = 0; plane < 4; ++plane) {
      set_read_map(pc, uint8_t(plane));
      // Each plane has its own stretch of pbytes in out, and piece.start continues inside it after
      // a window boundary. In mode 0x12, plane 2 begins at out[160].
      pc.memory().read(g.segment, piece.offset, out.subspan(plane * pbytes + piece.start, piece.count));
    }
  });
  set_read_map(pc, 0);
  // Besides the read map, the set/reset registers and the bit mask are put back to plain values
  // before returning.
  reset_graphics_controller(pc);
}

void read_vesa_banked(Machine& pc, const ModeGeometry& g, int32_t y, std::span<uint8_t> out) {
  VesaWindowState window;
  for_each_window_piece(uint32_t(y) * g.bytes_per_line, g.bytes_per_line, [&](const Piece& piece) {
    select_read_window(pc, piece.window, window);
    pc.memory().read(g.segment, piece.offset, out.subspan(piece.start, piece.count));
  });
}

}  // namespace

std::span<const ModeGeometry> mode_table() { return kModes; }

// Null for a mode that is not in the table. A found row is static data, so the pointer stays valid
// and nobody frees it.
const ModeGeometry* mode_geometry(DisplayMode mode) {
  for (const ModeGeometry& g : kModes)
    if (g.mode == mode) return &g;
  return nullptr;
}

std::optional<DisplayMode> detect_bios_display_mode(Machine& pc) {
  const uint8_t mode = bios_video_mode(pc);
  if (!is_picture_bios_mode(mode)) return std::nullopt;
  return DisplayMode(mode);
}

// The VESA BIOS is asked first, and info256 must have room for the 256 bytes it may fill in. AX =
// 0x004F means the call is supported and succeeded; only then is the current mode requested. A BX
// outside 0x100-0x107, the VESA rows of the table, falls back to the ordinary BIOS mode.
std::optional<DisplayMode> detect_display_mode(Machine& pc, FarPtr info256) {
  Regs r;
  r.ax = 0x4F00;
  r.es = info256.seg;
  r.di = info256.off;
  pc.int10(r);
  if (r.ax == 0x004F) {
    Regs q;
    q.ax = 0x4F03;
    pc.int10(q);
    if (q.bx >= 0x100 && q.bx <= 0x107) return DisplayMode(q.bx);
  }
  return detect_bios_display_mode(pc);
}

std::optional<DisplayMode> detect_display_mode(Machine& pc) {
  // The buffer is a local object, so it lasts until the inner call has returned.
  platform::Scratch info(pc.data(), 256);
  return detect_display_mode(pc, info.ptr());
}

// BH = 0 asks to set the window, not to query it, and BL chooses window A (0) or B (1). The BIOS
// status is not passed on, so callers cannot tell a refused call from a successful one.
void position_vesa_window(Machine& pc, uint8_t window, uint16_t position) {
  Regs r;
  r.ax = 0x4F05;
  r.bh = 0;
  r.bl = window;
  r.dx = position;
  pc.int10(r);
}

void set_vesa_window(Machine& pc, uint16_t position) { position_vesa_window(pc, 0, position); }

// Callers that move the window during a picture should use this overload, since select_window
// relies on the stored position to skip calls.
void set_vesa_window(Machine& pc, uint16_t position, VesaWindowState& state) {
  set_vesa_window(pc, position);
  state.selected = position;
}

void write_scanline(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, uint16_t plane_bytes,
                    const ScreenPlacement& placement, int32_t k, VesaWindowState& window) {
  // The sum is taken in 64 bits because y0 can hold extreme header values and adding k could
  // overflow 32. After the range check the cast back loses nothing.
  int64_t y64 = int64_t(placement.y0) + k;
  if (y64 < 0 || y64 >= g.lines) return;
  const int32_t y = int32_t(y64);
  // The interleaved layouts have a single plane, so further planes in the line are ignored; the
  // min keeps a short line from being overrun.
  const auto first_plane = line.first(std::min(line.size(), size_t(plane_bytes)));
  switch (g.layout) {
    case L::Linear: return write_linear(pc, g, line, y, placement);
    case L::VesaBanked: return write_vesa_banked(pc, g, line, y, placement, window);
    case L::Planar: return write_planar(pc, g, line, plane_bytes, y, placement, window);
    // Neither x0 nor w takes part here: the line starts at the left edge and is clipped only by
    // the end of the banks.
    case L::CgaInterleaved:
      // The picture's own plane line length is the row step.
      return write_banked(pc, g.segment, cga_offset(y, plane_bytes), kCgaBanksEnd, first_plane);
    case L::HerculesBanked: {
      // Clips at the right edge and also rejects a negative x0, which makes the addition to the
      // bank offset below valid.
      size_t n = visible_bytes(g, placement.x0, first_plane.size());
      if (n == 0) return;
      return write_banked(pc, g.segment, hercules_offset(y) + uint32_t(placement.x0), kHerculesBanksEnd,
                          first_plane.first(n));
    }
  }
}

size_t read_scanline(Machine& pc, const ModeGeometry& g, int32_t y, std::span<uint8_t> out) {
  if (y < 0 || y >= g.lines) return 0;
  const size_t pbytes = g.bytes_per_line;
  // A planar line needs room for all four planes, 4 x 80 = 320 bytes in mode 0x12. A smaller
  // buffer is refused before any register or memory is touched.
  const size_t total = g.layout == L::Planar ? 4 * pbytes : pbytes;
  if (out.size() < total) return 0;
  switch (g.layout) {
    case L::Linear: pc.memory().read(g.segment, uint16_t(uint32_t(y) * pbytes), out.first(total)); break;
    case L::Planar: read_planar(pc, g, y, out); break;
    case L::VesaBanked: read_vesa_banked(pc, g, y, out); break;
    case L::CgaInterleaved: pc.memory().read(g.segment, uint16_t(cga_offset(y, pbytes)), out.first(total)); break;
    case L::HerculesBanked: pc.memory().read(g.segment, uint16_t(hercules_offset(y)), out.first(total)); break;
  }
  return total;
}

// Each word write sends the register index in the low byte and its value in the high byte, so
// 0xFF08 puts 0xFF into register 8 and lets all eight bits of a written byte through.
void reset_graphics_controller(Machine& pc) {
  pc.outw(kGraphicsIndex, 0x0000);  // set/reset
  pc.outw(kGraphicsIndex, 0x0001);  // enable set/reset
  pc.outw(kGraphicsIndex, 0xFF08);  // bit mask
}

// Selects write mode 0 and read mode 0, in which bytes pass between processor and planes directly.
// The whole register is overwritten, its other fields included, so this belongs to the planar
// modes.
void select_plain_plane_access(Machine& pc) { set_graphics_register(pc, kGraphicsMode, 0); }

// One bit per plane: 1, 2, 4 and 8 select planes 0 to 3, and several bits together would write the
// same byte to several planes.
void set_map_mask(Machine& pc, uint8_t mask) {
  pc.out(kSequencerIndex, kMapMask);
  pc.out(kSequencerData, mask);
}

// Takes a plane number from 0 to 3, unlike the bit mask of set_map_mask, because a read returns
// one plane at a time.
void set_read_map(Machine& pc, uint8_t plane) { set_graphics_register(pc, kReadMapSelect, plane); }

uint8_t bios_video_mode(Machine& pc) {
  Regs r;
  r.ah = 0x0F;
  pc.int10(r);
  return r.al;
}

}  // namespace display
