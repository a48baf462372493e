#include "display/mode_detection.h"

#include "platform/data_area.h"
#include "platform/regs.h"

namespace display {
namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Regs;

bool is_picture_bios_mode(uint16_t mode) { return (mode >= 0x04 && mode <= 0x07) || (mode >= 0x0D && mode <= 0x13); }

}  // namespace

std::optional<DisplayMode> detect_bios_display_mode(Machine& pc) {
  const uint8_t mode = bios_video_mode(pc);
  if (!is_picture_bios_mode(mode)) return std::nullopt;
  return DisplayMode(mode);
}

std::optional<DisplayMode> detect_display_mode(Machine& pc, FarPtr info256) {
  Regs r;
  r.ax = 0x4F00;
  r.es = info256.seg;
  r.di = info256.off;
  pc.int10(r);
  if (r.ax == 0x004F) {
    Regs q;
    q.ax = 0x4F03;
    pc.int10(q);
    if (q.bx >= 0x100 && q.bx <= 0x107) return DisplayMode(q.bx);
  }
  return detect_bios_display_mode(pc);
}

std::optional<DisplayMode> detect_display_mode(Machine& pc) {
  platform::Scratch info(pc.data(), 256);
  return detect_display_mode(pc, info.ptr());
}

uint8_t bios_video_mode(Machine& pc) {
  Regs r;
  r.ah = 0x0F;
  pc.int10(r);
  return r.al;
}

}  // namespace display
