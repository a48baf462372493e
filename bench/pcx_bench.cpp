// Run-length decoding and encoding speed, on its own and through the whole reader and writer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <unistd.h>

#include "formats/ogf.h"
#include "formats/pcx.h"
#include "platform/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Kinds of picture: painted areas (stretches of one colour beside stretches of noise, as scanned
// and drawn pictures have), a drawing (stretches of one colour only), and noise (every byte its
// own, a quarter of them from 0xC0 up).
enum Kind { kPainted, kDrawing, kNoise };

// The seed fixes the picture, so every run measures the same bytes. Stretches run on past the end
// of a line, so a run of one colour can be split between two encoded lines.
Bytes picture(size_t width, size_t height, uint32_t seed, int kind = kPainted) {
  std::mt19937 random(seed);
  Bytes pixels(width * height);
  for (size_t i = 0; i < pixels.size();) {
    const size_t stretch = 1 + random() % 48;
    // The extra draw is made for painted pictures only, where about half of the stretches come out
    // flat.
    const bool flat = kind == kDrawing || (kind == kPainted && random() % 2);
    const uint8_t v = uint8_t(random());
    for (size_t k = 0; k < stretch && i < pixels.size(); ++k) pixels[i++] = flat ? v : uint8_t(random());
  }
  return pixels;
}
const char* kind_name(int kind) { return kind == kPainted ? "painted" : kind == kDrawing ? "drawing" : "noise"; }

// Each line is encoded on its own, as the decoder reads it back. The scratch buffer has two bytes
// per pixel because a lone value from 0xC0 up needs a count byte before it, so a line of such
// values doubles.
Bytes encode_pcx(const Bytes& pixels, size_t width) {
  Bytes out, unit(2 * width);
  for (size_t y = 0; y < pixels.size() / width; ++y) {
    const size_t n = formats::encode_pcx_line(std::span(pixels).subspan(y * width, width), unit);
    // Only the first n bytes belong to this line; the rest of the buffer is left from earlier
    // ones.
    out.insert(out.end(), unit.begin(), unit.begin() + std::ptrdiff_t(n));
  }
  return out;
}

void BM_DecodePcxLines(benchmark::State& state) {
  const size_t width = 1280, height = 1024;
  const Bytes encoded = encode_pcx(picture(width, height, 1, int(state.range(0))), width);
  state.SetLabel(kind_name(int(state.range(0))));
  Bytes line(width);
  for (auto _ : state) {
    // The source keeps its place from line to line, so the lines must be decoded in order and each
    // round needs a new source.
    formats::ByteSource in(encoded);
    for (size_t y = 0; y < height; ++y) formats::decode_pcx_line(in, line);
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["decoded_bytes_per_s"] =
      benchmark::Counter(double(width * height), benchmark::Counter::kIsIterationInvariantRate);
  // A value of 100 means nothing was saved. Noise comes out near 125, as about a quarter of its
  // bytes take two.
  state.counters["compression_percent"] = 100.0 * double(encoded.size()) / double(width * height);
}
BENCHMARK(BM_DecodePcxLines)->Arg(kPainted)->Arg(kDrawing)->Arg(kNoise);

// The encoder is a template parameter, so the PCX and OGF figures come from the same loop over the
// same pictures.
template <size_t (*Encode)(std::span<const uint8_t>, std::span<uint8_t>)>
void BM_EncodeLines(benchmark::State& state) {
  const size_t width = 1024, height = 768;
  const Bytes pixels = picture(width, height, 2, int(state.range(0)));
  state.SetLabel(kind_name(int(state.range(0))));
  Bytes out(2 * width + 1);
  for (auto _ : state) {
    for (size_t y = 0; y < height; ++y)
      benchmark::DoNotOptimize(Encode(std::span(pixels).subspan(y * width, width), out));
  }
  state.counters["encoded_input_bytes_per_s"] =
      benchmark::Counter(double(width * height), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncodeLines<formats::encode_pcx_line>)->Name("BM_EncodePcx1024x768")->Arg(kPainted)->Arg(kNoise);
BENCHMARK(BM_EncodeLines<formats::encode_ogf_line>)->Name("BM_EncodeOgf1024x768")->Arg(kPainted)->Arg(kNoise);

// The whole machine in a scratch directory.
struct Bench {
  // The process number keeps the scratch files of simultaneous runs apart.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mavrok-bench-" + std::to_string(::getpid()));
  std::unique_ptr<platform::Machine> pc;
  Bench() {
    std::filesystem::create_directories(dir);
    platform::MachineOptions o;
    o.dos_root = dir;
    pc = std::make_unique<platform::Machine>(o);
  }
  ~Bench() {
    // The machine is destroyed first, while its DOS root still exists.
    pc.reset();
    std::filesystem::remove_all(dir);
  }
  void mode(uint16_t number) {
    platform::Regs r;
    // VESA numbers need function 0x4F02 with the mode in BX; the older ones fit in AL with AH
    // zero.
    if (number >= 0x100) r.ax = 0x4F02, r.bx = number;
    else r.ax = number;
    pc->int10(r);
  }
  bool call(bool (*routine)(platform::Machine&, platform::Args), const char* name) {
    const platform::Value arg{std::string(name)};
    return routine(*pc, platform::Args(&arg, 1));
  }
};

// The test file is put together in memory as header, encoded lines, palette mark and palette, then
// written where the machine can open it by its DOS name.
void BM_RestPcxVesa107(benchmark::State& state) {
  Bench bench;
  const size_t width = 1280, height = 1024;
  formats::PcxHeader h;
  h.bits_per_pixel = 8;
  // The header holds the last column and row, not the size, so 1280 pixels are stored as 1279.
  h.xmax.set(width - 1);
  h.ymax.set(height - 1);
  h.planes = 1;
  h.bytes_per_line.set(width);
  Bytes file(sizeof h);
  std::memcpy(file.data(), &h, sizeof h);
  const Bytes lines = encode_pcx(picture(width, height, 3), width);
  file.insert(file.end(), lines.begin(), lines.end());
  // The byte 0x0C announces the 256-colour palette that closes a PCX file, 256 entries of three
  // bytes.
  file.push_back(0x0C);
  // Only the 768 added bytes get the value 0x80, which makes every colour the same grey.
  file.resize(file.size() + 768, 0x80);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the machine reads it.
  std::ofstream(bench.dir / "BIG.PCX", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  bench.mode(0x107);
  for (auto _ : state) {
    if (!bench.call(formats::RESTPCX, "BIG.PCX")) state.SkipWithError("RESTPCX failed");
  }
  state.counters["decoded_bytes_per_s"] =
      benchmark::Counter(double(width * height), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RestPcxVesa107)->Unit(benchmark::kMillisecond);

template <bool (*Save)(platform::Machine&, platform::Args)>
void BM_SaveMode13(benchmark::State& state) {
  Bench bench;
  bench.mode(0x13);
  const Bytes pixels = picture(320, 200, 4);
  // The 320 x 200 picture is 64,000 bytes and fits the 64 KB window in one write.
  bench.pc->memory().write(0xA000, 0, pixels);
  for (auto _ : state) {
    if (!bench.call(Save, "OUT.PIC")) state.SkipWithError("the writer failed");
  }
  state.counters["screen_bytes_per_s"] =
      benchmark::Counter(double(pixels.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SaveMode13<formats::SAVEPCX>)->Name("BM_SavePcxMode13")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveMode13<formats::SAVEOGF>)->Name("BM_SaveOgfMode13")->Unit(benchmark::kMicrosecond);

}  // namespace
