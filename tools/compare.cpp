// Two pictures of one size compared: PSNR of their 8-bit sRGB values, and the mean CIELAB
// colour difference (CIE 1976) after both are blurred a little in linear light, which is how
// a dithered picture looks from a little way off. For bench/make_quality.sh.
//
//   mavrok-compare REFERENCE.png OTHER.png   ->   "PSNR_dB MEAN_DELTA_E"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/png/png.h"

namespace {

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

struct Plane {
  int w = 0, h = 0;
  std::vector<double> v;  // three values a pixel
};

Plane linear(const platform::Frame& f) {
  Plane p{f.width, f.height, std::vector<double>(f.rgb.size())};
  for (size_t i = 0; i < f.rgb.size(); ++i) p.v[i] = srgb_to_linear(f.rgb[i] / 255.0);
  return p;
}

// A Gaussian of sigma 1.5 across and then down, the edges repeated.
Plane blurred(const Plane& in) {
  constexpr int kRadius = 4;
  constexpr double kSigma = 1.5;
  double weights[2 * kRadius + 1], sum = 0;
  for (int k = -kRadius; k <= kRadius; ++k) sum += weights[k + kRadius] = std::exp(-k * k / (2 * kSigma * kSigma));
  for (double& w : weights) w /= sum;
  Plane pass = in, out = in;
  for (int dir = 0; dir < 2; ++dir) {
    const Plane& src = dir == 0 ? in : pass;
    Plane& dst = dir == 0 ? pass : out;
    for (int y = 0; y < in.h; ++y) {
      for (int x = 0; x < in.w; ++x) {
        for (int c = 0; c < 3; ++c) {
          double acc = 0;
          for (int k = -kRadius; k <= kRadius; ++k) {
            const int sx = dir == 0 ? std::clamp(x + k, 0, in.w - 1) : x;
            const int sy = dir == 1 ? std::clamp(y + k, 0, in.h - 1) : y;
            acc += weights[k + kRadius] * src.v[(size_t(sy) * size_t(in.w) + size_t(sx)) * 3 + size_t(c)];
          }
          dst.v[(size_t(y) * size_t(in.w) + size_t(x)) * 3 + size_t(c)] = acc;
        }
      }
    }
  }
  return out;
}

// Linear sRGB to CIELAB under D65.
void lab(const double* rgb, double out[3]) {
  const double X = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
  const double Y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  const double Z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  out[0] = 116 * f(Y) - 16;
  out[1] = 500 * (f(X) - f(Y));
  out[2] = 200 * (f(Y) - f(Z));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mavrok-compare REFERENCE.png OTHER.png\n");
    return 2;
  }
  const std::optional<platform::Frame> a = host::read_png(argv[1]), b = host::read_png(argv[2]);
  if (!a || !b || a->width != b->width || a->height != b->height) {
    std::fprintf(stderr, "mavrok-compare: two readable PNG pictures of one size wanted\n");
    return 1;
  }
  double squared = 0;
  for (size_t i = 0; i < a->rgb.size(); ++i) squared += std::pow(double(a->rgb[i]) - double(b->rgb[i]), 2);
  const double mse = squared / double(a->rgb.size());
  const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
  const Plane pa = blurred(linear(*a)), pb = blurred(linear(*b));
  double delta = 0;
  for (size_t i = 0; i < pa.v.size(); i += 3) {
    double la[3], lb[3];
    lab(&pa.v[i], la);
    lab(&pb.v[i], lb);
    delta += std::sqrt(std::pow(la[0] - lb[0], 2) + std::pow(la[1] - lb[1], 2) + std::pow(la[2] - lb[2], 2));
  }
  std::printf("%.2f %.2f\n", psnr, delta / double(pa.v.size() / 3));
  return 0;
}
