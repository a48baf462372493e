// The PNG encoder on screens of the modelled PC at the deflate levels worth their time, and what
// a start of the machine and of the whole program costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "host/png/png.h"
#include "platform/machine.h"
#include "run_quietly.h"

namespace {

using platform::Frame;
using platform::Machine;

// A 256-colour palette of 6-bit DAC levels along a ramp through the colour circle.
platform::Rgb ramp_colour(int i) {
  auto level = [&](double phase) { return platform::dac_to_8bit(uint8_t(31.5 + 31.5 * std::sin(i * 0.035 + phase))); };
  return {level(0), level(2.1), level(4.2)};
}

// A dithered photograph as a 256-colour mode shows it: a smooth field with noise of a palette
// step, as the adapter's colour numbers.
platform::PaletteFrame photo_numbers(int width, int height) {
  platform::PaletteFrame f{width, height, {}, std::vector<uint8_t>(size_t(width) * size_t(height))};
  for (int i = 0; i < 256; ++i) f.colours[size_t(i)] = ramp_colour(i);
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double field = 128 + 60 * std::sin(x * 0.011) * std::cos(y * 0.017) + 50 * std::sin((x + y) * 0.004);
      f.pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::clamp(int(field) + int(random() % 3) - 1, 0, 255));
    }
  return f;
}

Frame photo(int width, int height) { return photo_numbers(width, height).to_rgb(); }

// A drawing of 16 colours: filled rectangles over one another.
Frame drawing(int width, int height) {
  Frame f = Frame::blank(width, height);
  std::mt19937 random(11);
  for (int n = 0; n < 300; ++n) {
    const int x0 = int(random() % uint32_t(width)), y0 = int(random() % uint32_t(height));
    const int w = 8 + int(random() % 120), h = 8 + int(random() % 90);
    const platform::Rgb c = ramp_colour(int(random() % 16) * 16);
    for (int y = y0; y < std::min(height, y0 + h); ++y)
      for (int x = x0; x < std::min(width, x0 + w); ++x) f.set(x, y, c);
  }
  return f;
}

// A full text screen of mode 3 on the VGA: 720 x 400 pixels, 16 colours.
Frame text_screen() {
  Machine pc{platform::Profile::Vga};
  std::mt19937 random(3);
  for (uint16_t cell = 0; cell < 80 * 25; ++cell) {
    pc.memory().write8(0xB800, uint16_t(cell * 2), uint8_t(random() % 16 ? 'a' + random() % 26 : ' '));
    pc.memory().write8(0xB800, uint16_t(cell * 2 + 1), uint8_t(cell / 80 % 7 + 1 + (cell / 400) * 16));
  }
  return pc.scanout();
}

enum Kind { kPhoto, kDrawing, kText };

const Frame& screen(int kind) {
  static const Frame frames[] = {photo(1024, 768), drawing(640, 480), text_screen()};
  return frames[kind];
}

const char* kind_name(int kind) {
  return kind == kPhoto ? "photo 1024x768x256" : kind == kDrawing ? "drawing 640x480x16" : "text 720x400";
}

void BM_EncodePng(benchmark::State& state) {
  const Frame& frame = screen(int(state.range(0)));
  const host::PngTuning tuning{int(state.range(1)), {}};
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> png = host::encode_png(frame, tuning);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.SetLabel(kind_name(int(state.range(0))));
  state.counters["png_bytes"] = double(bytes);
  state.counters["pixels_per_s"] =
      benchmark::Counter(double(frame.width) * frame.height, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncodePng)
    ->ArgsProduct({{kPhoto, kDrawing, kText}, {1, 3, 4, 5, 6, 7, 9}})
    ->ArgNames({"screen", "level"})
    ->Unit(benchmark::kMillisecond);

// The same photograph from the colour numbers that the adapter keeps, as --png saves it.
void BM_EncodePngFromColourNumbers(benchmark::State& state) {
  static const platform::PaletteFrame numbers = photo_numbers(1024, 768);
  for (auto _ : state) benchmark::DoNotOptimize(host::encode_png(numbers).data());
}
BENCHMARK(BM_EncodePngFromColourNumbers)->Unit(benchmark::kMillisecond);

// The filters on a palette screen, at the default level: the default (unfiltered) is the smallest.
void BM_EncodePngFilter(benchmark::State& state) {
  const Frame& frame = screen(kPhoto);
  const host::PngTuning tuning{5, host::PngFilter(state.range(0))};
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> png = host::encode_png(frame, tuning);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodePngFilter)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->ArgName("filter")->Unit(benchmark::kMillisecond);

// A machine built and its first picture mode set: what a run pays before its picture.
void BM_MachineStart(benchmark::State& state) {
  for (auto _ : state) {
    Machine pc{platform::Profile::Svga};
    platform::Regs r;
    r.ax = 0x4F02;
    r.bx = 0x105;
    pc.int10(r);
    benchmark::DoNotOptimize(&pc);
  }
  state.SetLabel("SVGA, then VESA mode 0x105");
}
BENCHMARK(BM_MachineStart)->Unit(benchmark::kMicrosecond);

// The whole program started and ended (build/mavrok --version, or a run that finds no file), and
// /bin/true for what starting any program costs on this machine.
void BM_ProgramStart(benchmark::State& state) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "mavrok";
  std::vector<std::string> words;
  switch (state.range(0)) {
    case 0: words = {"/bin/true"}; break;
    case 1: words = {program.string(), "--version"}; break;
    default: words = {program.string(), "--display=none", "--batch", "NOSUCH.PCX", "3", "261"}; break;
  }
  for (auto _ : state) {
    if (run_quietly(words) == -1) {
      state.SkipWithError("cannot start the program");
      break;
    }
  }
  state.SetLabel(state.range(0) == 0 ? "/bin/true" : state.range(0) == 1 ? "mavrok --version" : "mavrok, no file");
}
BENCHMARK(BM_ProgramStart)->DenseRange(0, 2)->ArgName("run")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
