#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/make/fit.h"
#include "platform/frame.h"

// Choosing the colours a DOS screen can show for a picture, and mapping the picture onto them.
// Colours are chosen in OKLab (Ottosson 2020, "A perceptual color space for image processing"),
// where equal distances look about equally different; errors are diffused in linear light, so
// that a dithered area shows the mean brightness of the picture's.
namespace host {

struct Oklab {
  float L = 0, a = 0, b = 0;
};
Oklab oklab_from_linear(const float rgb[3]);
void linear_from_oklab(const Oklab& lab, float rgb[3]);
Oklab oklab_from_srgb(platform::Rgb c);
float squared_distance(const Oklab& x, const Oklab& y);

// The picture's colours gathered in bins of 5 bits a channel, each with its pixel count and the
// mean of its pixels.
struct ColourBin {
  double weight = 0;
  Oklab mean;
};
std::vector<ColourBin> colour_histogram(const LinearPicture& picture);

// How a freely chosen colour is made shown: an 8-bit channel value to the nearest value the
// hardware shows (the 6-bit DAC: 64 levels).
using ChannelSnap = uint8_t (*)(uint8_t);
uint8_t snap_to_dac_level(uint8_t v);

// Up to count colours for the bins: a variance-minimising split of the colour space (the greedy
// box split of Wu, "Efficient statistical computations for optimal color quantization", Graphics
// Gems II, 1991, here on the bins themselves), refined by Lloyd's k-means; every colour snapped.
std::vector<platform::Rgb> choose_palette(std::span<const ColourBin> bins, int count, ChannelSnap snap);

// count distinct colours out of candidates (their indices, ascending): k-means whose centres
// must be candidates, then single swaps while they lower the error.
std::vector<int> choose_subset(std::span<const ColourBin> bins, std::span<const platform::Rgb> candidates, int count);

// The weighted mean squared distance of the bins to their nearest palette colour.
double palette_error(std::span<const ColourBin> bins, std::span<const platform::Rgb> palette);

// The picture for a screen of two colours: its luminance (the weights of Rec. 709 in linear
// light) laid from the dark colour at black to the lit colour at full light, so that white is
// lit however bright the monitor shows the lit colour.
LinearPicture in_two_colours(const LinearPicture& picture, platform::Rgb dark, platform::Rgb lit);

// How unlike a picture its dithered mapping onto a palette looks from a little way off: the mean
// OKLab distance of the two after a small blur in linear light. The picture's side is worked out
// once, for the many palettes measured against it.
class DitherJudge {
 public:
  explicit DitherJudge(const LinearPicture& picture);
  double error(std::span<const platform::Rgb> palette) const;

 private:
  const LinearPicture& picture_;
  std::vector<Oklab> seen_;  // the picture blurred, in OKLab
};

// Every pixel of the picture as the index of a palette colour: the nearest one in OKLab, or with
// error diffusion (Floyd and Steinberg, 1976, serpentine) when diffusion is true.
std::vector<uint8_t> map_to_palette(const LinearPicture& picture, std::span<const platform::Rgb> palette,
                                    bool diffusion);

}  // namespace host
