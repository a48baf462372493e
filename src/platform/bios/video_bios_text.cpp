/*
 * Carries out the BIOS services for characters, pixels, cursor, pages and scrolling in whichever
 * mode is current. The public functions look up the mode and do nothing without one; text modes
 * then work on character and attribute pairs in video memory, while graphics modes draw through a
 * short-lived GraphicsScreen. Cursor positions, the active page and cell sizes live in the BIOS
 * data area and are read afresh on each call. Teletype output combines the character, scroll and
 * cursor services, and stores the new cursor position last.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "platform/adapters/vga_registers.h"
#include "platform/bios/video_bios_internal.h"
#include "platform/bios/video_bios_screen.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace {

namespace bd = bios_data;

struct Cursor {
  uint8_t row = 0;
  uint8_t column = 0;
};

Cursor cursor_of(Machine& pc, uint8_t page) {
  // Each page has one word, row in the high byte and column in the low. The mask keeps the index
  // within eight slots, so page 9 uses slot 1.
  uint16_t pos = bda16(pc, uint16_t(bd::kCursorPositions + (page & 7) * 2));
  return {uint8_t(pos >> 8), uint8_t(pos)};
}

uint8_t text_rows(Machine& pc) { return has_ega_bios(pc) ? uint8_t(bda8(pc, bd::kRowsMinusOne) + 1) : 25; }
uint8_t columns(Machine& pc) { return uint8_t(bda16(pc, bd::kColumns)); }

// The cell height the BIOS draws graphics characters with.
uint8_t cell_height(Machine& pc, const BiosMode& mode) {
  if (!has_ega_bios(pc)) return 8;
  uint16_t h = bda16(pc, bd::kCharHeight);
  // Glyph buffers hold 32 rows and callers divide by this height, so a stored value of 0 or above
  // 32 gives way to the mode's own height.
  return h >= 1 && h <= 32 ? uint8_t(h) : mode.char_height;
}

uint8_t screen_rows(Machine& pc, const BiosMode& mode) {
  if (mode.kind == ModeKind::Text) return text_rows(pc);
  // The limit is applied before narrowing: 300 rows would otherwise wrap to 44.
  return uint8_t(std::min<uint16_t>(mode.height / cell_height(pc, mode), 255));
}

uint16_t text_offset(Machine& pc, uint8_t page, uint8_t row, uint16_t column) {
  // Two bytes per cell: page 1 of size 4096, row 2, column 3 at 80 columns gives 4096 + 163 * 2 =
  // 4422.
  return uint16_t(page * bda16(pc, bd::kPageSize) + (row * columns(pc) + column) * 2);
}

uint8_t page_count(Machine& pc, const BiosMode& mode) {
  uint16_t size = bda16(pc, bd::kPageSize);
  // A page size of 0 must leave here, before the division below.
  if (size == 0 || mode.kind == ModeKind::CgaGraphics || mode.kind == ModeKind::Linear256) return 1;
  const AdapterRow& row = pc.adapter_row();
  const uint32_t memory = mode.kind == ModeKind::Text ? row.text_memory : 0x10000u;
  return uint8_t(std::clamp<uint32_t>(memory / size, 1, row.pages));
}

void move_hardware_cursor(Machine& pc, uint8_t row, uint8_t column) {
  // The CRTC counts character cells, not bytes, hence the halved page offset. That offset belongs
  // to the active page, so a row and column of another page would land in the wrong place.
  uint16_t address = uint16_t(bda16(pc, bd::kPageOffset) / 2 + row * columns(pc) + column);
  write_crtc(pc, vga_crtc::kCursorHigh, uint8_t(address >> 8));
  write_crtc(pc, vga_crtc::kCursorLow, uint8_t(address));
}

// ---- graphics characters ----

std::array<uint8_t, 32> glyph(Machine& pc, const BiosMode& mode, uint8_t code, uint8_t height) {
  std::array<uint8_t, 32> rows{};
  FarPtr source;
  bool cga_table =
      !has_ega_bios(pc) || (height == 8 && (mode.kind == ModeKind::CgaGraphics || mode.kind == ModeKind::Linear256));
  // Codes from 128 have their own table of 8-byte glyphs, where code 130 starts at byte 16. With
  // an EGA BIOS this split holds only for 8-line cells in the CGA and Linear256 modes; elsewhere
  // one font is indexed by code times height.
  if (cga_table && code >= 128) {
    source = vector(pc, bd::kVectorGraphicsFontHigh) + uint16_t((code - 128) * 8);
  } else if (!has_ega_bios(pc)) {
    source = FarPtr{bd::kRomFontSegment, bd::kRomFontOffset} + uint16_t(code * 8);
  } else {
    source = vector(pc, bd::kVectorGraphicsFont) + uint16_t(code * height);
  }
  pc.memory().read(source.seg, source.off, std::span(rows).first(height));
  return rows;
}

// Each pattern bit becomes two bits of the CGA colour, leftmost pixel in the high bits.
uint16_t expand_2bpp(uint8_t pattern, uint8_t colour) {
  // Pattern 0xA0 in colour 2 becomes 0x8800: pixels 0 and 2 get the bits 10, the rest 00.
  uint16_t word = 0;
  for (int bit = 7; bit >= 0; --bit) word = uint16_t((word << 2) | (((pattern >> bit) & 1) ? (colour & 3) : 0));
  return word;
}

// Row and column count character cells and height counts screen lines, so the cell's top line is
// row * height.
struct Cell {
  uint16_t row;
  uint16_t column;
  uint8_t height;
};

void draw_cga_cell(GraphicsScreen& s, const Cell& c, std::span<const uint8_t> rows, uint8_t colour) {
  // Bit 7 of the colour asks for XOR, so drawing the same character twice restores the screen.
  bool xor_mode = colour & 0x80;
  bool two_bits = s.mode().bits_per_pixel == 2;
  for (uint8_t k = 0; k < c.height; ++k) {
    uint16_t y = uint16_t(c.row * c.height + k);
    if (two_bits) {
      uint16_t w = expand_2bpp(rows[k], colour);
      // Eight pixels of two bits fill two bytes, so the cell column is doubled.
      uint32_t a = s.address(y, c.column * 2u);
      uint8_t hi = uint8_t(w >> 8), lo = uint8_t(w);
      if (xor_mode) {
        hi ^= s.read(a);
        lo ^= s.read(a + 1);
      }
      s.write(a, hi);
      s.write(a + 1, lo);
    } else {
      uint32_t a = s.address(y, c.column);
      uint8_t v = (colour & 1) ? rows[k] : 0;
      s.write(a, xor_mode ? uint8_t(v ^ s.read(a)) : v);
    }
  }
}

void draw_planar_cell(GraphicsScreen& s, const Cell& c, std::span<const uint8_t> rows, uint8_t colour) {
  bool xor_mode = colour & 0x80;
  s.begin_planar_colour(xor_mode);
  for (uint8_t k = 0; k < c.height; ++k) {
    uint32_t a = s.address(uint16_t(c.row * c.height + k), c.column);
    // Two passes share the row: the lit pixels take the colour, then the complementary mask sets
    // the background to 0. XOR skips the second pass because XOR with 0 changes nothing.
    if (rows[k]) s.planar_colour(a, rows[k], colour & 0x0F);
    if (!xor_mode && rows[k] != 0xFF) s.planar_colour(a, uint8_t(~rows[k]), 0);
  }
  s.end_planar();
}

void draw_256_cell(GraphicsScreen& s, const Cell& c, std::span<const uint8_t> rows, uint8_t colour) {
  for (uint8_t k = 0; k < c.height; ++k) {
    std::array<uint8_t, 8> pixels{};
    // All eight bits are colour here, so bit 7 does not select XOR as it does in the other modes.
    for (int i = 0; i < 8; ++i) pixels[i] = (rows[k] & (0x80 >> i)) ? colour : 0;
    // The run starts at a multiple of 8 columns, so it stays within one 64 KB window provided
    // bytes_per_line is a multiple of 8 too.
    s.write_run(s.address(uint16_t(c.row * c.height + k), c.column * 8u), pixels);
  }
}

void draw_cell(GraphicsScreen& s, const Cell& c, std::span<const uint8_t> rows, uint8_t colour) {
  switch (s.mode().kind) {
    case ModeKind::CgaGraphics:
    case ModeKind::Mono2: draw_cga_cell(s, c, rows, colour); break;
    case ModeKind::Planar: draw_planar_cell(s, c, rows, colour); break;
    case ModeKind::Linear256:
    case ModeKind::Vesa256: draw_256_cell(s, c, rows, colour); break;
    case ModeKind::Text: break;
  }
}

void write_graphics_characters(Machine& pc, const BiosMode& mode, const Regs& r) {
  uint8_t height = cell_height(pc, mode);
  // A cell is one byte wide, so the line length gives the column count, except for two-byte cells
  // at 2 bits per pixel and eight-byte cells in the 256-colour modes.
  uint16_t cols = mode.kind == ModeKind::CgaGraphics && mode.bits_per_pixel == 2 ? 40 : mode.bytes_per_line;
  if (mode.kind == ModeKind::Linear256 || mode.kind == ModeKind::Vesa256) cols = uint16_t(mode.width / 8);
  uint16_t rows = uint16_t(mode.height / height);
  Cursor at = cursor_of(pc, r.bh);
  std::array<uint8_t, 32> pattern = glyph(pc, mode, r.al, height);
  GraphicsScreen screen(pc, mode);
  uint16_t row = at.row, column = at.column;
  // Cells beyond the screen are left out rather than drawn over other lines.
  for (uint32_t i = 0; i < r.cx && row < rows; ++i) {
    if (column < cols) draw_cell(screen, {row, column, height}, std::span(pattern).first(height), r.bl);
    // A run wraps at the right edge: with 40 columns, three characters from column 38 fill columns
    // 38 and 39, then column 0 of the next row.
    if (++column >= cols && r.cx > 1) {
      column = 0;
      ++row;
    }
  }
}

void write_text_characters(Machine& pc, const BiosMode& mode, const Regs& r, bool with_attribute) {
  uint8_t page = uint8_t(r.bh & 7);
  Cursor at = cursor_of(pc, page);
  uint16_t off = text_offset(pc, page, at.row, at.column);
  Memory& m = pc.memory();
  // Cells are consecutive in memory, so a run flows into the next row without a check. The stored
  // cursor does not move, and a count of 0 writes nothing.
  for (uint32_t i = 0; i < r.cx; ++i, off = uint16_t(off + 2)) {
    m.write8(mode.segment, off, r.al);
    if (with_attribute) m.write8(mode.segment, uint16_t(off + 1), r.bl);
  }
}

// ---- pixels ----

void write_pixel_in(GraphicsScreen& s, uint16_t x, uint16_t y, uint8_t colour) {
  const BiosMode& mode = s.mode();
  bool xor_mode = colour & 0x80;
  switch (mode.kind) {
    case ModeKind::CgaGraphics:
    case ModeKind::Mono2: {
      int per_byte = mode.bits_per_pixel == 2 ? 4 : 8;
      uint32_t a = s.address(y, x / per_byte);
      // The leftmost pixel sits in the highest bits: at 2 bits per pixel, x = 5 is in byte 1 with
      // shift 4 and mask 0x30.
      int shift = mode.bits_per_pixel == 2 ? 6 - 2 * (x % 4) : 7 - (x % 8);
      uint8_t mask = uint8_t((mode.bits_per_pixel == 2 ? 3 : 1) << shift);
      uint8_t bits = uint8_t((colour << shift) & mask);
      uint8_t old = s.read(a);
      s.write(a, xor_mode ? uint8_t(old ^ bits) : uint8_t((old & ~mask) | bits));
      break;
    }
    case ModeKind::Planar:
      s.begin_planar_colour(xor_mode);
      // For x = 10 this is byte 1 with mask 0x20; the latches keep the other seven pixels.
      s.planar_colour(s.address(y, x / 8u), uint8_t(0x80 >> (x % 8)), colour & 0x0F);
      s.end_planar();
      break;
    case ModeKind::Linear256:
    case ModeKind::Vesa256: s.write(s.address(y, x), colour); break;
    case ModeKind::Text: break;
  }
}

uint8_t read_pixel_in(GraphicsScreen& s, uint16_t x, uint16_t y) {
  const BiosMode& mode = s.mode();
  switch (mode.kind) {
    case ModeKind::CgaGraphics:
    case ModeKind::Mono2: {
      if (mode.bits_per_pixel == 2) return uint8_t((s.read(s.address(y, x / 4u)) >> (6 - 2 * (x % 4))) & 3);
      return uint8_t((s.read(s.address(y, x / 8u)) >> (7 - x % 8)) & 1);
    }
    case ModeKind::Planar: return s.planar_pixel(s.address(y, x / 8u), uint8_t(0x80 >> (x % 8)));
    case ModeKind::Linear256:
    case ModeKind::Vesa256: return s.read(s.address(y, x));
    case ModeKind::Text: return 0;
  }
  return 0;
}

// A graphics screen keeps no codes: the BIOS compares the cell's lit pixels with its font.
uint8_t recognise_character(Machine& pc, const BiosMode& mode, Cursor at) {
  uint8_t height = cell_height(pc, mode);
  std::array<uint8_t, 32> cell{};
  {
    // The inner scope puts the windows back before the font search starts.
    GraphicsScreen s(pc, mode);
    for (uint8_t k = 0; k < height; ++k) {
      for (int x = 0; x < 8; ++x) {
        uint16_t px = uint16_t(at.column * 8 + x), py = uint16_t(at.row * height + k);
        // Any non-zero colour counts as lit, so a character matches whatever its colour, but only
        // on a background of 0. Pixels off the screen stay unlit.
        if (px < mode.width && py < mode.height && read_pixel_in(s, px, py) != 0) {
          cell[k] = uint8_t(cell[k] | (0x80 >> x));
        }
      }
    }
  }
  // The lowest code wins when glyphs are identical; a cell that matches none answers 0.
  for (int code = 0; code < 256; ++code) {
    std::array<uint8_t, 32> g = glyph(pc, mode, uint8_t(code), height);
    if (std::equal(cell.begin(), cell.begin() + height, g.begin())) return uint8_t(code);
  }
  return 0;
}

// ---- scrolling ----

struct Window {
  uint8_t top, left, bottom, right;
};

void scroll_text(Machine& pc, const BiosMode& mode, const Window& w, uint8_t lines, uint8_t attr, bool up) {
  uint8_t page = bda8(pc, bd::kActivePage);
  size_t width = size_t(w.right - w.left + 1);
  std::vector<uint8_t> row(width * 2);
  Memory& m = pc.memory();
  int height = w.bottom - w.top + 1;
  // Rows are handled starting from the edge the text moves towards, so each source row is read
  // before it is overwritten. Scrolling rows 0 to 24 up by one copies row 1 to row 0 first and
  // blanks row 24 last.
  for (int i = 0; i < height; ++i) {
    int dst = up ? w.top + i : w.bottom - i;
    int src = up ? dst + lines : dst - lines;
    uint16_t dst_off = text_offset(pc, page, uint8_t(dst), w.left);
    if (i + lines < height) {
      m.read(mode.segment, text_offset(pc, page, uint8_t(src), w.left), row);
      m.write(mode.segment, dst_off, row);
    } else {
      // A blank cell is a space in the low byte with the attribute in the high byte.
      m.fill16(mode.segment, dst_off, uint16_t(0x20 | (attr << 8)), width);
    }
  }
}

// One screen line of a graphics window, as byte columns: copy from another line or fill.
void graphics_line(GraphicsScreen& s, uint16_t from_y, uint16_t to_y, uint32_t x0, uint32_t bytes, bool fill,
                   uint8_t colour) {
  const BiosMode& mode = s.mode();
  // The caller must already have selected the write mode that suits the fill or copy; nothing here
  // sets it.
  if (mode.kind == ModeKind::Planar) {
    for (uint32_t x = x0; x < x0 + bytes; ++x) {
      if (fill) s.planar_colour(s.address(to_y, x), 0xFF, colour);
      else s.planar_copy(s.address(from_y, x), s.address(to_y, x));
    }
    return;
  }
  uint8_t fill_byte = colour;
  // Multiplying by 0x55 repeats the two colour bits in all four pixels: colour 2 gives 0xAA.
  if (mode.kind == ModeKind::CgaGraphics && mode.bits_per_pixel == 2) fill_byte = uint8_t((colour & 3) * 0x55);
  if (mode.kind == ModeKind::CgaGraphics && mode.bits_per_pixel == 1) fill_byte = (colour & 1) ? 0xFF : 0x00;
  if (mode.kind == ModeKind::Mono2) fill_byte = (colour & 1) ? 0xFF : 0x00;
  for (uint32_t x = x0; x < x0 + bytes; ++x) {
    s.write(s.address(to_y, x), fill ? fill_byte : s.read(s.address(from_y, x)));
  }
}

void scroll_graphics(Machine& pc, const BiosMode& mode, const Window& w, uint8_t lines, uint8_t colour, bool up) {
  uint8_t h = cell_height(pc, mode);
  uint32_t bytes_per_cell = mode.kind == ModeKind::CgaGraphics && mode.bits_per_pixel == 2 ? 2 : 1;
  if (mode.kind == ModeKind::Linear256 || mode.kind == ModeKind::Vesa256) bytes_per_cell = 8;
  uint32_t x0 = w.left * bytes_per_cell, bytes = (w.right - w.left + 1) * bytes_per_cell;
  GraphicsScreen s(pc, mode);
  bool planar = mode.kind == ModeKind::Planar;
  int height = (w.bottom - w.top + 1) * h;
  int shift = lines * h;
  for (int i = 0; i < height; ++i) {
    int dst = up ? w.top * h + i : (w.bottom + 1) * h - 1 - i;
    int src = up ? dst + shift : dst - shift;
    // From here on the source would lie outside the window. It may even be negative, but a fill
    // never uses it.
    bool fill = i + shift >= height;
    // Filling and latch copying need different write modes, so the mode is set again for each
    // line.
    if (planar) fill ? s.begin_planar_colour(false) : s.begin_planar_copy();
    graphics_line(s, uint16_t(src), uint16_t(dst), x0, bytes, fill, colour);
  }
  if (planar) s.end_planar();
}

void teletype_newline(Machine& pc, const BiosMode& mode, Cursor& at, uint8_t rows) {
  // Above the last row only the cursor moves. On the last row the screen scrolls instead and the
  // cursor row stays.
  if (at.row + 1 < rows) {
    ++at.row;
    return;
  }
  uint8_t attr = 0;
  if (mode.kind == ModeKind::Text) {
    // The new blank line inherits the attribute of the cell at the cursor; after a wrap that is
    // column 0 of the last row. Graphics modes fill with 0.
    uint16_t off = text_offset(pc, bda8(pc, bd::kActivePage), at.row, at.column);
    attr = pc.memory().read8(mode.segment, uint16_t(off + 1));
  }
  Regs r{};
  r.al = 1;
  r.bh = attr;
  r.dh = uint8_t(rows - 1);
  r.dl = uint8_t(columns(pc) - 1);
  scroll(pc, r, true);
}

}  // namespace

void set_cursor(Machine& pc, uint8_t page, uint8_t row, uint8_t column) {
  page &= 7;
  set_bda16(pc, uint16_t(bd::kCursorPositions + page * 2), uint16_t(column | (row << 8)));
  const BiosMode* mode = current_mode(pc);
  // The position is stored for whichever page was named, but the hardware cursor follows only the
  // active page of a text mode.
  if (mode && mode->kind == ModeKind::Text && page == bda8(pc, bd::kActivePage)) {
    move_hardware_cursor(pc, row, column);
  }
}

void set_cursor_shape(Machine& pc, uint8_t start, uint8_t end) {
  // The data area keeps the shape as requested, before emulation alters the values sent to the
  // CRTC.
  set_bda16(pc, bd::kCursorShape, uint16_t(end | (start << 8)));
  const BiosMode* mode = current_mode(pc);
  uint8_t h = has_ega_bios(pc) ? uint8_t(bda16(pc, bd::kCharHeight)) : 8;
  // Cursor emulation: CGA cell values (0-7) are moved onto the taller cells of EGA/VGA text.
  if (mode && mode->kind == ModeKind::Text && mode->number != 0x07 && h > 8 && (start & 0x1F) <= 7 && end == 7) {
    // With 16-line cells, the shape 6-7 becomes 13-14, and a start of 3 scales to 6. Bits 5 and 6
    // of start pass through unchanged.
    start = uint8_t((start & 0x60) | ((start & 0x1F) >= 6 ? h - 3 : (start & 0x1F) * h / 8));
    end = uint8_t(h - 2);
  }
  write_crtc(pc, vga_crtc::kCursorStart, start);
  write_crtc(pc, vga_crtc::kCursorEnd, end);
}

void set_active_page(Machine& pc, uint8_t page) {
  const BiosMode* mode = current_mode(pc);
  if (!mode || page >= page_count(pc, *mode)) return;
  uint16_t offset = uint16_t(page * bda16(pc, bd::kPageSize));
  set_bda8(pc, bd::kActivePage, page);
  // This must be stored before the cursor moves below, since move_hardware_cursor reads it.
  set_bda16(pc, bd::kPageOffset, offset);
  // Text modes give the CRTC start in cells, graphics modes in bytes: text page 1 of size 4096
  // starts at 2048.
  uint16_t start = mode->kind == ModeKind::Text ? uint16_t(offset / 2) : offset;
  write_crtc(pc, vga_crtc::kStartHigh, uint8_t(start >> 8));
  write_crtc(pc, vga_crtc::kStartLow, uint8_t(start));
  if (mode->kind == ModeKind::Text) {
    Cursor at = cursor_of(pc, page);
    move_hardware_cursor(pc, at.row, at.column);
  }
}

void write_characters(Machine& pc, Regs& r, bool with_attribute) {
  const BiosMode* mode = current_mode(pc);
  if (!mode) return;
  // Graphics modes take BL as the colour whatever with_attribute says.
  if (mode->kind == ModeKind::Text) write_text_characters(pc, *mode, r, with_attribute);
  else write_graphics_characters(pc, *mode, r);
}

void read_character(Machine& pc, Regs& r) {
  const BiosMode* mode = current_mode(pc);
  if (!mode) return;
  if (mode->kind != ModeKind::Text) {
    // The code lands in AL and AH becomes 0, as a graphics cell has no attribute to report.
    r.ax = recognise_character(pc, *mode, cursor_of(pc, r.bh));
    return;
  }
  uint8_t page = uint8_t(r.bh & 7);
  Cursor at = cursor_of(pc, page);
  // One little-endian word brings the character in AL and its attribute in AH.
  r.ax = pc.memory().read16(mode->segment, text_offset(pc, page, at.row, at.column));
}

void write_pixel(Machine& pc, uint16_t x, uint16_t y, uint8_t colour) {
  const BiosMode* mode = current_mode(pc);
  if (!mode || mode->kind == ModeKind::Text || x >= mode->width || y >= mode->height) return;
  GraphicsScreen s(pc, *mode);
  write_pixel_in(s, x, y, colour);
}

uint8_t read_pixel(Machine& pc, uint16_t x, uint16_t y) {
  const BiosMode* mode = current_mode(pc);
  // Off-screen points and text modes answer 0, which a caller cannot tell from a pixel of colour
  // 0.
  if (!mode || mode->kind == ModeKind::Text || x >= mode->width || y >= mode->height) return 0;
  GraphicsScreen s(pc, *mode);
  return read_pixel_in(s, x, y);
}

void scroll(Machine& pc, Regs& r, bool up) {
  const BiosMode* mode = current_mode(pc);
  if (!mode) return;
  uint16_t cols = mode->kind == ModeKind::Text ? columns(pc) : uint16_t(mode->columns);
  uint8_t rows = screen_rows(pc, *mode);
  if (cols == 0 || rows == 0) return;
  // Only the bottom and right edges are clamped. A window that starts beyond the screen therefore
  // ends up with top > bottom or left > right and is dropped by the next check.
  Window w{r.ch, r.cl, std::min<uint8_t>(r.dh, uint8_t(rows - 1)), uint8_t(std::min<int>(r.dl, cols - 1))};
  if (w.top > w.bottom || w.left > w.right) return;
  uint8_t lines = r.al;
  // Zero, or a count that reaches the window height, clears the window: for rows 5 to 10, both 0
  // and 6 or more become 6, so nothing is copied.
  if (lines == 0 || lines > w.bottom - w.top) lines = uint8_t(w.bottom - w.top + 1);
  if (mode->kind == ModeKind::Text) scroll_text(pc, *mode, w, lines, r.bh, up);
  else scroll_graphics(pc, *mode, w, lines, r.bh, up);
}

void teletype(Machine& pc, uint8_t code, uint8_t colour) {
  const BiosMode* mode = current_mode(pc);
  if (!mode) return;
  uint8_t page = bda8(pc, bd::kActivePage);
  Cursor at = cursor_of(pc, page);
  uint8_t rows = screen_rows(pc, *mode);
  uint8_t cols = mode->kind == ModeKind::Text ? columns(pc) : mode->columns;
  switch (code) {
    case 0x07: return;  // the bell has no speaker here
    case 0x08:
      // Backspace only moves the cursor; it erases nothing and stops at column 0.
      if (at.column > 0) --at.column;
      break;
    case 0x0D: at.column = 0; break;
    case 0x0A: teletype_newline(pc, *mode, at, rows); break;
    default: {
      Regs r{};
      r.al = code;
      r.bh = page;
      r.bl = colour;
      r.cx = 1;
      // In text modes the attribute already in the cell is kept and colour goes unused; in
      // graphics modes colour is drawn through BL.
      write_characters(pc, r, mode->kind != ModeKind::Text);
      if (++at.column >= cols) {
        at.column = 0;
        teletype_newline(pc, *mode, at, rows);
      }
    }
  }
  // Storing the position last also moves the visible cursor once any scrolling is done.
  set_cursor(pc, page, at.row, at.column);
}

}  // namespace platform::vbios
