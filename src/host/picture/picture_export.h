#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "host/png/png.h"
#include "host/recognition/recognition.h"
#include "platform/frame.h"
#include "platform/machine.h"
#include "platform/profile.h"

// A picture file shown on its own fresh modelled PC, as the DOS program shows it, and the part
// of the screen that is the picture, for PNG copies and thumbnails.
namespace host {

struct PictureShowing {
  std::filesystem::path directory;  // the host directory of the file: DOS's current directory
  std::string dos_name;             // the file's DOS name there (8.3 or alias); "": the host_name's
  int type = 0;                     // picture type number
  std::string mode;                 // the mode word, as the command line takes it
  platform::Profile adapter = platform::Profile::Svga;
  std::string host_name;  // the file's host name there, when dos_name is not known
};

// The screen as a PNG file takes it: colour numbers with their colours where the adapter shows
// a palette screen, else RGB.
Screen screen_of(const platform::Machine& pc);
platform::Frame rgb_of(Screen&& screen);

// The screen once the type's reader has shown the file in the mode, after the mode switch the
// viewer makes; nullopt with the reason in *why when the reader refuses the file.
std::optional<Screen> show_picture(const PictureShowing& showing, std::string* why);

// The picture's own area of the screen, clipped to it; the whole screen without an area.
Screen picture_area(Screen&& screen, const std::optional<PixelArea>& area);

struct FrameSize {
  int width = 0, height = 0;
  bool operator==(const FrameSize&) const = default;
};

FrameSize size_of(const Screen& screen);

// The size a screen of w x h pixels has as the monitor shows it: the smallest 4:3 size that
// makes neither axis shorter (320 x 200 as 320 x 240, 720 x 348 as 720 x 540).
FrameSize monitor_size(int screen_width, int screen_height);

// The picture of a w x h screen scaled by the factors that make the screen monitor_size, sharp
// (every pixel a copy of one source pixel).
platform::Frame as_monitor_shows(const platform::Frame& picture, int screen_width, int screen_height);

// The same shape fitted into size x size pixels, never enlarged beyond as_monitor_shows; each
// pixel the mean of the source pixels it covers, so that fine patterns keep their shade.
platform::Frame thumbnail_of(const platform::Frame& picture, int screen_width, int screen_height, int size);

// A picture of square pixels fitted into size x size pixels, never enlarged, each pixel the mean
// of those it covers.
platform::Frame fitted_within(const platform::Frame& picture, int size);

// The frame resampled to w x h: each output pixel the mean of the source pixels its area covers
// (at least the one nearest its centre).
platform::Frame scale_averaging(const platform::Frame& source, int w, int h);

}  // namespace host
