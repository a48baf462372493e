/*
 * Runs a picture file through its type's reader on a newly made machine and turns the resulting
 * screen into frames for PNG copies and thumbnails. show_picture gives the whole screen,
 * picture_area cuts the picture out of it, and rgb_of turns either kind of screen into RGB, which
 * the scaling functions need. A screen stays in colour numbers as long as it can, since cropping
 * works on both kinds. The scaling functions take the screen's size beside the picture, because
 * the shape of a pixel follows from the whole screen and not from the part cut out.
 */
#include "host/picture/picture_export.h"

#include <algorithm>
#include <cmath>

#include "frontend/mode_word.h"
#include "frontend/routines.h"
#include "frontend/runtime.h"
#include "host/scale/scaling.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "platform/machine.h"

namespace host {

namespace {

// Length times to / from, rounded to the nearest and at least 1, so that a very flat picture keeps
// a line: 10 scaled by 64/1000 gives 1 instead of 0. The product is formed in 64 bits, and from
// must be positive.
int scaled(int length, int to, int from) { return std::max(1, int((int64_t(length) * to + from / 2) / from)); }

// Applies the screen's two factors to the picture, each axis by itself. On a 320 x 200 screen,
// shown as 320 x 240, a picture of 100 x 100 becomes 100 x 120.
FrameSize monitor_picture_size(const platform::Frame& picture, int screen_width, int screen_height) {
  const FrameSize monitor = monitor_size(screen_width, screen_height);
  return {scaled(picture.width, monitor.width, screen_width), scaled(picture.height, monitor.height, screen_height)};
}

// The area must lie within the screen, as nothing is checked here; picture_area clips it first.
// Offsets count three bytes a pixel.
platform::Frame cropped(const platform::Frame& screen, int x0, int y0, int width, int height) {
  platform::Frame out = platform::Frame::blank(width, height);
  for (int y = 0; y < height; ++y) {
    const auto row = screen.rgb.begin() + (ptrdiff_t(y0 + y) * screen.width + x0) * 3;
    std::copy(row, row + ptrdiff_t(width) * 3, out.rgb.begin() + ptrdiff_t(y) * width * 3);
  }
  return out;
}

// Copies the colour table whole, so the pixel numbers keep their meaning without being renumbered.
platform::PaletteFrame cropped(const platform::PaletteFrame& screen, int x0, int y0, int width, int height) {
  platform::PaletteFrame out{width, height, screen.colours, {}};
  out.allocate();
  for (int y = 0; y < height; ++y) {
    const auto row = screen.pixels.begin() + ptrdiff_t(y0 + y) * screen.width + x0;
    std::copy(row, row + width, out.pixels.begin() + ptrdiff_t(y) * width);
  }
  return out;
}

}  // namespace

Screen screen_of(const platform::Machine& pc) {
  // An empty answer from palette_scanout means that the screen cannot be given as colour numbers,
  // and the RGB scanout is taken instead.
  if (std::optional<platform::PaletteFrame> numbers = pc.palette_scanout()) return std::move(*numbers);
  return pc.scanout();
}

platform::Frame rgb_of(Screen&& screen) {
  if (platform::PaletteFrame* numbers = std::get_if<platform::PaletteFrame>(&screen)) return numbers->to_rgb();
  return std::get<platform::Frame>(std::move(screen));
}

// Writes *why on every path that returns nullopt and leaves it alone on success, so why must point
// to a string.
std::optional<Screen> show_picture(const PictureShowing& showing, std::string* why) {
  const std::optional<frontend::PictureRoutines> routines = frontend::routines_for(showing.type);
  if (!routines || !routines->reader) {
    *why = "picture type " + std::to_string(showing.type) + " has no reader";
    return std::nullopt;
  }
  platform::MachineOptions options = platform::Machine::options_for(showing.adapter);
  // The root has to be in the options before the machine is made from them, so that its DOS finds
  // the file by name there.
  options.dos_root = showing.directory;
  platform::Machine pc(options);
  std::string dos_name = showing.dos_name;
  if (dos_name.empty()) {
    // The PC's own DOS names the file, from the directory listing it keeps for the reader.
    const std::vector<platform::dos::NamedEntry>* entries = pc.dos().directories().entries(showing.directory);
    // A null listing is treated as an empty one, so it ends in the same message as a file that is
    // not listed.
    for (const platform::dos::NamedEntry& e : entries ? *entries : std::vector<platform::dos::NamedEntry>{})
      if (e.host_name == showing.host_name) dos_name = e.dos_name.to_string();
    if (dos_name.empty()) {
      *why = "DOS cannot see this file";
      return std::nullopt;
    }
  }
  // The mode word has to be set before the reader is called, because the reader draws in that
  // mode.
  frontend::set_mode_word(pc, showing.mode);
  if (!frontend::call(pc, routines->reader, {dos_name})) {
    *why = "the reader of picture type " + std::to_string(showing.type) + " refused it in mode " + showing.mode;
    return std::nullopt;
  }
  return screen_of(pc);
}

Screen picture_area(Screen&& screen, const std::optional<PixelArea>& area) {
  if (!area) return std::move(screen);
  const auto [width, height] = size_of(screen);
  const int x0 = std::clamp(area->x, 0, width), y0 = std::clamp(area->y, 0, height);
  // The sum is formed in 64 bits so that a large area cannot overflow int. An area with x = -10
  // and width 100 on a 320 wide screen gives x0 = 0 and x1 = 90; one wholly to the right gives x0
  // = x1 = 320, a width of 0.
  const int x1 = int(std::clamp(int64_t(area->x) + area->width, int64_t(x0), int64_t(width)));
  const int y1 = int(std::clamp(int64_t(area->y) + area->height, int64_t(y0), int64_t(height)));
  if (x0 == 0 && y0 == 0 && x1 == width && y1 == height) return std::move(screen);
  return std::visit([&](const auto& whole) -> Screen { return cropped(whole, x0, y0, x1 - x0, y1 - y0); }, screen);
}

FrameSize size_of(const Screen& screen) {
  return std::visit([](const auto& s) { return FrameSize{s.width, s.height}; }, screen);
}

FrameSize monitor_size(int screen_width, int screen_height) {
  if (screen_width <= 0 || screen_height <= 0) return {};
  // Three quarters of the width, rounded up, unless the screen is already higher. The next line
  // rounds up to a multiple of 3 so that the 4:3 width is a whole number: 1280 x 1024 gives 1024,
  // then 1026, and a width of 1368.
  int height = std::max(screen_height, (screen_width * 3 + 3) / 4);
  height = (height + 2) / 3 * 3;
  return {height / 3 * 4, height};
}

platform::Frame as_monitor_shows(const platform::Frame& picture, int screen_width, int screen_height) {
  if (picture.width <= 0 || picture.height <= 0) return picture;
  const FrameSize size = monitor_picture_size(picture, screen_width, screen_height);
  return scale_nearest(picture, size.width, size.height);
}

platform::Frame thumbnail_of(const platform::Frame& picture, int screen_width, int screen_height, int size) {
  if (picture.width <= 0 || picture.height <= 0 || size <= 0) return platform::Frame::blank(0, 0);
  const FrameSize shown = monitor_picture_size(picture, screen_width, screen_height);
  // Scales straight from the source to the final size, so pixels are averaged only once. A full
  // 320 x 200 screen is shown as 320 x 240, and size 160 makes it 160 x 120.
  const int longer = std::max(shown.width, shown.height);
  if (longer <= size) return scale_averaging(picture, shown.width, shown.height);
  return scale_averaging(picture, scaled(shown.width, size, longer), scaled(shown.height, size, longer));
}

platform::Frame fitted_within(const platform::Frame& picture, int size) {
  if (picture.width <= 0 || picture.height <= 0 || size <= 0) return platform::Frame::blank(0, 0);
  const int longer = std::max(picture.width, picture.height);
  if (longer <= size) return picture;
  return scale_averaging(picture, scaled(picture.width, size, longer), scaled(picture.height, size, longer));
}

platform::Frame scale_averaging(const platform::Frame& source, int w, int h) {
  if (w <= 0 || h <= 0 || source.width <= 0 || source.height <= 0) return platform::Frame::blank(0, 0);
  // The source span [first, last) that output cell i of n covers, never empty.
  auto span = [](int i, int n, int length) {
    const int first = std::min(int(int64_t(i) * length / n), length - 1);
    // When shrinking, each span ends where the next begins: 5 pixels in 2 cells give [0, 2) and
    // [2, 5). When enlarging, the span would often be empty, and the + 1 makes it repeat one
    // source pixel, which also keeps the divisor n above 0.
    const int last = std::max(first + 1, int(int64_t(i + 1) * length / n));
    return std::pair{first, last};
  };
  platform::Frame out = platform::Frame::blank(w, h);
  for (int y = 0; y < h; ++y) {
    const auto [y0, y1] = span(y, h, source.height);
    for (int x = 0; x < w; ++x) {
      const auto [x0, x1] = span(x, w, source.width);
      uint64_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* p = &source.rgb[(size_t(sy) * size_t(source.width) + size_t(x0)) * 3];
        for (int sx = x0; sx < x1; ++sx, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      // Adding n / 2 rounds the mean to the nearest: a sum of 3 over 2 pixels gives 2, not 1.
      out.set(x, y, {uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n), uint8_t((sum[2] + n / 2) / n)});
    }
  }
  return out;
}

}  // namespace host
