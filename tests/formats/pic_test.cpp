// PIC: the BSAVE headers and block lengths by mode, the refusals, and screen -> file -> screen in
// every mode of the screen block table.
#include <gtest/gtest.h>

#include "formats/memory_image_fixture.h"
#include "formats/pic.h"

namespace formats {
namespace {

using platform::Profile;
using testing::Bytes;
using testing::concat;
using testing::ImageScreen;
using testing::slice;

class Pic : public testing::MemoryImageTest {};

struct SavedFile {
  ImageScreen screen;
  size_t size;
  std::vector<size_t> headers;  // where a header starts
  uint8_t segment_high;         // byte 2 of every header
};

TEST_F(Pic, FileSizesAndHeadersByMode) {
  const SavedFile files[] = {
      {{0x13, Profile::Vga}, 64007, {0}, 0xA0},
      {{0x12, Profile::Vga}, 153628, {0, 38407, 76814, 115221}, 0xB8},
      {{0x0D, Profile::Ega}, 112028, {0, 28007, 56014, 84021}, 0xB8},
      {{0x10, Profile::Svga}, 112028, {0, 28007, 56014, 84021}, 0xB8},
      {{0x11, Profile::Vga}, 38407, {0}, 0xA0},
      {{0x02, Profile::Vga}, 2007, {0}, 0xB8},
      {{0x00, Profile::Cga}, 2007, {0}, 0xB8},
      {{0x03, Profile::Svga}, 4007, {0}, 0xB8},
      {{0x06, Profile::Cga}, 16391, {0}, 0xB8},
      {{0x07, Profile::Vga}, 4007, {0}, 0xB0},
      {{0x07, Profile::Hercules}, 4007, {0}, 0xB0},
      {{0x07, Profile::Hercules, true}, 32775, {0}, 0xB0},
  };
  for (const SavedFile& f : files) {
    SCOPED_TRACE(testing::describe(f.screen));
    boot(f.screen.profile);
    set_screen(f.screen);
    ASSERT_TRUE(call(SAVEPIC, "BILD.PIC"));
    const Bytes file = read_file("BILD.PIC");
    ASSERT_EQ(file.size(), f.size);
    for (size_t at : f.headers)
      EXPECT_EQ(slice(file, at, 7), (Bytes{0xFD, 0x00, f.segment_high, 0x00, 0x00, 0x00, 0x40})) << at;
  }
}

// The blocks are video memory byte for byte, each plane's after its own header.
TEST_F(Pic, BlocksHoldVideoMemoryAsItLies) {
  boot(Profile::Vga);
  set_mode(0x12);
  const ScreenBlock block{0xA000, 38400, BlockKind::FourPlanes};
  const Bytes memory = testing::random_bytes(4 * 38400, 12);
  put_block(block, memory);
  ASSERT_TRUE(call(SAVEPIC, "BILD.PIC"));
  const Bytes file = read_file("BILD.PIC");
  for (size_t p = 0; p < 4; ++p) EXPECT_EQ(slice(file, p * 38407 + 7, 38400), slice(memory, p * 38400, 38400)) << p;

  set_mode(0x13);
  const Bytes pixels = testing::random_bytes(64000, 13);
  pc().memory().write(0xA000, 0, pixels);
  ASSERT_TRUE(call(SAVEPIC, "BILD.PIC"));
  EXPECT_EQ(slice(read_file("BILD.PIC"), 7, 64000), pixels);
}

TEST_F(Pic, EveryModeOfTheTableComesBackAsItWas) {
  for (const ImageScreen& s : testing::bios_image_screens()) {
    SCOPED_TRACE(testing::describe(s));
    boot(s.profile);
    set_screen(s);
    const ScreenBlock block = *find_screen_block(uint8_t(s.mode), s.hercules_graphics);
    put_block(block, testing::random_bytes(block_bytes(block), s.mode * 7 + 1));
    const Bytes memory = block_contents(block);
    const platform::Frame frame = pc().scanout();

    ASSERT_TRUE(call(SAVEPIC, "BILD.PIC"));
    set_screen(s);
    ASSERT_NE(block_contents(block), memory) << "the mode set clears the screen";
    ASSERT_TRUE(call(RESTPIC, "BILD.PIC"));

    EXPECT_EQ(block_contents(block), memory);
    if (s.mode != 0x02) {  // mode 2 keeps its top half only
      EXPECT_TRUE(pc().scanout() == frame);
    }
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

// Both routines leave the registers as a BIOS mode set does: read map select 0 after saving,
// map mask 0x0F after showing, write mode 0, and set/reset, enable set/reset and bit mask reset.
TEST_F(Pic, FourPlanesEndInTheBiosRegisterState) {
  boot(Profile::Vga);
  set_mode(0x10);
  set_graphics_controller(0, 0x05);
  set_graphics_controller(1, 0x0F);
  set_graphics_controller(8, 0x3C);
  ASSERT_TRUE(call(SAVEPIC, "BILD.PIC"));
  EXPECT_EQ(graphics_controller(4), 0);
  EXPECT_EQ(graphics_controller(5), 0);
  EXPECT_EQ(graphics_controller(0), 0);
  EXPECT_EQ(graphics_controller(1), 0);
  EXPECT_EQ(graphics_controller(8), 0xFF);

  set_map_mask(0x01);
  set_graphics_controller(5, 0x02);
  ASSERT_TRUE(call(RESTPIC, "BILD.PIC"));
  EXPECT_EQ(map_mask(), 0x0F);
  EXPECT_EQ(graphics_controller(5), 0);
  EXPECT_EQ(graphics_controller(8), 0xFF);
}

TEST_F(Pic, RefusedModesWriteNoFileAndShowNothing) {
  boot(Profile::Svga);
  write_file("ALT.PIC", concat(Bytes{0xFD, 0, 0xB8, 0, 0, 0, 0x40}, Bytes(4000, 0x41)));
  for (uint8_t mode : {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x14, 0x60, 0x93, 0xFF}) {
    SCOPED_TRACE(int(mode));
    set_mode(0x03);
    const Bytes before = block_contents({0xB800, 4000, BlockKind::Single});
    report_bios_mode(mode);
    EXPECT_FALSE(call(SAVEPIC, "BILD.PIC"));
    EXPECT_FALSE(exists("BILD.PIC"));
    EXPECT_FALSE(call(RESTPIC, "ALT.PIC"));
    EXPECT_EQ(block_contents({0xB800, 4000, BlockKind::Single}), before);
    EXPECT_FALSE(call(SAVEPIC, "ALT.PIC"));
    EXPECT_EQ(read_file("ALT.PIC").size(), 4007u) << "an existing file is not replaced by nothing";
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

// A VESA mode reports its own mode byte through function 0Fh, which no row of the table has.
TEST_F(Pic, VesaModesAreRefused) {
  set_screen({0x101, Profile::Svga});
  EXPECT_FALSE(call(SAVEPIC, "BILD.PIC"));
  EXPECT_TRUE(read_file("BILD.PIC").empty());
}

TEST_F(Pic, SingleBlockNeedsTheIdentifierFirst) {
  boot(Profile::Vga);
  set_mode(0x13);
  const ScreenBlock block{0xA000, 64000, BlockKind::Single};
  put_block(block, testing::random_bytes(64000, 5));
  const Bytes before = block_contents(block);
  write_file("LEER.PIC", {});
  write_file("FALSCH.PIC", concat(Bytes{0xFE, 0, 0xA0, 0, 0, 0, 0x40}, Bytes(64000, 9)));
  write_file("KURZ.PIC", Bytes{0xFD});
  EXPECT_FALSE(call(RESTPIC, "LEER.PIC"));
  EXPECT_FALSE(call(RESTPIC, "FALSCH.PIC"));
  EXPECT_FALSE(call(RESTPIC, "FEHLT.PIC"));
  EXPECT_EQ(block_contents(block), before);
  // A header alone, cut short: the identifier is there and the empty block reads as the end.
  EXPECT_TRUE(call(RESTPIC, "KURZ.PIC"));
  EXPECT_EQ(block_contents(block), before);
  EXPECT_EQ(pc().dos().open_files(), 0);
}

// The planes' headers are not looked at, and the current mode's block length decides.
TEST_F(Pic, FourPlaneHeadersAreNotExamined) {
  boot(Profile::Vga);
  set_mode(0x12);
  Bytes file;
  const Bytes memory = testing::random_bytes(4 * 38400, 6);
  for (size_t p = 0; p < 4; ++p) file = concat(concat(file, Bytes(7, uint8_t(p))), slice(memory, p * 38400, 38400));
  write_file("BILD.PIC", file);
  ASSERT_TRUE(call(RESTPIC, "BILD.PIC"));
  EXPECT_EQ(planes(38400), memory);
}

// No mode is recorded: a file of another mode is copied by the current mode's block length,
// and a short one leaves the rest of the block as it was.
TEST_F(Pic, AFileOfAnotherModeIsCopiedByTheCurrentBlock) {
  boot(Profile::Vga);
  set_mode(0x03);
  const Bytes text = testing::random_bytes(4000, 7);
  pc().memory().write(0xB800, 0, text);
  ASSERT_TRUE(call(SAVEPIC, "TEXT.PIC"));
  set_mode(0x13);
  const Bytes pixels = testing::random_bytes(64000, 8);
  pc().memory().write(0xA000, 0, pixels);
  ASSERT_TRUE(call(RESTPIC, "TEXT.PIC"));
  EXPECT_EQ(block_contents({0xA000, 64000, BlockKind::Single}), concat(text, slice(pixels, 4000, 60000)));

  ASSERT_TRUE(call(SAVEPIC, "VOLL.PIC"));
  set_mode(0x01);
  ASSERT_TRUE(call(RESTPIC, "VOLL.PIC"));
  EXPECT_EQ(block_contents({0xB800, 2000, BlockKind::Single}), slice(text, 0, 2000));
}

}  // namespace
}  // namespace formats
