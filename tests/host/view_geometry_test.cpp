/*
 * Checks the arithmetic that places pictures on a surface, with no window needed. For a single
 * picture, a scale gives the shown size, which is then centred and shifted by a pan; next_scale
 * steps through the scales. For the overview of many pictures, a grid layout maps indexes to cells
 * and back, and first_in_view scrolls by whole rows.
 */
#include <gtest/gtest.h>

#include "host/scale/view_geometry.h"

namespace {

using host::Rect;
using host::Size;
using host::ViewScale;
using K = ViewScale::Kind;

TEST(ViewGeometry, ShownSizeAtEachScale) {
  const Size own{320, 200}, monitor{320, 240};
  struct Case {
    ViewScale scale;
    Size area, shown;
  };
  // Fit rounds to the nearest pixel: at 1000 x 500 the height limits, and 500 * 4 / 3 = 666.7
  // gives 667.
  for (const Case& c : {
           Case{{K::Fit, 1}, {1280, 960}, {1280, 960}},  // the monitor's shape, as large as the surface allows
           Case{{K::Fit, 1}, {1000, 500}, {667, 500}},
           Case{{K::Fit, 1}, {500, 1000}, {500, 375}},
           Case{{K::Monitor, 1}, {100, 100}, {320, 240}},
           Case{{K::Pixels, 1}, {100, 100}, {320, 200}},
           Case{{K::Pixels, 3}, {100, 100}, {960, 600}},
           Case{{K::Pixels, 99}, {100, 100}, {5120, 3200}},  // held at 16x
       }) {
    EXPECT_EQ(host::shown_size(c.scale, own, monitor, c.area), c.shown) << c.area.w << "x" << c.area.h;
  }
  EXPECT_EQ(host::shown_size({K::Fit, 1}, {}, {}, {640, 480}), (Size{})) << "nothing to show";
}

TEST(ViewGeometry, ZEndsAtTheFirstFactorThatCoversTheSurface) {
  const Size own{640, 480};
  ViewScale s;
  std::vector<ViewScale> cycle;
  for (int i = 0; i < 6; ++i) cycle.push_back(s = host::next_scale(s, own, {1280, 1000}));
  // At 2x the picture is 1280 x 960, still short of the 1000 lines; 3x covers both directions, so
  // Fit follows.
  EXPECT_EQ(cycle, (std::vector<ViewScale>{{K::Monitor, 1}, {K::Pixels, 1}, {K::Pixels, 2}, {K::Pixels, 3},
                                           {K::Fit, 1}, {K::Monitor, 1}}));
  // 16 pixels do not cover 4000, but 16x is the largest factor, so the cycle goes on instead of
  // sticking.
  EXPECT_EQ(host::next_scale({K::Pixels, 16}, {1, 1}, {4000, 4000}), (ViewScale{K::Fit, 1}));
}

TEST(ViewGeometry, ALargePictureMovesWithThePanButCoversTheSurface) {
  host::Offset pan{0, 0};
  EXPECT_EQ(host::place_shown({200, 100}, {640, 480}, &pan), (Rect{220, 190, 200, 100}));
  pan = {50, 50};
  EXPECT_EQ(host::place_shown({200, 100}, {640, 480}, &pan), (Rect{220, 190, 200, 100}));
  EXPECT_EQ(pan, (host::Offset{0, 0})) << "no pan where the picture fits";
  pan = {10, -10};
  // Centred, the left edge is (640 - 1000) / 2 = -180 and the top -60; the pan is added to these.
  EXPECT_EQ(host::place_shown({1000, 600}, {640, 480}, &pan), (Rect{-170, -70, 1000, 600}));
  pan = {5000, -5000};
  EXPECT_EQ(host::place_shown({1000, 600}, {640, 480}, &pan), (Rect{0, -120, 1000, 600}));
  // The pan is written back limited to half the overhang, 180 and 60, so a later move the other
  // way takes effect at once.
  EXPECT_EQ(pan, (host::Offset{180, -60}));
}

TEST(ViewGeometry, GridCellsAndTheRowsInView) {
  // Five columns take 880 of 1000 pixels, and half the remaining 120 is the left margin. Rows
  // start at the top: three take 468 of 500.
  const host::GridLayout g = host::grid_layout({1000, 500}, {176, 156});
  EXPECT_EQ(g.columns, 5);
  EXPECT_EQ(g.rows, 3);
  EXPECT_EQ(g.left, 60);
  EXPECT_EQ(host::grid_cell(g, 6), (Rect{60 + 176, 156, 176, 156}));
  EXPECT_EQ(host::grid_cell_at(g, 60 + 176 + 5, 156 + 5), 6);
  EXPECT_FALSE(host::grid_cell_at(g, 10, 10));
  // No cell here, as 490 lies below the last full row.
  EXPECT_FALSE(host::grid_cell_at(g, 300, 490));
  EXPECT_EQ(host::grid_layout({100, 50}, {176, 156}).cells(), 1) << "at least one cell";
  // 23 pictures in rows of 5, 3 rows in view.
  EXPECT_EQ(host::first_in_view(0, 14, 23, 5, 3), 0);
  // Picture 15 is in row 3, just below rows 0 to 2, so the view moves down one row and starts at
  // picture 5.
  EXPECT_EQ(host::first_in_view(0, 15, 23, 5, 3), 5);
  EXPECT_EQ(host::first_in_view(10, 2, 23, 5, 3), 0);
  EXPECT_EQ(host::first_in_view(10, 22, 23, 5, 3), 10);
  // A start past the end, as after the list has shrunk, comes back to 0.
  EXPECT_EQ(host::first_in_view(100, 0, 3, 5, 3), 0);
}

}  // namespace
