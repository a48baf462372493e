/*
 * Stateless arithmetic for a browsed picture and its thumbnail grid. For a picture, the scale and
 * surface first give a size, which is then placed with the pan; the pan is written back so that
 * the caller keeps only movement that had an effect. For the grid, one layout serves both drawing
 * a cell and finding the cell under a point, so the two agree. Sizes and counts that could become
 * divisors are checked or raised to at least one.
 */
#include "host/scale/view_geometry.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

int at_least_one(int64_t n) { return int(std::clamp<int64_t>(n, 1, INT32_MAX)); }

}  // namespace

Size shown_size(ViewScale scale, Size own, Size monitor, Size area) {
  if (own.w <= 0 || own.h <= 0) return {};
  if (monitor.w <= 0 || monitor.h <= 0) monitor = own;
  switch (scale.kind) {
    case ViewScale::Kind::Monitor: return monitor;
    case ViewScale::Kind::Pixels: {
      const int64_t n = std::clamp(scale.factor, 1, kLargestFactor);
      return {at_least_one(own.w * n), at_least_one(own.h * n)};
    }
    case ViewScale::Kind::Fit: break;
  }
  if (area.w <= 0 || area.h <= 0) return monitor;
  // The monitor's shape, as large as the surface allows, rounded to the nearest pixel.
  if (int64_t(area.w) * monitor.h <= int64_t(area.h) * monitor.w) {
    return {area.w, at_least_one((int64_t(monitor.h) * area.w + monitor.w / 2) / monitor.w)};
  }
  return {at_least_one((int64_t(monitor.w) * area.h + monitor.h / 2) / monitor.h), area.h};
}

ViewScale next_scale(ViewScale scale, Size own, Size area) {
  switch (scale.kind) {
    case ViewScale::Kind::Fit: return {ViewScale::Kind::Monitor, 1};
    case ViewScale::Kind::Monitor: return {ViewScale::Kind::Pixels, 1};
    case ViewScale::Kind::Pixels: break;
  }
  const int64_t n = scale.factor;
  // Tests the factor now shown, so the first covering one is still seen before Fit returns: 320 x
  // 200 on 1280 x 800 goes up to 4x.
  const bool covers = own.w * n >= area.w && own.h * n >= area.h;
  if (covers || n >= kLargestFactor) return {ViewScale::Kind::Fit, 1};
  return {ViewScale::Kind::Pixels, int(n + 1)};
}

Rect place_shown(Size shown, Size area, Offset* pan) {
  // A picture larger than the surface moves with the pan but always covers the surface.
  auto axis = [](int length, int room, int& moved) {
    const int centred = (room - length) / 2;
    if (length <= room) {
      moved = 0;
      return centred;
    }
    // With length 1000 and room 600, centred is -200 and the allowed range is -400 to 0. A pan of
    // 300 stops at 0 and is stored as 200, so moving back responds at once.
    const int at = std::clamp(centred + moved, room - length, 0);
    moved = at - centred;
    return at;
  };
  Offset none;
  Offset& p = pan ? *pan : none;
  return {axis(shown.w, area.w, p.x), axis(shown.h, area.h, p.y), shown.w, shown.h};
}

GridLayout grid_layout(Size area, Size cell) {
  GridLayout g;
  g.cell = {std::max(cell.w, 1), std::max(cell.h, 1)};
  g.columns = std::max(1, area.w / g.cell.w);
  g.rows = std::max(1, area.h / g.cell.h);
  // A single column wider than the area would give a negative margin; it starts at 0 instead.
  g.left = std::max(0, (area.w - g.columns * g.cell.w) / 2);
  g.top = 0;
  return g;
}

Rect grid_cell(const GridLayout& grid, int n) {
  return {grid.left + (n % grid.columns) * grid.cell.w, grid.top + (n / grid.columns) * grid.cell.h, grid.cell.w,
          grid.cell.h};
}

std::optional<int> grid_cell_at(const GridLayout& grid, int x, int y) {
  // Must come before the divisions: they truncate towards zero, so a point just left of or above
  // the grid would count as column or row 0.
  if (x < grid.left || y < grid.top) return std::nullopt;
  const int column = (x - grid.left) / grid.cell.w, row = (y - grid.top) / grid.cell.h;
  if (column >= grid.columns || row >= grid.rows) return std::nullopt;
  return row * grid.columns + column;
}

int first_in_view(int first, int selected, int count, int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (count <= 0) return 0;
  selected = std::clamp(selected, 0, count - 1);
  int top_row = std::max(first, 0) / columns;
  const int row = selected / columns;
  if (row < top_row) top_row = row;
  if (row >= top_row + rows) top_row = row - rows + 1;
  // Keeps the last page full. With 14 items in 4 columns and 3 rows, selecting 13 moves the top
  // row to 1, which is also the limit (4 - 3), and index 4 is returned.
  const int last_top = std::max(0, (count + columns - 1) / columns - rows);
  return std::min(top_row, last_top) * columns;
}

}  // namespace host
