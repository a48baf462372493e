// Scan-out of the CGA and Hercules screens (what every shown frame costs) and the status
// polls of a Hercules frame wait.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/adapters/cga.h"
#include "platform/adapters/hercules.h"
#include "platform/bios/bios_modes.h"
#include "platform/bios/mode_programming.h"
#include "platform/memory.h"
#include "platform/ports.h"

namespace {

using namespace platform;

// The card has to be attached before the mode is loaded, because the register writes go through
// these ports. Memory and ports are declared ahead of it and so are destroyed after it.
struct CgaCard {
  explicit CgaCard(uint16_t mode) {
    cga.attach(memory, ports);
    cga_load_mode_registers(ports, *find_bios_mode(Profile::Cga, mode));
    // The multiplier 7 is odd, so 256 bytes in a row hold 256 different values: 3, 10, 17 and so
    // on, wrapping from 255 at i = 36 to 6.
    for (uint32_t i = 0; i < Cga::kVramSize; ++i) memory.write_phys(0xB8000 + i, uint8_t(i * 7 + 3));
  }
  Memory memory;
  PortBus ports;
  Cga cga;
};

struct HerculesCard {
  explicit HerculesCard(bool graphics) {
    card.attach(memory, ports);
    hercules_load_text_registers(ports);
    // Graphics is set up on top of the text registers, whose CRTC values the loop then overwrites.
    if (graphics) {
      constexpr std::array<uint8_t, 16> table = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57,
                                                 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
      ports.out(0x3BF, 0x03);
      for (uint8_t r = 0; r < 16; ++r) {
        // The first port selects a register and the second fills it, so the pair must stay in this
        // order.
        ports.out(0x3B4, r);
        ports.out(0x3B5, table[r]);
      }
      ports.out(0x3B8, 0x2A);
    }
    for (uint32_t i = 0; i < 0x8000; ++i) memory.write_phys(0xB0000 + i, uint8_t(i * 7 + 3));
  }
  Memory memory;
  PortBus ports;
  Hercules card;
};

void BM_CgaScanout(benchmark::State& state) {
  CgaCard card(uint16_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(card.cga.scanout());
}
BENCHMARK(BM_CgaScanout)->Arg(3)->Arg(4)->Arg(6);

void BM_HerculesScanout(benchmark::State& state) {
  HerculesCard card(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(card.card.scanout());
}
BENCHMARK(BM_HerculesScanout)->Arg(0)->Arg(1);

// Five frames of retrace edges, as the Hercules mode switches wait for them.
void BM_HerculesFrameWait(benchmark::State& state) {
  // A poll loop ends only when the status bit changes between reads.
  HerculesCard card(true);
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      while (!(card.ports.in(0x3BA) & 0x80)) {}
      while (card.ports.in(0x3BA) & 0x80) {}
    }
  }
}
BENCHMARK(BM_HerculesFrameWait);

}  // namespace
