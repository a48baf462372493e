#pragma once
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "host/make/picture_rows.h"
#include "platform/frame.h"

// Fitting a modern picture to a DOS screen, in linear light.
namespace host {

enum class FitKind {
  Scale,    // proportions kept as the monitor shows the mode (4:3), centred
  None,     // 1:1 at the top left, clipped
  Stretch,  // the whole screen
};

// A picture in linear light: three floats (red, green, blue, 0 to 1) a pixel, top line first.
struct LinearPicture {
  int width = 0;
  int height = 0;
  std::vector<float> rgb;

  static LinearPicture black(int w, int h) {
    return LinearPicture{w, h, std::vector<float>(size_t(w) * size_t(h) * 3, 0.0f)};
  }
  const float* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
  float* at(int x, int y) { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// Where the picture lands on the screen.
struct FitPlacement {
  int x = 0, y = 0, width = 0, height = 0;
};

// The screen's placement of a width x height picture of square pixels: every mode fills the
// monitor's 4:3 picture, so one of its pixels is (4 / 3) / (screen_width / screen_height) as wide
// as it is high (5:6 in 320 x 200).
FitPlacement fit_placement(FitKind kind, int picture_width, int picture_height, int screen_width, int screen_height);

// Fits a picture to a screen_width x screen_height screen, on black, as its lines come: area
// averaging where the picture shrinks, linear interpolation where it grows, 1:1 with FitKind::None.
// Each part of a line is resampled across at once and added to the screen lines it covers, and a
// turned picture is fitted as stored and turned on the screen, so that only the screen is held,
// never the picture: a picture of 8192 x 8192 takes no more memory than one of 640 x 480.
class ScreenFitter final : public PictureRows {
 public:
  ScreenFitter(FitKind kind, int screen_width, int screen_height);
  void begin(int width, int height, int orientation) override;
  void put(int y, int first, int step, std::span<const uint8_t> rgb) override;
  // The screen: all black before begin().
  LinearPicture screen() const;

 private:
  // Where each source sample of a line or a column goes: the entries first[s] to first[s + 1] - 1
  // of `to`, each an output sample and its weight.
  struct Spread {
    std::vector<uint32_t> first;
    std::vector<std::pair<int, float>> to;
  };
  static Spread resampling(int from, int to);
  static Spread cropping(int from, int to, int offset);

  FitKind kind_;
  int screen_width_, screen_height_;
  int width_ = 0, height_ = 0, orientation_ = 1;
  FitPlacement place_;
  LinearPicture fitted_;  // the placed part, in the orientation the picture is stored in
  Spread across_, down_;
  std::vector<float> line_;
};

// The picture fitted whole, as a ScreenFitter fits it.
LinearPicture fit_to_screen(const platform::Frame& picture, FitKind kind, int screen_width, int screen_height);

// sRGB transfer: an 8-bit value to linear light, and back (rounded).
float srgb_to_linear(uint8_t v);
uint8_t linear_to_srgb(float v);

}  // namespace host
