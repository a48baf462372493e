// The adapter's hot paths: line transfers into A000 and the scan-out of a large frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/adapters/vga.h"
#include "platform/bios/bios_modes.h"
#include "platform/bios/mode_programming.h"
#include "platform/memory.h"
#include "platform/ports.h"

namespace {

using namespace platform;

// The memory and the ports are declared before the adapter attached to them, so they are built
// first and destroyed last.
struct Card {
  explicit Card(uint16_t mode) {
    vga.attach(memory, ports);
    svga_load_mode_registers(ports, *find_bios_mode(Profile::Svga, mode));
    for (int i = 0; i < 256; ++i) {
      // Port 0x3C8 selects the palette entry, and the three writes to 0x3C9 fill its red, green
      // and blue. Values wrap at 8 bits: entry 100 gets 100, 200 and 44.
      ports.out(0x3C8, uint8_t(i));
      for (int c = 0; c < 3; ++c) ports.out(0x3C9, uint8_t(i * (c + 1)));
    }
  }
  Memory memory;
  PortBus ports;
  Vga vga{VgaVariant::Svga};
};

std::vector<uint8_t> test_line(size_t n) {
  std::vector<uint8_t> line(n);
  for (size_t i = 0; i < n; ++i) line[i] = uint8_t(i * 13 + 1);
  return line;
}

// Writes every line of a packed 256-colour screen through window A, as the display surface does.
void write_frame(Card& card, const std::vector<uint8_t>& line, int height) {
  // No bank of the frame has this number, so the first chunk sets the window, even when an earlier
  // frame left it on the last bank.
  uint16_t window = 0xFFFF;
  for (int y = 0; y < height; ++y) {
    const uint32_t a = uint32_t(y) * uint32_t(line.size());
    size_t done = 0;
    while (done < line.size()) {
      const uint32_t at = a + uint32_t(done);
      if (at >> 16 != window) {
        window = uint16_t(at >> 16);
        vga_set_window(card.ports, 0, window);
      }
      const size_t n = std::min(line.size() - done, size_t(0x10000 - (at & 0xFFFF)));
      card.memory.write(0xA000, uint16_t(at & 0xFFFF), std::span(line).subspan(done, n));
      done += n;
    }
  }
}

void BM_PlanarLineWrite(benchmark::State& state) {
  Card card(0x12);
  const auto line = test_line(1280);  // 320 bytes for each of the four planes
  for (auto _ : state) {
    for (uint8_t p = 0; p < 4; ++p) {
      // The low byte picks sequencer register 2, the map mask, and the high byte enables one
      // plane: p = 2 gives 0x0402.
      card.ports.outw(0x3C4, uint16_t(0x02 | (1 << p) << 8));
      card.memory.write(0xA000, 800, std::span(line).subspan(p * 320u, 320));
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 1280);
}
BENCHMARK(BM_PlanarLineWrite);

void BM_PlanarWideLineWrite(benchmark::State& state) {
  Card card(0x106);
  const auto line = test_line(1280);
  for (auto _ : state) card.memory.write(0xA000, 160, line);
  state.SetBytesProcessed(int64_t(state.iterations()) * 1280);
}
BENCHMARK(BM_PlanarWideLineWrite);

void BM_VesaLineWrite(benchmark::State& state) {
  Card card(0x107);
  const auto line = test_line(1280);
  for (auto _ : state) card.memory.write(0xA000, 1280, line);
  state.SetBytesProcessed(int64_t(state.iterations()) * 1280);
}
BENCHMARK(BM_VesaLineWrite);

void BM_Scanout1280x1024x256(benchmark::State& state) {
  Card card(0x107);
  // Filled once before the loop, so the writes stay out of the figure.
  write_frame(card, test_line(1280), 1024);
  for (auto _ : state) benchmark::DoNotOptimize(card.vga.scanout());
}
BENCHMARK(BM_Scanout1280x1024x256)->Unit(benchmark::kMillisecond);

void BM_Scanout1280x1024x16(benchmark::State& state) {
  Card card(0x106);
  for (auto _ : state) benchmark::DoNotOptimize(card.vga.scanout());
}
BENCHMARK(BM_Scanout1280x1024x16)->Unit(benchmark::kMillisecond);

void BM_Scanout640x480x16(benchmark::State& state) {
  Card card(0x12);
  for (auto _ : state) benchmark::DoNotOptimize(card.vga.scanout());
}
BENCHMARK(BM_Scanout640x480x16)->Unit(benchmark::kMillisecond);

void BM_ScanoutText80x25(benchmark::State& state) {
  Card card(0x03);
  // 80 x 25 cells of two bytes: even offsets receive characters, odd ones attributes.
  for (uint32_t i = 0; i < 4000; ++i) card.memory.write_phys(0xB8000 + i, uint8_t(i * 7));
  for (auto _ : state) benchmark::DoNotOptimize(card.vga.scanout());
}
BENCHMARK(BM_ScanoutText80x25)->Unit(benchmark::kMillisecond);

void BM_FrameWrittenAndScannedOut(benchmark::State& state) {
  Card card(0x107);
  const auto line = test_line(1280);
  for (auto _ : state) {
    // Unlike in the scan-out benchmarks above, the writes and their bank switches are timed too:
    // 1280 x 1024 bytes span 20 banks.
    write_frame(card, line, 1024);
    benchmark::DoNotOptimize(card.vga.scanout());
  }
}
BENCHMARK(BM_FrameWrittenAndScannedOut)->Unit(benchmark::kMillisecond);

}  // namespace
