/*
 * Drives the emulated display adapter as a program would, through ports and video memory, then
 * checks plane bytes, registers and the scanned-out frame. Bench joins one Vga to its own Memory
 * and PortBus; set_mode loads a mode's registers and the small helpers change single ones
 * afterwards. Order matters: the map mask has to be set before a planar write, a read loads the
 * latches that later writes use, and colours have to be in place before scanout is called. Each
 * test builds fresh benches, so no register state carries over between tests.
 */
#include "platform/adapters/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/adapter_table.h"
#include "platform/bios/bios_modes.h"
#include "platform/bios/mode_programming.h"

namespace platform {
namespace {

constexpr uint32_t kA000 = 0xA0000;
constexpr uint32_t kB800 = 0xB8000;

// A bare adapter on its own buses, programmed as a BIOS would: the mode's registers, then
// palette registers and DAC through the ports.
struct Bench {
  explicit Bench(Profile p = Profile::Svga)
      : profile(p),
        vga(p == Profile::Ega   ? VgaVariant::Ega
            : p == Profile::Vga ? VgaVariant::Vga
                                : VgaVariant::Svga) {
    vga.attach(memory, ports);
  }

  void set_mode(uint16_t number) {
    const BiosMode* m = find_bios_mode(profile, number);
    // ASSERT leaves only this helper, not the calling test, which then goes on without the mode
    // loaded; it still keeps the null pointer from being dereferenced below.
    ASSERT_NE(m, nullptr) << number;
    adapter_row(profile).load_mode_registers(ports, *m);
  }
  // One word carries both halves, the index in the low byte and the value in the high byte: seq(2,
  // 0x04) sends 0x0402.
  void seq(uint8_t index, uint8_t value) { ports.outw(0x3C4, uint16_t(index | value << 8)); }
  void gc(uint8_t index, uint8_t value) { ports.outw(0x3CE, uint16_t(index | value << 8)); }
  // Reading the status port resets the index/data flip-flop, so the first write to 0x3C0 is taken
  // as the index and the second as data. An index without bit 5 opens the palette to the program
  // but blanks the screen; the closing 0x20 sets the bit again, without which later scan-outs
  // would be black. The same sequence reaches the other attribute registers, such as 0x10, 0x12
  // and 0x14.
  void palette(uint8_t index, uint8_t value) {
    ports.in(status_port());
    ports.out(0x3C0, index);
    ports.out(0x3C0, value);
    ports.out(0x3C0, 0x20);
  }
  // One index write is followed by red, green and blue in that order. The levels are 6-bit, 0 to
  // 63, and not the 8-bit values a frame holds.
  void dac(uint8_t index, Rgb levels) {
    ports.out(0x3C8, index);
    ports.out(0x3C9, levels.r);
    ports.out(0x3C9, levels.g);
    ports.out(0x3C9, levels.b);
  }
  // Bit 0 of the miscellaneous output register tells colour from mono addressing. The || binds
  // tighter than the ?:, so an Ega bench gets 0x3DA whatever the register reads.
  uint16_t status_port() { return (ports.in(0x3CC) & 1) || profile == Profile::Ega ? 0x3DA : 0x3BA; }
  // Glyph rows into plane 2 with the BIOS's font-loading sequence, then back to odd/even text.
  void load_glyph(uint8_t code, std::span<const uint8_t> rows) {
    // Plane 2 alone is enabled and odd/even addressing switched off, so that consecutive addresses
    // from A000 reach consecutive font bytes. With odd/even left on, the rows would not land one
    // after the other.
    seq(2, 0x04);
    seq(4, 0x07);
    gc(4, 0x02);
    gc(5, 0x00);
    gc(6, 0x04);
    // A glyph's slot is 32 bytes whatever its height: code 0xC4 starts at 0xC4 * 32 = 0x1880.
    for (size_t r = 0; r < rows.size(); ++r) memory.write_phys(kA000 + code * 32u + uint32_t(r), rows[r]);
    // These values bring back planes 0 and 1 with odd/even addressing and the B800 window. That
    // suits the colour text modes; mode 7 has its window at B000.
    seq(2, 0x03);
    seq(4, 0x03);
    gc(4, 0x00);
    gc(5, 0x10);
    gc(6, 0x0E);
  }
  // The bytes go through the bus, so the current mode, map mask and write mode decide where they
  // end up.
  void put(uint32_t addr, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) memory.write_phys(addr + uint32_t(i), bytes[i]);
  }

  Profile profile;
  Memory memory;
  PortBus ports;
  // Declared after the buses it is attached to, so it is constructed last and destroyed first.
  Vga vga;
};

constexpr Rgb kRed6{63, 0, 0}, kGreen6{0, 42, 0}, kBlue6{0, 0, 21};
// Widens each 6-bit level for comparison with a frame: 42 becomes 0xAA and 63 becomes 0xFF.
Rgb to8(Rgb six) { return {dac_to_8bit(six.r), dac_to_8bit(six.g), dac_to_8bit(six.b)}; }

// --- memory ----------------------------------------------------------------------------------

TEST(VgaMemory, MapMaskWritesPlanesAndReadMapSelectsOne) {
  Bench b;
  b.set_mode(0x12);
  for (uint8_t p = 0; p < 4; ++p) {
    b.seq(2, uint8_t(1 << p));
    // All four writes go to one address with the values 0x11, 0x22, 0x33 and 0x44, so a write that
    // leaked into another plane would overwrite a value checked later or be overwritten itself.
    b.memory.write_phys(kA000 + 10, uint8_t(0x11 * (p + 1)));
  }
  for (uint8_t p = 0; p < 4; ++p) {
    EXPECT_EQ(b.vga.plane_byte(p, 10), 0x11 * (p + 1));
    b.gc(4, p);
    EXPECT_EQ(b.memory.read_phys(kA000 + 10), 0x11 * (p + 1));
  }
  // 0x05 enables planes 0 and 2; planes 1 and 3 have to keep 0x22 and 0x44.
  b.seq(2, 0x05);
  b.memory.write_phys(kA000 + 10, 0xEE);
  EXPECT_EQ(b.vga.plane_byte(0, 10), 0xEE);
  EXPECT_EQ(b.vga.plane_byte(1, 10), 0x22);
  EXPECT_EQ(b.vga.plane_byte(2, 10), 0xEE);
  EXPECT_EQ(b.vga.plane_byte(3, 10), 0x44);
}

// Each case: latches loaded from planes 0x0F, 0xF0, 0x33, 0xCC, then one CPU write.
struct WriteCase {
  const char* name;
  uint8_t set_reset, enable, rotate_function, mode, bit_mask, data;
  uint8_t expect[4];
};

TEST(VgaMemory, WriteModesThroughTheLatches) {
  // Two cases traced. Bit mask 0xF0 with data 0xFF: plane 2 takes its upper half from the data and
  // its lower half from the latch 0x33, giving 0xF3. Mode 3: data 0x3C becomes the mask and
  // set/reset 0x06 supplies ones for planes 1 and 2, so plane 1 is 0x3C | (0xF0 & 0xC3) = 0xFC and
  // plane 0 is 0x0F & 0xC3 = 0x03.
  const WriteCase cases[] = {
      {"replace", 0x00, 0x00, 0x00, 0, 0xFF, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"bit mask keeps latched bits", 0x00, 0x00, 0x00, 0, 0xF0, 0xFF, {0xFF, 0xF0, 0xF3, 0xFC}},
      {"set/reset on planes 0 and 2", 0x05, 0x0F, 0x00, 0, 0xFF, 0x5A, {0xFF, 0x00, 0xFF, 0x00}},
      {"enable set/reset on plane 1 only", 0x0F, 0x02, 0x00, 0, 0xFF, 0x5A, {0x5A, 0xFF, 0x5A, 0x5A}},
      {"rotate by 4", 0x00, 0x00, 0x04, 0, 0xFF, 0x12, {0x21, 0x21, 0x21, 0x21}},
      {"AND", 0x00, 0x00, 0x08, 0, 0xFF, 0x3C, {0x0C, 0x30, 0x30, 0x0C}},
      {"OR", 0x00, 0x00, 0x10, 0, 0xFF, 0x01, {0x0F, 0xF1, 0x33, 0xCD}},
      {"XOR", 0x00, 0x00, 0x18, 0, 0xFF, 0xFF, {0xF0, 0x0F, 0xCC, 0x33}},
      {"mode 1 copies the latches", 0x00, 0x00, 0x00, 1, 0x00, 0x77, {0x0F, 0xF0, 0x33, 0xCC}},
      {"mode 2 colour 0b1001 under mask", 0x00, 0x00, 0x00, 2, 0x0F, 0x09, {0x0F, 0xF0, 0x30, 0xCF}},
      {"mode 3 data ANDs the mask", 0x06, 0x00, 0x00, 3, 0xFF, 0x3C, {0x03, 0xFC, 0x3F, 0xC0}},
  };
  for (const WriteCase& c : cases) {
    Bench b;
    b.set_mode(0x12);
    const uint8_t planes[4] = {0x0F, 0xF0, 0x33, 0xCC};
    for (uint8_t p = 0; p < 4; ++p) {
      b.seq(2, uint8_t(1 << p));
      b.memory.write_phys(kA000 + 7, planes[p]);
    }
    // The loop left only plane 3 enabled. The case's own registers follow after the set-up, which
    // relies on plain replacing writes to fill the planes.
    b.seq(2, 0x0F);
    b.memory.read_phys(kA000 + 7);  // load the latches
    b.gc(0, c.set_reset);
    b.gc(1, c.enable);
    b.gc(3, c.rotate_function);
    b.gc(5, c.mode);
    b.gc(8, c.bit_mask);
    b.memory.write_phys(kA000 + 7, c.data);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(b.vga.plane_byte(p, 7), c.expect[p]) << c.name << " plane " << p;
  }
}

TEST(VgaMemory, ReadModeOneComparesColours) {
  Bench b;
  b.set_mode(0x12);
  // Read down the columns, one bit per pixel: bit 7 is set in planes 0 and 1, colour 3; bit 6 only
  // in plane 0, colour 1; bit 5 only in plane 1, colour 2; bits 3 to 0 only in plane 2, colour 4.
  // Comparing with colour 3 on all planes leaves bit 7. Comparing plane 0 alone adds bit 6.
  const uint8_t planes[4] = {0b1100'0000, 0b1010'0000, 0b0000'1111, 0b0000'0000};
  for (uint8_t p = 0; p < 4; ++p) {
    b.seq(2, uint8_t(1 << p));
    b.memory.write_phys(kA000, planes[p]);
  }
  b.gc(5, 0x08);
  b.gc(2, 0x03);  // colour 3 = planes 0 and 1
  b.gc(7, 0x0F);
  EXPECT_EQ(b.memory.read_phys(kA000), 0b1000'0000);
  b.gc(7, 0x01);  // only plane 0 matters
  EXPECT_EQ(b.memory.read_phys(kA000), 0b1100'0000);
}

TEST(VgaMemory, ChainFourSpreadsBytesOverThePlanes) {
  Bench b(Profile::Vga);
  b.set_mode(0x13);
  b.put(kA000 + 320 * 2 + 5, {0x21});
  // Byte n goes to plane n % 4 at offset n / 4, so the fifth byte is back in plane 0, at offset 1.
  b.put(kA000 + 0, {1, 2, 3, 4, 5});
  EXPECT_EQ(b.vga.plane_byte(0, 0), 1);
  EXPECT_EQ(b.vga.plane_byte(3, 0), 4);
  EXPECT_EQ(b.vga.plane_byte(0, 1), 5);
  EXPECT_EQ(b.memory.read_phys(kA000 + 2), 3);
  b.dac(0x21, kGreen6);
  // An identity palette keeps the pixel value 0x21 pointing at DAC entry 0x21.
  for (uint8_t i = 0; i < 16; ++i) b.palette(i, i);
  const Frame f = b.vga.scanout();
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(f.at(5, 2), to8(kGreen6));
  EXPECT_EQ(f.at(4, 2), Rgb{});
}

TEST(VgaMemory, OddEvenPutsCharactersInPlaneZeroAndAttributesInPlaneOne) {
  Bench b(Profile::Vga);
  b.set_mode(3);
  // Offset 162 is row 1, column 1 of an 80-column screen. The lowest address bit picks the plane
  // and is dropped from the offset, so the attribute written at 163 is found in plane 1 at 162.
  b.put(kB800 + 162, {'A', 0x1E, 'B', 0x70});
  EXPECT_EQ(b.vga.plane_byte(0, 162), 'A');
  EXPECT_EQ(b.vga.plane_byte(1, 162), 0x1E);
  EXPECT_EQ(b.vga.plane_byte(0, 164), 'B');
  EXPECT_EQ(b.vga.plane_byte(1, 164), 0x70);
  EXPECT_EQ(b.memory.read_phys(kB800 + 163), 0x1E);
  EXPECT_EQ(b.memory.read_phys(kA000), 0xFF);  // A000 is outside the B800 window
}

TEST(VgaMemory, BlockTransfersMatchTheBytePath) {
  std::vector<uint8_t> line(1280);
  for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t(i * 7 + 3);
  struct Case {
    uint16_t mode, segment, offset;
  };
  // Text modes write odd/even, from an even or an odd offset.
  for (Case c : {Case{0x12, 0xA000, 80}, Case{0x13, 0xA000, 320}, Case{0x101, 0xA000, 320}, Case{0x106, 0xA000, 320},
                 Case{0x03, 0xB800, 320}, Case{0x03, 0xB800, 161}}) {
    for (uint8_t map_mask : {0x0F, 0x05}) {
      // Both benches go through the same steps, one with block transfers and one byte by byte, and
      // their whole video memories are compared.
      Bench fast, slow;
      fast.set_mode(c.mode);
      slow.set_mode(c.mode);
      const uint16_t off = c.offset;
      // Planes the map mask leaves out keep what they held.
      for (Bench* bench : {&fast, &slow}) {
        // The prefill differs from the line and is not zero, so planes that the mask 0x05 leaves
        // out can be told from planes wrongly written or cleared.
        for (size_t i = 0; i < line.size(); ++i) bench->memory.write8(c.segment, uint16_t(off + i), uint8_t(0xA5 ^ i));
        bench->seq(2, map_mask);
      }
      fast.memory.write(c.segment, off, line);
      for (size_t i = 0; i < line.size(); ++i) slow.memory.write8(c.segment, uint16_t(off + i), line[i]);
      ASSERT_TRUE(std::ranges::equal(fast.vga.memory(), slow.vga.memory())) << c.mode << " " << int(map_mask);
      std::vector<uint8_t> back(line.size());
      fast.memory.read(c.segment, off, back);
      for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], slow.memory.read8(c.segment, uint16_t(off + i))) << i;
      // The latches hold the last byte read, as after the byte loop.
      fast.gc(5, 1);
      slow.gc(5, 1);
      // Write mode 1 ignores the data byte and stores the latches, which turns a difference in the
      // latches into one in memory that the next comparison finds.
      fast.memory.write8(c.segment, 0, 0);
      slow.memory.write8(c.segment, 0, 0);
      EXPECT_TRUE(std::ranges::equal(fast.vga.memory(), slow.vga.memory())) << c.mode;
    }
  }
}

// A clear is skipped only over memory that holds zeros: whatever the byte path or a block wrote
// before, in this mode or in text, is cleared.
TEST(VgaMemory, ABlockOfZerosClearsWhatEveryPathWrote) {
  struct Case {
    uint16_t mode, segment;
    uint32_t bytes;
    uint16_t clearing_mode;
  };
  for (Case c : {Case{0x12, 0xA000, 0x10000, 0x12}, Case{0x13, 0xA000, 0x10000, 0x13},
                 Case{0x101, 0xA000, 0x10000, 0x101}, Case{0x03, 0xB800, 0x8000, 0x12}}) {
    for (bool by_block : {false, true}) {
      Bench bench;
      bench.set_mode(c.mode);
      const std::vector<uint8_t> mark(3, 0x5A);
      // The step 0x1357 is odd, so the marks fall on odd and even offsets and on differing planes.
      // The bound keeps a three-byte mark inside the window.
      for (uint32_t off = 1; off + mark.size() < c.bytes; off += 0x1357) {
        if (by_block) {
          bench.memory.write(c.segment, uint16_t(off), mark);
        } else {
          bench.memory.write8(c.segment, uint16_t(off), mark[0]);
        }
      }
      // Without this the test would also pass if the marks had not reached the memory at all.
      ASSERT_FALSE(std::ranges::all_of(bench.vga.memory(), [](uint8_t b) { return b == 0; })) << c.mode;
      // The text case clears from mode 0x12, which opens A000 and reaches all four planes; the
      // B800 text window could not do that.
      bench.set_mode(c.clearing_mode);
      bench.memory.write(0xA000, 0, std::vector<uint8_t>(0x10000, 0));
      EXPECT_TRUE(std::ranges::all_of(bench.vga.memory(), [](uint8_t b) { return b == 0; }))
          << c.mode << (by_block ? " block" : " bytes");
    }
  }
}

// --- SVGA windows ----------------------------------------------------------------------------

TEST(VgaWindows, LineCrossingSixtyFourKilobytesInMode101) {
  Bench b;
  b.set_mode(0x101);
  std::vector<uint8_t> line(640);
  for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t(i + 1);
  const uint32_t a = 102 * 640;
  ASSERT_EQ(a, 65280u);
  vga_set_window(b.ports, 0, 0);
  b.memory.write(0xA000, uint16_t(a % 65536), std::span(line).first(256));
  vga_set_window(b.ports, 0, 1);
  b.memory.write(0xA000, 0, std::span(line).subspan(256));
  EXPECT_EQ(vga_window(b.ports, 0), 1);
  const auto mem = b.vga.memory();
  EXPECT_TRUE(std::equal(line.begin(), line.end(), mem.begin() + a));
  // Window B serves reads: still at 0 until moved.
  EXPECT_EQ(b.memory.read_phys(kA000 + 0xFF00), 1);
  // The write window already stands at 1, where offset 0 was just written; reading 0 here shows
  // that reads do not follow it.
  EXPECT_EQ(b.memory.read_phys(kA000 + 0), 0);
  vga_set_window(b.ports, 1, 1);
  // Offset 383 at position 1 is the line's last byte, 256 + 383 = 639.
  EXPECT_EQ(b.memory.read_phys(kA000 + 383), line[639]);
  // Pixel 300 holds 301 & 0xFF = 45, and it lies in the part written after the window moved.
  b.dac(line[300], kBlue6);
  const Frame f = b.vga.scanout();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(f.at(300, 102), to8(kBlue6));
}

TEST(VgaWindows, PlanarVesaWindowSelectsThePartOfEveryPlane) {
  Bench b;
  b.set_mode(0x106);
  const uint32_t a = 1000 * 160 + 5;  // line 1000, byte column 5
  // 160005 splits into position 2 and offset 28933, since 2 * 65536 + 28933 = 160005.
  vga_set_window(b.ports, 0, uint16_t(a >> 16));
  b.seq(2, 0x04);
  b.memory.write_phys(kA000 + (a & 0xFFFF), 0x80);
  EXPECT_EQ(b.vga.plane_byte(2, a), 0x80);
  // A bit in plane 2 alone is colour 4. The top bit of byte column 5 is pixel 5 * 8 = 40.
  b.palette(4, 0x3F);
  b.dac(0x3F, kRed6);
  const Frame f = b.vga.scanout();
  ASSERT_EQ(f.width, 1280);
  ASSERT_EQ(f.height, 1024);
  EXPECT_EQ(f.at(40, 1000), to8(kRed6));
}

TEST(VgaWindows, StandardModeSetTurnsExtensionsOffAndWindowsToZero) {
  Bench b;
  b.set_mode(0x105);
  vga_set_window(b.ports, 0, 5);
  vga_set_window(b.ports, 1, 7);
  b.set_mode(0x13);
  EXPECT_EQ(vga_window(b.ports, 0), 0);
  EXPECT_EQ(vga_window(b.ports, 1), 0);
  EXPECT_EQ(b.vga.seq(0x10), 0);
  // If window position 5 were still in force, this byte would land at 5 * 65536 + 9 and not at 9.
  b.put(kA000 + 9, {0x42});
  EXPECT_EQ(b.vga.memory()[9], 0x42);
}

TEST(VgaWindows, AbsurdPositionsAndRegistersStayInsideTheMemory) {
  Bench b;
  b.set_mode(0x107);
  vga_set_window(b.ports, 0, 0xFFFF);
  vga_set_window(b.ports, 1, 0xFFFF);
  std::vector<uint8_t> line(1280, 0x99);
  // Position 0xFFFF lies far beyond the 2 MB, so writes are expected to vanish and reads to give
  // 0xFF. The 1280 bytes from 0xFF00 also run over the segment's end.
  b.memory.write(0xA000, 0xFF00, line);
  b.memory.write_phys(kA000, 1);
  EXPECT_EQ(b.memory.read_phys(kA000 + 0xFFFF), 0xFF);
  std::vector<uint8_t> back(64);
  b.memory.read(0xA000, 0, back);
  EXPECT_EQ(back[0], 0xFF);
  EXPECT_TRUE(std::ranges::all_of(b.vga.memory(), [](uint8_t v) { return v == 0; }));
  // 2 MB hold 32 positions of 64 KB, 0 to 31. The 256 bytes from 0xFF00 then end exactly on the
  // last byte of memory.
  vga_set_window(b.ports, 0, 31);  // the last 64 KB of the 2 MB
  b.memory.write(0xA000, 0xFF00, std::span(line).first(256));
  EXPECT_EQ(b.vga.memory().back(), 0x99);
  // Start address at the end of memory, a huge line width: the scan-out wraps inside.
  b.seq(0x15, 0xFF);
  b.seq(0x16, 0xFF);
  b.seq(0x17, 0x0F);
  b.ports.outw(0x3D4, 0xFF0C);
  b.ports.outw(0x3D4, 0xFF0D);
  EXPECT_EQ(b.vga.scanout().width, 1280);
  for (uint16_t mode : {0x12, 0x106, 3, 4}) {
    b.set_mode(mode);
    b.seq(0x10, 0x01);  // extensions forced on under a standard mode
    b.seq(0x17, 0x0F);
    b.ports.outw(0x3D4, 0xFF0C);
    b.ports.outw(0x3D4, 0xFF13);
    EXPECT_GT(b.vga.scanout().width, 0) << mode;
  }
  // Neither address belongs to a video window. The write has no expectation of its own; it only
  // has to return.
  EXPECT_EQ(b.vga.read(0x12345), 0xFF);
  b.vga.write(0xF0000, 1);
}

// --- scan-out --------------------------------------------------------------------------------

struct SizeCase {
  Profile profile;
  uint16_t mode;
  int width, height;
};

TEST(VgaScanout, EveryModeShowsItsOwnResolution) {
  // Double-scanned modes are listed with each line counted once, so mode 0x13 has 200 lines. Text
  // sizes follow from the cell: 80 columns give 720 dots with 9-dot cells on the Vga and 640 with
  // 8-dot cells on the Ega.
  const SizeCase cases[] = {
      {Profile::Vga, 0x00, 360, 400},     {Profile::Vga, 0x03, 720, 400},     {Profile::Vga, 0x04, 320, 200},
      {Profile::Vga, 0x06, 640, 200},     {Profile::Vga, 0x07, 720, 400},     {Profile::Vga, 0x0D, 320, 200},
      {Profile::Vga, 0x0E, 640, 200},     {Profile::Vga, 0x0F, 640, 350},     {Profile::Vga, 0x10, 640, 350},
      {Profile::Vga, 0x11, 640, 480},     {Profile::Vga, 0x12, 640, 480},     {Profile::Vga, 0x13, 320, 200},
      {Profile::Svga, 0x100, 640, 400},   {Profile::Svga, 0x101, 640, 480},   {Profile::Svga, 0x102, 800, 600},
      {Profile::Svga, 0x103, 800, 600},   {Profile::Svga, 0x104, 1024, 768},  {Profile::Svga, 0x105, 1024, 768},
      {Profile::Svga, 0x106, 1280, 1024}, {Profile::Svga, 0x107, 1280, 1024}, {Profile::Ega, 0x01, 320, 350},
      {Profile::Ega, 0x03, 640, 350},     {Profile::Ega, 0x05, 320, 200},     {Profile::Ega, 0x06, 640, 200},
      {Profile::Ega, 0x0D, 320, 200},     {Profile::Ega, 0x0E, 640, 200},     {Profile::Ega, 0x0F, 640, 350},
      {Profile::Ega, 0x10, 640, 350},
  };
  for (const SizeCase& c : cases) {
    Bench b(c.profile);
    b.set_mode(c.mode);
    const Frame f = b.vga.scanout();
    EXPECT_EQ(f.width, c.width) << std::hex << c.mode;
    EXPECT_EQ(f.height, c.height) << std::hex << c.mode;
  }
}

TEST(VgaScanout, CgaModeFourInterleavesBanksAndTwoBitPixels) {
  Bench b(Profile::Vga);
  b.set_mode(4);
  // The first byte holds pixels of colours 0, 1, 2 and 3 from its top bits down; the second starts
  // with colour 3 at x = 4.
  b.put(kB800 + 0, {0b00'01'10'11, 0b11'00'00'00});
  b.put(kB800 + 0x2000 + 80, {0b01'00'00'00});  // line 3
  const Rgb six[4] = {{0, 0, 0}, {0, 63, 63}, {63, 0, 63}, {63, 63, 63}};
  for (uint8_t i = 0; i < 4; ++i) {
    // The detour over DAC entries 0x10 to 0x13 would show a scan-out that skipped the palette
    // registers.
    b.palette(i, uint8_t(0x10 + i));
    b.dac(uint8_t(0x10 + i), six[i]);
  }
  const Frame f = b.vga.scanout();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(f.at(x, 0), to8(six[x])) << x;
  EXPECT_EQ(f.at(4, 0), to8(six[3]));  // the odd byte follows in the same line
  EXPECT_EQ(f.at(0, 3), to8(six[1]));
  EXPECT_EQ(f.at(0, 1), to8(six[0]));
  EXPECT_EQ(f.at(0, 2), to8(six[0]));
}

TEST(VgaScanout, CgaModeSixShowsOneBitPixelsFromTheOddBank) {
  Bench b(Profile::Vga);
  b.set_mode(6);
  b.put(kB800 + 0x2000 + 80 + 1, {0b0100'0000});  // line 3, pixel 9
  b.palette(1, 0x3F);
  b.dac(0x3F, kRed6);
  const Frame f = b.vga.scanout();
  EXPECT_EQ(f.at(9, 3), to8(kRed6));
  EXPECT_EQ(f.at(8, 3), Rgb{});
  EXPECT_EQ(f.at(9, 2), Rgb{});
}

TEST(VgaScanout, PaletteRegisterThenColourSelectThenDac) {
  Bench b(Profile::Vga);
  b.set_mode(0x12);
  b.seq(2, 0x02);
  b.put(kA000, {0x80});  // pixel 0 = colour 2
  b.palette(2, 0x15);
  b.dac(0x15, kGreen6);
  EXPECT_EQ(b.vga.scanout().at(0, 0), to8(kGreen6));
  // Colour select bits 2-3 give DAC bits 6-7.
  b.palette(0x14, 0x04);
  // Palette value 0x15 with colour select bit 2 moved up to DAC bit 6 gives 0x15 | 0x40 = 0x55.
  b.dac(0x55, kBlue6);
  EXPECT_EQ(b.vga.scanout().at(0, 0), to8(kBlue6));
  // Attribute mode bit 7: bits 4-5 from colour select bits 0-1.
  b.palette(0x14, 0x02);
  b.palette(0x10, 0x81);
  // Only the low four bits of 0x15 remain, and colour select 0x02 supplies bits 4-5: 0x20 | 0x05 =
  // 0x25.
  b.dac(0x25, kRed6);
  EXPECT_EQ(b.vga.scanout().at(0, 0), to8(kRed6));
  // Colour plane enable drops plane 1: the pixel becomes colour 0.
  b.palette(0x10, 0x01);
  // 0x0D is binary 1101: plane 1, which holds the pixel's only bit, is masked out.
  b.palette(0x12, 0x0D);
  EXPECT_EQ(b.vga.scanout().at(0, 0), Rgb{});
}

TEST(VgaScanout, EgaShowsSixtyFourColoursAt350LinesAndRgbiAt200) {
  Bench b(Profile::Ega);
  b.set_mode(0x10);
  b.seq(2, 0x01);
  b.put(kA000, {0x80});
  // Bits 2, 1, 0 are the strong red, green and blue and bits 5, 4, 3 the weak ones. 0x2C sets bits
  // 5, 3 and 2, so red gets both of its bits and blue only the weak one.
  b.palette(1, 0x2C);  // red low + red high + blue low: red 3, blue 1
  EXPECT_EQ(b.vga.scanout().at(0, 0), (Rgb{0xFF, 0x00, 0x55}));
  b.palette(1, 0x14);  // green low + red high: red 2, green 1
  EXPECT_EQ(b.vga.scanout().at(0, 0), (Rgb{0xAA, 0x55, 0x00}));
  b.set_mode(0x0E);
  // The mode set reloaded the registers, so plane 0 has to be selected again before the pixel is
  // written.
  b.seq(2, 0x01);
  b.put(kA000, {0x80});
  b.palette(1, 0x06);  // colour 6 on the CGA-type monitor is brown
  EXPECT_EQ(b.vga.scanout().at(0, 0), (Rgb{0xAA, 0x55, 0x00}));
  // At 200 lines bit 4 stands for intensity; with blue in bit 0 it makes colour 9.
  b.palette(1, 0x19);  // intensity + blue: colour 9
  EXPECT_EQ(b.vga.scanout().at(0, 0), (Rgb{0x55, 0x55, 0xFF}));
}

TEST(VgaScanout, TextCellsWithNinthColumnLineGraphics) {
  Bench b(Profile::Vga);
  b.set_mode(3);
  std::vector<uint8_t> full(16, 0xFF), right(16, 0x01);
  b.load_glyph(0xC4, full);
  b.load_glyph('I', right);
  // Three cells: the line character and 'I' in attribute 0x07, then 'I' in 0xF1. 'I' lights only
  // its eighth dot, so its other columns show the background.
  b.put(kB800, {0xC4, 0x07, 'I', 0x07, 'I', 0xF1});
  b.palette(7, 0x07);
  b.palette(1, 0x01);
  b.palette(0x0F, 0x3F);
  b.dac(0x07, {42, 42, 42});
  b.dac(0x01, {0, 0, 42});
  b.dac(0x3F, {63, 63, 63});
  const Frame f = b.vga.scanout();
  ASSERT_EQ(f.width, 720);
  const Rgb grey{0xAA, 0xAA, 0xAA};
  EXPECT_EQ(f.at(0, 5), grey);
  EXPECT_EQ(f.at(8, 5), grey);  // C4 repeats column 8 in column 9
  EXPECT_EQ(f.at(9 + 7, 5), grey);
  EXPECT_EQ(f.at(9 + 8, 5), Rgb{});  // 'I' does not
  // Attribute F1 with blinking on: background 7 (blink phase visible), foreground 1.
  EXPECT_EQ(f.at(18 + 7, 5), (Rgb{0, 0, 0xAA}));
  EXPECT_EQ(f.at(18 + 0, 5), grey);
  // 0x04 clears the blink bit and keeps the line graphics bit. Background 0xF then goes through
  // palette entry 0x0F.
  b.palette(0x10, 0x04);  // blinking off: bit 7 brightens the background
  b.palette(0x0F, 0x3F);
  EXPECT_EQ(b.vga.scanout().at(18, 5), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(VgaScanout, MonochromeTextUnderlinesAttributeOne) {
  Bench b(Profile::Vga);
  b.set_mode(7);
  // The blank character has no lit dots of its own, so a lit row can only be the underline.
  b.put(0xB0000, {' ', 0x01});
  b.palette(1, 0x08);
  b.dac(0x08, {42, 42, 42});
  const Frame f = b.vga.scanout();
  EXPECT_EQ(f.at(3, 15), (Rgb{0xAA, 0xAA, 0xAA}));  // the underline row of the 9 x 16 cell
  EXPECT_EQ(f.at(3, 14), Rgb{});
}

TEST(VgaScanout, ScreenOffAndBlankedPaletteShowBlack) {
  Bench b(Profile::Vga);
  b.set_mode(0x13);
  b.put(kA000, {0x05});
  b.dac(0x05, kRed6);
  b.palette(5, 5);
  EXPECT_EQ(b.vga.scanout().at(0, 0), to8(kRed6));
  // Bit 5 switches the screen off; bit 0 keeps the 8-dot cells the mode uses.
  b.seq(1, 0x21);
  EXPECT_EQ(b.vga.scanout().at(0, 0), Rgb{});
  b.seq(1, 0x01);
  b.ports.in(0x3DA);
  b.ports.out(0x3C0, 0x00);  // index without bit 5: palette access, screen blanked
  EXPECT_EQ(b.vga.scanout().at(0, 0), Rgb{});
}

// --- ports -----------------------------------------------------------------------------------

TEST(VgaPorts, ReadBackOnVgaAndNothingOnEga) {
  for (Profile profile : {Profile::Vga, Profile::Ega}) {
    Bench b(profile);
    b.set_mode(0x10);
    const bool vga = profile == Profile::Vga;
    b.ports.outw(0x3CE, 0x5A08);
    EXPECT_EQ(b.vga.gc(8), 0x5A);
    b.ports.out(0x3CE, 0x08);
    // The Ega registers can only be written: gc(8) shows that the value arrived although the port
    // reads 0xFF.
    EXPECT_EQ(b.ports.in(0x3CF), vga ? 0x5A : 0xFF);
    b.ports.out(0x3C4, 0x02);
    EXPECT_EQ(b.ports.in(0x3C5), vga ? 0x0F : 0xFF);
    b.ports.out(0x3D4, 0x13);
    // The register counts words: 0x28 = 40 words are the 80 bytes of a 640-pixel planar line.
    EXPECT_EQ(b.ports.in(0x3D5), vga ? 0x28 : 0xFF);
    b.dac(3, {1, 2, 3});
    // Port 0x3C7 sets the index for reading; three reads then give red, green and blue in turn.
    b.ports.out(0x3C7, 3);
    EXPECT_EQ(b.ports.in(0x3C9), vga ? 1 : 0xFF);
    EXPECT_EQ(b.ports.in(0x3C9), vga ? 2 : 0xFF);
    EXPECT_EQ(b.ports.in(0x3C9), vga ? 3 : 0xFF);
    EXPECT_EQ(b.vga.dac().colour(3), vga ? (Rgb{1, 2, 3}) : Rgb{});
  }
}

TEST(VgaPorts, AttributeFlipFlopAndInputStatus) {
  Bench b(Profile::Vga);
  b.set_mode(3);
  b.ports.in(0x3DA);
  b.ports.out(0x3C0, 0x05);
  b.ports.in(0x3DA);  // reset between index and data: the next write is an index again
  b.ports.out(0x3C0, 0x06);
  b.ports.out(0x3C0, 0x2A);
  EXPECT_EQ(b.vga.attr(6), 0x2A);
  // The data write left the flip-flop at index again. 0x26 is index 6 with bit 5 set, so register
  // 6 is the one read back while the screen stays on.
  b.ports.out(0x3C0, 0x26);
  EXPECT_EQ(b.ports.in(0x3C1), 0x2A);
  EXPECT_EQ(b.ports.in(0x3C0), 0x26);
  // A program waiting for the vertical retrace and its end finishes; bit 7 never changes.
  int starts = 0, changes_of_bit7 = 0;
  uint8_t last = b.ports.in(0x3DA);
  for (int i = 0; i < 200; ++i) {
    const uint8_t s = b.ports.in(0x3DA);
    // Counts rising edges of bit 3, set now and clear in the previous read. The loop waits for
    // nothing between reads.
    starts += (s & 8) && !(last & 8);
    // The shift leaves 1 only when bit 7 differs between two reads.
    changes_of_bit7 += (s ^ last) >> 7;
    last = s;
  }
  EXPECT_GT(starts, 5);
  EXPECT_EQ(changes_of_bit7, 0);
  EXPECT_EQ(b.ports.in(0x3BA), 0xFF);  // colour addressing: the mono status is not decoded
}

TEST(VgaPorts, CrtcFollowsMiscOutputAndHonoursWriteProtection) {
  Bench b(Profile::Vga);
  b.set_mode(7);
  b.ports.outw(0x3B4, 0x120C);
  EXPECT_EQ(b.vga.crtc(0x0C), 0x12);
  b.ports.outw(0x3D4, 0x340C);  // not decoded in mono addressing
  EXPECT_EQ(b.vga.crtc(0x0C), 0x12);
  b.ports.outw(0x3B4, 0x1101);  // protected by register 0x11 bit 7
  // 0x4F is 79, the 80 columns less one, as the mode set left it.
  EXPECT_EQ(b.vga.crtc(0x01), 0x4F);
  // Register 0x11 has to stay writable under its own protection, or the lock could not be lifted;
  // 0x0E clears bit 7.
  b.ports.outw(0x3B4, 0x0E11);
  b.ports.outw(0x3B4, 0x1101);
  EXPECT_EQ(b.vga.crtc(0x01), 0x11);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Whatever a program writes to the ports and the windows, every access and every scan-out
// stays inside the adapter's memory (run under the address sanitizer to see it).
TEST(VgaBounds, RandomRegistersAndAccessesStayInside) {
  const uint16_t ports[] = {0x3C0, 0x3C2, 0x3C4, 0x3C5, 0x3C6, 0x3C7, 0x3C8, 0x3C9,
                            0x3CE, 0x3CF, 0x3B4, 0x3B5, 0x3D4, 0x3D5, 0x3DA, 0x3BA};
  // The fixed seed repeats the same sequence in each run, so a failing step can be reached again.
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, and the picks below use
    // remainders, so the low byte is dropped.
    return state >> 8;
  };
  for (Profile profile : {Profile::Svga, Profile::Vga, Profile::Ega}) {
    Bench b(profile);
    b.set_mode(0x10);
    std::vector<uint8_t> block(4096);
    for (int step = 0; step < 10000; ++step) {
      const uint32_t r = next();
      switch (r % 4) {
        case 0: b.ports.out(ports[(r >> 4) % 16], uint8_t(next())); break;
        case 1: b.ports.in(ports[(r >> 4) % 16]); break;
        case 2: {
          // The range runs from A0000 to BFFFF, so closed windows are hit as well as the open one.
          const uint32_t addr = 0xA0000 + next() % 0x20000;
          b.memory.write_phys(addr, uint8_t(r >> 12));
          b.memory.read_phys(addr);
          break;
        }
        default: {
          const uint16_t off = uint16_t(next());
          const size_t n = 1 + next() % block.size();
          // Writes go to segment A000 or B000 and reads to A000 or B800, with 1 to 4096 bytes at
          // an arbitrary offset, so blocks may cross a window's edge or the segment's end.
          b.memory.write(uint16_t(0xA000 + (r >> 4) % 2 * 0x1000), off, std::span(block).first(n));
          b.memory.read(uint16_t(0xA000 + (r >> 5) % 2 * 0x1800), off, std::span(block).first(n));
          break;
        }
      }
      if (step % 1000 == 0) {
        const Frame f = b.vga.scanout();
        // Whatever size the random registers produce, the frame has to hold three bytes for each
        // of its pixels.
        ASSERT_EQ(f.rgb.size(), size_t(f.width) * size_t(f.height) * 3);
      }
    }
  }
}

}  // namespace
}  // namespace platform
