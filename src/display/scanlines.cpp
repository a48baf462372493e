#include "display/scanlines.h"

#include <algorithm>
#include <array>

#include "display/graphics_registers.h"

namespace display {
namespace {

using platform::Machine;
using L = MemoryLayout;

constexpr uint16_t kCgaBanksEnd = 0x4000;
constexpr uint16_t kHerculesBanksEnd = 0x8000;
constexpr uint32_t kWindowSize = 0x10000;

// Planes that a picture does not supply are written from here.
constexpr std::array<uint8_t, 1280> kZeroPlane{};

bool is_vesa(DisplayMode mode) { return mode >= 0x100; }

void select_window(Machine& pc, uint32_t position, VesaWindowState& window) {
  if (window.selected != int32_t(position)) set_vesa_window(pc, uint16_t(position), window);
}

// Adapters differ in which window reads: one with a single read/write window A, or A for
// writes and B for reads. Reading sets both (a missing window B refuses the call harmlessly).
void select_read_window(Machine& pc, uint32_t position, VesaWindowState& window) {
  if (window.selected == int32_t(position)) return;
  position_vesa_window(pc, 0, uint16_t(position));
  position_vesa_window(pc, 1, uint16_t(position));
  window.selected = int32_t(position);
}

// Bytes of a line that fit on the screen from byte column x0, at most want.
size_t visible_bytes(const ModeGeometry& g, int32_t x0, size_t want) {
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

// The partial byte of a placement, when it lies on the screen and in the decoded line.
bool partial_byte_shown(const ModeGeometry& g, const ScreenPlacement& p, size_t line_bytes) {
  return p.partial >= 0 && size_t(p.partial) < line_bytes && p.x0 >= 0 &&
         int64_t(p.x0) + p.partial < int64_t(g.bytes_per_line);
}

// Only the bits of mask: a read loads the latches, which supply the others.
void write_under_bit_mask(Machine& pc, uint16_t segment, uint16_t offset, uint8_t mask, auto&& write_planes) {
  set_bit_mask(pc, mask);
  pc.memory().read8(segment, offset);
  write_planes();
  set_bit_mask(pc, 0xFF);
}

void write_linear(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, int32_t y,
                  const ScreenPlacement& p) {
  const uint16_t start = uint16_t(uint32_t(y) * g.bytes_per_line + uint32_t(std::max(p.x0, 0)));
  size_t n = visible_bytes(g, p.x0, std::min(size_t(std::max(p.w, 0)), line.size()));
  if (n > 0) pc.memory().write(g.segment, start, line.first(n));
  if (!partial_byte_shown(g, p, line.size())) return;
  const uint16_t at = uint16_t(start + p.partial);
  write_under_bit_mask(pc, g.segment, at, p.partial_mask,
                       [&] { pc.memory().write8(g.segment, at, line[size_t(p.partial)]); });
}

void write_vesa_banked(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, int32_t y,
                       const ScreenPlacement& p, VesaWindowState& window) {
  size_t n = visible_bytes(g, p.x0, std::min(size_t(std::max(p.w, 0)), line.size()));
  uint32_t a = uint32_t(y) * g.bytes_per_line + uint32_t(p.x0);
  for_each_window_piece(a, n, [&](const Piece& piece) {
    select_window(pc, piece.window, window);
    pc.memory().write(g.segment, piece.offset, line.subspan(piece.start, piece.count));
  });
}

// Plane p of the line, or zeros when the picture has fewer planes.
std::span<const uint8_t> plane_source(std::span<const uint8_t> line, uint16_t plane_bytes, int p, size_t n) {
  size_t begin = size_t(p) * plane_bytes;
  if (begin + n <= line.size()) return line.subspan(begin, n);
  return std::span<const uint8_t>(kZeroPlane).first(n);
}

// The partial byte of every plane; a VESA mode reads the latches through window B as well.
void write_planar_partial(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, uint16_t plane_bytes,
                          int32_t y, const ScreenPlacement& p, VesaWindowState& window) {
  const uint32_t a = uint32_t(y) * g.bytes_per_line + uint32_t(p.x0 + p.partial);
  if (is_vesa(g.mode)) select_read_window(pc, a >> 16, window);
  const uint16_t offset = uint16_t(a & (kWindowSize - 1));
  write_under_bit_mask(pc, g.segment, offset, p.partial_mask, [&] {
    for (int plane = 0; plane < 4; ++plane) {
      set_map_mask(pc, uint8_t(1u << plane));
      const size_t at = size_t(plane) * plane_bytes + size_t(p.partial);
      pc.memory().write8(g.segment, offset, at < line.size() ? line[at] : 0);
    }
  });
  set_map_mask(pc, 1);
}

void write_planar(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, uint16_t plane_bytes, int32_t y,
                  const ScreenPlacement& p, VesaWindowState& window) {
  size_t want = std::min({size_t(std::max(p.w, 0)), size_t(plane_bytes), kZeroPlane.size()});
  size_t n = visible_bytes(g, p.x0, want);
  select_plain_plane_access(pc);
  if (partial_byte_shown(g, p, plane_bytes)) write_planar_partial(pc, g, line, plane_bytes, y, p, window);
  if (n == 0) return;
  uint32_t a = uint32_t(y) * g.bytes_per_line + uint32_t(p.x0);
  for_each_window_piece(a, n, [&](const Piece& piece) {
    if (is_vesa(g.mode)) select_window(pc, piece.window, window);
    for (int plane = 0; plane < 4; ++plane) {
      set_map_mask(pc, uint8_t(1u << plane));
      auto src = plane_source(line, plane_bytes, plane, n).subspan(piece.start, piece.count);
      pc.memory().write(g.segment, piece.offset, src);
    }
  });
  set_map_mask(pc, 1);
}

// The two interleaved layouts: count bytes at offset, never past the end of the banks. The
// partial byte (an index into bytes, -1: none) keeps the screen's bits outside mask.
void write_banked(Machine& pc, uint16_t segment, uint32_t offset, uint16_t banks_end, std::span<const uint8_t> bytes,
                  int32_t partial = -1, uint8_t mask = 0) {
  if (offset >= banks_end) return;
  size_t n = std::min(bytes.size(), size_t(banks_end - offset));
  const bool merge = partial >= 0 && size_t(partial) < n;
  const uint16_t at = uint16_t(offset + uint32_t(std::max(partial, 0)));
  const uint8_t screen = merge ? pc.memory().read8(segment, at) : 0;
  pc.memory().write(segment, uint16_t(offset), bytes.first(n));
  if (merge) pc.memory().write8(segment, at, uint8_t((bytes[size_t(partial)] & mask) | (screen & ~mask)));
}

uint32_t cga_offset(int32_t y, uint32_t row_bytes) { return banked_line_offset(uint32_t(y), 2, row_bytes); }

void read_planar(Machine& pc, const ModeGeometry& g, int32_t y, std::span<uint8_t> out) {
  const size_t pbytes = g.bytes_per_line;
  select_plain_plane_access(pc);
  VesaWindowState window;
  for_each_window_piece(uint32_t(y) * g.bytes_per_line, pbytes, [&](const Piece& piece) {
    if (is_vesa(g.mode)) select_read_window(pc, piece.window, window);
    for (int plane = 0; plane < 4; ++plane) {
      set_read_map(pc, uint8_t(plane));
      pc.memory().read(g.segment, piece.offset, out.subspan(plane * pbytes + piece.start, piece.count));
    }
  });
  set_read_map(pc, 0);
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

void write_scanline(Machine& pc, const ModeGeometry& g, std::span<const uint8_t> line, uint16_t plane_bytes,
                    const ScreenPlacement& placement, int32_t k, VesaWindowState& window) {
  int64_t y64 = int64_t(placement.y0) + k;
  if (y64 < 0 || y64 >= g.lines) return;
  const int32_t y = int32_t(y64);
  const auto first_plane = line.first(std::min(line.size(), size_t(plane_bytes)));
  switch (g.layout) {
    case L::Linear: return write_linear(pc, g, line, y, placement);
    case L::VesaBanked: return write_vesa_banked(pc, g, line, y, placement, window);
    case L::Planar: return write_planar(pc, g, line, plane_bytes, y, placement, window);
    case L::CgaInterleaved:
      // The picture's own plane line length is the row step.
      return write_banked(pc, g.segment, cga_offset(y, plane_bytes), kCgaBanksEnd, first_plane, placement.partial,
                          placement.partial_mask);
    case L::HerculesBanked: {
      size_t n = visible_bytes(g, placement.x0, first_plane.size());
      if (n == 0) return;
      return write_banked(pc, g.segment, hercules_offset(y) + uint32_t(placement.x0), kHerculesBanksEnd,
                          first_plane.first(n), placement.partial, placement.partial_mask);
    }
  }
}

size_t read_scanline(Machine& pc, const ModeGeometry& g, int32_t y, std::span<uint8_t> out) {
  if (y < 0 || y >= g.lines) return 0;
  const size_t pbytes = g.bytes_per_line;
  const size_t total = g.layout == L::Planar ? 4 * pbytes : pbytes;
  if (out.size() < total) return 0;
  switch (g.layout) {
    case L::Linear: pc.memory().read(g.segment, uint16_t(uint32_t(y) * pbytes), out.first(total)); break;
    case L::Planar: read_planar(pc, g, y, out); break;
    case L::VesaBanked: read_vesa_banked(pc, g, y, out); break;
    case L::CgaInterleaved:
      pc.memory().read(g.segment, uint16_t(cga_offset(y, uint32_t(pbytes))), out.first(total));
      break;
    case L::HerculesBanked: pc.memory().read(g.segment, uint16_t(hercules_offset(y)), out.first(total)); break;
  }
  return total;
}

}  // namespace display
