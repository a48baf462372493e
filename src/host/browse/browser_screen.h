#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/scale/view_geometry.h"

// What the picture browser (--view) shows and hears, whatever shows it: the window (SDL2), the
// terminal (libchafa) or nothing (--display=none). The browser owns what is shown and decides
// every change; a screen draws the scene it is given and reports what the user did. The screens
// live in display modules loaded at run time, so this is plain data and one abstract class.
namespace host {

// Pixels a screen may keep (as a texture) for as long as `id` stays the same.
struct ShownImage {
  uint64_t id = 0;  // 0: no image
  int width = 0, height = 0;
  const std::vector<uint8_t>* rgb = nullptr;  // three bytes a pixel, top line first
};

struct GridCell {
  std::string name;      // the file's host name, as it may be shown
  ShownImage thumbnail;  // none while it is being made, or when it cannot be
  std::string instead;   // what stands in its place: "not a picture", "cannot be shown"
};

struct Scene {
  std::string title;   // the window's or terminal's title
  std::string status;  // one line: the name, where it stands, the scale

  // The picture, when the grid is not shown.
  ShownImage picture;
  Size own;      // its size in the mode's pixels
  Size monitor;  // its size as the 4:3 monitor shows it
  ViewScale scale;
  Offset pan;
  std::vector<std::string> info;  // the information overlay; empty: hidden
  std::string empty;              // shown when there is no picture: why

  // The grid of thumbnails: the cells in view, from `first` of `count` on; `selected` counts from 0.
  bool grid = false;
  std::vector<GridCell> cells;
  int first = 0, selected = 0, count = 0;

  // The overlay line (an error, a warning, a note) and how much of it shows as it fades.
  std::string note;
  float note_opacity = 0;
};

// A key as the browser takes it; characters come as text.
enum class BrowseKey {
  None, Character, Left, Right, Up, Down, PageUp, PageDown, Home, End, Space, Backspace, Enter, Escape, Tab, F11,
};

struct BrowseEvent {
  enum class Kind {
    None,         // the wait's time ran out
    Woken,        // wake() was called
    Key,          // key (and character)
    Wheel,        // steps: > 0 away from the user (back), < 0 towards (on)
    Click,        // at x, y; cell: the grid cell in view there
    DoubleClick,  // the same
    Drag,         // the pointer moved by dx, dy with a button held
    Drop,         // paths dropped on the screen
    Resized,      // the surface changed size (the screen has drawn the scene again)
    Closed,       // the window was closed, the terminal went away
  };
  Kind kind = Kind::None;
  BrowseKey key = BrowseKey::None;
  char32_t character = 0;
  int x = 0, y = 0, dx = 0, dy = 0, steps = 0;
  std::optional<int> cell;
  std::vector<std::string> paths;
};

class BrowserScreen {
 public:
  virtual ~BrowserScreen() = default;

  // Draws the scene; it stays until the next call (the screen draws it again when exposed).
  virtual void show(const Scene& scene) = 0;
  // The next event, waiting at most timeout_ms (< 0: until one comes), without using the CPU.
  virtual BrowseEvent wait(int timeout_ms) = 0;
  // From any thread: the waiting wait() answers Woken.
  virtual void wake() = 0;

  // The surface the picture is placed on, in the units the screen draws in.
  virtual Size surface() const = 0;
  // The grid's cells in view.
  virtual GridLayout grid() const = 0;
  // Whether Z goes through every scale; a screen without it knows Fit and 1:1 alone.
  virtual bool zooms() const { return true; }
  virtual void toggle_full_screen() {}
};

}  // namespace host
