// What the DOS services cost a picture routine: opening by name in a large directory (every
// picture is looked for twice), a full directory search, and 64,000-byte reads into video memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/calls.h"
#include "platform/machine.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// A host directory of n small pictures, half of them with names that need an alias.
class PictureDir {
 public:
  explicit PictureDir(int n) : path_(fs::temp_directory_path() / ("mavrok-dos-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    for (int i = 0; i < n; ++i) {
      const std::string number = std::to_string(i);
      std::string name = i % 2 ? "B" + number + ".PCX" : "picture number " + number + ".pcx";
      std::ofstream(path_ / name) << "x";
    }
    std::ofstream big(path_ / "SCREEN.SCN", std::ios::binary);
    big << std::string(64000, '\x5A');
  }
  ~PictureDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_OpenByNameInLargeDirectory(benchmark::State& state) {
  PictureDir dir(int(state.range(0)));
  MachineOptions o;
  o.dos_root = dir.path();
  Machine pc(o);
  for (auto _ : state) {
    auto h = dos::open_read(pc, "B1.PCX");
    dos::close(pc, *h);
  }
}
BENCHMARK(BM_OpenByNameInLargeDirectory)->Arg(16)->Arg(4096);

void BM_SearchWholeDirectory(benchmark::State& state) {
  PictureDir dir(int(state.range(0)));
  MachineOptions o;
  o.dos_root = dir.path();
  Machine pc(o);
  for (auto _ : state) {
    int count = 0;
    for (auto n = dos::find_first(pc, "*.PCX"); n; n = dos::find_next(pc)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchWholeDirectory)->Arg(4096);

void BM_ReadScreenIntoVideoMemory(benchmark::State& state) {
  PictureDir dir(0);
  MachineOptions o;
  o.dos_root = dir.path();
  Machine pc(o);
  Regs mode;
  mode.ax = 0x13;
  pc.int10(mode);
  auto h = dos::open_read(pc, "SCREEN.SCN");
  for (auto _ : state) {
    dos::seek(pc, *h, dos::kSeekSet, 0);
    benchmark::DoNotOptimize(dos::read(pc, *h, {0xA000, 0}, 64000));
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_ReadScreenIntoVideoMemory);

}  // namespace
