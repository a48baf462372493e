#include "host/scale/scaling.h"

#include <gtest/gtest.h>

namespace {

using host::Rect;

struct FitCase {
  int w, h;
  Rect expected;
};

TEST(Scaling, LargestCentred4x3RectangleInsideTheArea) {
  const FitCase cases[] = {
      {640, 480, {0, 0, 640, 480}},        // exact
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},     // tall: bars above and below
      {1366, 768, {171, 0, 1024, 768}},
      {641, 480, {0, 0, 640, 480}},  // odd leftover column goes right
      {1, 1, {0, 0, 1, 0}},
      {0, 480, {}},
      {640, -1, {}},
  };
  for (const FitCase& c : cases) { EXPECT_EQ(host::fit_4x3(c.w, c.h), c.expected) << c.w << "x" << c.h; }
}

TEST(Scaling, CellFitKeepsThePictureShapeOnTallCells) {
  // 80 x 24 cells of 10 x 20 pixels: 800 x 480 pixels, the picture 640 x 480 = 64 x 24 cells.
  EXPECT_EQ(host::fit_4x3_cells(80, 24, 10, 20), (Rect{8, 0, 64, 24}));
  // Square cells (a graphics terminal with 8 x 8 cells): 4:3 in cells.
  EXPECT_EQ(host::fit_4x3_cells(100, 30, 8, 8), (Rect{30, 0, 40, 30}));
  // A very narrow terminal still gets one row.
  EXPECT_EQ(host::fit_4x3_cells(2, 50, 10, 20), (Rect{0, 24, 2, 1}));
  EXPECT_EQ(host::fit_4x3_cells(0, 24, 10, 20), (Rect{}));
}

platform::Frame numbered(int w, int h) {
  platform::Frame f = platform::Frame::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.set(x, y, {uint8_t(x), uint8_t(y), 7});
  return f;
}

TEST(Scaling, NearestPicksOneSourcePixelPerOutputPixel) {
  platform::Frame src = numbered(4, 2);
  platform::Frame out = host::scale_nearest(src, 8, 6);
  ASSERT_EQ(out.width, 8);
  ASSERT_EQ(out.height, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(out.at(x, y), (platform::Rgb{uint8_t(x / 2), uint8_t(y / 3), 7})) << x << "," << y;
    }
  }
}

TEST(Scaling, NearestDownscaleAndIdentity) {
  platform::Frame src = numbered(320, 200);
  EXPECT_EQ(host::scale_nearest(src, 320, 200), src);
  platform::Frame half = host::scale_nearest(src, 160, 100);
  EXPECT_EQ(half.at(0, 0), (platform::Rgb{1, 1, 7}));  // centre of output pixel 0 lies in source pixel 1
  EXPECT_EQ(half.at(159, 99), (platform::Rgb{255 & 319, 199, 7}));
  EXPECT_EQ(host::scale_nearest(src, 0, 10).width, 0);
  EXPECT_EQ(host::scale_nearest(platform::Frame::blank(0, 0), 10, 10).width, 0);
}

TEST(Scaling, FirstWindowSizeFitsTheDesktop) {
  EXPECT_EQ(host::initial_window_size(1920, 1080), (host::Size{960, 720}));
  EXPECT_EQ(host::initial_window_size(2560, 1440), (host::Size{1280, 960}));
  EXPECT_EQ(host::initial_window_size(1024, 768), (host::Size{640, 480}));
  EXPECT_EQ(host::initial_window_size(800, 600), (host::Size{640, 480}));
}

}  // namespace
