/*
 * Sends reads and writes in the 1 MB space to one of three places, chosen by 32 KB page: a mapped
 * device first, then ROM, where writes are dropped, or else plain RAM in bytes_. Block calls with
 * a segment and offset split where the offset wraps and pass each piece to read_linear or
 * write_linear, which split it again at page ends, so each final piece has one destination. Later
 * map and set_rom calls change where the same address leads.
 */
#include "platform/memory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {
constexpr uint32_t kPageSize = 1u << Memory::kPageBits;
uint32_t page_of(uint32_t addr) { return addr >> Memory::kPageBits; }
}  // namespace

Memory::Memory() : bytes_(kSize) {}

uint8_t Memory::read_phys(uint32_t addr) {
  addr &= kSize - 1;
  if (MemoryDevice* d = devices_[page_of(addr)]) return d->read(addr);
  return bytes_[addr];
}

void Memory::write_phys(uint32_t addr, uint8_t value) {
  addr &= kSize - 1;
  uint32_t page = page_of(addr);
  if (MemoryDevice* d = devices_[page]) {
    ++device_writes_;
    d->write(addr, value);
  } else if (!rom_[page]) {
    bytes_[addr] = value;
  }
}

uint8_t Memory::read8(uint16_t seg, uint16_t off) { return read_phys(physical(seg, off)); }
void Memory::write8(uint16_t seg, uint16_t off, uint8_t v) { write_phys(physical(seg, off), v); }

uint16_t Memory::read16(uint16_t seg, uint16_t off) {
  // The cast keeps the second byte in the segment: a word at offset 0xFFFF takes its high byte
  // from offset 0.
  return static_cast<uint16_t>(read8(seg, off) | (read8(seg, uint16_t(off + 1)) << 8));
}

void Memory::write16(uint16_t seg, uint16_t off, uint16_t v) {
  write8(seg, off, static_cast<uint8_t>(v));
  write8(seg, uint16_t(off + 1), static_cast<uint8_t>(v >> 8));
}

FarPtr Memory::read_far(uint16_t seg, uint16_t off) { return {read16(seg, uint16_t(off + 2)), read16(seg, off)}; }

void Memory::write_far(uint16_t seg, uint16_t off, FarPtr p) {
  write16(seg, off, p.off);
  write16(seg, uint16_t(off + 2), p.seg);
}

void Memory::read_linear(uint32_t addr, std::span<uint8_t> dst) {
  while (!dst.empty()) {
    addr &= kSize - 1;
    // Up to the end of the page: at 0xA7FF0, which is 0x7FF0 into its page, n is at most 16.
    size_t n = std::min<size_t>(dst.size(), kPageSize - (addr & (kPageSize - 1)));
    if (MemoryDevice* d = devices_[page_of(addr)]) {
      d->read_block(addr, dst.first(n));
    } else {
      std::memcpy(dst.data(), &bytes_[addr], n);
    }
    dst = dst.subspan(n);
    addr += uint32_t(n);
  }
}

void Memory::write_linear(uint32_t addr, std::span<const uint8_t> src) {
  while (!src.empty()) {
    addr &= kSize - 1;
    uint32_t page = page_of(addr);
    size_t n = std::min<size_t>(src.size(), kPageSize - (addr & (kPageSize - 1)));
    if (MemoryDevice* d = devices_[page]) {
      // A block counts once whatever its length, so the counter tells that something was written,
      // not how much.
      ++device_writes_;
      d->write_block(addr, src.first(n));
    } else if (!rom_[page]) {
      std::memcpy(&bytes_[addr], src.data(), n);
    }
    src = src.subspan(n);
    addr += uint32_t(n);
  }
}

void Memory::read(uint16_t seg, uint16_t off, std::span<uint8_t> dst) {
  while (!dst.empty()) {
    size_t n = std::min<size_t>(dst.size(), 0x10000u - off);
    read_linear(physical(seg, off), dst.first(n));
    dst = dst.subspan(n);
    off = static_cast<uint16_t>(off + n);
  }
}

void Memory::write(uint16_t seg, uint16_t off, std::span<const uint8_t> src) {
  while (!src.empty()) {
    size_t n = std::min<size_t>(src.size(), 0x10000u - off);
    write_linear(physical(seg, off), src.first(n));
    src = src.subspan(n);
    off = static_cast<uint16_t>(off + n);
  }
}

void Memory::fill(uint16_t seg, uint16_t off, uint8_t value, size_t count) {
  // Zeros, what a mode set clears up to a megabyte with, come from a block that is never written:
  // it stays the system's shared page of zeros, neither allocated, filled nor counted.
  static std::array<uint8_t, 4096> zeros{};
  std::vector<uint8_t> chunk;
  std::span<const uint8_t> block(zeros);
  if (value != 0) {
    chunk.assign(std::min<size_t>(count, 0x10000), value);
    block = chunk;
  }
  while (count > 0) {
    size_t n = std::min(count, block.size());
    write(seg, off, block.first(n));
    off = static_cast<uint16_t>(off + n);
    count -= n;
  }
}

void Memory::fill16(uint16_t seg, uint16_t off, uint16_t value, size_t words) {
  // At most 64 KB and an even size, so each piece starts with a low byte; 0x9000 words go out as
  // 0x10000 and then 0x2000 bytes.
  std::vector<uint8_t> chunk(std::min<size_t>(words, 0x8000) * 2);
  for (size_t i = 0; i < chunk.size(); i += 2) {
    chunk[i] = static_cast<uint8_t>(value);
    chunk[i + 1] = static_cast<uint8_t>(value >> 8);
  }
  size_t bytes = words * 2;
  while (bytes > 0) {
    size_t n = std::min(bytes, chunk.size());
    write(seg, off, std::span<const uint8_t>(chunk.data(), n));
    off = static_cast<uint16_t>(off + n);
    bytes -= n;
  }
}

std::span<uint8_t> Memory::ram(uint16_t seg, uint16_t off, size_t count) {
  if (count == 0 || count > 0x10000u - off) return {};
  uint32_t first = physical(seg, off);
  uint32_t last = first + uint32_t(count) - 1;
  // From FFFF:0000 only 16 bytes lie below 1 MB; a count of 17 makes last 0x100000, and the span
  // would run off bytes_.
  if (last >= kSize) return {};
  for (uint32_t p = page_of(first); p <= page_of(last); ++p) {
    if (devices_[p] != nullptr || rom_[p]) return {};
  }
  return {&bytes_[first], count};
}

void Memory::map(uint32_t first, uint32_t last, MemoryDevice* device) {
  // Whole pages change hands, so A0000-BFFFF sets entries 20 to 23. The pointer is kept but not
  // owned: the device must outlive its mapping.
  for (uint32_t p = page_of(first); p <= page_of(last) && p < kPages; ++p) devices_[p] = device;
}

void Memory::set_rom(uint32_t first, uint32_t last) {
  for (uint32_t p = page_of(first); p <= page_of(last) && p < kPages; ++p) rom_[p] = true;
}

void Memory::load_rom(uint32_t addr, std::span<const uint8_t> bytes) {
  // Stores straight into bytes_, since write_phys would drop the bytes once set_rom has marked the
  // page.
  for (size_t i = 0; i < bytes.size(); ++i) bytes_[(addr + i) & (kSize - 1)] = bytes[i];
}

}  // namespace platform
