// OVI: file sizes by mode with and without a VESA BIOS, the palette block, the VESA banks whole
// and the older files without their last bytes, the refusals, and screen -> file -> screen in
// every mode.
#include <gtest/gtest.h>

#include "formats/memory_image_fixture.h"
#include "formats/ovi.h"

namespace formats {
namespace {

using platform::Profile;
using testing::Bytes;
using testing::concat;
using testing::ImageScreen;
using testing::slice;

class Ovi : public testing::MemoryImageTest {
 protected:
  // A palette no mode set loads: distinct levels in every register and component.
  Bytes own_palette(uint32_t seed) {
    Bytes levels = testing::random_bytes(768, seed);
    for (uint8_t& v : levels) v &= 63;
    set_dac(levels);
    return levels;
  }
  static uint32_t vesa_bytes(uint16_t mode) {
    switch (mode) {
      case 0x100: return 640 * 400;
      case 0x101: return 640 * 480;
      case 0x103: return 800 * 600;
      case 0x105: return 1024 * 768;
      case 0x107: return 1280 * 1024;
    }
    return 0;
  }
};

TEST_F(Ovi, FileSizesByMode) {
  const std::pair<ImageScreen, size_t> files[] = {
      {{0x13, Profile::Vga}, 64768},     {{0x13, Profile::Svga}, 64768},
      {{0x12, Profile::Svga}, 153600},   {{0x0E, Profile::Ega}, 112000},
      {{0x11, Profile::Vga}, 38400},     {{0x03, Profile::Svga}, 4000},
      {{0x02, Profile::Cga}, 2000},      {{0x04, Profile::Cga}, 16384},
      {{0x07, Profile::Hercules}, 4000}, {{0x07, Profile::Hercules, true}, 32768},
      {{0x100, Profile::Svga}, 256768},  {{0x101, Profile::Svga}, 307968},
      {{0x103, Profile::Svga}, 480768},  {{0x105, Profile::Svga}, 787200},
      {{0x107, Profile::Svga}, 1311488}, {{0x102, Profile::Svga}, 768},
      {{0x104, Profile::Svga}, 768},     {{0x106, Profile::Svga}, 768},
  };
  for (const auto& [screen, size] : files) {
    SCOPED_TRACE(testing::describe(screen));
    boot(screen.profile);
    set_screen(screen);
    ASSERT_TRUE(call(SAVEOVI, "BILD.SCN"));
    EXPECT_EQ(read_file("BILD.SCN").size(), size);
  }
}

// The DAC levels as the BIOS reports them, then the pixels: the same with a VESA BIOS or none.
TEST_F(Ovi, Mode13IsThePaletteThenThePixels) {
  for (Profile profile : {Profile::Vga, Profile::Svga}) {
    SCOPED_TRACE(platform::profile_name(profile));
    boot(profile);
    set_mode(0x13);
    const Bytes levels = own_palette(21);
    const Bytes pixels = testing::random_bytes(64000, 22);
    pc().memory().write(0xA000, 0, pixels);
    ASSERT_TRUE(call(SAVEOVI, "BILD.SCN"));
    EXPECT_EQ(read_file("BILD.SCN"), concat(levels, pixels));
  }
}

// Every byte of every bank: the file is the palette and the screen's bytes, and showing it puts
// back each of them, the byte at window offset 0xFFFF of each bank too.
TEST_F(Ovi, VesaBanksAreSavedWhole) {
  set_screen({0x101, Profile::Svga});
  const uint32_t size = 640 * 480;
  const Bytes picture = testing::random_bytes(size, 31);
  put_vesa_memory(picture);
  const Bytes levels = own_palette(32);
  ASSERT_TRUE(call(SAVEOVI, "BILD.SCN"));
  EXPECT_EQ(read_file("BILD.SCN"), concat(levels, picture));

  put_vesa_memory(testing::random_bytes(size, 33));
  own_palette(34);
  ASSERT_TRUE(call(RESTOVI, "BILD.SCN"));
  EXPECT_EQ(vesa_memory(size), picture);
  EXPECT_EQ(dac(), levels);
}

// Files of 65,535 bytes a bank (307,964 bytes in mode 0x101) read as they always did: each bank's
// bytes from window offset 0, the byte at 0xFFFF of every full bank left as it was. A file of
// any other size but the whole one is read so too.
TEST_F(Ovi, FilesOfShortBanksReadAsBefore) {
  struct Case {
    uint16_t mode;
    uint32_t picture_bytes;
    uint32_t file_bytes;  // of the short layout
  };
  for (const Case& c :
       {Case{0x101, 640 * 480, 307964}, Case{0x105, 1024 * 768, 787188}, Case{0x100, 640 * 400, 256765}}) {
    SCOPED_TRACE(::testing::Message() << "mode 0x" << std::hex << c.mode);
    boot(Profile::Svga);
    set_screen({c.mode, Profile::Svga});
    Bytes levels = testing::random_bytes(768, c.mode);
    for (uint8_t& v : levels) v &= 63;
    const Bytes stored = testing::random_bytes(c.file_bytes - 768, c.mode + 1);
    for (const Bytes& file : {concat(levels, stored), concat(levels, slice(stored, 0, 200000))}) {
      write_file("ALT.SCN", file);
      const Bytes earlier = testing::random_bytes(c.picture_bytes, c.mode + 2);
      put_vesa_memory(earlier);
      ASSERT_TRUE(call(RESTOVI, "ALT.SCN"));
      Bytes expected = earlier;
      for (uint32_t bank = 0, at = 0; at < file.size() - 768; ++bank) {
        const uint32_t n =
            std::min<uint32_t>({0xFFFF, c.picture_bytes - bank * 0x10000, uint32_t(file.size() - 768 - at)});
        std::copy_n(stored.begin() + at, n, expected.begin() + bank * 0x10000);
        at += n;
      }
      EXPECT_EQ(vesa_memory(c.picture_bytes), expected);
      EXPECT_EQ(dac(), levels);
    }
  }
}

// The writer reads through window B and the reader writes through window A; each leaves its
// window on the last bank and the other window where it was.
TEST_F(Ovi, WriterUsesWindowBAndReaderWindowA) {
  set_screen({0x103, Profile::Svga});
  window(0, 2);
  window(1, 3);
  ASSERT_TRUE(call(SAVEOVI, "BILD.SCN"));
  EXPECT_EQ(window_position(0), 2);
  EXPECT_EQ(window_position(1), 7);
  window(1, 3);
  ASSERT_TRUE(call(RESTOVI, "BILD.SCN"));
  EXPECT_EQ(window_position(0), 7);
  EXPECT_EQ(window_position(1), 3);
}

// A 16-colour VESA mode keeps its palette alone: showing the file loads it and leaves the
// picture untouched.
TEST_F(Ovi, SixteenColourVesaModesHoldThePaletteAlone) {
  set_screen({0x104, Profile::Svga});
  const Bytes levels = own_palette(41);
  ASSERT_TRUE(call(SAVEOVI, "BILD.SCN"));
  EXPECT_EQ(read_file("BILD.SCN"), levels);

  window(0, 0);
  window(1, 0);
  put_planes(testing::random_bytes(4 * 0xFFFF, 42), 0xFFFF);
  const Bytes picture = planes(0xFFFF);
  own_palette(43);
  ASSERT_TRUE(call(RESTOVI, "BILD.SCN"));
  EXPECT_EQ(dac(), levels);
  EXPECT_EQ(planes(0xFFFF), picture);
}

// Mode 0x13 shown in VESA mode 0x100: its palette is loaded and its 64,000 bytes fill the start
// of bank 0; the rest of the screen keeps its contents.
TEST_F(Ovi, AMode13FileShownInVesa100FillsTheStartOfBank0) {
  set_mode(0x13);
  const Bytes levels = own_palette(51);
  const Bytes pixels = testing::random_bytes(64000, 52);
  pc().memory().write(0xA000, 0, pixels);
  ASSERT_TRUE(call(SAVEOVI, "BILD.SCN"));

  set_screen({0x100, Profile::Svga});
  const Bytes earlier = testing::random_bytes(640 * 400, 53);
  put_vesa_memory(earlier);
  ASSERT_TRUE(call(RESTOVI, "BILD.SCN"));
  EXPECT_EQ(dac(), levels);
  EXPECT_EQ(vesa_memory(640 * 400), concat(pixels, slice(earlier, 64000, 640 * 400 - 64000)));
}

TEST_F(Ovi, EveryModeComesBackAsItWas) {
  std::vector<ImageScreen> screens = testing::bios_image_screens();
  for (uint16_t mode = 0x100; mode <= 0x107; ++mode) screens.push_back({mode, Profile::Svga});
  for (const ImageScreen& s : screens) {
    SCOPED_TRACE(testing::describe(s));
    boot(s.profile);
    set_screen(s);
    const uint32_t vesa_size = vesa_bytes(s.mode);
    const std::optional<ScreenBlock> block =
        s.mode < 0x100 ? find_screen_block(uint8_t(s.mode), s.hercules_graphics) : std::nullopt;
    if (block) put_block(*block, testing::random_bytes(block_bytes(*block), s.mode * 13 + 3));
    if (vesa_size > 0) put_vesa_memory(testing::random_bytes(vesa_size, s.mode));
    const bool carries_palette = s.mode == 0x13 || s.mode >= 0x100;
    if (carries_palette) own_palette(s.mode + 1);
    const Bytes memory = block ? block_contents(*block) : vesa_memory(vesa_size);
    const Bytes levels = dac();
    const bool whole_screen_kept = s.mode != 0x02 && s.mode < 0x100;

    const platform::Frame frame = pc().scanout();
    ASSERT_TRUE(call(SAVEOVI, "BILD.SCN"));
    set_screen(s);
    if (vesa_size > 0 || block) {
      ASSERT_NE(block ? block_contents(*block) : vesa_memory(vesa_size), memory) << "the mode set clears";
    }
    ASSERT_TRUE(call(RESTOVI, "BILD.SCN"));

    EXPECT_EQ(block ? block_contents(*block) : vesa_memory(vesa_size), memory);
    EXPECT_EQ(dac(), levels);
    if (whole_screen_kept) { EXPECT_TRUE(pc().scanout() == frame); }
    EXPECT_EQ(pc().dos().open_files(), 0);
  }
}

TEST_F(Ovi, RefusedModesWriteNoFileAndShowNothing) {
  for (Profile profile : {Profile::Vga, Profile::Svga}) {
    boot(profile);
    write_file("ALT.SCN", Bytes(4000, 0x41));
    for (uint8_t mode : {0x08, 0x0A, 0x0C, 0x14, 0x5F, 0x93}) {
      SCOPED_TRACE(::testing::Message() << platform::profile_name(profile) << " mode " << int(mode));
      set_mode(0x03);
      const Bytes levels = dac();
      const Bytes before = block_contents({0xB800, 4000, BlockKind::Single});
      report_bios_mode(mode);
      EXPECT_FALSE(call(SAVEOVI, "BILD.SCN"));
      EXPECT_FALSE(exists("BILD.SCN"));
      EXPECT_FALSE(call(RESTOVI, "ALT.SCN"));
      EXPECT_EQ(block_contents({0xB800, 4000, BlockKind::Single}), before);
      EXPECT_EQ(dac(), levels);
      EXPECT_EQ(pc().dos().open_files(), 0);
    }
  }
  EXPECT_FALSE(call(RESTOVI, "FEHLT.SCN"));
}

// The file is read as far as it goes: a palette cut short changes only the registers it has
// bytes for, and the picture is left as it was.
TEST_F(Ovi, AShortFileLoadsWhatItHas) {
  boot(Profile::Vga);
  set_mode(0x13);
  const Bytes levels = own_palette(61);
  const Bytes pixels = testing::random_bytes(64000, 62);
  pc().memory().write(0xA000, 0, pixels);
  const Bytes part = testing::random_bytes(300, 63);
  Bytes short_palette = part;
  for (uint8_t& v : short_palette) v &= 63;
  write_file("KURZ.SCN", short_palette);
  {  // whatever an earlier routine left in the data area is no palette
    platform::Scratch used(pc().data(), 4096);
    std::fill(used.bytes().begin(), used.bytes().end(), uint8_t{0x2A});
  }
  ASSERT_TRUE(call(RESTOVI, "KURZ.SCN"));
  EXPECT_EQ(dac(), concat(short_palette, slice(levels, 300, 468)));
  EXPECT_EQ(block_contents({0xA000, 64000, BlockKind::Single}), pixels);

  set_mode(0x12);
  const Bytes plane_bytes = testing::random_bytes(4 * 38400, 64);
  put_planes(plane_bytes, 38400);
  write_file("KURZ.SCN", slice(plane_bytes, 0, 38400 + 100));
  ASSERT_TRUE(call(RESTOVI, "KURZ.SCN"));
  EXPECT_EQ(planes(38400), plane_bytes);
  EXPECT_EQ(map_mask(), 0x0F);
}

}  // namespace
}  // namespace formats
