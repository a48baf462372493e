// Memory images straight between a file and video memory: the largest VESA screen through OVI's
// banks, and the four planes of mode 0x12 through PIC.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "formats/ovi.h"
#include "formats/pic.h"
#include "platform/machine.h"

namespace {

using Routine = bool (*)(platform::Machine&, platform::Args);

// The machine is built on a scratch directory of this process and put into the wanted mode, so the
// routines find both a screen and a place for their files.
struct Bench {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("mavrok-image-bench-" + std::to_string(::getpid()));
  std::unique_ptr<platform::Machine> pc;
  explicit Bench(uint16_t mode) {
    std::filesystem::create_directories(dir);
    platform::MachineOptions o;
    o.dos_root = dir;
    pc = std::make_unique<platform::Machine>(o);
    platform::Regs r;
    // Modes from 0x100 up go through VESA function 0x4F02 with the number in BX. A lower number
    // fills AX whole, which leaves AH zero, the BIOS call to set a mode.
    if (mode >= 0x100) r.ax = 0x4F02, r.bx = mode;
    else r.ax = mode;
    pc->int10(r);
  }
  ~Bench() {
    pc.reset();
    std::filesystem::remove_all(dir);
  }
  bool call(Routine routine, const char* name) {
    const platform::Value arg{std::string(name)};
    return routine(*pc, platform::Args(&arg, 1));
  }
  // Distinct bytes in the first 64 KB of the window (every plane in a planar mode).
  void fill() {
    // In mode 0x107 this fills one of the twenty 64 KB banks that 1280 x 1024 bytes take.
    std::mt19937 random(7);
    for (uint32_t off = 0; off < 0x10000; ++off) pc->memory().write8(0xA000, uint16_t(off), uint8_t(random()));
  }
};

// Argument 0 times Save and argument 1 times Show. The routines are template parameters, so one
// body serves each format.
template <Routine Save, Routine Show>
void BM_MemoryImage(benchmark::State& state, uint16_t mode, const char* name, double screen_bytes) {
  Bench bench(mode);
  bench.fill();
  const bool saving = state.range(0) == 0;
  state.SetLabel(saving ? "save" : "show");
  // This untimed save gives Show its file, and it means the timed saves replace an existing file
  // instead of creating one.
  if (!bench.call(Save, name)) return state.SkipWithError("the writer failed");
  for (auto _ : state) {
    if (!bench.call(saving ? Save : Show, name)) state.SkipWithError("the routine failed");
  }
  state.counters["screen_bytes_per_s"] =
      benchmark::Counter(screen_bytes, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OviVesa107(benchmark::State& state) {
  BM_MemoryImage<formats::SAVEOVI, formats::RESTOVI>(state, 0x107, "BIG.SCN", 1280.0 * 1024);
}
BENCHMARK(BM_OviVesa107)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PicMode12(benchmark::State& state) {
  // One plane is 640 / 8 = 80 bytes by 480 lines, or 38,400 bytes, and there are four.
  BM_MemoryImage<formats::SAVEPIC, formats::RESTPIC>(state, 0x12, "PLANES.PIC", 4.0 * 38400);
}
BENCHMARK(BM_PicMode12)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OviMode13(benchmark::State& state) {
  BM_MemoryImage<formats::SAVEOVI, formats::RESTOVI>(state, 0x13, "SMALL.SCN", 64000);
}
BENCHMARK(BM_OviMode13)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
