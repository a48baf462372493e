// libFuzzer harness for the PCX and OGF readers. The input is a picture file followed by two
// option bytes: the reader (bit 0 of the second-last byte: PCX or OGF) and the screen (the last
// byte picks a row of kScreens). Every input runs on a fresh machine over a scratch directory.
// Build and run: fuzz/build_formats_fuzz.sh (clang with libFuzzer, AddressSanitizer, UBSan).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "display/modes.h"
#include "formats/ogf.h"
#include "formats/pcx.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

struct Screen {
  platform::Profile profile;
  uint16_t mode;
};
constexpr Screen kScreens[] = {
    {platform::Profile::Svga, 0x13}, {platform::Profile::Svga, 0x12}, {platform::Profile::Svga, 0x101},
    {platform::Profile::Svga, 0x0D}, {platform::Profile::Svga, 0x11}, {platform::Profile::Svga, 0x104},
    {platform::Profile::Svga, 0x107}, {platform::Profile::Cga, 0x04}, {platform::Profile::Cga, 0x06},
    {platform::Profile::Ega, 0x10}, {platform::Profile::Hercules, 0x07},
};

// A BIOS or VESA mode; mode 7 on the Hercules card is its graphics mode.
void set_mode(platform::Machine& pc, uint16_t mode) {
  platform::Regs r;
  if (mode == 0x07 && pc.profile() == platform::Profile::Hercules) {
    display::GRAPHMODE(pc, {});
    return;
  }
  if (mode >= 0x100) {
    r.ax = 0x4F02;
    r.bx = mode;
  } else {
    r.ax = mode;
  }
  pc.int10(r);
}

const std::filesystem::path& scratch_directory() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("mavrok-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool ogf = data[size - 2] & 1;
  const Screen& screen = kScreens[data[size - 1] % std::size(kScreens)];
  {
    std::ofstream out(scratch_directory() / "FUZZ.BIN", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size - 2));
  }
  platform::MachineOptions options = platform::Machine::options_for(screen.profile);
  options.dos_root = scratch_directory();
  platform::Machine pc(options);
  set_mode(pc, screen.mode);
  const platform::Value name{std::string("FUZZ.BIN")};
  (ogf ? formats::RESTOGF : formats::RESTPCX)(pc, platform::Args(&name, 1));
  if (pc.dos().open_files() != 0) std::abort();  // a reader left its file open
  return 0;
}
