#include "display/modes.h"

#include <array>

#include "display/bios_calls.h"
#include "display/mode_table.h"
#include "platform/adapters/hercules.h"
#include "platform/bios/bios_data.h"
#include "platform/bios/bios_modes.h"

namespace display {
namespace {

namespace bd = platform::bios_data;
using platform::Hercules;
using platform::Machine;
using platform::Regs;
using namespace platform::hercules_port;
constexpr uint8_t kLightPenHigh = 16, kLightPenLow = 17;  // the 6845's light-pen address

// A card whose status bit never changes (a VGA in mode 7, a card without graphics) must not
// hold a wait for ever. A real card changes the bit every 20 ms, some 20,000 slow ISA reads;
// the bound leaves room for three frames there and costs a few milliseconds in the model.
constexpr int kStatusPollLimit = 65536;

// The light-pen address lies between the displayed areas of the two CRT tables.
constexpr uint16_t kGraphicsThreshold = 0x0B8D;

constexpr std::array<uint8_t, 16> kGraphicsCrtc = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57,
                                                   0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 16> kTextCrtc = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                               0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};

// Polls until bit 7 of the status port reads as wanted; false when the bound ran out.
bool wait_for_retrace_bit(Machine& pc, bool set) {
  for (int i = 0; i < kStatusPollLimit; ++i)
    if (((pc.in(kStatus)&Hercules::kNoVerticalSync) != 0) == set) return true;
  return false;
}

// Ends on the fifth change of bit 7 from 1 to 0; gives up at the first wait that runs out.
void frame_wait(Machine& pc) {
  for (int i = 0; i < 5; ++i)
    if (!wait_for_retrace_bit(pc, true) || !wait_for_retrace_bit(pc, false)) return;
}

void load_crtc(Machine& pc, const std::array<uint8_t, 16>& table) {
  for (uint8_t r = 0; r < table.size(); ++r) {
    pc.out(kCrtcIndex, r);
    pc.out(kCrtcData, table[r]);
  }
}

uint8_t read_crtc(Machine& pc, uint8_t index) {
  pc.out(kCrtcIndex, index);
  return pc.in(kCrtcData);
}

}  // namespace

bool is_vesa_answer(uint16_t ax) { return (ax & 0xFF) == 0x4F; }

bool hercules_graphics_test(Machine& pc) {
  pc.out(kLightPenClear, 0);
  if (!wait_for_retrace_bit(pc, false) || !wait_for_retrace_bit(pc, true)) return false;
  pc.cli();
  const bool latched = wait_for_retrace_bit(pc, false);
  if (latched) pc.out(kLightPenSet, 0);
  pc.sti();
  if (!latched) return false;
  const uint16_t address = uint16_t(read_crtc(pc, kLightPenHigh) << 8 | read_crtc(pc, kLightPenLow));
  return address >= kGraphicsThreshold;
}

void GRAPHMODE(Machine& pc, platform::Args) {
  pc.out(kConfiguration, Hercules::kAllowGraphics | Hercules::kMapPage1);
  pc.out(kModeControl, Hercules::kGraphics | Hercules::kBlink);  // video off
  load_crtc(pc, kGraphicsCrtc);
  pc.memory().fill16(kHerculesSegment, 0, 0x0000, 0x8000);  // both pages
  frame_wait(pc);
  pc.out(kModeControl, Hercules::kGraphics | Hercules::kVideoOn | Hercules::kBlink);  // page 0 shown
}

void TEXTMODE(Machine& pc, platform::Args) {
  pc.out(kConfiguration, 0x00);
  pc.out(kModeControl, 0x00);
  load_crtc(pc, kTextCrtc);
  pc.memory().fill16(kHerculesSegment, 0, 0x0720, 0x4000);
  frame_wait(pc);
  pc.out(kModeControl, Hercules::kVideoOn);  // text, blink off
  pc.memory().write16(bd::kSegment, bd::kColumns, 80);
}

void HERCCLS(Machine& pc, platform::Args) {
  pc.memory().fill16(kHerculesSegment, 0, 0x0000, 0x4000);  // page 0
}

void VIMODE(Machine& pc, platform::Args args) {
  Regs r;
  r.ah = 0x00;
  r.al = uint8_t(platform::arg_int16(args, 0));
  pc.int10(r);
}

int GMODE(Machine& pc, platform::Args) { return pc.memory().read8(bd::kSegment, bd::kVideoMode); }

bool ISVESA(Machine& pc, platform::Args) {
  platform::Scratch info(pc.data(), 256);
  return is_vesa_answer(bios::vesa_controller_info(pc, info.ptr()));
}

void SVESAMODE(Machine& pc, platform::Args args) {
  const int16_t mode = platform::arg_int16(args, 0);
  if (mode < 0 || !platform::is_vesa_number(uint16_t(mode))) return;
  Regs r;
  r.ax = 0x4F02;
  r.bx = uint16_t(mode);  // bit 15 clear: the BIOS clears video memory
  pc.int10(r);
}

bool ISHGMODE(Machine& pc, platform::Args) { return hercules_graphics_test(pc); }

void SCRNPRNT(Machine& pc, platform::Args) { pc.int5(); }

}  // namespace display
