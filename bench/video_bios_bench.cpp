// What the video BIOS costs the program: a mode set per picture (clearing the screen, loading the
// palette, the DAC and the text font) and the title line written character by character.
#include <benchmark/benchmark.h>

#include "platform/machine.h"

namespace {

using platform::Machine;
using platform::Profile;
using platform::Regs;

void int10(Machine& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.int10(r);
}

void BM_ModeSet(benchmark::State& state) {
  Machine pc{Profile::Svga};
  const uint16_t mode = uint16_t(state.range(0));
  for (auto _ : state) {
    if (mode >= 0x100) int10(pc, 0x4F02, mode);
    else int10(pc, mode);
  }
}
BENCHMARK(BM_ModeSet)->Arg(0x03)->Arg(0x12)->Arg(0x13)->Arg(0x101)->Arg(0x107)->Unit(benchmark::kMicrosecond);

// The title "BILD: " and a file name: 18 characters through 02h and 09h.
void BM_TitleLine(benchmark::State& state) {
  Machine pc{Profile::Svga};
  const uint16_t mode = uint16_t(state.range(0));
  if (mode >= 0x100) int10(pc, 0x4F02, mode);
  else int10(pc, mode);
  for (auto _ : state) {
    for (uint8_t i = 0; i < 18; ++i) {
      int10(pc, 0x0200, 0, 0, uint16_t(24 << 8 | (10 + i)));
      int10(pc, uint16_t(0x0900 | ('A' + i)), 0x41, 1);
    }
  }
  state.SetItemsProcessed(state.iterations() * 18);
}
BENCHMARK(BM_TitleLine)->Arg(0x03)->Arg(0x04)->Arg(0x12)->Arg(0x13)->Arg(0x101)->Arg(0x104);

void BM_DacBlockAndGrey(benchmark::State& state) {
  Machine pc{Profile::Vga};
  int10(pc, 0x13);
  for (auto _ : state) {
    Regs r;
    r.ax = 0x1012;
    r.cx = 256;
    r.es = 0x0800;
    pc.int10(r);
    int10(pc, 0x101B, 0, 256);
  }
}
BENCHMARK(BM_DacBlockAndGrey);

}  // namespace
