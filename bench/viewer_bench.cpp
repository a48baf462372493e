// The viewing run as a user sees it: per picture the clearing mode set, the title, the PCX reader
// and a key wait answered at once; and the same run converting every picture with the key C.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "frontend/mavrok.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> picture_320x200() {
  std::vector<uint8_t> file(128, 0);
  const uint8_t head[] = {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x3F, 0x01, 0xC7, 0x00, 0x40, 0x01, 0xC8, 0x00};
  std::copy(std::begin(head), std::end(head), file.begin());
  file[65] = 1;
  file[66] = 0x40;
  file[67] = 0x01;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t v = uint8_t((x / 5 + y) & 0xBF);
      file.push_back(v);
    }
  }
  file.push_back(0x0C);
  for (int i = 0; i < 768; ++i) file.push_back(uint8_t(i));
  return file;
}

struct PictureDir {
  explicit PictureDir(int pictures) {
    std::string pattern = (fs::temp_directory_path() / "mavrok-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
    const std::vector<uint8_t> bytes = picture_320x200();
    for (int i = 0; i < pictures; ++i) {
      std::ofstream out(path / std::to_string(1000 + i).insert(0, 1, 'P').append(".PCX"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
  }
  ~PictureDir() { fs::remove_all(path); }
  fs::path path;
};

void run_viewer(benchmark::State& state, const std::vector<std::string>& words, const std::string& keys_per_picture) {
  constexpr int kPictures = 8;
  PictureDir dir(kPictures);
  for (auto _ : state) {
    platform::MachineOptions options;
    options.dos_root = dir.path;
    options.clock = std::make_shared<platform::ManualClock>();
    platform::Machine pc(options);
    for (int i = 0; i < kPictures; ++i) {
      for (char c : keys_per_picture) pc.keyboard().push_char(uint8_t(c));
    }
    std::ostringstream sink;
    frontend::RunOptions run_options;
    run_options.console = &sink;
    run_options.errors = &sink;
    benchmark::DoNotOptimize(frontend::run_program(pc, words, run_options));
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  state.SetLabel("pictures");
}

void BM_ViewPictures(benchmark::State& state) { run_viewer(state, {"*.PCX", "3", "19"}, "\r"); }
BENCHMARK(BM_ViewPictures)->Unit(benchmark::kMillisecond);

void BM_ViewAndConvertToOgf(benchmark::State& state) { run_viewer(state, {"P*.PCX", "3", "19", "0", "6"}, "C\r"); }
BENCHMARK(BM_ViewAndConvertToOgf)->Unit(benchmark::kMillisecond);

}  // namespace
