/*
 * Checks the layers that put picture lines on the screen and read them back: mode detection, the
 * geometry table, the scanline writer and reader, the VESA window and the palettes. A test sets a
 * mode on an emulated adapter, writes a line through the geometry of that mode and compares raw
 * video memory or registers with offsets worked out by hand. Lines in VESA modes share a window
 * state that remembers the selected 64 KB window, and it has to follow the picture from line to
 * line. Placements off the screen must be cut or dropped without touching other memory.
 */
#include "display/graphics_registers.h"
#include "display/line_buffer.h"
#include "display/mode_detection.h"
#include "display/mode_table.h"
#include "display/palettes.h"
#include "display/scanlines.h"
#include "display/vesa_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/modes.h"
#include "display_test_util.h"
#include "platform/bios/bios_modes.h"

namespace {

using namespace display_test;
using display::DisplayMode;
using display::MemoryLayout;
using display::ScreenPlacement;
using display::VesaWindowState;
using platform::Machine;
using platform::Profile;

const display::ModeGeometry& geometry(DisplayMode mode) {
  const display::ModeGeometry* g = display::mode_geometry(mode);
  EXPECT_NE(g, nullptr) << mode;
  return *g;
}

// Each call starts with a fresh window state, so nothing is known about the window an earlier line
// selected. Tests that count window moves keep one state of their own instead.
void write_line(Machine& pc, DisplayMode mode, std::span<const uint8_t> line, uint16_t b, ScreenPlacement placement,
                int k = 0) {
  VesaWindowState window;
  display::write_scanline(pc, geometry(mode), line, b, placement, k, window);
}

// ---- mode detection ----

TEST(Detect, EveryBiosPictureModeAndNothingElse) {
  // The BIOS data byte is what function 0Fh reports; poking it reaches the modes that this
  // BIOS cannot set (8 to 0x0C, above 0x13).
  for (int mode = 0; mode < 0x30; ++mode) {
    Machine pc{Profile::Vga};
    pc.memory().write8(0x40, 0x49, uint8_t(mode));
    // Mode 7 counts as a picture mode by its number alone, although on this VGA it is a text mode.
    // Modes 0 to 3 and 8 to 0x0C do not count.
    bool picture = (mode >= 4 && mode <= 7) || (mode >= 0x0D && mode <= 0x13);
    auto found = display::detect_display_mode(pc);
    EXPECT_EQ(found.has_value(), picture) << mode;
    if (picture) {
      EXPECT_EQ(*found, mode);
      EXPECT_NE(display::mode_geometry(*found), nullptr);
    }
  }
}

TEST(Detect, VesaBiosInStandardModeFallsThroughToTheBiosMode) {
  Machine pc{Profile::Svga};
  bios_mode(pc, 0x12);
  auto mode = display::detect_display_mode(pc);
  ASSERT_TRUE(mode);
  EXPECT_EQ(*mode, 0x12);
  const auto& g = geometry(*mode);
  EXPECT_EQ(g.layout, MemoryLayout::Planar);
  EXPECT_EQ(g.bytes_per_line, 80);
  EXPECT_EQ(g.lines, 480);
}

TEST(Detect, VesaModesAndTextMode) {
  for (uint16_t m = 0x100; m <= 0x107; ++m) {
    Machine pc{Profile::Svga};
    vesa_mode(pc, m);
    EXPECT_EQ(display::detect_display_mode(pc), std::optional<DisplayMode>(m)) << m;
    // In a VESA mode the BIOS byte names no picture mode, so the VESA answer is the sole way to
    // recognise it.
    EXPECT_EQ(display::detect_bios_display_mode(pc), std::nullopt) << "BIOS byte of " << m;
  }
  Machine pc{Profile::Svga};
  bios_mode(pc, 3);
  EXPECT_EQ(display::detect_display_mode(pc), std::nullopt);
}

TEST(Geometry, TableIsConsistent) {
  for (const auto& g : display::mode_table()) {
    // The lookup must return the table row itself. If a mode number were listed twice, one of the
    // two rows would fail here.
    EXPECT_EQ(display::mode_geometry(g.mode), &g);
    // Bits per pixel are counted per plane: mode 0x12 has 640 pixels of 1 bit, which is 80 bytes
    // per line in each of its four planes.
    EXPECT_EQ(g.width * g.bits_per_pixel / 8, g.bytes_per_line) << g.mode;
    EXPECT_EQ(g.saved_by_writers, g.mode < 0x100) << g.mode;
    EXPECT_EQ(g.planes, g.layout == MemoryLayout::Planar ? 4 : 1) << g.mode;
    const auto* bios = platform::find_bios_mode(Profile::Svga, g.mode);
    // Mode 7 is left out because the table describes the Hercules graphics screen of 348 lines,
    // while the BIOS knows the number as a text mode.
    if (bios && g.mode != 7) {
      EXPECT_EQ(bios->height, g.lines) << g.mode;
      EXPECT_EQ(bios->bytes_per_line, g.bytes_per_line) << "the adapter's own line step, " << g.mode;
    }
  }
  // One text mode and the first number after the last VESA mode have no row.
  EXPECT_EQ(display::mode_geometry(0x03), nullptr);
  EXPECT_EQ(display::mode_geometry(0x108), nullptr);
}

// ---- writing and reading lines ----

struct PlanarCase {
  // The offset is the line number times the bytes per line of the mode: 479 x 80 = 38,320 in mode
  // 0x12, 10 x 40 = 400 in mode 0x0D.
  DisplayMode mode;
  int y;
  uint16_t offset;
};

TEST(PlanarLine, StartsAtYTimesPInEveryPlane) {
  for (auto c : {PlanarCase{0x0D, 10, 400}, PlanarCase{0x0E, 10, 800}, PlanarCase{0x12, 479, 38320},
                 PlanarCase{0x10, 349, 27920}}) {
    Machine pc{Profile::Vga};
    bios_mode(pc, uint8_t(c.mode));
    const uint16_t b = geometry(c.mode).bytes_per_line;
    // A planar line holds its four planes one after another, b bytes each, so plane p starts at p
    // x b.
    auto line = ramp(4 * b);
    // A placement names the first screen line, the first byte column, the bytes shown per line and
    // the number of lines.
    write_line(pc, c.mode, line, b, {c.y, 0, b, 1});
    for (int p = 0; p < 4; ++p) {
      auto plane = read_plane(pc, p, c.offset, b);
      EXPECT_TRUE(std::equal(plane.begin(), plane.end(), line.begin() + p * b)) << "mode " << c.mode << " plane " << p;
      EXPECT_EQ(read_plane(pc, p, uint16_t(c.offset - 1), 1)[0], 0) << "byte before the line";
    }
  }
}

TEST(PlanarLine, LeavesTheRegistersInTheirRestingState) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  auto line = ramp(320);
  const uint64_t outs = pc.ports().out_count();
  write_line(pc, 0x12, line, 80, {0, 0, 80, 1});
  // Six registers are set, each with an index and a data write: the write mode, four map masks and
  // the last mask. That makes 12.
  EXPECT_LE(pc.ports().out_count() - outs, 12u) << "a few register writes per line, not per byte";
  EXPECT_EQ(sequencer_register(pc, 2), 1) << "map mask at plane 0";
  EXPECT_EQ(graphics_register(pc, 5) & 3, 0) << "write mode 0";
  std::vector<uint8_t> out(320);
  // Selects plane 2 for reading beforehand, so the 0 found afterwards must come from
  // read_scanline.
  pc.out(0x3CE, 4);
  pc.out(0x3CF, 2);
  ASSERT_EQ(display::read_scanline(pc, geometry(0x12), 0, out), 320u);
  EXPECT_EQ(out, line);
  EXPECT_EQ(graphics_register(pc, 4), 0) << "read map select 0";
  EXPECT_EQ(graphics_register(pc, 0), 0);
  EXPECT_EQ(graphics_register(pc, 1), 0);
  EXPECT_EQ(graphics_register(pc, 8), 0xFF);
}

// One block copy per plane: the memory bus sees four device writes for a line. The transfer
// sets write mode 0 itself; a read leaves the graphics controller at 0/0/0xFF whatever it held.
TEST(PlanarLine, FourBlockCopiesAndTheResetStateAfterReading) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  // In write mode 2 the low four bits of each byte are spread over the planes as a colour, so a
  // plain copy would store the wrong data if this mode were left on.
  pc.out(0x3CE, 5);
  pc.out(0x3CF, 2);  // write mode 2 left behind
  auto line = ramp(320);
  const uint64_t writes = pc.memory().device_write_count();
  write_line(pc, 0x12, line, 80, {7, 0, 80, 1});
  EXPECT_EQ(pc.memory().device_write_count() - writes, 4u);
  for (int p = 0; p < 4; ++p) {
    auto plane = read_plane(pc, p, 7 * 80, 80);
    EXPECT_TRUE(std::equal(plane.begin(), plane.end(), line.begin() + p * 80)) << p;
  }
  // Sets set/reset, its enable register and the bit mask to 0x0F. With these values later writes
  // would ignore the processor's data and change only four bits of each byte, which is why the
  // reader has to reset them.
  for (uint8_t index : {0, 1, 8}) {
    pc.out(0x3CE, index);
    pc.out(0x3CF, 0x0F);
  }
  std::vector<uint8_t> out(320);
  display::read_scanline(pc, geometry(0x12), 7, out);
  EXPECT_EQ(out, line);
  EXPECT_EQ(graphics_register(pc, 0), 0);
  EXPECT_EQ(graphics_register(pc, 1), 0);
  EXPECT_EQ(graphics_register(pc, 8), 0xFF);
}

TEST(PlanarLine, MissingPlanesAreWrittenAsZero) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  // Fills all four planes first, so zeros found in planes 2 and 3 were written by the second call
  // and not left from the mode set.
  auto full = std::vector<uint8_t>(320, 0xEE);
  write_line(pc, 0x12, full, 80, {5, 0, 80, 1});
  // 160 bytes are just planes 0 and 1 at 80 bytes each.
  auto two_planes = ramp(160);
  write_line(pc, 0x12, two_planes, 80, {5, 0, 80, 1});
  std::vector<uint8_t> out(320);
  display::read_scanline(pc, geometry(0x12), 5, out);
  EXPECT_TRUE(std::equal(two_planes.begin(), two_planes.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 160, out.end(), [](uint8_t v) { return v == 0; }));
}

TEST(PlanarLine, PictureSmallerThanTheScreenAtItsOwnPosition) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  auto line = ramp(4 * 10);  // B = 10, w = 8: the last two bytes of each plane are not shown
  write_line(pc, 0x12, line, 10, {100, 2, 8, 1});
  for (int p = 0; p < 4; ++p) {
    // Twelve bytes take in the whole neighbourhood: two columns before the picture, the eight
    // shown, and two after it where the hidden bytes would land.
    auto plane = read_plane(pc, p, 100 * 80, 12);
    std::vector<uint8_t> want(12, 0);
    std::copy(line.begin() + p * 10, line.begin() + p * 10 + 8, want.begin() + 2);
    EXPECT_EQ(plane, want) << p;
  }
}

TEST(VesaLine, Mode101Line102CrossesIntoWindowOne) {
  Machine pc{Profile::Svga};
  vesa_mode(pc, 0x101);
  auto line = ramp(640);
  VesaWindowState window;
  const auto& g = geometry(0x101);
  display::set_vesa_window(pc, 0, window);
  display::write_scanline(pc, g, line, 640, {102, 0, 640, 2}, 0, window);
  const uint64_t outs = pc.ports().out_count();
  display::write_scanline(pc, g, line, 640, {102, 0, 640, 2}, 1, window);
  EXPECT_EQ(pc.ports().out_count(), outs) << "line 103 needs no window move";
  EXPECT_EQ(window.selected, 1);
  EXPECT_EQ(window_position(pc), 1);
  // The test selects the window itself before looking at the memory, since A000 shows whichever
  // window is current.
  select_window(pc, 1);
  auto second = read_bytes(pc, 0xA000, 0, 384 + 640);
  EXPECT_TRUE(std::equal(line.begin() + 256, line.end(), second.begin()));
  EXPECT_TRUE(std::equal(line.begin(), line.end(), second.begin() + 384)) << "line 103";
  select_window(pc, 0);
  auto first = read_bytes(pc, 0xA000, 65280, 256);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), line.begin()));
}

TEST(VesaLine, FirstLine200StartsInWindowOneAt62464) {
  Machine pc{Profile::Svga};
  vesa_mode(pc, 0x101);
  auto line = ramp(320);
  VesaWindowState window;
  display::set_vesa_window(pc, 0, window);
  // The line step is the screen's 640 bytes although the picture has only 320: 200 x 640 =
  // 128,000, less 65,536 leaves 62,464.
  display::write_scanline(pc, geometry(0x101), line, 320, {200, 0, 320, 1}, 0, window);
  EXPECT_EQ(window_position(pc), 1);
  select_window(pc, 1);
  EXPECT_EQ(read_bytes(pc, 0xA000, 62464, 320), line);
}

// A whole screen written top to bottom moves the window once per 64 KB, never per line.
TEST(VesaLine, WholeScreenMovesTheWindowOncePer64KB) {
  struct Case {
    DisplayMode mode;
    uint64_t moves;
  };
  // The screen of mode 0x101 has 307,200 bytes and ends in window 4. Mode 0x107 has 1,310,720,
  // exactly 20 windows, and so ends in window 19. Starting from window 0, the number of moves
  // equals the last window.
  for (auto c : {Case{0x101, 4}, Case{0x107, 19}, Case{0x104, 1}, Case{0x106, 2}}) {
    Machine pc{Profile::Svga};
    vesa_mode(pc, c.mode);
    const auto& g = geometry(c.mode);
    VesaWindowState window;
    uint64_t outs = pc.ports().out_count();
    display::set_vesa_window(pc, 0, window);
    // Measures the port writes of one window move, so the count below does not depend on how the
    // BIOS programs the adapter.
    const uint64_t per_move = pc.ports().out_count() - outs;
    ASSERT_GT(per_move, 0u);
    const uint16_t b = g.bytes_per_line;
    auto line = ramp(size_t(b) * g.planes);
    // Register writes of the planar transfer itself: write mode, four map masks, the last mask,
    // four more masks for a line that crosses into the next window.
    uint64_t planar = 0;
    for (int y = 0; y < g.lines; ++y) {
      const uint32_t a = uint32_t(y) * b;
      const bool crosses = (a >> 16) != ((a + b - 1) >> 16);
      // The factor 2 stands for the index and data write of each register. An ordinary planar line
      // costs 12 writes and a crossing one 20.
      if (g.layout == MemoryLayout::Planar) planar += 2 * (1 + 4 + 1 + (crosses ? 4 : 0));
    }
    outs = pc.ports().out_count();
    for (int k = 0; k < g.lines; ++k) display::write_scanline(pc, g, line, b, {0, 0, b, g.lines}, k, window);
    EXPECT_EQ(pc.ports().out_count() - outs - planar, c.moves * per_move) << c.mode;
    EXPECT_EQ(window_position(pc), c.moves) << c.mode;
  }
}

TEST(VesaLine, ReadBackOverAWindowBoundary) {
  Machine pc{Profile::Svga};
  vesa_mode(pc, 0x105);
  auto line = ramp(1024, 7);
  write_line(pc, 0x105, line, 1024, {1023, 0, 1024, 1});  // the last line of 768 KB
  write_line(pc, 0x105, line, 1024, {63, 0, 1024, 1});    // ends exactly at 64 KB
  std::vector<uint8_t> out(1024);
  EXPECT_EQ(display::read_scanline(pc, geometry(0x105), 63, out), 1024u);
  EXPECT_EQ(out, line);
  select_window(pc, 1);
  EXPECT_EQ(read_bytes(pc, 0xA000, 0, 1)[0], 0) << "nothing spilled past 64 KB";
}

TEST(VesaPlanar, Mode104LinesCrossWindowsInEveryPlane) {
  Machine pc{Profile::Svga};
  vesa_mode(pc, 0x104);
  const auto& g = geometry(0x104);
  EXPECT_EQ(g.bytes_per_line, 128);
  auto line = ramp(4 * 128);
  // Line 511 ends at 65,536 exactly; line 767 lies in window 1 at offset 32,640.
  VesaWindowState window;
  display::set_vesa_window(pc, 0, window);
  for (int y : {511, 767}) display::write_scanline(pc, g, line, 128, {y, 0, 128, 1}, 0, window);
  EXPECT_EQ(sequencer_register(pc, 2), 1);
  std::vector<uint8_t> out(512);
  for (int y : {511, 767}) {
    // Both lines hold the same data. Without clearing the buffer, a second read that did nothing
    // would still compare equal.
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(display::read_scanline(pc, g, y, out), 512u);
    EXPECT_EQ(out, line) << y;
  }
  EXPECT_EQ(graphics_register(pc, 4), 0) << "read map select 0";
  EXPECT_EQ(graphics_register(pc, 8), 0xFF);
  select_window(pc, 1);
  for (int p = 0; p < 4; ++p) {
    auto bytes = read_plane(pc, p, 32640, 128);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), line.begin() + p * 128)) << p;
  }
}

TEST(VesaPlanar, Mode106LineCrossingTheBoundary) {
  Machine pc{Profile::Svga};
  vesa_mode(pc, 0x106);
  const auto& g = geometry(0x106);
  auto line = ramp(4 * 160, 3);
  write_line(pc, 0x106, line, 160, {409, 0, 160, 1});  // 409 x 160 = 65,440: 96 + 64 bytes
  std::vector<uint8_t> out(640);
  display::read_scanline(pc, g, 409, out);
  EXPECT_EQ(out, line);
  select_window(pc, 0);
  // Offset 65,440 + 95 = 65,535 is the last byte before the boundary, checked in the last plane.
  EXPECT_EQ(read_plane(pc, 3, 65440, 96)[95], line[3 * 160 + 95]);
}

struct BankCase {
  DisplayMode mode;
  int y;
  uint16_t segment;
  uint16_t offset;
};

TEST(BankedLine, InterleavedOffsets) {
  for (auto c :
       {BankCase{7, 5, 0xB000, 0x2000 + 90}, BankCase{7, 347, 0xB000, 0x6000 + 7740}, BankCase{7, 0, 0xB000, 0},
        BankCase{4, 1, 0xB800, 0x2000}, BankCase{6, 199, 0xB800, 0x2000 + 99 * 80}}) {
    Machine pc{c.mode == 7 ? Profile::Hercules : Profile::Cga};
    // The BIOS sets mode 7 as text, so the graphics screen has to be entered through GRAPHMODE.
    if (c.mode == 7) display::GRAPHMODE(pc, {});
    else bios_mode(pc, uint8_t(c.mode));
    const auto& g = geometry(c.mode);
    auto line = ramp(g.bytes_per_line);
    write_line(pc, c.mode, line, g.bytes_per_line, {c.y, 0, g.bytes_per_line, 1});
    EXPECT_EQ(read_bytes(pc, c.segment, c.offset, line.size()), line) << c.mode << " " << c.y;
    std::vector<uint8_t> out(g.bytes_per_line);
    EXPECT_EQ(display::read_scanline(pc, g, c.y, out), line.size());
    EXPECT_EQ(out, line);
  }
}

TEST(BankedLine, CgaRowStepIsThePicturesOwnLineLength) {
  Machine pc{Profile::Cga};
  bios_mode(pc, 4);
  auto line = ramp(40);
  // With the screen's own step of 80 bytes the line would land at 0x2000 + 80 instead.
  write_line(pc, 4, line, 40, {0, 0, 40, 200}, 3);  // odd line 3: bank 1, row 1 of 40 bytes
  EXPECT_EQ(read_bytes(pc, 0xB800, 0x2000 + 40, 40), line);
}

TEST(BankedLine, NothingBeyondTheBanks) {
  Machine pc{Profile::Cga};
  bios_mode(pc, 6);
  // Marks the first byte of the even bank, which a write that wrapped at 16 KB would overwrite.
  pc.memory().write8(0xB800, 0, 0x11);
  // B = 100: odd line 163 runs from 0x2000 + 81 x 100 = 16,292 to 16,392, past 16 KB.
  auto line = std::vector<uint8_t>(100, 0xAB);
  write_line(pc, 6, line, 100, {0, 0, 100, 200}, 163);
  // 16,384 - 16,292 leaves room for 92 of the 100 bytes; the other 8 are dropped.
  EXPECT_EQ(read_bytes(pc, 0xB800, 16292, 92), std::vector<uint8_t>(92, 0xAB));
  EXPECT_EQ(read_bytes(pc, 0xB800, 0x3FFF, 1)[0], 0xAB);
  EXPECT_EQ(pc.memory().read8(0xB800, 0), 0x11) << "no wrap into the even bank";

  Machine herc{Profile::Hercules};
  display::GRAPHMODE(herc, {});
  herc.memory().fill(0xB000, 0x8000, 0x22, 0x8000);
  auto wide = std::vector<uint8_t>(200, 0xCD);
  // On the Hercules card the row step stays 90 although the line has 200 bytes. From column 80
  // only 10 bytes fit on the row.
  write_line(herc, 7, wide, 200, {347, 80, 200, 1});
  EXPECT_EQ(read_bytes(herc, 0xB000, 0x6000 + 7740 + 80, 10), std::vector<uint8_t>(10, 0xCD));
  EXPECT_EQ(herc.memory().read8(0xB000, 0x6000 + 7740 + 90), 0) << "column 90 is off the screen";
  EXPECT_EQ(herc.memory().read8(0xB000, 0x8000), 0x22) << "page 1 untouched";
}

struct ClipCase {
  const char* what;
  DisplayMode mode;
  ScreenPlacement placement;
  // The line within the picture, added to the first screen line of the placement.
  int k;
  // Counted in one plane; the test multiplies it by four for planar modes.
  size_t written;  // bytes that reach the screen line
};

// Placements that reach past the screen write only what lies on it, and never anything
// outside the mode's screen.
TEST(Clipping, PlacementsOffTheScreen) {
  const ClipCase cases[] = {
      {"right edge 0x13", 0x13, {0, 300, 40, 1}, 0, 20}, {"x0 at P", 0x13, {0, 320, 40, 1}, 0, 0},
      {"line H", 0x13, {200, 0, 320, 1}, 0, 0},          {"k beyond H", 0x13, {190, 0, 320, 100}, 10, 0},
      {"negative x0", 0x13, {0, -5, 10, 1}, 0, 0},       {"negative y0", 0x13, {-1, 0, 10, 1}, 0, 0},
      {"huge y0", 0x13, {0x7FFFFFFF, 0, 10, 1}, 5, 0},   {"right edge 0x107", 0x107, {1023, 1270, 100, 1}, 0, 10},
      {"line H 0x107", 0x107, {1024, 0, 1280, 1}, 0, 0}, {"right edge 0x12", 0x12, {479, 75, 80, 1}, 0, 5},
      {"line H 0x106", 0x106, {1024, 0, 160, 1}, 0, 0},
  };
  for (const auto& c : cases) {
    Machine pc{Profile::Svga};
    if (c.mode >= 0x100) vesa_mode(pc, c.mode);
    else bios_mode(pc, uint8_t(c.mode));
    const auto& g = geometry(c.mode);
    const size_t line_bytes = g.layout == MemoryLayout::Planar ? 4 * 160 : 1280;
    std::vector<uint8_t> line(line_bytes, 0x5A);
    VesaWindowState window;
    display::set_vesa_window(pc, 0, window);
    display::write_scanline(pc, g, line, 160, c.placement, c.k, window);
    // Count the 0x5A bytes anywhere in the screen's memory.
    size_t found = 0;
    // Large enough for a line of every mode used here, as the reader refuses a buffer that is too
    // short.
    std::vector<uint8_t> out(4 * 1280);
    for (int y = 0; y < g.lines; ++y) {
      // Only the n bytes just read are counted, because the rest of the buffer may hold older
      // data.
      size_t n = display::read_scanline(pc, g, y, out);
      found += size_t(std::count(out.begin(), out.begin() + long(n), 0x5A));
    }
    const size_t planes = g.layout == MemoryLayout::Planar ? 4 : 1;
    EXPECT_EQ(found, c.written * planes) << c.what;
  }
}

// Conventional memory, the BIOS data area and the ROMs: everything but the video windows.
std::vector<uint8_t> memory_outside_video(Machine& pc) {
  std::vector<uint8_t> all;
  // Sixteen steps of 0x1000 paragraphs, 64 KB each, cover the first megabyte. The two blocks from
  // A000 up to C000 are skipped.
  for (uint32_t seg = 0; seg < 0x10000; seg += 0x1000) {
    if (seg >= 0xA000 && seg < 0xC000) continue;
    auto bytes = read_bytes(pc, uint16_t(seg), 0, 0x10000);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}

// Hostile placements, plane lengths, lines, window positions and mode numbers: whatever is
// written lands in video memory, and nothing outside it changes.
TEST(BadInput, NothingOutsideVideoMemoryChanges) {
  const ScreenPlacement placements[] = {
      {0, 0, 0x7FFFFFFF, 1}, {-0x7FFFFFFF, 0x7FFFFFFF, 5, 1}, {0x7FFFFFFF, 0, 10, 1}, {479, 0x7FFFFFFF, 0x7FFFFFFF, 1},
      {199, 79, 0x10000, 1}, {1023, 1279, 1280, 1},           {0, -1, 0x7FFFFFFF, 1},
  };
  const uint16_t plane_bytes[] = {0, 1, 80, 1280, 5120, 0xFFFF};
  for (const auto& g : display::mode_table()) {
    Machine pc{g.mode == 7 ? Profile::Hercules : Profile::Svga};
    if (g.mode == 7) display::GRAPHMODE(pc, {});
    else if (g.mode >= 0x100) vesa_mode(pc, g.mode);
    else bios_mode(pc, uint8_t(g.mode));
    // Taken after the mode set, which itself changes the BIOS data area.
    const auto before = memory_outside_video(pc);
    std::vector<uint8_t> line(display::kLineBufferSize, 0xA5);
    std::vector<uint8_t> out(display::kLineBufferSize);
    VesaWindowState window;
    display::set_vesa_window(pc, 0xFFFF, window);  // refused by the BIOS: the window stays
    for (const auto& placement : placements)
      for (uint16_t b : plane_bytes)
        for (int32_t k : {0, 1, -1, 0x7FFFFFFF, int32_t(g.lines) - 1}) {
          display::write_scanline(pc, g, line, b, placement, k, window);
          // Only three bytes are supplied while the plane length may claim 65,535, so the writer
          // has to go by the size of the span.
          display::write_scanline(pc, g, std::span(line).first(3), b, placement, k, window);
          display::read_scanline(pc, g, placement.y0, out);
        }
    EXPECT_EQ(memory_outside_video(pc), before) << g.mode;
  }
  Machine pc{Profile::Svga};
  const auto before = memory_outside_video(pc);
  // Mode numbers that no BIOS of the model sets.
  for (double m : {-1.0, 255.0, 127.0, 511.0, 20.0, 32767.0, -32513.0}) {
    Values args{num(m)};
    display::SVESAMODE(pc, args);
    display::VIMODE(pc, args);
  }
  // The comparison includes the BIOS data area, so a changed mode byte would show up as well.
  EXPECT_EQ(memory_outside_video(pc), before);
}

TEST(ReadScanline, RefusesLinesOffTheScreenAndShortBuffers) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  std::vector<uint8_t> out(320);
  // 480 is the first line below the screen, as lines count from 0.
  EXPECT_EQ(display::read_scanline(pc, geometry(0x12), 480, out), 0u);
  EXPECT_EQ(display::read_scanline(pc, geometry(0x12), -1, out), 0u);
  // One byte less than the 4 x 80 needed. The reader returns 0 rather than a partial line.
  std::vector<uint8_t> short_out(319);
  EXPECT_EQ(display::read_scanline(pc, geometry(0x12), 0, short_out), 0u);
}

// ---- palettes ----

TEST(EgaPalette, WithoutVgaNorSaveAreaTheFixedTable) {
  Machine pc{Profile::Ega};
  bios_mode(pc, 0x10);
  // The far pointer at 0040:00A8 leads to the BIOS save table. A null pointer means there is no
  // save area to read the registers from.
  pc.memory().write_far(0x40, 0xA8, {});
  platform::Scratch scratch(pc.data(), 64);
  EXPECT_FALSE(display::is_vga(pc, scratch.ptr()));
  auto p = display::read_ega_palette(pc, scratch.ptr());
  // Entry n takes the three bytes from 3n on, as red, green and blue. The light colours 9 to 15
  // have 0x00 where the colours after a mode set have 0x55, so the two sources can be told apart.
  const display::EgaPalette fixed = {0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
                                     0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA,
                                     0x55, 0x55, 0x55, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
                                     0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(p, fixed);
}

// The EGA's palette registers cannot be read back; the BIOS's save area holds what it set them
// to, and they read as the colours they show.
TEST(EgaPalette, OnTheEgaFromTheSaveArea) {
  struct Case {
    const char* what;
    uint8_t mode;
    // Bits 2, 1 and 0 give red, green and blue the level 0xAA, and bits 5, 4 and 3 add 0x55. 0x2B
    // sets bits 5, 3, 1 and 0, which reads as 0x55, 0xAA, 0xFF. With 200 lines bit 4 is the
    // intensity instead.
    uint8_t value;                 // for register 9
    std::array<uint8_t, 3> entry;  // what entry 9 reads as
    bool save_area = true;
  } cases[] = {
      {"350 lines: the register's levels", 0x10, 0x2B, {0x55, 0xAA, 0xFF}},
      {"200 lines: the colour the monitor shows (intensity, cyan)", 0x0E, 0x13, {0x55, 0xFF, 0xFF}},
      {"200 lines: bits 3 and 5 show nothing", 0x0D, 0x2C, {0xAA, 0x00, 0x00}},
      {"200 lines: brown", 0x0D, 0x06, {0xAA, 0x55, 0x00}},
      {"no save area: the fixed table", 0x10, 0x2B, {0x00, 0x00, 0xFF}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine pc{Profile::Ega};
    bios_mode(pc, c.mode);
    platform::Scratch scratch(pc.data(), 64);
    // Read before register 9 is changed, as the reference for the other 15 entries.
    const display::EgaPalette as_set = display::read_ega_palette(pc, scratch.ptr());
    if (!c.save_area) pc.memory().write_far(0x40, 0xA8, {});
    set_palette_register(pc, 9, c.value);
    const display::EgaPalette p = display::read_ega_palette(pc, scratch.ptr());
    // Entry 9 starts at byte 27. The 27 bytes before it are entries 0 to 8, and entries 10 to 15
    // start at byte 30.
    EXPECT_EQ((std::array{p[27], p[28], p[29]}), c.entry);
    if (c.save_area) {
      EXPECT_TRUE(std::equal(p.begin(), p.begin() + 27, as_set.begin()))
          << "the other entries as the mode set left them";
      EXPECT_TRUE(std::equal(p.begin() + 30, p.end(), as_set.begin() + 30));
    }
  }
  // The mode set's colours, the same on both monitors: light colours with the low level mixed in.
  for (uint8_t mode : {0x0D, 0x0E, 0x10}) {
    Machine pc{Profile::Ega};
    bios_mode(pc, mode);
    platform::Scratch scratch(pc.data(), 64);
    const display::EgaPalette p = display::read_ega_palette(pc, scratch.ptr());
    EXPECT_EQ((std::array{p[18], p[19], p[20]}), (std::array<uint8_t, 3>{0xAA, 0x55, 0x00})) << int(mode);
    EXPECT_EQ((std::array{p[27], p[28], p[29]}), (std::array<uint8_t, 3>{0x55, 0x55, 0xFF})) << int(mode);
    EXPECT_EQ((std::array{p[45], p[46], p[47]}), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF})) << int(mode);
  }
}

TEST(EgaPalette, IsVgaByProfile) {
  for (auto [profile, vga] :
       {std::pair{Profile::Svga, true}, std::pair{Profile::Vga, true}, std::pair{Profile::Ega, false},
        std::pair{Profile::Cga, false}, std::pair{Profile::Hercules, false}}) {
    Machine pc{profile};
    platform::Scratch scratch(pc.data(), 64);
    EXPECT_EQ(display::is_vga(pc, scratch.ptr()), vga) << platform::profile_name(profile);
  }
}

TEST(EgaPalette, DefaultRegistersReadAsLevelsTimes55) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  platform::Scratch scratch(pc.data(), 64);
  auto p = display::read_ega_palette(pc, scratch.ptr());
  EXPECT_EQ((std::array{p[18], p[19], p[20]}), (std::array<uint8_t, 3>{0xAA, 0x55, 0x00})) << "entry 6";
  EXPECT_EQ((std::array{p[24], p[25], p[26]}), (std::array<uint8_t, 3>{0x55, 0x55, 0x55})) << "entry 8";
  EXPECT_EQ((std::array{p[45], p[46], p[47]}), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF})) << "entry 15";
  EXPECT_EQ((std::array{p[3], p[4], p[5]}), (std::array<uint8_t, 3>{0x00, 0x00, 0xAA})) << "entry 1";
}

TEST(EgaPalette, RegisterValueFromBothByteForms) {
  struct Case {
    uint8_t byte;
    uint8_t expected;
  };
  // Entry 8 in a palette of register levels (0, 4, 8, 12) and of colour bytes.
  for (auto c : {Case{0x04, 0x38}, Case{0x55, 0x38}, Case{0x08, 0x07}, Case{0xAA, 0x07}, Case{0x0C, 0x3F},
                 Case{0xFF, 0x3F}, Case{0x00, 0x00}, Case{0x2A, 0x00}, Case{0x80, 0x07}, Case{0xD5, 0x3F}}) {
    Machine pc{Profile::Vga};
    bios_mode(pc, 0x12);
    display::EgaPalette palette{};
    palette[24] = palette[25] = palette[26] = c.byte;
    display::load_ega_palette(pc, palette);
    EXPECT_EQ(palette_register(pc, 8), c.expected) << int(c.byte);
    EXPECT_EQ(palette_register(pc, 0), 0);
  }
  // Red at level 2 is bit 2 and green at level 1 is bit 4, together 0x14. In the next case red 1
  // is 0x20, green 2 is 0x02 and blue 3 is 0x09, together 0x2B.
  EXPECT_EQ(display::ega_register_value(2, 1, 0), 0x14);
  EXPECT_EQ(display::ega_register_value(1, 2, 3), 0x2B);
}

TEST(EgaPalette, ReadBackLoadsToTheSameRegisters) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  // The step of 37 is odd, so the 16 registers get 16 different six-bit values and a swapped
  // register would be noticed.
  for (uint8_t i = 0; i < 16; ++i) set_palette_register(pc, i, uint8_t((i * 37 + 5) & 0x3F));
  platform::Scratch scratch(pc.data(), 64);
  auto p = display::read_ega_palette(pc, scratch.ptr());
  // Clears the registers so that the values found afterwards can only come from the load.
  for (uint8_t i = 0; i < 16; ++i) set_palette_register(pc, i, 0);
  display::load_ega_palette(pc, p);
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(palette_register(pc, i), (i * 37 + 5) & 0x3F) << int(i);

  // The older 0/4/8/12 form of the same palette loads the same registers.
  display::EgaPalette old_form{};
  // Turns colour bytes into levels times 4: 0xAA / 0x55 = 2 gives 8, and 0xFF gives 12.
  for (size_t i = 0; i < 48; ++i) old_form[i] = uint8_t(p[i] / 0x55 * 4);
  for (uint8_t i = 0; i < 16; ++i) set_palette_register(pc, i, 0);
  display::load_ega_palette(pc, old_form);
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(palette_register(pc, i), (i * 37 + 5) & 0x3F) << int(i);
}

TEST(DacPalette, LoadReadAndGrey) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x13);
  platform::Scratch block(pc.data(), 768);
  auto bytes = block.bytes();
  // The DAC holds six bits per colour, so the test values stay below 64 and come back unchanged.
  for (size_t i = 0; i < 768; ++i) bytes[i] = uint8_t((i * 7) % 64);
  std::vector<uint8_t> loaded(bytes.begin(), bytes.end());
  display::load_dac_palette(pc, block.ptr());
  // The same block serves for loading and reading. Overwriting it with a value the DAC cannot hold
  // proves that the read filled all 768 bytes.
  std::fill(bytes.begin(), bytes.end(), 0xEE);
  display::read_dac_palette(pc, block.ptr());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), loaded.begin()));
  display::grey_dac(pc);
  display::read_dac_palette(pc, block.ptr());
  // Grey means equal red, green and blue. The brightness chosen for each colour is not checked.
  for (size_t i = 0; i < 768; i += 3) {
    EXPECT_EQ(bytes[i], bytes[i + 1]);
    EXPECT_EQ(bytes[i], bytes[i + 2]);
  }
}

TEST(GraphicsController, ResetRestoresTheBiosDefaults) {
  Machine pc{Profile::Vga};
  bios_mode(pc, 0x12);
  // 0x0F differs from the default of each of the three registers, so a reset that missed one would
  // be seen.
  for (uint8_t index : {0, 1, 8}) {
    pc.out(0x3CE, index);
    pc.out(0x3CF, 0x0F);
  }
  display::reset_graphics_controller(pc);
  EXPECT_EQ(graphics_register(pc, 0), 0);
  EXPECT_EQ(graphics_register(pc, 1), 0);
  EXPECT_EQ(graphics_register(pc, 8), 0xFF);
}

}  // namespace
