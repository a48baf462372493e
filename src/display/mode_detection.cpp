/*
 * Finds the current picture mode by asking the VESA BIOS first and falling back to the BIOS mode
 * byte when that gives no number in the VESA range.
 */
#include "display/mode_detection.h"

#include "display/bios_calls.h"
#include "platform/data_area.h"
#include "platform/regs.h"

namespace display {
namespace {

using platform::FarPtr;
using platform::Machine;
using platform::Regs;

// These ranges match the mode table's rows below 0x100, so mode_geometry finds a row for each
// accepted mode.
bool is_picture_bios_mode(uint16_t mode) { return (mode >= 0x04 && mode <= 0x07) || (mode >= 0x0D && mode <= 0x13); }

}  // namespace

std::optional<DisplayMode> detect_bios_display_mode(Machine& pc) {
  const uint8_t mode = bios_video_mode(pc);
  if (!is_picture_bios_mode(mode)) return std::nullopt;
  return DisplayMode(mode);
}

std::optional<DisplayMode> detect_display_mode(Machine& pc, FarPtr info256) {
  const std::optional<uint16_t> vesa_mode = bios::current_vesa_mode(pc, info256);
  // In a standard mode the VESA answer can be a number such as 0x0013, which fails this test and
  // leaves the decision to the mode byte.
  if (vesa_mode && *vesa_mode >= 0x100 && *vesa_mode <= 0x107) return DisplayMode(*vesa_mode);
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
