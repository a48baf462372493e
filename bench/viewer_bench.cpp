// The viewing run as a user sees it: per picture the clearing mode set, the title, the PCX reader
// and a key wait answered at once; the same run converting every picture with the key C; and a
// 1280 x 1024 picture shown by --batch, in this process and as the whole program. The command
// line reaches the VESA modes 256 to 262 only, so the big picture goes to 261 (0x105,
// 1024 x 768, 256 colours): its first 768 lines are decoded and shown, clipped to 1024 pixels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "formats/pcx.h"
#include "frontend/mavrok.h"
#include "platform/machine.h"
#include "run_quietly.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> picture_320x200() {
  formats::PcxHeader h;
  h.bits_per_pixel = 8;
  h.xmax.set(319);
  h.ymax.set(199);
  h.horizontal_resolution.set(320);
  h.vertical_resolution.set(200);
  h.planes = 1;
  h.bytes_per_line.set(320);
  std::vector<uint8_t> file(sizeof h);
  std::memcpy(file.data(), &h, sizeof h);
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

constexpr size_t kBigWidth = 1280, kBigHeight = 1024;

// A 1280 x 1024 picture of 256 colours: bands of eight pixels, their colours shifting by line.
std::vector<uint8_t> picture_1280x1024() {
  formats::PcxHeader h;
  h.bits_per_pixel = 8;
  h.xmax.set(kBigWidth - 1);
  h.ymax.set(kBigHeight - 1);
  h.planes = 1;
  h.bytes_per_line.set(kBigWidth);
  std::vector<uint8_t> file(sizeof h), line(kBigWidth), unit(2 * kBigWidth);
  std::memcpy(file.data(), &h, sizeof h);
  for (size_t y = 0; y < kBigHeight; ++y) {
    for (size_t x = 0; x < kBigWidth; ++x) line[x] = uint8_t(x / 8 + y / 4);
    const size_t n = formats::encode_pcx_line(line, unit);
    file.insert(file.end(), unit.begin(), unit.begin() + std::ptrdiff_t(n));
  }
  file.push_back(0x0C);
  for (int i = 0; i < 768; ++i) file.push_back(uint8_t(i & 0x3F));
  return file;
}

struct PictureDir {
  PictureDir() {
    std::string pattern = (fs::temp_directory_path() / "mavrok-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  explicit PictureDir(int pictures) : PictureDir() {
    const std::vector<uint8_t> bytes = picture_320x200();
    for (int i = 0; i < pictures; ++i) put(std::to_string(1000 + i).insert(0, 1, 'P').append(".PCX"), bytes);
  }
  ~PictureDir() { fs::remove_all(path); }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  fs::path path;
};

const std::vector<std::string> kBigPictureWords{"BIG.PCX", "3", "261"};
constexpr size_t kBigLinesShown = 768;

void count_decoded_bytes(benchmark::State& state) {
  state.counters["decoded_bytes_per_s"] =
      benchmark::Counter(double(kBigWidth * kBigLinesShown), benchmark::Counter::kIsIterationInvariantRate);
}

// Counts the pictures the readers drew.
struct PictureCount final : platform::ConsoleHost, frontend::RunReport {
  int shown = 0;
  void picture_read(platform::Machine&, const frontend::PictureStep&, bool answer) override { shown += answer; }
  void idle(platform::Machine& pc, int, bool) override { pc.keyboard().push_char(27); }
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
    frontend::TextOut sink;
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

// The front end's whole run on the big picture: mode set, title, reader, clearing, end sequence.
void BM_BatchBigPicture(benchmark::State& state) {
  PictureDir dir;
  dir.put("BIG.PCX", picture_1280x1024());
  PictureCount pictures;
  for (auto _ : state) {
    platform::MachineOptions options;
    options.dos_root = dir.path;
    platform::Machine pc(options);
    pc.set_host(&pictures);
    frontend::TextOut sink;
    frontend::RunOptions run_options;
    run_options.console = &sink;
    run_options.errors = &sink;
    run_options.batch = true;
    run_options.report = &pictures;
    benchmark::DoNotOptimize(frontend::run_program(pc, kBigPictureWords, run_options));
  }
  if (pictures.shown != int(state.iterations())) state.SkipWithError("the picture was not shown");
  count_decoded_bytes(state);
}
BENCHMARK(BM_BatchBigPicture)->Unit(benchmark::kMillisecond);

// The program as a user starts it: mavrok --display=none --batch BIG.PCX 3 261, process start
// and end included. The program stands beside this benchmark.
void BM_ProcessBatchBigPicture(benchmark::State& state) {
  const fs::path mavrok = fs::read_symlink("/proc/self/exe").parent_path() / "mavrok";
  if (!fs::exists(mavrok)) return state.SkipWithError("no mavrok beside the benchmark");
  PictureDir dir;
  dir.put("BIG.PCX", picture_1280x1024());
  const std::string picture = (dir.path / kBigPictureWords[0]).string();
  std::vector<std::string> words{mavrok.string(), "--display=none",    "--batch",
                                 picture,         kBigPictureWords[1], kBigPictureWords[2]};
  for (auto _ : state) {
    const int status = run_quietly(words);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("mavrok did not run to its end");
      break;
    }
  }
  count_decoded_bytes(state);
}
BENCHMARK(BM_ProcessBatchBigPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
