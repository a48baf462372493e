/*
 * Picks small palettes for a picture held in linear light and maps its pixels onto them. The
 * pixels are first gathered into weighted OKLab bins, and both palette searches work on these:
 * they split the bins into boxes, refine the boxes' means in Lloyd rounds and snap them, either to
 * levels the hardware can show or to a fixed list of candidates. Mapping goes back to the pixels,
 * taking the nearest colour or diffusing the error. A palette is scored either by its bins or by
 * dithering the picture and comparing blurred views; the two scores have different scales and must
 * not be compared with each other.
 */
#include "host/make/quantise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace host {

namespace {

// Five bits a channel make 32 x 32 x 32 = 32768 possible bins, which bounds the work of the
// searches whatever the picture's size.
constexpr int kBinBits = 5;
constexpr int kKmeansRounds = 12;
constexpr int kSnappedRounds = 3;
constexpr int kSwapPasses = 2;
// How far beyond black and full light the error carried to a pixel may take it: with 16
// colours or more a near colour is always at hand and clamping keeps the noise lowest; with 2
// or 4, areas would lose their brightness without the margin (measured: bench/make_quality.sh).
float carried_margin(size_t colours) { return colours >= 16 ? 0.f : 0.5f; }
// The share of a pixel's error passed on: among the close colours of a large palette the whole
// error mostly adds noise (measured: 9/10 lowers both the per-pixel and the blurred error with
// 256 colours, and raises the blurred error with 16 or fewer).
float diffused_share(size_t colours) { return colours > 16 ? 0.9f : 1.f; }

// Weighted sums of a set of bins, enough to get its mean and squared error without visiting the
// bins again. As they are plain sums, a part can be subtracted from the whole, which split relies
// on.
struct Sums {
  double w = 0, L = 0, a = 0, b = 0, sq = 0;
  void add(const ColourBin& bin) {
    w += bin.weight;
    L += bin.weight * bin.mean.L;
    a += bin.weight * bin.mean.a;
    b += bin.weight * bin.mean.b;
    sq += bin.weight *
          (double(bin.mean.L) * bin.mean.L + double(bin.mean.a) * bin.mean.a + double(bin.mean.b) * bin.mean.b);
  }
  // The squared distance to the mean, as the sum of squares less the squared sum over the weight.
  // Two bins of weight 1 at L = 0 and L = 1 give 1 - 1 / 2 = 0.5. The spread of pixels inside one
  // bin does not count.
  double sse() const { return w > 0 ? sq - (L * L + a * a + b * b) / w : 0; }
  Oklab mean() const { return w > 0 ? Oklab{float(L / w), float(a / w), float(b / w)} : Oklab{}; }
};

float axis_value(const Oklab& c, int axis) { return axis == 0 ? c.L : axis == 1 ? c.a : c.b; }

// The sums must be those of exactly these bins, since split takes them as the total to subtract
// from.
struct Box {
  std::vector<int> bins;
  Sums sums;
};

// Adds the sums up afresh from the bins, so the rounding of split's subtractions is not handed on
// to later splits.
Box box_of(std::span<const ColourBin> all, std::vector<int> bins) {
  Box box{std::move(bins), {}};
  for (int i : box.bins) box.sums.add(all[size_t(i)]);
  return box;
}

// Splits the box along its widest axis where the two halves' summed squared error is least.
std::pair<Box, Box> split(std::span<const ColourBin> all, Box& box) {
  // The box must hold at least two bins. Starting widest at -1 makes axis 0 win even when all bins
  // coincide, and of equally wide axes the first is kept.
  int axis = 0;
  double widest = -1;
  for (int ax = 0; ax < 3; ++ax) {
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (int i : box.bins) {
      lo = std::min(lo, double(axis_value(all[size_t(i)].mean, ax)));
      hi = std::max(hi, double(axis_value(all[size_t(i)].mean, ax)));
    }
    if (hi - lo > widest) widest = hi - lo, axis = ax;
  }
  std::sort(box.bins.begin(), box.bins.end(), [&](int x, int y) {
    return axis_value(all[size_t(x)].mean, axis) < axis_value(all[size_t(y)].mean, axis);
  });
  Sums left;
  double best = std::numeric_limits<double>::max();
  size_t cut = 1;
  // The loop ends one short of the last bin, so the cut lies between 1 and size - 1 and neither
  // half is empty.
  for (size_t k = 0; k + 1 < box.bins.size(); ++k) {
    left.add(all[size_t(box.bins[k])]);
    // The right half is the whole less the left, so after the sort one pass prices every cut.
    Sums right{box.sums.w - left.w, box.sums.L - left.L, box.sums.a - left.a, box.sums.b - left.b,
               box.sums.sq - left.sq};
    const double e = left.sse() + right.sse();
    if (e < best) best = e, cut = k + 1;
  }
  std::vector<int> first(box.bins.begin(), box.bins.begin() + std::ptrdiff_t(cut));
  std::vector<int> second(box.bins.begin() + std::ptrdiff_t(cut), box.bins.end());
  return {box_of(all, std::move(first)), box_of(all, std::move(second))};
}

// Splits the box with the largest squared error until there are count boxes, then answers their
// means. There are fewer than count when the picture has fewer bins.
std::vector<Oklab> split_centres(std::span<const ColourBin> bins, int count) {
  std::vector<int> everything(bins.size());
  std::iota(everything.begin(), everything.end(), 0);
  std::vector<Box> boxes{box_of(bins, std::move(everything))};
  while (int(boxes.size()) < count) {
    auto worst = std::max_element(boxes.begin(), boxes.end(), [](const Box& x, const Box& y) {
      // A box of one bin cannot be split, so it ranks below all others; if such a box still comes
      // out on top, none is left to split.
      return (x.bins.size() > 1 ? x.sums.sse() : -1.0) < (y.bins.size() > 1 ? y.sums.sse() : -1.0);
    });
    if (worst->bins.size() < 2) break;
    auto [first, second] = split(bins, *worst);
    *worst = std::move(first);
    // This must follow the assignment through worst: push_back may move the vector's storage and
    // leave that iterator dangling.
    boxes.push_back(std::move(second));
  }
  std::vector<Oklab> centres;
  for (const Box& box : boxes) centres.push_back(box.sums.mean());
  return centres;
}

// On equal distances the lower index wins. An empty palette answers 0 as well, so callers that use
// the index need at least one colour.
size_t nearest(const Oklab& c, std::span<const Oklab> palette) {
  size_t best = 0;
  float best_d = std::numeric_limits<float>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    const float d = squared_distance(c, palette[i]);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// One Lloyd round: each bin to its nearest centre, each centre to its bins' mean. A centre left
// without bins moves to the bin that is worst served. Answers the weighted error before moving.
double lloyd_round(std::span<const ColourBin> bins, std::vector<Oklab>& centres) {
  std::vector<Sums> sums(centres.size());
  double error = 0, worst = -1;
  size_t worst_bin = 0;
  for (size_t i = 0; i < bins.size(); ++i) {
    const size_t k = nearest(bins[i].mean, centres);
    const double e = bins[i].weight * squared_distance(bins[i].mean, centres[k]);
    error += e;
    // The worst bin is judged by distance times weight, so a large, slightly wrong area can
    // outrank a few stray pixels.
    if (e > worst) worst = e, worst_bin = i;
    sums[k].add(bins[i]);
  }
  for (size_t k = 0; k < centres.size(); ++k) {
    if (sums[k].w > 0) {
      centres[k] = sums[k].mean();
    } else if (worst > 0) {
      // Only the first empty centre moves there, as clearing worst stops the others from landing
      // on the same bin; they keep their place until a later round. When every bin sits exactly on
      // a centre, none moves.
      centres[k] = bins[worst_bin].mean;
      worst = 0;
    }
  }
  return error;
}

// Goes back through linear light to 8-bit values and snaps each channel on its own, so the result
// is a colour the hardware has but not always the one nearest in OKLab.
platform::Rgb shown(const Oklab& c, ChannelSnap snap) {
  float rgb[3];
  linear_from_oklab(c, rgb);
  return {snap(linear_to_srgb(rgb[0])), snap(linear_to_srgb(rgb[1])), snap(linear_to_srgb(rgb[2]))};
}

std::vector<Oklab> lab_of(std::span<const platform::Rgb> palette) {
  std::vector<Oklab> lab;
  for (const platform::Rgb& c : palette) lab.push_back(oklab_from_srgb(c));
  return lab;
}

// Distances of every bin to every candidate, bin by bin.
std::vector<float> distance_table(std::span<const ColourBin> bins, std::span<const Oklab> candidates) {
  // Bin i's row starts at i * candidates.size(). The table is worked out once, so that the many
  // trials in improve_by_swaps are mere look-ups.
  std::vector<float> table(bins.size() * candidates.size());
  for (size_t i = 0; i < bins.size(); ++i) {
    for (size_t c = 0; c < candidates.size(); ++c) {
      table[i * candidates.size() + c] = squared_distance(bins[i].mean, candidates[c]);
    }
  }
  return table;
}

// Charges each bin its distance to the nearest chosen candidate. The sum is not divided by the
// weight, as it is only compared with others over the same bins.
double subset_error(std::span<const ColourBin> bins, const std::vector<float>& table, size_t candidates,
                    std::span<const int> chosen) {
  double error = 0;
  for (size_t i = 0; i < bins.size(); ++i) {
    float best = std::numeric_limits<float>::max();
    for (int c : chosen) best = std::min(best, table[i * candidates + size_t(c)]);
    error += bins[i].weight * best;
  }
  return error;
}

// The candidate nearest to each centre, heaviest cluster first, each candidate taken once.
std::vector<int> snap_to_candidates(std::span<const ColourBin> bins, std::span<const Oklab> centres,
                                    std::span<const Oklab> candidates) {
  std::vector<double> weight(centres.size());
  for (const ColourBin& bin : bins) weight[nearest(bin.mean, centres)] += bin.weight;
  std::vector<size_t> order(centres.size());
  std::iota(order.begin(), order.end(), 0);
  // Heavy clusters pick first and so get their true nearest candidate, while lighter ones may have
  // to take the next best. The stable sort keeps equal weights in centre order, which makes the
  // result repeatable.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return weight[x] > weight[y]; });
  std::vector<bool> taken(candidates.size());
  std::vector<int> chosen;
  for (size_t k : order) {
    int best = -1;
    float best_d = std::numeric_limits<float>::max();
    for (size_t c = 0; c < candidates.size(); ++c) {
      const float d = squared_distance(centres[k], candidates[c]);
      if (!taken[c] && d < best_d) best_d = d, best = int(c);
    }
    // Every candidate is taken, so the lighter clusters left over get none.
    if (best < 0) break;
    taken[size_t(best)] = true;
    chosen.push_back(best);
  }
  return chosen;
}

// Linear light 0 to 1 in kEncodedSteps + 1 steps, as gamma-encoded values 0 to 255.
constexpr int kEncodedSteps = 16384;
// The sRGB curve, built at the first call and kept. Step 8192, half the light, gives about 187.5,
// and step 16384 gives 255, the same scale as the palette's 8-bit channels.
const std::vector<float>& encoded_table() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kEncodedSteps + 1);
    for (int i = 0; i <= kEncodedSteps; ++i) {
      const double c = double(i) / kEncodedSteps;
      t[size_t(i)] = float(255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055));
    }
    return t;
  }();
  return table;
}

// The dithering's choice: the palette colour nearest in gamma-encoded RGB. In the feedback of
// error diffusion it follows the carried error better than OKLab, whose weight on chroma
// picks neutral colours for dull saturated areas (measured, bench/make_quality.sh: the mean
// blurred difference fell in every 16-colour case, to a third in some).
size_t nearest_encoded(const float linear[3], const std::vector<std::array<float, 3>>& encoded) {
  const std::vector<float>& table = encoded_table();
  float c[3];
  // The values must lie within 0 to 1, or the index leaves the table; map_to_palette clamps them
  // before the call.
  for (int k = 0; k < 3; ++k) c[k] = table[size_t(std::lround(linear[k] * kEncodedSteps))];
  size_t best = 0;
  float best_d = std::numeric_limits<float>::max();
  for (size_t i = 0; i < encoded.size(); ++i) {
    const float dr = c[0] - encoded[i][0], dg = c[1] - encoded[i][1], db = c[2] - encoded[i][2];
    const float d = dr * dr + dg * dg + db * db;
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// Single swaps of a chosen candidate for one not chosen, kept while they lower the error.
void improve_by_swaps(std::span<const ColourBin> bins, const std::vector<float>& table, size_t candidates,
                      std::vector<int>& chosen) {
  // Takes each improving swap at once instead of looking for the best one, so a slot may change
  // several times in a pass. For 16 of 64 a pass tries about 16 x 48 = 768 swaps, each priced over
  // all bins.
  double error = subset_error(bins, table, candidates, chosen);
  for (int pass = 0; pass < kSwapPasses; ++pass) {
    bool improved = false;
    for (size_t slot = 0; slot < chosen.size(); ++slot) {
      for (size_t c = 0; c < candidates; ++c) {
        // Skipping what is already chosen keeps the candidates distinct. One that was swapped out
        // can come back in a later slot.
        if (std::find(chosen.begin(), chosen.end(), int(c)) != chosen.end()) continue;
        const int old = chosen[slot];
        chosen[slot] = int(c);
        const double e = subset_error(bins, table, candidates, chosen);
        if (e < error) {
          error = e;
          improved = true;
        } else {
          chosen[slot] = old;
        }
      }
    }
    // A pass without a swap has shown that no single swap helps, so another would find nothing
    // either.
    if (!improved) return;
  }
}

}  // namespace

// Mixes the channels into three responses, takes cube roots and mixes again into lightness and two
// colour axes. White (1, 1, 1) gives three responses of 1 and so L = 1, a = b = 0. The input must
// be linear light, not sRGB values.
Oklab oklab_from_linear(const float rgb[3]) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// The inverse: cubing undoes the cube roots. An OKLab colour outside the sRGB range gives channels
// below 0 or above 1.
void linear_from_oklab(const Oklab& c, float rgb[3]) {
  const float l = c.L + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float m = c.L - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float s = c.L - 0.0894841775f * c.a - 1.2914855480f * c.b;
  const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  rgb[0] = +4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3;
  rgb[1] = -1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3;
  rgb[2] = -0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3;
}

Oklab oklab_from_srgb(platform::Rgb c) {
  const float rgb[3] = {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
  return oklab_from_linear(rgb);
}

// Left squared, as that ranks distances just as well; DitherJudge takes the root itself where it
// averages them.
float squared_distance(const Oklab& x, const Oklab& y) {
  const float dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
  return dL * dL + da * da + db * db;
}

std::vector<ColourBin> colour_histogram(const LinearPicture& picture) {
  constexpr int side = 1 << kBinBits;
  std::vector<Sums> sums(size_t(side) * side * side);
  const size_t pixels = size_t(picture.width) * size_t(picture.height);
  for (size_t i = 0; i < pixels; ++i) {
    const float* p = &picture.rgb[3 * i];
    size_t key = 0;
    // The top five bits of each channel, red first: (255, 128, 0) becomes 31, 16, 0 and key 31 *
    // 1024 + 16 * 32 = 32256. The cells are cut in sRGB, but what is averaged in them is OKLab.
    for (int c = 0; c < 3; ++c) key = key * side + (linear_to_srgb(p[c]) >> (8 - kBinBits));
    sums[key].add(ColourBin{1.0, oklab_from_linear(p)});
  }
  std::vector<ColourBin> bins;
  for (const Sums& s : sums) {
    // Empty cells are dropped; the rest keep key order, with the number of pixels as weight and
    // the pixels' own mean, not the middle of the cell, as colour.
    if (s.w > 0) bins.push_back({s.w, s.mean()});
  }
  return bins;
}

// Rounds to the nearest of the 64 levels and gives the 8-bit value shown for it: 100 becomes (6300
// + 127) / 255 = level 25.
uint8_t snap_to_dac_level(uint8_t v) { return platform::dac_to_8bit(uint8_t((v * 63 + 127) / 255)); }

// The centres first settle freely and are held to the hardware's levels only in the last rounds.
// The palette can be shorter than count when there are few bins.
std::vector<platform::Rgb> choose_palette(std::span<const ColourBin> bins, int count, ChannelSnap snap) {
  if (bins.empty() || count <= 0) return {};
  std::vector<Oklab> centres = split_centres(bins, count);
  for (int round = 0; round < kKmeansRounds; ++round) lloyd_round(bins, centres);
  for (int round = 0; round < kSnappedRounds; ++round) {
    // Snapping may put two centres on one colour. The bins then all go to the first of them, and
    // the emptied one is free to move to a badly served bin.
    for (Oklab& c : centres) c = oklab_from_srgb(shown(c, snap));
    lloyd_round(bins, centres);
  }
  std::vector<platform::Rgb> palette;
  // The last Lloyd round moved the centres to means again, off the hardware's levels, so they are
  // snapped once more.
  for (const Oklab& c : centres) palette.push_back(shown(c, snap));
  return palette;
}

// Answers indexes into the candidates, in ascending order. With no more candidates than count all
// are taken whatever the picture; otherwise a picture without bins gets an empty answer.
std::vector<int> choose_subset(std::span<const ColourBin> bins, std::span<const platform::Rgb> candidates, int count) {
  const std::vector<Oklab> lab = lab_of(candidates);
  if (int(candidates.size()) <= count) {
    std::vector<int> all(candidates.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
  }
  if (bins.empty()) return {};
  std::vector<Oklab> centres = split_centres(bins, count);
  std::vector<int> chosen;
  for (int round = 0; round < kKmeansRounds; ++round) {
    lloyd_round(bins, centres);
    chosen = snap_to_candidates(bins, centres, lab);
    // The next round starts from colours that really exist. The chosen ones come heaviest cluster
    // first, so this also renumbers the centres; the bins are assigned afresh anyway.
    for (size_t k = 0; k < chosen.size(); ++k) centres[k] = lab[size_t(chosen[k])];
  }
  // Fill up to count (a picture of few colours leaves clusters empty), then improve by swaps.
  for (size_t c = 0; int(chosen.size()) < count && c < candidates.size(); ++c) {
    if (std::find(chosen.begin(), chosen.end(), int(c)) == chosen.end()) chosen.push_back(int(c));
  }
  improve_by_swaps(bins, distance_table(bins, lab), lab.size(), chosen);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

// The mean squared OKLab distance per pixel when each bin takes its nearest colour, without
// dithering.
double palette_error(std::span<const ColourBin> bins, std::span<const platform::Rgb> palette) {
  const std::vector<Oklab> lab = lab_of(palette);
  double error = 0, weight = 0;
  for (const ColourBin& bin : bins) {
    error += bin.weight * squared_distance(bin.mean, lab[nearest(bin.mean, lab)]);
    weight += bin.weight;
  }
  return weight > 0 ? error / weight : 0;
}

// Answers one palette index per pixel in a byte, so a palette may have at most 256 colours. With
// an empty palette every index is 0.
std::vector<uint8_t> map_to_palette(const LinearPicture& picture, std::span<const platform::Rgb> palette,
                                    bool diffusion) {
  const int w = picture.width, h = picture.height;
  std::vector<uint8_t> out(size_t(w) * size_t(h));
  if (palette.empty()) return out;
  const std::vector<Oklab> lab = lab_of(palette);
  std::vector<std::array<float, 3>> linear;
  for (const platform::Rgb& c : palette)
    linear.push_back({srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)});
  std::vector<std::array<float, 3>> encoded;
  for (const platform::Rgb& c : palette) encoded.push_back({float(c.r), float(c.g), float(c.b)});
  const float margin = carried_margin(palette.size()), share = diffused_share(palette.size());
  // The errors carried to this line and to the next, with a pixel of margin at either end.
  std::vector<float> here(size_t(w + 2) * 3), below(size_t(w + 2) * 3);
  for (int y = 0; y < h; ++y) {
    // Lines run alternately right and left, so the carried error does not always drift the same
    // way and draw slanting patterns.
    const bool rightwards = y % 2 == 0;
    for (int i = 0; i < w; ++i) {
      const int x = rightwards ? i : w - 1 - i;
      const int step = rightwards ? 1 : -1;
      // The colour with the errors carried to it: looked up within the screen's range, its error
      // kept up to the margin beyond it (within bounds, so that a colour no palette colour is
      // near does not pile up error).
      float carried[3], c[3];
      for (int k = 0; k < 3; ++k) {
        // With a margin of 0.5, a channel of 0.9 that has 0.8 carried to it is held at 1.5 and
        // looked up as 1; the excess of 0.5 still counts in the error passed on.
        carried[k] = std::clamp(picture.at(x, y)[k] + here[size_t(x + 1) * 3 + size_t(k)], -margin, 1.f + margin);
        c[k] = std::clamp(carried[k], 0.f, 1.f);
      }
      const size_t index = diffusion ? nearest_encoded(c, encoded) : nearest(oklab_from_linear(c), lab);
      out[size_t(y) * size_t(w) + size_t(x)] = uint8_t(index);
      if (!diffusion) continue;
      for (int k = 0; k < 3; ++k) {
        // The error is taken in linear light, where neighbouring pixels add up for the eye,
        // although the colour was chosen by encoded values.
        const float e = (carried[k] - linear[index][size_t(k)]) * share;
        // The Floyd-Steinberg weights 7, 3, 5 and 1 of 16, mirrored by step on leftward lines. An
        // error of 0.16 sends 0.07 ahead and 0.03, 0.05 and 0.01 to the next line. What falls in
        // the end columns is never read, so it is lost at the edge.
        here[size_t(x + 1 + step) * 3 + size_t(k)] += e * (7.f / 16);
        below[size_t(x + 1 - step) * 3 + size_t(k)] += e * (3.f / 16);
        below[size_t(x + 1) * 3 + size_t(k)] += e * (5.f / 16);
        below[size_t(x + 1 + step) * 3 + size_t(k)] += e * (1.f / 16);
      }
    }
    // The next line's errors become the current ones, and the old buffer must be cleared because
    // errors are added into it.
    std::swap(here, below);
    std::fill(below.begin(), below.end(), 0.f);
  }
  return out;
}

// Replaces each pixel by the mixture of the two colours that stands for its luminance: black gives
// dark, white gives lit, and full red lies 0.2126 of the way between.
LinearPicture in_two_colours(const LinearPicture& picture, platform::Rgb dark, platform::Rgb lit) {
  const float low[3] = {srgb_to_linear(dark.r), srgb_to_linear(dark.g), srgb_to_linear(dark.b)};
  const float high[3] = {srgb_to_linear(lit.r), srgb_to_linear(lit.g), srgb_to_linear(lit.b)};
  LinearPicture out = LinearPicture::black(picture.width, picture.height);
  for (size_t i = 0; i < out.rgb.size(); i += 3) {
    const float* p = &picture.rgb[i];
    const float y = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    for (size_t k = 0; k < 3; ++k) out.rgb[i + k] = low[k] + y * (high[k] - low[k]);
  }
  return out;
}

namespace {

// The picture seen from a little way off: a binomial blur (1 4 6 4 1) across and down.
LinearPicture blurred(const LinearPicture& in) {
  // The weights add up to 1, so an even area keeps its brightness.
  constexpr float kTaps[5] = {1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f};
  // Both pictures must start black, since each of the two passes adds its weighted samples into
  // its target.
  LinearPicture across = LinearPicture::black(in.width, in.height), out = across;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int t = -2; t <= 2; ++t) {
        // Beyond the edge the border pixel is repeated, so the rim does not darken.
        const float* p = in.at(std::clamp(x + t, 0, in.width - 1), y);
        for (int k = 0; k < 3; ++k) across.at(x, y)[k] += kTaps[t + 2] * p[k];
      }
  for (int y = 0; y < in.height; ++y)
    for (int t = -2; t <= 2; ++t) {
      const float* src = across.at(0, std::clamp(y + t, 0, in.height - 1));
      float* dst = out.at(0, y);
      for (size_t i = 0; i < size_t(in.width) * 3; ++i) dst[i] += kTaps[t + 2] * src[i];
    }
  return out;
}

}  // namespace

DitherJudge::DitherJudge(const LinearPicture& picture) : picture_(picture) {
  const LinearPicture seen = blurred(picture);
  for (size_t i = 0; i < seen.rgb.size(); i += 3) seen_.push_back(oklab_from_linear(&seen.rgb[i]));
}

// Dithers the picture with the palette, blurs the result as the original was blurred, and averages
// the OKLab distance between the two views. A dither pattern that blends to the right colour
// therefore scores well even though its single pixels are far off.
double DitherJudge::error(std::span<const platform::Rgb> palette) const {
  const std::vector<uint8_t> mapped = map_to_palette(picture_, palette, true);
  LinearPicture shown = LinearPicture::black(picture_.width, picture_.height);
  for (size_t i = 0; i < mapped.size(); ++i) {
    const platform::Rgb c = palette[mapped[i]];
    shown.rgb[3 * i] = srgb_to_linear(c.r);
    shown.rgb[3 * i + 1] = srgb_to_linear(c.g);
    shown.rgb[3 * i + 2] = srgb_to_linear(c.b);
  }
  const LinearPicture got = blurred(shown);
  double error = 0;
  for (size_t i = 0; i < seen_.size(); ++i)
    error += std::sqrt(squared_distance(seen_[i], oklab_from_linear(&got.rgb[3 * i])));
  return seen_.empty() ? 0 : error / double(seen_.size());
}

}  // namespace host
