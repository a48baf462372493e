// Fitting modern pictures to DOS screens: as the 4:3 monitor shows the mode, in linear light.
#include "host/make/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using host::FitKind;
using host::FitPlacement;

// Placements are whole pixels, so they are compared exactly, with no tolerance for rounding.
bool same(const FitPlacement& a, const FitPlacement& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(Fit, PlacementKeepsTheShownProportionsOfNonSquarePixels) {
  struct Case {
    FitKind kind;
    int pw, ph, sw, sh;
    FitPlacement want;
  };
  const Case cases[] = {
      {FitKind::Scale, 640, 480, 320, 200, {0, 0, 320, 200}},     // 4:3 fills a 5:6-pixel screen
      {FitKind::Scale, 100, 100, 320, 200, {40, 0, 240, 200}},    // a square is 240 pixels wide there
      {FitKind::Scale, 1920, 1080, 640, 480, {0, 60, 640, 360}},  // 16:9 on square pixels
      {FitKind::Scale, 1920, 1080, 640, 350, {0, 43, 640, 263}},
      {FitKind::Scale, 300, 400, 720, 348, {157, 0, 405, 348}},  // portrait on the Hercules screen
      {FitKind::None, 1000, 100, 320, 200, {0, 0, 320, 100}},
      {FitKind::None, 20, 10, 320, 200, {0, 0, 20, 10}},
      {FitKind::Stretch, 20, 10, 320, 200, {0, 0, 320, 200}},
  };
  for (const Case& c : cases) {
    const FitPlacement got = host::fit_placement(c.kind, c.pw, c.ph, c.sw, c.sh);
    EXPECT_TRUE(same(got, c.want)) << c.pw << "x" << c.ph << " on " << c.sw << "x" << c.sh << ": " << got.x << ","
                                   << got.y << " " << got.width << "x" << got.height;
  }
}

// A fine black and white check halved is half the light: sRGB 188, not the 128 of averaging
// the stored values.
TEST(Fit, ShrinkingAveragesLightAndTheRestIsBlack) {
  platform::Frame check = platform::Frame::blank(80, 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      // White and black alternate down each column too. Two picture lines fall on one screen line,
      // so each column gives exactly half the light, although 80 columns do not divide evenly
      // among 30.
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      check.set(x, y, {v, v, v});
    }
  // A square screen shown 4:3: the square picture is 30 of its 40 pixels wide.
  const host::LinearPicture fitted = host::fit_to_screen(check, FitKind::Scale, 40, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // The 30 columns are centred: (40 - 30) / 2 = 5, so 5 to 34 hold the picture.
      const bool inside = x >= 5 && x < 35;
      EXPECT_EQ(host::linear_to_srgb(fitted.at(x, y)[0]), inside ? 188 : 0) << x << "," << y;
    }
  }
}

TEST(Fit, OneToOneKeepsEveryPixelAtTheTopLeft) {
  platform::Frame picture = platform::Frame::blank(5, 300);
  // Red tells the columns apart and green the 200 lines that are seen, so a shift by one pixel in
  // either direction shows. The constant 7 in blue tells the picture's black corner from the empty
  // screen.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 5; ++x) picture.set(x, y, {uint8_t(x * 50), uint8_t(y % 256), 7});
  const host::LinearPicture fitted = host::fit_to_screen(picture, FitKind::None, 320, 200);
  for (int y = 0; y < 200; ++y) {
    // The sixth column lies just outside the picture and has to be black.
    for (int x = 0; x < 6; ++x) {
      const platform::Rgb want = x < 5 ? picture.at(x, y) : platform::Rgb{0, 0, 0};
      const float* p = fitted.at(x, y);
      ASSERT_EQ(host::linear_to_srgb(p[0]), want.r);
      ASSERT_EQ(host::linear_to_srgb(p[1]), want.g);
      ASSERT_EQ(host::linear_to_srgb(p[2]), want.b);
    }
  }
}

}  // namespace

namespace {

platform::Frame varied(int w, int h) {
  platform::Frame f = platform::Frame::blank(w, h);
  // The casts wrap modulo 256, which gives sharp jumps between neighbours, and each channel has
  // its own formula so that exchanged channels would differ.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.set(x, y, {uint8_t(x * 37 + y * 11), uint8_t(x * y * 7), uint8_t(255 - x * 13)});
  return f;
}

float largest_difference(const host::LinearPicture& a, const host::LinearPicture& b) {
  // Pictures of different sizes start at 1.0, far above the tolerance of the tests, so they cannot
  // pass on the part they share.
  float most = a.rgb.size() == b.rgb.size() ? 0.0f : 1.0f;
  for (size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); ++i)
    most = std::max(most, std::abs(a.rgb[i] - b.rgb[i]));
  return most;
}

struct Fitting {
  const char* what;
  FitKind kind;
  int width, height;  // the picture's, on a 40 x 40 screen
};
// The stretched form shrinks across (70 to 40) while it grows down (13 to 40). The 1:1 form loses
// 20 columns and leaves 17 lines empty.
const Fitting kFittings[] = {{"shrunk", FitKind::Scale, 90, 50},
                             {"grown", FitKind::Scale, 9, 7},
                             {"stretched", FitKind::Stretch, 70, 13},
                             {"1:1, clipped", FitKind::None, 60, 23}};

// Lines in parts, as an interlaced file gives them (Adam7's passes), fit as the whole picture.
TEST(Fit, LinesInAnyOrderAndInPartsFitAsTheWholePicture) {
  struct Pass {
    int x, y, dx, dy;
  };
  // In each 8 x 8 square the passes hold 1, 1, 2, 4, 8, 16 and 32 pixels, 64 together, so every
  // pixel is put exactly once.
  const Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const Fitting& f : kFittings) {
    const platform::Frame picture = varied(f.width, f.height);
    host::ScreenFitter fitter(f.kind, 40, 40);
    fitter.begin(f.width, f.height, 1);
    for (const Pass& p : passes) {
      for (int y = p.y; y < f.height; y += p.dy) {
        std::vector<uint8_t> part;
        for (int x = p.x; x < f.width; x += p.dx)
          for (uint8_t v : {picture.at(x, y).r, picture.at(x, y).g, picture.at(x, y).b}) part.push_back(v);
        fitter.put(y, p.x, p.dx, part);
      }
    }
    // The light is summed in another order than for the whole picture, so the floats may differ in
    // their last digits.
    EXPECT_LT(largest_difference(fitter.screen(), host::fit_to_screen(picture, f.kind, 40, 40)), 1e-5f) << f.what;
  }
}

// A picture stored turned (an Exif orientation) is fitted as its upright frame would be.
TEST(Fit, ATurnedPictureFitsAsItsUprightFrame) {
  for (const Fitting& f : kFittings) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      const platform::Frame stored = varied(f.width, f.height);
      const bool exchanged = host::exchanges_sides(orientation);
      // The upright frame is built pixel by pixel as the reference, with width and height
      // exchanged where the orientation lays the picture on its side.
      platform::Frame upright = platform::Frame::blank(exchanged ? f.height : f.width, exchanged ? f.width : f.height);
      host::ScreenFitter fitter(f.kind, 40, 40);
      fitter.begin(f.width, f.height, orientation);
      for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
          const host::Point at = host::turned(orientation, x, y, f.width, f.height);
          upright.set(at.x, at.y, stored.at(x, y));
        }
        fitter.put(y, 0, 1, std::span<const uint8_t>(stored.rgb).subspan(size_t(y * f.width * 3), size_t(f.width * 3)));
      }
      EXPECT_LT(largest_difference(fitter.screen(), host::fit_to_screen(upright, f.kind, 40, 40)), 1e-5f)
          << f.what << ", orientation " << orientation;
    }
  }
}

}  // namespace
