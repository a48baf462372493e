// Line transfers into video memory and the buffered picture input, in bytes per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "display/graphics_registers.h"
#include "display/line_buffer.h"
#include "display/mode_table.h"
#include "display/picture_input.h"
#include "display/scanlines.h"
#include "display/vesa_window.h"
#include "platform/dos/calls.h"
#include "platform/machine.h"

namespace {

using platform::Machine;

// For low modes only AL is set, so the call relies on AH being zero in a fresh Regs, which is the
// BIOS function to set a mode.
void set_mode(Machine& pc, uint16_t mode) {
  platform::Regs r;
  if (mode >= 0x100) {
    r.ax = 0x4F02;
    r.bx = mode;
  } else {
    r.al = uint8_t(mode);
  }
  pc.int10(r);
}

// A whole screen written line by line in one mode.
void BM_WriteScreen(benchmark::State& state) {
  const auto mode = display::DisplayMode(state.range(0));
  Machine pc{platform::Profile::Svga};
  set_mode(pc, mode);
  const display::ModeGeometry& g = *display::mode_geometry(mode);
  const uint16_t b = g.bytes_per_line;
  // The buffer holds the bytes of all planes for one line: 80 bytes and 4 planes would make 320.
  std::vector<uint8_t> line(size_t(b) * g.planes, 0x5A);
  const display::ScreenPlacement placement{0, 0, b, g.lines};
  for (auto _ : state) {
    // The last frame may have left the window on a later bank, so each round goes back to bank 0
    // and starts a new record of it. That same record is passed to every line written.
    display::VesaWindowState window;
    display::set_vesa_window(pc, 0, window);
    for (int k = 0; k < g.lines; ++k) display::write_scanline(pc, g, line, b, placement, k, window);
    display::reset_graphics_controller(pc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()) * g.lines);
}
BENCHMARK(BM_WriteScreen)->Arg(0x12)->Arg(0x13)->Arg(0x101)->Arg(0x104)->Arg(0x107)->Arg(0x06);

void BM_ReadScreen(benchmark::State& state) {
  const auto mode = display::DisplayMode(state.range(0));
  Machine pc{platform::Profile::Svga};
  set_mode(pc, mode);
  const display::ModeGeometry& g = *display::mode_geometry(mode);
  std::vector<uint8_t> out(display::kLineBufferSize);
  // The reader's own byte counts are added up over all rounds, so the total is not multiplied by
  // the iterations below.
  size_t bytes = 0;
  for (auto _ : state)
    for (int y = 0; y < g.lines; ++y) bytes += display::read_scanline(pc, g, y, out);
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_ReadScreen)->Arg(0x12)->Arg(0x13);

// next_picture_byte over a 4 MB file, refilled by DOS reads of 65,520 bytes.
void BM_NextPictureByte(benchmark::State& state) {
  namespace fs = std::filesystem;
  // The six X characters are replaced in place by mkdtemp, so dir holds the real name only after
  // that call.
  std::string dir = (fs::temp_directory_path() / "mavrok-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::vector<char> content(4 << 20);
  // The factor 13 is odd, so all 256 byte values occur, 0 and 255 among them.
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 13);
  std::ofstream(fs::path(dir) / "BIG.PCX", std::ios::binary).write(content.data(), std::streamsize(content.size()));
  auto options = Machine::options_for(platform::Profile::Vga);
  options.dos_root = dir;
  Machine pc{options};
  uint64_t sum = 0;
  for (auto _ : state) {
    auto handle = platform::dos::open_read(pc, "BIG.PCX");
    auto input = display::open_picture_input(pc, *handle);
    // A negative result marks the end. A zero byte is data and must not stop the loop.
    for (int b; (b = display::next_picture_byte(pc, *input)) >= 0;) sum += unsigned(b);
    // The input goes before the handle it was opened on.
    display::close_picture_input(pc, *input);
    platform::dos::close(pc, *handle);
  }
  // Using the sum keeps the compiler from dropping the byte reads.
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_NextPictureByte);

}  // namespace
