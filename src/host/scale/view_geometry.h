#pragma once
#include <optional>

#include "host/scale/scaling.h"

// Where the picture browser puts a picture and its grid of thumbnails on a host surface (a
// window's pixels, a terminal's cells). Pure arithmetic: the window and the terminal share it,
// and the browser asks it which scale Z leads to.
namespace host {

// How large a picture is shown: fitted to the surface with the monitor's shape, as the 4:3
// monitor shows the mode (320 x 200 as 320 x 240), or at the mode's own pixels times a factor.
struct ViewScale {
  enum class Kind { Fit, Monitor, Pixels };
  Kind kind = Kind::Fit;
  int factor = 1;  // Pixels only
  bool operator==(const ViewScale&) const = default;
};

// The picture's size on a surface of `area`: `own` is the picture in the mode's pixels,
// `monitor` the same picture as the monitor shows it.
Size shown_size(ViewScale scale, Size own, Size monitor, Size area);

// Z's next scale: Fit, Monitor, own pixels 1:1, 2x, 3x ... up to the first factor that covers
// the surface both ways (at most 16x), then Fit again.
ViewScale next_scale(ViewScale scale, Size own, Size area);
inline constexpr int kLargestFactor = 16;

struct Offset {
  int x = 0, y = 0;
  bool operator==(const Offset&) const = default;
};

// A picture of `shown` size on the surface: centred along an axis it does not fill, else moved
// by `pan` pixels from the centre, but never so far that the surface shows past its edge
// (*pan is held to that).
Rect place_shown(Size shown, Size area, Offset* pan);

// The grid of thumbnails: as many cells of `cell` as fit (at least one), centred across.
struct GridLayout {
  int columns = 1, rows = 1;
  Size cell;
  int left = 0, top = 0;
  int cells() const { return columns * rows; }
};
GridLayout grid_layout(Size area, Size cell);
// The rectangle of the n-th visible cell, row by row.
Rect grid_cell(const GridLayout& grid, int n);
// The visible cell under a point; none between or outside the cells.
std::optional<int> grid_cell_at(const GridLayout& grid, int x, int y);

// The first visible index that keeps `selected` in view when `first` was shown before: whole
// rows, moved no more than needed.
int first_in_view(int first, int selected, int count, int columns, int rows);

}  // namespace host
