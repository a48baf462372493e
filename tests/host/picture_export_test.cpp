// A picture saved by the program's own writer, recognised and shown again on a fresh modelled PC,
// must give the screen that was saved (a PCX or OGF picture: the same pixels in its own area);
// the scaling to the monitor's shape and to thumbnails keeps the picture's look.
#include <gtest/gtest.h>

#include <random>

#include "formats/gx.h"
#include "formats/img.h"
#include "formats/ogf.h"
#include "formats/ovi.h"
#include "formats/pcx.h"
#include "formats/pic.h"
#include "formats/picture_fixture.h"
#include "host/picture/picture_export.h"

namespace host {
namespace {

using platform::Frame;
using platform::Profile;

struct SavedCase {
  const char* name;
  formats::testing::Routine save;
  uint16_t mode;
  Profile profile;
};

class ShowAgain : public formats::testing::PictureTest {
 protected:
  // The screen the writer saved, and the screen shown from its file as recognised.
  std::pair<Frame, std::optional<Frame>> save_and_show(const SavedCase& c) {
    boot(c.profile);
    set_mode(c.mode);
    if (c.save == formats::GXSAVE) {
      calm_screen(c.mode);
    } else {
      fill_screen(c.mode + 11);
    }
    const Frame saved = pc().scanout();
    EXPECT_TRUE(call(c.save, c.name));
    const Recognition r = recognise_file(dir() / c.name);
    EXPECT_TRUE(r.placed()) << c.name << ": " << r.description;
    if (!r.placed()) return {saved, std::nullopt};
    std::string why;
    std::optional<host::Screen> shown = show_picture({dir(), c.name, *r.type, r.mode, r.adapter, {}}, &why);
    EXPECT_TRUE(shown) << c.name << ": " << why;
    if (!shown) return {saved, std::nullopt};
    return {saved, rgb_of(picture_area(std::move(*shown), r.area))};
  }
};

TEST_F(ShowAgain, EachWriterFileShowsTheScreenItSaved) {
  const SavedCase cases[] = {
      {"A.PCX", formats::SAVEPCX, 0x13, Profile::Svga},     {"B.PCX", formats::SAVEPCX, 0x12, Profile::Svga},
      {"C.PCX", formats::SAVEPCX, 0x04, Profile::Svga},     {"D.OGF", formats::SAVEOGF, 0x10, Profile::Svga},
      {"E.OGF", formats::SAVEOGF, 0x13, Profile::Svga},     {"F.GX", formats::GXSAVE, 0x10, Profile::Svga},
      {"G.IMG", formats::SAVEIMG, 0x06, Profile::Svga},     {"H.IMG", formats::SAVEIMG, 0x07, Profile::Hercules},
      {"I.PIC", formats::SAVEPIC, 0x12, Profile::Svga},     {"J.PIC", formats::SAVEPIC, 0x0D, Profile::Svga},
      {"K.OVI", formats::SAVEOVI, 0x13, Profile::Svga},     {"L.OVI", formats::SAVEOVI, 0x101, Profile::Svga},
      {"M.PIC", formats::SAVEPIC, 0x07, Profile::Hercules},
  };
  for (const SavedCase& c : cases) {
    const auto [saved, shown] = save_and_show(c);
    if (!shown) continue;
    EXPECT_EQ(shown->width, saved.width) << c.name;
    EXPECT_EQ(shown->height, saved.height) << c.name;
    EXPECT_TRUE(*shown == saved) << c.name << ": the shown picture differs from the saved screen";
  }
}

// The same area of a screen of RGB pixels and of one of colour numbers (number x + 8y in colour
// x, y, 0): the numbers keep their colours.
TEST(PictureArea, ClipsTheAreaToTheScreen) {
  Frame screen = Frame::blank(8, 6);
  platform::PaletteFrame numbers{8, 6, {}, {}};
  numbers.allocate();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      screen.set(x, y, {uint8_t(x), uint8_t(y), 0});
      numbers.pixels[size_t(y * 8 + x)] = uint8_t(x + 8 * y);
      numbers.colours[size_t(x + 8 * y)] = {uint8_t(x), uint8_t(y), 0};
    }
  struct Case {
    PixelArea area;
    int width, height;
    platform::Rgb first;
  };
  const Case cases[] = {
      {{2, 1, 3, 2}, 3, 2, {2, 1, 0}},    // inside
      {{6, 4, 10, 10}, 2, 2, {6, 4, 0}},  // running off the right and bottom
      {{-3, -2, 5, 4}, 2, 2, {0, 0, 0}},  // starting above and left of the screen
      {{9, 0, 4, 4}, 0, 4, {}},           // wholly beside it
      {{0, 0, 8, 6}, 8, 6, {0, 0, 0}},    // the whole screen
  };
  for (const Case& c : cases) {
    const Frame part = host::rgb_of(picture_area(host::Screen(screen), c.area));
    EXPECT_EQ(part.width, c.width);
    EXPECT_EQ(part.height, c.height);
    ASSERT_EQ(part.rgb.size(), size_t(part.width) * size_t(part.height) * 3);
    if (part.width > 0 && part.height > 0) { EXPECT_EQ(part.at(0, 0), c.first); }
    const host::Screen numbered = picture_area(host::Screen(numbers), c.area);
    ASSERT_TRUE(std::holds_alternative<platform::PaletteFrame>(numbered));
    EXPECT_TRUE(host::rgb_of(host::Screen(numbered)) == part) << c.area.x << "," << c.area.y;
  }
  EXPECT_TRUE(host::rgb_of(picture_area(host::Screen(screen), std::nullopt)) == screen);
}

TEST(MonitorShape, EveryScreenBecomesFourToThreeWithoutShrinking) {
  struct Case {
    int w, h;
    FrameSize shown;
  };
  const Case cases[] = {
      {320, 200, {320, 240}}, {640, 480, {640, 480}}, {640, 350, {640, 480}}, {640, 200, {640, 480}},
      {720, 348, {720, 540}}, {720, 400, {720, 540}}, {360, 400, {536, 402}}, {1024, 768, {1024, 768}},
  };
  for (const Case& c : cases) EXPECT_EQ(monitor_size(c.w, c.h), c.shown) << c.w << " x " << c.h;

  // A picture of half the screen's width keeps that share of the 4:3 screen.
  const Frame half = as_monitor_shows(Frame::blank(160, 200), 320, 200);
  EXPECT_EQ(half.width, 160);
  EXPECT_EQ(half.height, 240);
}

TEST(Thumbnail, FitsTheSizeKeepsTheShapeAndTheShade) {
  // Black and white columns: a thumbnail shows their mean, never one of the two alone.
  Frame stripes = Frame::blank(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; x += 2) stripes.set(x, y, {255, 255, 255});
  const Frame small = thumbnail_of(stripes, 640, 480, 160);
  EXPECT_EQ(small.width, 160);
  EXPECT_EQ(small.height, 120);
  for (int x = 0; x < small.width; ++x) EXPECT_NEAR(int(small.at(x, 50).r), 128, 1);

  // Never enlarged: a small screen keeps its 4:3 size.
  const Frame tiny = thumbnail_of(Frame::blank(320, 200), 320, 200, 1024);
  EXPECT_EQ(tiny.width, 320);
  EXPECT_EQ(tiny.height, 240);
  // A thin strip keeps at least one pixel.
  const Frame strip = thumbnail_of(Frame::blank(640, 1), 640, 480, 16);
  EXPECT_EQ(strip.width, 16);
  EXPECT_EQ(strip.height, 1);
}

TEST(Thumbnail, EnlargingCopiesPixels) {
  Frame two = Frame::blank(2, 1);
  two.set(1, 0, {9, 8, 7});
  const Frame four = scale_averaging(two, 4, 2);
  EXPECT_EQ(four.at(0, 1), (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(four.at(1, 0), (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(four.at(2, 0), (platform::Rgb{9, 8, 7}));
  EXPECT_EQ(four.at(3, 1), (platform::Rgb{9, 8, 7}));
}

}  // namespace
}  // namespace host
