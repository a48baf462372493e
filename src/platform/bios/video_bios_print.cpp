// INT 5, print screen: the screen goes to the printer the host attached.
#include "platform/bios/video_bios_internal.h"
#include "platform/machine.h"

namespace platform::vbios {

namespace bd = bios_data;

void print_screen(Machine& pc) {
  Memory& m = pc.memory();
  if (m.read8(bd::kPrintStatusSegment, 0) == bd::kPrintBusy) return;  // already printing
  m.write8(bd::kPrintStatusSegment, 0, bd::kPrintBusy);
  Printer* printer = pc.printer();
  const bool ok = printer && printer->print(pc.scanout());
  m.write8(bd::kPrintStatusSegment, 0, ok ? bd::kPrintDone : bd::kPrintFailed);
}

}  // namespace platform::vbios
