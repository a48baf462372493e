#pragma once
#include <cstdint>
#include <span>

// What the decoders of modern pictures hand their pixels to, line by line as the file gives
// them, so that no decoder holds a whole picture: the picture maker fits each part to the screen
// at once (ScreenFitter, fit.h); a test keeps them all (FrameRows, import.h).
namespace host {

// Where the pixel (x, y) of a width x height picture stands once it is turned as an Exif
// orientation says: 2 mirrored, 3 turned half round, 4 upside down mirrored, 5 to 8 with rows and
// columns exchanged (6: a quarter turn clockwise shows it, 8: anticlockwise).
struct Point {
  int x = 0, y = 0;
};
inline bool exchanges_sides(int orientation) { return orientation >= 5 && orientation <= 8; }
inline Point turned(int orientation, int x, int y, int width, int height) {
  switch (orientation) {
    case 2: return {width - 1 - x, y};
    case 3: return {width - 1 - x, height - 1 - y};
    case 4: return {x, height - 1 - y};
    case 5: return {y, x};
    case 6: return {height - 1 - y, x};
    case 7: return {height - 1 - y, width - 1 - x};
    case 8: return {y, width - 1 - x};
    default: return {x, y};
  }
}

class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // Before any line: the picture's size as stored, and how it is to be turned to stand upright
  // (an Exif orientation, 1 to 8; 1 as stored).
  virtual void begin(int width, int height, int orientation) = 0;
  // Pixels of line y at the columns first, first + step, first + 2 * step ... (rgb.size() / 3 of
  // them), 8-bit RGB, transparent ones already laid over black. Lines come in any order, and an
  // interlaced file gives each line in parts; every pixel comes once.
  virtual void put(int y, int first, int step, std::span<const uint8_t> rgb) = 0;
};

}  // namespace host
