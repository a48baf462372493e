// GX: the backward packer and the unpacker on their own, and the whole writer and reader on a
// 350-line, four-plane EGA screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include "formats/gx.h"
#include "platform/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Raw streams as GX makes them: mostly zero flag bytes with changed bytes between (a picture),
// runs mixed with stretches of noise (painted), or noise alone.
enum Kind { kPicture, kPainted, kNoise };
// This must follow the order of Kind, whose values arrive here as plain benchmark arguments.
const char* kind_name(int kind) { return kind == kPicture ? "picture" : kind == kPainted ? "painted" : "noise"; }

// The generator is reduced with % and not through a library distribution, so one seed gives the
// same bytes with every standard library and runs can be compared.
Bytes raw_stream(size_t size, int kind, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes raw(size);
  for (size_t i = 0; i < size;) {
    // Stretches are 1 to 200 bytes for a picture and 1 to 48 otherwise. Both inner limits on i cut
    // the last stretch off at size.
    const size_t stretch = 1 + random() % (kind == kPicture ? 200 : 48);
    const bool flat = kind == kPicture || (kind == kPainted && random() % 2);
    const uint8_t v = kind == kPicture ? 0 : uint8_t(random());
    for (size_t k = 0; k < stretch && i < size; ++k) raw[i++] = flat ? v : uint8_t(random());
    // One random byte ends each zero stretch, so a picture has about one such byte in a hundred.
    if (kind == kPicture && i < size) raw[i++] = uint8_t(random());
  }
  return raw;
}

// The packer gets the longest raw stream that the format constant allows, and the size from the
// last round gives the percentage.
void BM_GxPack(benchmark::State& state) {
  const Bytes raw = raw_stream(formats::kGxMaxRawStream, int(state.range(0)), 1);
  state.SetLabel(kind_name(int(state.range(0))));
  size_t packed = 0;
  for (auto _ : state) {
    const Bytes out = formats::gx_pack(raw);
    packed = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // The counter takes the bytes of one round; the library multiplies by the rounds and divides by
  // the time.
  state.counters["raw_bytes_per_s"] =
      benchmark::Counter(double(raw.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["packed_percent"] = 100.0 * double(packed) / double(raw.size());
}
BENCHMARK(BM_GxPack)->Arg(kPicture)->Arg(kPainted)->Arg(kNoise);

void BM_GxUnpack(benchmark::State& state) {
  const Bytes raw = raw_stream(formats::kGxMaxRawStream, int(state.range(0)), 2);
  const Bytes packed = formats::gx_pack(raw);
  state.SetLabel(kind_name(int(state.range(0))));
  Bytes out(raw.size());
  for (auto _ : state) {
    // A new unpacker in each round starts again at the head of the packed stream, and the single
    // call asks for the whole raw length.
    formats::GxUnpacker unpacker(packed);
    unpacker.next(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["raw_bytes_per_s"] =
      benchmark::Counter(double(raw.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GxUnpack)->Arg(kPicture)->Arg(kPainted)->Arg(kNoise);

// The process number in the directory name keeps two benchmark runs at the same time from writing
// over each other's files.
struct Bench {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("mavrok-gx-bench-" + std::to_string(::getpid()));
  std::unique_ptr<platform::Machine> pc;
  Bench() {
    std::filesystem::create_directories(dir);
    platform::MachineOptions o;
    o.dos_root = dir;
    pc = std::make_unique<platform::Machine>(o);
    platform::Regs r;
    r.ax = 0x0010;
    pc->int10(r);
    // Each plane a picture of lines that change a few bytes from one to the next.
    std::mt19937 random(3);
    // Index 2 of the sequencer is the map mask, so 1 << plane sends the writes to one plane: plane
    // 2 gives mask 4. The line starts as zeros for each plane and is carried from row to row.
    for (uint8_t plane = 0; plane < 4; ++plane) {
      pc->out(0x3C4, 2);
      pc->out(0x3C5, uint8_t(1 << plane));
      Bytes line(80);
      for (uint16_t y = 0; y < 350; ++y) {
        // At most six bytes change, since a column can be drawn twice.
        for (int k = 0; k < 6; ++k) line[random() % 80] = uint8_t(random());
        pc->memory().write(0xA000, uint16_t(80 * y), line);
      }
    }
    // The sequencer index is still 2, so this data write alone opens all four planes again.
    pc->out(0x3C5, 0x0F);
  }
  ~Bench() {
    // The machine has to go before the directory that serves as its DOS root.
    pc.reset();
    std::filesystem::remove_all(dir);
  }
  bool call(bool (*routine)(platform::Machine&, platform::Args)) {
    const platform::Value arg{std::string("BILD.GX1")};
    return routine(*pc, platform::Args(&arg, 1));
  }
};

// Four planes of 80 bytes by 350 lines make 112,000 bytes, the screen size and not that of the
// packed file.
constexpr double kStoredScreenBytes = 4.0 * 80 * 350;

void BM_GxSaveMode10(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    if (!bench.call(formats::GXSAVE)) state.SkipWithError("GXSAVE failed");
  }
  state.counters["screen_bytes_per_s"] =
      benchmark::Counter(kStoredScreenBytes, benchmark::Counter::kIsIterationInvariantRate);
  // This reads the file left by the last save, so it must come before bench goes out of scope and
  // removes the directory.
  state.counters["file_bytes"] = double(std::filesystem::file_size(bench.dir / "BILD.GX1"));
}
BENCHMARK(BM_GxSaveMode10)->Unit(benchmark::kMicrosecond);

void BM_GxRestMode10(benchmark::State& state) {
  Bench bench;
  // The restore needs a file to read, so one save is made outside the timed loop.
  if (!bench.call(formats::GXSAVE)) state.SkipWithError("GXSAVE failed");
  for (auto _ : state) {
    if (!bench.call(formats::GXREST)) state.SkipWithError("GXREST failed");
  }
  state.counters["screen_bytes_per_s"] =
      benchmark::Counter(kStoredScreenBytes, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GxRestMode10)->Unit(benchmark::kMicrosecond);

}  // namespace
