#pragma once
#include "platform/frame.h"

// Geometry of showing the modelled monitor on a host surface. The monitor always shows a 4:3
// picture, whatever the mode's resolution: 320 x 200 and 720 x 348 fill the tube as 640 x 480 does.
namespace host {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle inside a w x h area, centred; the rest is the letterbox.
Rect fit_4x3(int area_w, int area_h);

// The same for a grid of character cells, each cell_w x cell_h pixels: the 4:3 picture as a
// rectangle of whole cells (at least one), centred in the grid.
Rect fit_4x3_cells(int cols, int rows, int cell_w, int cell_h);

// The frame resampled to w x h by nearest neighbour: every output pixel is one source pixel.
platform::Frame scale_nearest(const platform::Frame& source, int w, int h);

// The first size of the window: the largest multiple of 320 x 240 (at most 4x, at least 2x) that
// fits into 80% of the usable desktop.
struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
Size initial_window_size(int desktop_w, int desktop_h);

}  // namespace host
