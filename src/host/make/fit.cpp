#include "host/make/fit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {

namespace {

const std::array<float, 256>& linear_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// One output sample of a resampled line: the source samples first .. first + weights.size() - 1.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// Area averaging when shrinking (each output sample is the mean of the source area it covers),
// linear interpolation between sample centres when growing.
std::vector<Tap> resampling_taps(int from, int to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  const double scale = double(from) / double(to);
  for (int i = 0; i < to; ++i) {
    Tap& tap = taps[size_t(i)];
    if (scale >= 1.0) {
      const double lo = i * scale, hi = (i + 1) * scale;
      tap.first = int(std::floor(lo));
      const int last = std::min(from - 1, int(std::ceil(hi)) - 1);
      for (int s = tap.first; s <= last; ++s) {
        const double cover = std::min(hi, double(s + 1)) - std::max(lo, double(s));
        tap.weights.push_back(float(cover / scale));
      }
    } else {
      const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
      tap.first = std::min(int(centre), from - 1);
      const double t = centre - tap.first;
      tap.weights.push_back(float(1.0 - t));
      if (tap.first + 1 < from) tap.weights.push_back(float(t));
    }
  }
  return taps;
}

// The picture resampled to width x height (both at least 1), in linear light.
LinearPicture resample(const platform::Frame& picture, int width, int height) {
  const std::array<float, 256>& linear = linear_table();
  const std::vector<Tap> across = resampling_taps(picture.width, width);
  const std::vector<Tap> down = resampling_taps(picture.height, height);
  // Across first, each source line once; then down.
  LinearPicture rows = LinearPicture::black(width, picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* src = &picture.rgb[size_t(y) * size_t(picture.width) * 3];
    for (int x = 0; x < width; ++x) {
      const Tap& tap = across[size_t(x)];
      float sum[3] = {0, 0, 0};
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const uint8_t* p = src + size_t(tap.first + int(k)) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += tap.weights[k] * linear[p[c]];
      }
      std::copy_n(sum, 3, rows.at(x, y));
    }
  }
  LinearPicture out = LinearPicture::black(width, height);
  for (int y = 0; y < height; ++y) {
    const Tap& tap = down[size_t(y)];
    float* dst = out.at(0, y);
    for (size_t k = 0; k < tap.weights.size(); ++k) {
      const float w = tap.weights[k];
      const float* src = rows.at(0, tap.first + int(k));
      for (size_t i = 0; i < size_t(width) * 3; ++i) dst[i] += w * src[i];
    }
  }
  return out;
}

}  // namespace

float srgb_to_linear(uint8_t v) { return linear_table()[v]; }

uint8_t linear_to_srgb(float v) {
  const double c = std::clamp(double(v), 0.0, 1.0);
  const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return uint8_t(std::lround(s * 255.0));
}

FitPlacement fit_placement(FitKind kind, int picture_width, int picture_height, int screen_width, int screen_height) {
  switch (kind) {
    case FitKind::None: return {0, 0, std::min(picture_width, screen_width), std::min(picture_height, screen_height)};
    case FitKind::Stretch: return {0, 0, screen_width, screen_height};
    case FitKind::Scale: break;
  }
  // Shown widths over shown heights: the picture's and one screen pixel's.
  const double picture_aspect = double(picture_width) / double(picture_height);
  const double pixel_aspect = (4.0 / 3.0) / (double(screen_width) / double(screen_height));
  double width = screen_width, height = screen_width * pixel_aspect / picture_aspect;
  if (height > screen_height) {
    height = screen_height;
    width = screen_height * picture_aspect / pixel_aspect;
  }
  const int w = std::clamp(int(std::lround(width)), 1, screen_width);
  const int h = std::clamp(int(std::lround(height)), 1, screen_height);
  return {(screen_width - w) / 2, (screen_height - h) / 2, w, h};
}

LinearPicture fit_to_screen(const platform::Frame& picture, FitKind kind, int screen_width, int screen_height) {
  LinearPicture screen = LinearPicture::black(screen_width, screen_height);
  if (picture.width <= 0 || picture.height <= 0) return screen;
  const FitPlacement place = fit_placement(kind, picture.width, picture.height, screen_width, screen_height);
  if (kind == FitKind::None) {
    for (int y = 0; y < place.height; ++y) {
      for (int x = 0; x < place.width; ++x) {
        const platform::Rgb c = picture.at(x, y);
        float* p = screen.at(x, y);
        p[0] = srgb_to_linear(c.r);
        p[1] = srgb_to_linear(c.g);
        p[2] = srgb_to_linear(c.b);
      }
    }
    return screen;
  }
  const LinearPicture fitted = resample(picture, place.width, place.height);
  for (int y = 0; y < place.height; ++y) {
    std::copy_n(fitted.at(0, y), size_t(place.width) * 3, screen.at(place.x, place.y + y));
  }
  return screen;
}

}  // namespace host
