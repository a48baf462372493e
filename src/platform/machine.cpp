/*
 * Builds the modelled PC from its options and passes interrupt calls to the BIOS and DOS objects,
 * and key waits to the host when one is attached.
 */
#include "platform/machine.h"

#include "platform/bios/video_bios.h"
#include "platform/dos/dos.h"

namespace platform {

Machine::Machine(MachineOptions options)
    : options_(std::move(options)),
      row_(&platform::adapter_row(options_.profile)),
      clock_(options_.clock ? options_.clock : std::make_shared<SystemClock>()),
      data_(memory_),
      adapter_(row_->make()) {
  if (options_.dos_root.empty()) options_.dos_root = std::filesystem::current_path();
  // Conventional memory ends at A000; the adapter decodes its own part of A000-BFFFF.
  memory_.map(0xA0000, 0xBFFFF, &open_bus_);
  // This must follow the open-bus mapping: the last map call for a page wins, so the other order
  // would cut the adapter off.
  adapter_->attach(memory_, ports_);
  // The Dos constructor runs while bios_ is still null.
  dos_ = std::make_unique<Dos>(*this);
  bios_ = std::make_unique<VideoBios>(*this);
  bios_->power_on();
}

Machine::~Machine() = default;

void Machine::int10(Regs& r) { bios_->int10(r); }
void Machine::int21(Regs& r) { dos_->int21(r); }
void Machine::int5() { bios_->int5(); }

void Machine::key_wait_started() {
  if (host_) host_->key_wait_started(*this);
}

void Machine::idle(int max_ms, bool wait_has_limit) {
  if (host_) {
    host_->idle(*this, max_ms, wait_has_limit);
  } else if (wait_has_limit) {
    clock_->sleep_ms(max_ms);
  } else {
    keyboard_.push_char(27);
  }
}

}  // namespace platform
