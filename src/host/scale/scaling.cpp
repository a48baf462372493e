/*
 * Integer arithmetic for placing and resampling the picture. The cell version of the fit works in
 * pixels through the plain one and rounds the result to cells afterwards. Empty areas give an
 * empty rectangle or frame, so callers need no check of their own before asking. Products are
 * widened to 64 bits where large sizes could overflow.
 */
#include "host/scale/scaling.h"

#include <algorithm>
#include <vector>

namespace host {

Rect fit_4x3(int area_w, int area_h) {
  if (area_w <= 0 || area_h <= 0) return {};
  int w = area_w, h = area_h;
  // Cross-multiplied to compare the shapes without fractions. A 320 x 200 area gives 960 > 800, so
  // height limits: w = 800 / 3 = 266, centred at x = 27.
  if (int64_t(area_w) * 3 > int64_t(area_h) * 4) {
    w = int(int64_t(area_h) * 4 / 3);
  } else {
    h = int(int64_t(area_w) * 3 / 4);
  }
  return {(area_w - w) / 2, (area_h - h) / 2, w, h};
}

Rect fit_4x3_cells(int cols, int rows, int cell_w, int cell_h) {
  if (cols <= 0 || rows <= 0) return {};
  cell_w = std::max(cell_w, 1);
  cell_h = std::max(cell_h, 1);
  Rect pixels = fit_4x3(cols * cell_w, rows * cell_h);
  // Round to the nearest whole cell: the picture keeps its shape best that way.
  int w = std::clamp((pixels.w + cell_w / 2) / cell_w, 1, cols);
  int h = std::clamp((pixels.h + cell_h / 2) / cell_h, 1, rows);
  return {(cols - w) / 2, (rows - h) / 2, w, h};
}

platform::Frame scale_nearest(const platform::Frame& source, int w, int h) {
  if (w <= 0 || h <= 0 || source.width <= 0 || source.height <= 0) return platform::Frame::blank(0, 0);
  platform::Frame out = platform::Frame::blank(w, h);
  std::vector<size_t> column_offset(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    // The source pixel whose centre is nearest to the centre of output pixel x.
    column_offset[size_t(x)] = size_t((int64_t(2 * x + 1) * source.width) / (2 * int64_t(w))) * 3;
  }
  for (int y = 0; y < h; ++y) {
    // The same centre rule as for columns: from 2 rows to 4, y = 1 gives 6 / 8 = 0 and y = 2 gives
    // 10 / 8 = 1.
    int sy = int((int64_t(2 * y + 1) * source.height) / (2 * int64_t(h)));
    const uint8_t* row = &source.rgb[size_t(sy) * size_t(source.width) * 3];
    uint8_t* dst = &out.rgb[size_t(y) * size_t(w) * 3];
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + column_offset[size_t(x)];
      dst[0] = p[0];
      dst[1] = p[1];
      dst[2] = p[2];
      dst += 3;
    }
  }
  return out;
}

Size initial_window_size(int desktop_w, int desktop_h) {
  // On 1920 x 1080, n = 4 fails in height (9600 > 8640) and n = 3 passes, giving 960 x 720. 2x is
  // the fallback without a test, even on a smaller desktop.
  for (int n = 4; n > 2; --n) {
    if (int64_t(n) * 320 * 10 <= int64_t(desktop_w) * 8 && int64_t(n) * 240 * 10 <= int64_t(desktop_h) * 8) {
      return {n * 320, n * 240};
    }
  }
  return {640, 480};
}

}  // namespace host
