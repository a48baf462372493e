#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/adapters/vga.h"

// CPU access to video memory: the windows, the plane addressing of each memory mode, the
// graphics controller's write and read paths, and the whole-line fast paths.
namespace platform {

namespace {

constexpr uint32_t kWindowUnit = 0x10000;

// A 4-bit plane mask as 0xFF bytes in a 32-bit word, plane p in byte p.
constexpr uint32_t expand4(uint8_t bits) {
  uint32_t r = 0;
  for (int p = 0; p < 4; ++p) {
    if ((bits >> p) & 1) r |= 0xFFu << (8 * p);
  }
  return r;
}

constexpr uint8_t rotate_right(uint8_t v, int n) {
  n &= 7;
  return n == 0 ? v : static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}

// Plane pairs of odd/even addressing: even addresses reach planes 0 and 2, odd ones 1 and 3.
constexpr uint8_t kEvenPlanes = 0x05, kOddPlanes = 0x0A;

}  // namespace

uint16_t Vga::window_position(int window) const {
  return seq_word(window == 0 ? vga_seq::kWindowA : vga_seq::kWindowB);
}

// The memory map field chooses where the CPU sees the memory.
std::optional<uint32_t> Vga::window_offset(uint32_t addr) const {
  static constexpr uint32_t kBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
  static constexpr uint32_t kSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
  const int map = memory_map();
  if (addr < kBase[map] || addr - kBase[map] >= kSize[map]) return std::nullopt;
  return addr - kBase[map];
}

std::optional<Vga::Target> Vga::write_target(uint32_t offset) const {
  const bool ext = extended();
  const uint32_t base = ext ? uint32_t(window_position(0)) * kWindowUnit : 0;
  if (chain4()) {  // address bits 0-1 pick the plane
    uint32_t linear = base + offset;
    if (!ext) linear &= kEgaVgaPlane * 4 - 1;
    if (linear >= vram_.size()) return std::nullopt;
    return Target{linear >> 2, static_cast<uint8_t>(map_mask() & (1u << (linear & 3)))};
  }
  uint32_t address = base + offset;
  uint8_t planes = map_mask();
  if (odd_even_writes()) {
    address = base + (offset & ~1u);
    planes &= (offset & 1) ? kOddPlanes : kEvenPlanes;
  }
  if (!ext) address &= kEgaVgaPlane - 1;
  if (address >= plane_size_) return std::nullopt;
  return Target{address, planes};
}

std::optional<Vga::Target> Vga::read_target(uint32_t offset) const {
  const bool ext = extended();
  const uint32_t base = ext ? uint32_t(window_position(1)) * kWindowUnit : 0;
  if (chain4()) {
    uint32_t linear = base + offset;
    if (!ext) linear &= kEgaVgaPlane * 4 - 1;
    if (linear >= vram_.size()) return std::nullopt;
    return Target{linear >> 2, static_cast<uint8_t>(linear & 3)};
  }
  uint32_t address = base + offset;
  uint8_t plane = read_map();
  if (odd_even_reads()) {  // address bit 0 picks the plane of the pair
    address = base + (offset & ~1u);
    plane = static_cast<uint8_t>((read_map() & 2) | (offset & 1));
  }
  if (!ext) address &= kEgaVgaPlane - 1;
  if (address >= plane_size_) return std::nullopt;
  return Target{address, plane};
}

uint32_t Vga::load32(uint32_t address) const {
  const uint8_t* p = &vram_[size_t(address) * 4];
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The graphics controller's write path: data (rotated), set/reset, logical function with the
// latches, bit mask; the map mask decides which planes take the result.
void Vga::write_planes(uint32_t address, uint8_t planes, uint8_t value) {
  using namespace vga_gc;
  if (planes == 0) return;
  const uint8_t mode = write_mode();
  const uint8_t rotated = rotate_right(value, rotate_count());
  uint32_t mask = bit_mask() * 0x01010101u;
  uint32_t data = 0;
  switch (mode) {
    case kWriteData: {
      const uint32_t enable = expand4(enable_set_reset());
      data = ((rotated * 0x01010101u) & ~enable) | (expand4(set_reset()) & enable);
      break;
    }
    case kWriteLatches: data = latches_; break;
    case kWriteColour: data = expand4(value); break;
    case kWriteMasked:
      mask = uint8_t(rotated & bit_mask()) * 0x01010101u;
      data = expand4(set_reset());
      break;
  }
  if (mode != kWriteLatches) {
    switch (logical_function()) {
      case kFunctionAnd: data &= latches_; break;
      case kFunctionOr: data |= latches_; break;
      case kFunctionXor: data ^= latches_; break;
      default: break;
    }
    data = (data & mask) | (latches_ & ~mask);
  }
  note_written(size_t(address) * 4, 4);
  uint8_t* p = &vram_[size_t(address) * 4];
  for (int plane = 0; plane < 4; ++plane) {
    if ((planes >> plane) & 1) p[plane] = static_cast<uint8_t>(data >> (8 * plane));
  }
}

// A CPU read loads the four latches; read mode 1 compares them with the colour compare register
// in the planes that colour don't care selects.
uint8_t Vga::read_latched(uint32_t address, uint8_t plane) {
  latches_ = load32(address);
  if (!read_compare()) return static_cast<uint8_t>(latches_ >> (8 * plane));
  uint8_t differ = 0;
  for (int p = 0; p < 4; ++p) {
    if (!((colour_dont_care() >> p) & 1)) continue;
    const uint8_t want = ((colour_compare() >> p) & 1) ? 0xFF : 0x00;
    differ |= static_cast<uint8_t>((latches_ >> (8 * p)) ^ want);
  }
  return static_cast<uint8_t>(~differ);
}

uint8_t Vga::read(uint32_t addr) {
  const auto offset = window_offset(addr);
  if (!offset) return 0xFF;
  const auto t = read_target(*offset);
  return t ? read_latched(t->address, t->planes) : 0xFF;
}

void Vga::write(uint32_t addr, uint8_t value) {
  const auto offset = window_offset(addr);
  if (!offset) return;
  if (const auto t = write_target(*offset)) write_planes(t->address, t->planes, value);
}

bool Vga::plain_writes() const {
  return write_mode() == vga_gc::kWriteData && rotate_count() == 0 && logical_function() == vga_gc::kFunctionMove &&
         (enable_set_reset() & kVgaAllPlanes) == 0 && bit_mask() == 0xFF;
}

// Fast paths for whole lines: the bytes go unchanged into the planes (or, chained, the linear
// bytes). Everything else, and every run that would wrap or leave the memory, takes the byte path.
namespace {

// Whole blocks OR-ed together without a branch, so that the compiler can vectorise the loop:
// a mode set's clear checks up to 2 MB of zeros.
bool all_zero(const uint8_t* p, size_t n) {
  constexpr size_t kBlock = 256;
  for (; n >= kBlock; p += kBlock, n -= kBlock) {
    uint64_t any = 0;
    for (size_t i = 0; i < kBlock; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      any |= word;
    }
    if (any != 0) return false;
  }
  for (; n > 0; ++p, --n) {
    if (*p != 0) return false;
  }
  return true;
}

}  // namespace

void Vga::note_written(size_t first, size_t bytes) {
  if (bytes == 0) return;
  for (size_t page = first / kPageBytes; page <= (first + bytes - 1) / kPageBytes; ++page) {
    written_pages_[page / 64] |= uint64_t{1} << (page % 64);
  }
}

// Pages never written are zero without being read: reading them would map them, and a later
// write would fault a second time.
bool Vga::zero_already(size_t first, size_t bytes) const {
  if (bytes == 0) return true;
  for (size_t page = first / kPageBytes; page <= (first + bytes - 1) / kPageBytes; ++page) {
    if (!((written_pages_[page / 64] >> (page % 64)) & 1)) continue;
    const size_t from = std::max(first, page * kPageBytes);
    const size_t to = std::min(first + bytes, (page + 1) * kPageBytes);
    if (!all_zero(&vram_[from], to - from)) return false;
  }
  return true;
}

void Vga::write_block(uint32_t addr, std::span<const uint8_t> src) {
  const auto first = window_offset(addr);
  const auto last = window_offset(addr + uint32_t(src.size()) - 1);
  const bool chained = chain4();
  if (src.empty() || !first || !last || !plain_writes()) {
    MemoryDevice::write_block(addr, src);
    return;
  }
  const auto start = write_target(*first);
  if (!start) return MemoryDevice::write_block(addr, src);
  if (!chained && odd_even_writes()) return write_odd_even(addr, *start, *first, *last, src);
  const uint8_t planes = map_mask();
  const size_t n = src.size();
  if (chained) {
    const size_t linear = size_t(start->address) * 4 + (*first & 3);
    if (planes != kVgaAllPlanes || linear + n > size_t(block_plane_bytes()) * 4) {
      return MemoryDevice::write_block(addr, src);
    }
    if (all_zero(src.data(), n) && zero_already(linear, n)) return;
    note_written(linear, n);
    std::memcpy(&vram_[linear], src.data(), n);
    return;
  }
  if (start->address + n > block_plane_bytes()) return MemoryDevice::write_block(addr, src);
  uint8_t* at = &vram_[size_t(start->address) * 4];
  if (all_zero(src.data(), n) && zero_already(size_t(start->address) * 4, n * 4)) return;
  note_written(size_t(start->address) * 4, n * 4);
  // Whole words of the interleaved planes (plane p in byte p of a little-endian word), so that
  // the compiler can vectorise the loop.
  static_assert(std::endian::native == std::endian::little);
  const uint32_t keep = ~expand4(planes);
  for (size_t i = 0; i < n; ++i) {
    uint32_t word;
    std::memcpy(&word, at + i * 4, 4);
    word = (word & keep) | (src[i] * 0x01010101u & ~keep);
    std::memcpy(at + i * 4, &word, 4);
  }
}

// Text memory: even offsets to planes 0 and 2, odd ones to 1 and 3, a byte pair to one address.
void Vga::write_odd_even(uint32_t addr, Target start, uint32_t first, uint32_t last, std::span<const uint8_t> src) {
  const auto end = write_target(last);
  const uint32_t pairs = (last >> 1) - (first >> 1);
  if (!end || end->address != start.address + 2 * pairs) {  // wraps or leaves the memory
    MemoryDevice::write_block(addr, src);
    return;
  }
  // Each byte into its planes of the interleaved word (plane p in byte p, as in write_block); a
  // pair of bytes fills one word, the next pair two addresses on.
  const uint32_t even = expand4(map_mask() & kEvenPlanes), odd = expand4(map_mask() & kOddPlanes);
  note_written(size_t(start.address) * 4, (size_t(pairs) * 2 + 1) * 4);
  const auto put = [](uint8_t* at, uint32_t keep, uint32_t bytes) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    word = (word & keep) | bytes;
    std::memcpy(at, &word, 4);
  };
  uint8_t* p = &vram_[size_t(start.address) * 4];
  size_t i = 0;
  if (first & 1) {
    put(p, ~odd, src[0] * 0x01010101u & odd);
    i = 1;
    p += 8;
  }
  for (; i + 1 < src.size(); i += 2, p += 8) {
    put(p, ~(even | odd), (src[i] * 0x01010101u & even) | (src[i + 1] * 0x01010101u & odd));
  }
  if (i < src.size()) put(p, ~even, src[i] * 0x01010101u & even);
}

void Vga::read_block(uint32_t addr, std::span<uint8_t> dst) {
  const auto first = window_offset(addr);
  const auto last = window_offset(addr + uint32_t(dst.size()) - 1);
  const bool chained = chain4();
  if (dst.empty() || !first || !last || read_compare() || (!chained && odd_even_reads())) {
    MemoryDevice::read_block(addr, dst);
    return;
  }
  const auto start = read_target(*first);
  if (!start) return MemoryDevice::read_block(addr, dst);
  const size_t n = dst.size();
  if (chained) {
    const size_t linear = size_t(start->address) * 4 + (*first & 3);
    if (linear + n > size_t(block_plane_bytes()) * 4) return MemoryDevice::read_block(addr, dst);
    std::memcpy(dst.data(), &vram_[linear], n);
    latches_ = load32(uint32_t((linear + n - 1) >> 2));
    return;
  }
  if (start->address + n > block_plane_bytes()) return MemoryDevice::read_block(addr, dst);
  const uint8_t* p = &vram_[size_t(start->address) * 4 + start->planes];
  for (size_t i = 0; i < n; ++i) dst[i] = p[i * 4];
  latches_ = load32(start->address + uint32_t(n) - 1);
}

}  // namespace platform
