/*
 * Resamples a picture to a screen in linear light while its lines arrive. For each axis, begin()
 * builds a table from source samples to the output samples they feed, with weights. put() spreads
 * a line across with one table and adds it to the fitted lines with the other, and screen() turns
 * the sums and lays them on black. begin() must come first, and each source pixel must be given
 * once, since put() adds and does not overwrite.
 */
#include "host/make/fit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {

namespace {

// Built on the first call and kept, so that a colour value costs put() a lookup, not a power.
const std::array<float, 256>& linear_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      // Values 0 to 10 lie on the straight foot of the sRGB curve (10 / 255 is about 0.039), the
      // others on its power part.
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
      // From 5 samples to 2 the scale is 2.5: output 0 covers 0 to 2.5 and takes samples 0, 1 and
      // 2 with weights 0.4, 0.4 and 0.2. Sample 2 also gives 0.2 to output 1.
      const double lo = i * scale, hi = (i + 1) * scale;
      tap.first = int(std::floor(lo));
      // Rounding can push hi just above the source's end; the cap keeps the tap inside it.
      const int last = std::min(from - 1, int(std::ceil(hi)) - 1);
      for (int s = tap.first; s <= last; ++s) {
        const double cover = std::min(hi, double(s + 1)) - std::max(lo, double(s));
        tap.weights.push_back(float(cover / scale));
      }
    } else {
      // The halves line up sample centres, not edges. From 2 samples to 4, output 1 has its centre
      // at 0.25 and mixes 0.75 of sample 0 with 0.25 of sample 1; output 0 would fall at -0.25 and
      // is held at 0.
      const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
      tap.first = std::min(int(centre), from - 1);
      const double t = centre - tap.first;
      tap.weights.push_back(float(1.0 - t));
      // On the last source sample t is 0, so no weight is lost by leaving out the missing
      // neighbour.
      if (tap.first + 1 < from) tap.weights.push_back(float(t));
    }
  }
  return taps;
}

}  // namespace

float srgb_to_linear(uint8_t v) { return linear_table()[v]; }

uint8_t linear_to_srgb(float v) {
  // Sums of rounded weights can stray slightly past 1, which would overflow the byte.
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
  // For 320 x 200 this is 0.833. A 1920 x 1080 picture then gets the full width and a height of
  // 320 * 0.833 / 1.778 = 150, placed 25 lines down; a square one would need 267 lines, so it gets
  // 200 lines and a width of 240.
  const double pixel_aspect = (4.0 / 3.0) / (double(screen_width) / double(screen_height));
  double width = screen_width, height = screen_width * pixel_aspect / picture_aspect;
  if (height > screen_height) {
    height = screen_height;
    width = screen_height * picture_aspect / pixel_aspect;
  }
  // At least 1, so that a very long, thin picture still shows and resampling never divides by 0.
  const int w = std::clamp(int(std::lround(width)), 1, screen_width);
  const int h = std::clamp(int(std::lround(height)), 1, screen_height);
  return {(screen_width - w) / 2, (screen_height - h) / 2, w, h};
}

ScreenFitter::ScreenFitter(FitKind kind, int screen_width, int screen_height)
    : kind_(kind), screen_width_(screen_width), screen_height_(screen_height) {}

// Turns the taps, which list sources by output, into lists of outputs by source. Entries are
// counted one place ahead, so the running sum makes first[s] the start of sample s: from 5 to 2,
// first becomes 0, 1, 2, 4, 5, 6, and sample 2 owns entries 2 and 3.
ScreenFitter::Spread ScreenFitter::resampling(int from, int to) {
  const std::vector<Tap> taps = resampling_taps(from, to);
  Spread spread;
  spread.first.assign(size_t(from) + 1, 0);
  for (const Tap& tap : taps)
    for (size_t k = 0; k < tap.weights.size(); ++k) ++spread.first[size_t(tap.first) + k + 1];
  for (size_t s = 1; s < spread.first.size(); ++s) spread.first[s] += spread.first[s - 1];
  spread.to.resize(spread.first.back());
  // The next free entry of each sample; a copy, because first must keep the starts.
  std::vector<uint32_t> next(spread.first.begin(), spread.first.end() - 1);
  for (int i = 0; i < to; ++i) {
    const Tap& tap = taps[size_t(i)];
    for (size_t k = 0; k < tap.weights.size(); ++k) spread.to[next[size_t(tap.first) + k]++] = {i, tap.weights[k]};
  }
  return spread;
}

// The samples offset to offset + to - 1 as they are, the others left out.
ScreenFitter::Spread ScreenFitter::cropping(int from, int to, int offset) {
  Spread spread;
  spread.first.assign(size_t(from) + 1, 0);
  for (int s = 0; s < from; ++s) {
    if (s >= offset && s < offset + to) spread.to.push_back({s - offset, 1.0f});
    // Recorded for left-out samples too: their range is empty, which is how put() recognises a
    // line it can skip.
    spread.first[size_t(s) + 1] = uint32_t(spread.to.size());
  }
  return spread;
}

void ScreenFitter::begin(int width, int height, int orientation) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  orientation_ = orientation;
  if (width_ == 0 || height_ == 0) return;
  const bool exchanged = exchanges_sides(orientation);
  place_ =
      fit_placement(kind_, exchanged ? height_ : width_, exchanged ? width_ : height_, screen_width_, screen_height_);
  // The placed part as stored: sides exchanged back.
  const int across = exchanged ? place_.height : place_.width, down = exchanged ? place_.width : place_.height;
  fitted_ = LinearPicture::black(across, down);
  line_.assign(size_t(across) * 3, 0.0f);
  if (kind_ != FitKind::None) {
    across_ = resampling(width_, across);
    down_ = resampling(height_, down);
    return;
  }
  // 1:1, the part that shows at the top left once turned: which end of each stored side that is.
  const Point corner = turned(orientation, 0, 0, 2, 2);
  // In the 2 x 2 probe a coordinate of 1 means that the stored first column lands at the far side.
  // A mirrored picture 1000 wide on a 320 screen therefore keeps its columns from 680 on.
  const bool columns_from_the_end = (exchanged ? corner.y : corner.x) == 1;
  const bool lines_from_the_end = (exchanged ? corner.x : corner.y) == 1;
  across_ = cropping(width_, across, columns_from_the_end ? width_ - across : 0);
  down_ = cropping(height_, down, lines_from_the_end ? height_ - down : 0);
}

// The pixels belong to columns first, first + step and so on. Lines may come in any order and in
// several parts, as each part only adds its share.
void ScreenFitter::put(int y, int first, int step, std::span<const uint8_t> rgb) {
  if (y < 0 || y >= height_ || first < 0 || step < 1) return;
  const uint32_t lines_from = down_.first[size_t(y)], lines_to = down_.first[size_t(y) + 1];
  if (lines_from == lines_to) return;
  const std::array<float, 256>& linear = linear_table();
  std::fill(line_.begin(), line_.end(), 0.0f);
  const size_t count = rgb.size() / 3;
  for (size_t i = 0; i < count; ++i) {
    // Computed in 64 bits, so that a large step cannot overflow before the width is checked.
    const int64_t x = first + int64_t(i) * step;
    if (x >= width_) break;
    const uint8_t* p = &rgb[3 * i];
    for (uint32_t e = across_.first[size_t(x)]; e < across_.first[size_t(x) + 1]; ++e) {
      const auto [to, weight] = across_.to[e];
      float* sum = &line_[size_t(to) * 3];
      for (int c = 0; c < 3; ++c) sum[c] += weight * linear[p[c]];
    }
  }
  for (uint32_t e = lines_from; e < lines_to; ++e) {
    const auto [to, weight] = down_.to[e];
    float* dst = fitted_.at(0, to);
    for (size_t i = 0; i < line_.size(); ++i) dst[i] += weight * line_[i];
  }
}

LinearPicture ScreenFitter::screen() const {
  LinearPicture screen = LinearPicture::black(screen_width_, screen_height_);
  for (int y = 0; y < fitted_.height; ++y) {
    for (int x = 0; x < fitted_.width; ++x) {
      const Point at = turned(orientation_, x, y, fitted_.width, fitted_.height);
      std::copy_n(fitted_.at(x, y), 3, screen.at(place_.x + at.x, place_.y + at.y));
    }
  }
  return screen;
}

LinearPicture fit_to_screen(const platform::Frame& picture, FitKind kind, int screen_width, int screen_height) {
  ScreenFitter fitter(kind, screen_width, screen_height);
  fitter.begin(picture.width, picture.height, 1);
  const size_t line = size_t(std::max(picture.width, 0)) * 3;
  for (int y = 0; y < picture.height; ++y)
    fitter.put(y, 0, 1, std::span<const uint8_t>(picture.rgb).subspan(size_t(y) * line, line));
  return fitter.screen();
}

}  // namespace host
