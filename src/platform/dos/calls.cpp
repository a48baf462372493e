/*
 * Packs typed arguments into registers and unpacks the answers, keeping no state of its own.
 * Requests with a name go through call_with_name, which places the text where DS:DX can reach it,
 * and then through call like nearly all others. A search leaves its result in the transfer area,
 * so find_next must follow a find_first with that area still intact.
 */
#include "platform/dos/calls.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform::dos {

namespace {

// Works on a copy: the caller's registers stay as filled in, and the answer is only in the
// returned set.
Regs call(Machine& pc, Regs r) {
  pc.int21(r);
  return r;
}

// A DOS call that takes a zero-terminated name at DS:DX. A name longer than any DOS path is cut
// in its block, and DOS then refuses the still too long path.
Regs call_with_name(Machine& pc, Regs r, std::string_view name) {
  constexpr size_t kLongestBlock = 512;
  // One byte more for the closing zero: a name of 12 characters takes 13. The block is a local, so
  // it lasts until DOS has read the name.
  Scratch block(pc.data(), std::min(name.size() + 1, kLongestBlock));
  FarPtr p = block.put_string(name);
  r.ds = p.seg;
  r.dx = p.off;
  return call(pc, r);
}

// With carry set AX holds an error code, which must not pass for a handle, count or segment.
std::optional<uint16_t> ax_unless_carry(const Regs& r) {
  if (r.carry) return std::nullopt;
  return r.ax;
}

// Read (3Fh) or write (40h): count bytes between the handle and DS:DX; AX the bytes moved.
std::optional<uint16_t> transfer(Machine& pc, uint8_t function, uint16_t handle, FarPtr buffer, uint16_t count) {
  Regs r;
  r.ah = function;
  r.bx = handle;
  r.cx = count;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  return ax_unless_carry(call(pc, r));
}

// Carry is tested before the transfer area is read, since after a failed search an earlier name
// could still stand there.
std::optional<std::string> found_name(Machine& pc, const Regs& r) {
  if (r.carry) return std::nullopt;
  FarPtr d = get_dta(pc);
  std::string name;
  // At most 8 + 1 + 3 characters and the closing zero.
  for (uint16_t i = 0; i < 13; ++i) {
    // The cast wraps the offset inside the segment: an area at 0xFFF0 has its name at 0x000E.
    uint8_t c = pc.memory().read8(d.seg, uint16_t(d.off + dta::kName + i));
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

}  // namespace

std::optional<uint16_t> create(Machine& pc, std::string_view name, uint16_t attributes) {
  Regs r;
  r.ah = 0x3C;
  r.cx = attributes;
  return ax_unless_carry(call_with_name(pc, r, name));
}

std::optional<uint16_t> open(Machine& pc, std::string_view name, uint8_t access) {
  Regs r;
  r.ah = 0x3D;
  r.al = access;
  return ax_unless_carry(call_with_name(pc, r, name));
}

std::optional<uint16_t> open_read(Machine& pc, std::string_view name) { return open(pc, name, kAccessRead); }

bool close(Machine& pc, uint16_t handle) {
  Regs r;
  r.ah = 0x3E;
  r.bx = handle;
  return !call(pc, r).carry;
}

std::optional<uint16_t> read(Machine& pc, uint16_t handle, FarPtr buffer, uint16_t count) {
  return transfer(pc, 0x3F, handle, buffer, count);
}

std::optional<uint16_t> write(Machine& pc, uint16_t handle, FarPtr data, uint16_t count) {
  return transfer(pc, 0x40, handle, data, count);
}

std::optional<uint32_t> seek(Machine& pc, uint16_t handle, uint8_t origin, int32_t distance) {
  Regs r;
  r.ah = 0x42;
  r.al = origin;
  r.bx = handle;
  // Unsigned before the split, so a backward move keeps its bits: -2 gives CX 0xFFFF and DX
  // 0xFFFE.
  uint32_t d = static_cast<uint32_t>(distance);
  r.cx = static_cast<uint16_t>(d >> 16);
  r.dx = static_cast<uint16_t>(d);
  r = call(pc, r);
  if (r.carry) return std::nullopt;
  return (uint32_t(r.dx) << 16) | r.ax;
}

std::optional<uint16_t> allocate(Machine& pc, uint16_t paragraphs, uint16_t* largest) {
  Regs r;
  r.ah = 0x48;
  r.bx = paragraphs;
  r = call(pc, r);
  // BX tells the largest block only on refusal; on success *largest keeps its old value.
  if (r.carry && largest) *largest = r.bx;
  return ax_unless_carry(r);
}

bool release(Machine& pc, uint16_t segment) {
  Regs r;
  r.ah = 0x49;
  r.es = segment;
  return !call(pc, r).carry;
}

bool resize(Machine& pc, uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  Regs r;
  r.ah = 0x4A;
  r.es = segment;
  r.bx = paragraphs;
  r = call(pc, r);
  if (r.carry && largest) *largest = r.bx;
  return !r.carry;
}

void set_dta(Machine& pc, FarPtr dta) {
  Regs r;
  r.ah = 0x1A;
  r.ds = dta.seg;
  r.dx = dta.off;
  call(pc, r);
}

FarPtr get_dta(Machine& pc) {
  Regs r;
  r.ah = 0x2F;
  r = call(pc, r);
  return {r.es, r.bx};
}

std::optional<std::string> find_first(Machine& pc, std::string_view pattern, uint16_t attributes) {
  Regs r;
  r.ah = 0x4E;
  r.cx = attributes;
  return found_name(pc, call_with_name(pc, r, pattern));
}

std::optional<std::string> find_next(Machine& pc) {
  Regs r;
  r.ah = 0x4F;
  return found_name(pc, call(pc, r));
}

// Needs a free handle for a moment; an open refused for whatever reason counts as false.
bool file_exists(Machine& pc, std::string_view name) {
  std::optional<uint16_t> handle = open_read(pc, name);
  if (!handle) return false;
  close(pc, *handle);
  return true;
}

TimeOfDay time_of_day(Machine& pc) {
  Regs r;
  r.ah = 0x2C;
  r = call(pc, r);
  return {r.ch, r.cl, r.dh, r.dl};
}

std::optional<uint8_t> console_input(Machine& pc) {
  Regs r;
  r.ah = 0x06;
  r.dl = 0xFF;
  r = call(pc, r);
  // AL is 0 both for no key and for the first byte of an extended key; only the zero flag tells
  // them apart.
  if (r.zero) return std::nullopt;
  return r.al;
}

void exit(Machine& pc, uint8_t code) {
  Regs r;
  r.ah = 0x4C;
  r.al = code;
  pc.int21(r);
  throw ProgramExit{code};  // DOS never returns from 4Ch
}

// AX is the answer itself here, so carry is not tested; 0 means no call has failed yet.
uint16_t extended_error(Machine& pc) {
  Regs r;
  r.ah = 0x59;
  r.bx = 0;
  return call(pc, r).ax;
}

uint16_t version(Machine& pc) {
  Regs r;
  r.ah = 0x30;
  return call(pc, r).ax;
}

}  // namespace platform::dos
