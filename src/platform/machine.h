#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/adapter_table.h"
#include "platform/adapters/adapter.h"
#include "platform/data_area.h"
#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "platform/frame.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/profile.h"
#include "platform/regs.h"

namespace platform {

class Dos;
class VideoBios;
class Machine;

// The host's side of the console: where the screen is shown and real keys come from.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;
  // A program starts waiting for a key (screenshots are taken here).
  virtual void key_wait_started(Machine&) {}
  // A routine the program called has returned: show what changed (cheap when nothing did).
  virtual void routine_returned(Machine&) {}
  // No key is queued: show the screen, put host keys into the keyboard queue, and return within
  // max_ms. wait_has_limit says whether the waiting program gives up after a display time.
  virtual void idle(Machine& pc, int max_ms, bool wait_has_limit) = 0;
};

// INT 21h function 4Ch ends the program by throwing this; the host catches it.
struct ProgramExit {
  int code = 0;
};

struct MachineOptions {
  Profile profile = Profile::Svga;
  std::filesystem::path dos_root;    // DOS's current directory; empty: the host's current directory
  std::shared_ptr<Clock> clock;      // empty: the host's time of day
  std::shared_ptr<Printer> printer;  // empty: no printer attached
  bool mouse_driver = false;         // sets vector 33h and the EGA Register Interface (INT 10h F2h)
};

// The modelled PC: memory, ports, one display adapter, the video BIOS, DOS, clock and keyboard.
// A test builds one in a line: platform::Machine pc{platform::Profile::Vga};
class Machine {
 public:
  static MachineOptions options_for(Profile profile) {
    MachineOptions o;
    o.profile = profile;
    return o;
  }
  explicit Machine(MachineOptions options = {});
  explicit Machine(Profile profile) : Machine(options_for(profile)) {}
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Profile profile() const { return options_.profile; }
  // What the BIOS and the host know of this adapter (platform/adapter_table.h).
  const AdapterRow& adapter_row() const { return *row_; }
  const MachineOptions& options() const { return options_; }
  Memory& memory() { return memory_; }
  PortBus& ports() { return ports_; }
  Clock& clock() { return *clock_; }
  KeyboardQueue& keyboard() { return keyboard_; }
  DataArea& data() { return data_; }
  Adapter& adapter() { return *adapter_; }
  const Adapter& adapter() const { return *adapter_; }
  Dos& dos() { return *dos_; }
  VideoBios& bios() { return *bios_; }
  Printer* printer() { return options_.printer.get(); }

  uint8_t in(uint16_t port) { return ports_.in(port); }
  void out(uint16_t port, uint8_t value) { ports_.out(port, value); }
  void outw(uint16_t port, uint16_t value) { ports_.outw(port, value); }
  // No interrupt handler runs in the model; the flag only records what a routine asked for.
  void cli() { interrupts_enabled_ = false; }
  void sti() { interrupts_enabled_ = true; }
  bool interrupts_enabled() const { return interrupts_enabled_; }

  void int10(Regs& r);
  void int21(Regs& r);
  void int5();

  Frame scanout() const { return adapter_->scanout(); }
  std::optional<PaletteFrame> palette_scanout() const { return adapter_->palette_scanout(); }
  // Changes whenever video memory or an adapter register may have changed.
  uint64_t screen_generation() const { return memory_.device_write_count() + ports_.out_count(); }

  void set_host(ConsoleHost* host) { host_ = host; }
  ConsoleHost* host() { return host_; }
  void key_wait_started();
  void routine_returned() {
    if (host_) host_->routine_returned(*this);
  }
  // Without a host a wait with a display time sleeps on the clock, and a wait without one gets Esc.
  void idle(int max_ms, bool wait_has_limit);

 private:
  MachineOptions options_;
  const AdapterRow* row_;
  Memory memory_;
  OpenBus open_bus_;  // the video address range that the adapter leaves undecoded
  PortBus ports_;
  std::shared_ptr<Clock> clock_;
  KeyboardQueue keyboard_;
  DataArea data_;
  std::unique_ptr<Adapter> adapter_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<VideoBios> bios_;
  ConsoleHost* host_ = nullptr;
  bool interrupts_enabled_ = true;
};

}  // namespace platform
