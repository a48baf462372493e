// The VESA functions of the SVGA BIOS, and their absence elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/bios/bios_data.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Calls the video BIOS with the given registers and returns them as the call left them. ES:DI
// always points to 0800:0000, where the information functions put their block and word_at reads
// it.
Regs int10(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es = 0x0800;
  r.di = 0;
  pc.int10(r);
  return r;
}

uint16_t word_at(Machine& pc, uint16_t off) { return pc.memory().read16(0x0800, off); }

// BH = 1 asks function 4F05h for a position instead of setting one, BL names the window, and the
// answer comes back in DX in units of 64 KB.
uint16_t window(Machine& pc, uint8_t which) { return int10(pc, 0x4F05, uint16_t(0x0100 | which)).dx; }

TEST(VesaBios, ControllerInformation) {
  Machine pc{Profile::Svga};
  // Filling the buffer with 0xEE first makes the 0 expected at offset 0xFF proof of a write rather
  // than of memory that was empty before.
  pc.memory().fill(0x0800, 0, 0xEE, 256);
  Regs r = int10(pc, 0x4F00);
  EXPECT_EQ(r.ax, 0x004F);
  std::array<uint8_t, 4> sig;
  pc.memory().read(0x0800, 0, sig);
  EXPECT_EQ(std::string(sig.begin(), sig.end()), "VESA");
  EXPECT_EQ(word_at(pc, 4), 0x0200);
  EXPECT_EQ(word_at(pc, 0x12), 32);               // 64 KB units: 2 MB
  EXPECT_EQ(pc.memory().read8(0x0800, 0xFF), 0);  // the whole 256 bytes are written
  FarPtr oem = pc.memory().read_far(0x0800, 6);
  EXPECT_NE(pc.memory().read8(oem.seg, oem.off), 0);
  FarPtr list = pc.memory().read_far(0x0800, 0x0E);
  std::vector<uint16_t> modes;
  // The limit of 20 stops the loop if the 0xFFFF terminator is absent; the comparison below then
  // fails instead of the loop running on.
  for (uint16_t i = 0; i < 20; ++i) {
    uint16_t m = pc.memory().read16(list.seg, uint16_t(list.off + 2 * i));
    if (m == 0xFFFF) break;
    modes.push_back(m);
  }
  EXPECT_EQ(modes, (std::vector<uint16_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}));
}

// A BIOS with these functions answers with AL = 0x4F, so an unchanged AX is how a program learns
// they are absent.
TEST(VesaBios, OtherAdaptersLeaveAxAsItWas) {
  for (Profile p : {Profile::Vga, Profile::Ega, Profile::Cga, Profile::Hercules}) {
    Machine pc{p};
    for (uint16_t ax : {0x4F00, 0x4F02, 0x4F03, 0x4F05}) {
      Regs r = int10(pc, ax, 0x101);
      EXPECT_EQ(r.ax, ax) << profile_name(p);
      EXPECT_EQ(r.bx, 0x101) << profile_name(p);
    }
  }
}

TEST(VesaBios, CurrentModeIsTheVesaNumberOrTheBiosMode) {
  Machine pc{Profile::Svga};
  EXPECT_EQ(int10(pc, 0x4F03).bx, 0x0003);
  EXPECT_EQ(int10(pc, 0x4F02, 0x101).ax, 0x004F);
  Regs r = int10(pc, 0x4F03);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(r.bx, 0x0101);
  // A program asking function 0Fh alone sees no standard picture mode.
  EXPECT_GT(int10(pc, 0x0F00).al, 0x13);
  int10(pc, 0x0012);
  EXPECT_EQ(int10(pc, 0x4F03).bx, 0x0012);
  EXPECT_EQ(int10(pc, 0x4F02, 0x13).ax, 0x004F);  // a standard number acts as function 00h
  EXPECT_EQ(int10(pc, 0x4F03).bx, 0x0013);
  // 0x014F means the function exists (AL = 0x4F) but failed (AH = 1). The last check shows that
  // refused requests leave mode 0x13 in place.
  EXPECT_EQ(int10(pc, 0x4F02, 0x108).ax, 0x014F);
  EXPECT_EQ(int10(pc, 0x4F02, 0x4101).ax, 0x014F);  // no linear frame buffer
  EXPECT_EQ(int10(pc, 0x4F03).bx, 0x0013);
}

TEST(VesaBios, WindowsSetAndGet) {
  Machine pc{Profile::Svga};
  int10(pc, 0x4F02, 0x105);
  EXPECT_EQ(window(pc, 0), 0);
  EXPECT_EQ(int10(pc, 0x4F05, 0x0000, 0, 7).ax, 0x004F);
  EXPECT_EQ(int10(pc, 0x4F05, 0x0001, 0, 3).ax, 0x004F);
  EXPECT_EQ(window(pc, 0), 7);
  EXPECT_EQ(window(pc, 1), 3);
  EXPECT_EQ(int10(pc, 0x4F05, 0x0002, 0, 1).ax, 0x014F);   // no window C
  // Positions run from 0 to 31, since 32 * 64 KB is already the full 2 MB. The refused request
  // must leave window A at 7.
  EXPECT_EQ(int10(pc, 0x4F05, 0x0000, 0, 32).ax, 0x014F);  // beyond the 2 MB
  EXPECT_EQ(window(pc, 0), 7);
  // Window A at 7 writes linear byte 7 * 65536 + 100: line 448, column 100 of the 1024-pixel screen.
  pc.memory().write8(0xA000, 100, 15);
  EXPECT_EQ(pc.scanout().at(100, 448), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(VesaBios, ModeSetClearsUnlessBitFifteen) {
  Machine pc{Profile::Svga};
  int10(pc, 0x4F02, 0x101);
  int10(pc, 0x4F05, 0, 0, 4);
  // Both windows move to 4: window A for the write that follows and window B for the reads. The
  // last pixel is byte 307,199, that is 4 * 65,536 + 0xAFFF.
  int10(pc, 0x4F05, 1, 0, 4);
  pc.memory().write8(0xA000, 0xAFFF, 0x3C);  // the last line's last pixel: 640 * 480 - 1
  int10(pc, 0x4F02, 0x8101);
  // Window B is set again so that the read does not depend on where the mode set left it.
  int10(pc, 0x4F05, 1, 0, 4);
  EXPECT_EQ(pc.memory().read8(0xA000, 0xAFFF), 0x3C);
  EXPECT_EQ(int10(pc, 0x4F03).bx, 0x0101);
  int10(pc, 0x4F02, 0x101);
  EXPECT_EQ(window(pc, 0), 0);
  int10(pc, 0x4F05, 1, 0, 4);
  EXPECT_EQ(pc.memory().read8(0xA000, 0xAFFF), 0);
}

TEST(VesaBios, ModeInformation) {
  struct Case {
    uint16_t mode;
    uint16_t bytes_per_line, width, height;
    uint8_t planes, bits, model;
  };
  Machine pc{Profile::Svga};
  // Bytes per line count one plane: 1024 pixels at eight to a byte make 128 in mode 0x104, while
  // the 256-colour modes use a byte per pixel. Model 3 is planar and 4 is packed pixels.
  for (Case c : {Case{0x101, 640, 640, 480, 1, 8, 4}, Case{0x104, 128, 1024, 768, 4, 4, 3},
                 Case{0x107, 1280, 1280, 1024, 1, 8, 4}}) {
    Regs r = int10(pc, 0x4F01, 0, c.mode);
    EXPECT_EQ(r.ax, 0x004F);
    // Bit 0 says the window exists, bit 1 that it can be read and bit 2 that it can be written.
    EXPECT_EQ(pc.memory().read8(0x0800, 2), 0x05);  // window A writable
    EXPECT_EQ(pc.memory().read8(0x0800, 3), 0x03);  // window B readable
    EXPECT_EQ(word_at(pc, 4), 64);
    EXPECT_EQ(word_at(pc, 6), 64);
    EXPECT_EQ(word_at(pc, 8), 0xA000);
    EXPECT_EQ(word_at(pc, 0x10), c.bytes_per_line);
    EXPECT_EQ(word_at(pc, 0x12), c.width);
    EXPECT_EQ(word_at(pc, 0x14), c.height);
    EXPECT_EQ(pc.memory().read8(0x0800, 0x18), c.planes);
    EXPECT_EQ(pc.memory().read8(0x0800, 0x19), c.bits);
    EXPECT_EQ(pc.memory().read8(0x0800, 0x1B), c.model);
  }
  EXPECT_EQ(int10(pc, 0x4F01, 0, 0x13).ax, 0x014F);
}

TEST(VesaBios, CharactersAndPixelsReachEveryWindow) {
  Machine pc{Profile::Svga};
  int10(pc, 0x4F02, 0x101);
  // Row 29 (lines 464-479) lies in window 4; the BIOS puts the window back where it was.
  int10(pc, 0x0200, 0, 0, 0x1D00);
  int10(pc, 0x09DB, 0x0009, 1);
  EXPECT_EQ(window(pc, 0), 0);
  Frame f = pc.scanout();
  EXPECT_EQ(f.at(0, 464), (Rgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(f.at(7, 479), (Rgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(f.at(8, 479), Rgb{});
  int10(pc, 0x0C0E, 0, 639, 479);
  EXPECT_EQ(int10(pc, 0x0D00, 0, 639, 479).al, 0x0E);
  // The 16-colour planar modes too: 0x104 with its 98,304 bytes a plane.
  int10(pc, 0x4F02, 0x104);
  // This pixel is in byte 767 * 128 + 127 = 98,303, the last that the picture uses in each plane
  // and beyond the first 64 KB, so the BIOS has to move the windows for both the write and the
  // read.
  int10(pc, 0x0C0C, 0, 1023, 767);
  EXPECT_EQ(int10(pc, 0x0D00, 0, 1023, 767).al, 0x0C);
  EXPECT_EQ(pc.scanout().at(1023, 767), (Rgb{0xFF, 0x55, 0x55}));
}

}  // namespace
}  // namespace platform
