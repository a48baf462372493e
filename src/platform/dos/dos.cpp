#include "platform/dos/dos.h"

#include "platform/dos/calls.h"
#include "platform/machine.h"

namespace platform {

Dos::Dos(Machine& pc) : pc_(pc), directories_(pc.options().dos_root) {
  for (uint16_t h = 0; h < kFirstFileHandle; ++h) handles_[h].kind = Handle::Kind::Device;
  set_memory_top(kMemoryTop);
  write_psp();
}

// The few PSP fields a program may look at: INT 20h at its start, the top of memory, and an
// empty command tail where the default transfer area also lies.
void Dos::write_psp() {
  Memory& m = pc_.memory();
  m.write8(kPspSegment, 0x00, 0xCD);
  m.write8(kPspSegment, 0x01, 0x20);
  m.write16(kPspSegment, 0x02, kMemoryTop);
  m.write8(kPspSegment, 0x80, 0x00);
  m.write8(kPspSegment, 0x81, 0x0D);
}

Dos::~Dos() { close_all(); }

void Dos::int21(Regs& r) {
  r.carry = false;
  switch (r.ah) {
    case 0x06: return direct_console(r);
    case 0x19: r.al = 2; return;  // current drive: C:
    case 0x1A: dta_ = {r.ds, r.dx}; return;
    case 0x2C: return time_of_day(r);
    case 0x2F:
      r.es = dta_.seg;
      r.bx = dta_.off;
      return;
    case 0x30:
      r.ax = 0x0005;
      r.bx = 0xFF00;
      r.cx = 0;
      return;  // DOS 5.0
    case 0x3C: return create(r);
    case 0x3D: return open(r);
    case 0x3E: return close(r);
    case 0x3F: return read(r);
    case 0x40: return write(r);
    case 0x42: return seek(r);
    case 0x48: return allocate(r);
    case 0x49: return release(r);
    case 0x4A: return resize(r);
    case 0x4C: close_all(); throw ProgramExit{r.al};
    case 0x4E: return find_first(r);
    case 0x4F: return find_next(r);
    case 0x59:
      r.ax = last_error_;
      r.bx = 0;
      r.ch = 0;
      return;
    default: fail(r, dos::error::kInvalidFunction); return;
  }
}

bool Dos::fail(Regs& r, uint16_t code) {
  r.carry = true;
  r.ax = code;
  last_error_ = code;
  return false;
}

// A zero-terminated path in modelled memory; its offset wraps inside the segment as the
// 8086's string instructions do.
std::string Dos::read_path(uint16_t seg, uint16_t off, bool& too_long) {
  std::string path;
  too_long = false;
  for (size_t i = 0; i <= dos::HostDirectories::kMaxPath; ++i) {
    uint8_t c = pc_.memory().read8(seg, uint16_t(off + i));
    if (c == 0) return path;
    path.push_back(char(c));
  }
  too_long = true;
  return path;
}

void Dos::direct_console(Regs& r) {
  if (r.dl != 0xFF) {
    r.al = r.dl;  // output: the modelled console has no character device to show it on
    return;
  }
  std::optional<uint8_t> key = pc_.keyboard().pop();
  r.zero = !key.has_value();
  r.al = key.value_or(0);
}

void Dos::time_of_day(Regs& r) {
  TimeOfDay t = pc_.clock().now();
  r.ch = t.hour;
  r.cl = t.minute;
  r.dh = t.second;
  r.dl = t.hundredths;
}

}  // namespace platform
