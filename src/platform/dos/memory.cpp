// The DOS memory arena (functions 48h, 49h, 4Ah).
#include <algorithm>

#include "platform/dos/calls.h"
#include "platform/dos/dos.h"

namespace platform {

namespace {
// Every block is preceded by one paragraph for its memory control block.
constexpr uint16_t kHeader = 1;
}  // namespace

// Moves the end of the arena; the first call also creates its first free block. Trailing free
// blocks that start at or above the new top are dropped, then the last block decides. A free one
// is stretched or cut to end at the top; one in use keeps its size and gets a free block behind it
// only if space remains past the next header.
void Dos::set_memory_top(uint16_t segment) {
  segment = std::clamp<uint16_t>(segment, kArenaStart + kHeader, kMemoryTop);
  if (arena_.empty()) arena_.push_back({uint16_t(kArenaStart + kHeader), 0, false});
  while (arena_.size() > 1 && !arena_.back().used && arena_.back().segment >= segment) arena_.pop_back();
  Block& last = arena_.back();
  if (last.used) {
    if (uint32_t(last.segment) + last.paragraphs + kHeader < segment) {
      uint16_t start = uint16_t(last.segment + last.paragraphs + kHeader);
      arena_.push_back({start, uint16_t(segment - start), false});
    }
  } else {
    last.paragraphs = uint16_t(std::max<int>(0, segment - last.segment));
  }
}

// The allocated block ES names; anything else fails the call.
Dos::Block* Dos::block_in_use(Regs& r) {
  auto it = std::find_if(arena_.begin(), arena_.end(), [&](const Block& b) { return b.segment == r.es; });
  if (it != arena_.end() && it->used) return &*it;
  fail(r, dos::error::kInvalidBlock);
  return nullptr;
}

uint16_t Dos::largest_free() const {
  uint16_t largest = 0;
  for (const Block& b : arena_) {
    if (!b.used) largest = std::max(largest, b.paragraphs);
  }
  return largest;
}

void Dos::merge_free_blocks() {
  // The index stays put after a merge, so a run of free blocks collapses into one. Sizes 0x10 and
  // 0x20 give 0x31, because the second header becomes usable memory.
  for (size_t i = 0; i + 1 < arena_.size();) {
    if (!arena_[i].used && !arena_[i + 1].used) {
      arena_[i].paragraphs = uint16_t(arena_[i].paragraphs + kHeader + arena_[i + 1].paragraphs);
      arena_.erase(arena_.begin() + long(i) + 1);
    } else {
      ++i;
    }
  }
}

void Dos::allocate(Regs& r) {
  uint16_t want = r.bx;
  auto it = std::find_if(arena_.begin(), arena_.end(), [&](const Block& b) { return !b.used && b.paragraphs >= want; });
  if (it == arena_.end()) {
    r.bx = largest_free();
    fail(r, dos::error::kInsufficientMemory);
    return;
  }
  // With 0x100 paragraphs free and 0x40 wanted, the block keeps 0x40 and the remainder has 0xBF,
  // one paragraph going to its header. A surplus of exactly one leaves a free block of size 0.
  if (it->paragraphs > want) {
    Block rest{uint16_t(it->segment + want + kHeader), uint16_t(it->paragraphs - want - kHeader), false};
    it->paragraphs = want;
    it = arena_.insert(it + 1, rest) - 1;
  }
  it->used = true;
  r.ax = it->segment;
}

void Dos::release(Regs& r) {
  Block* b = block_in_use(r);
  if (!b) return;
  b->used = false;
  merge_free_blocks();
}

void Dos::resize(Regs& r) {
  Block* b = block_in_use(r);
  if (!b) return;
  // Kept as an index because erasing or inserting in arena_ can invalidate the pointer.
  size_t i = size_t(b - arena_.data());
  uint32_t room = b->paragraphs;
  bool next_free = i + 1 < arena_.size() && !arena_[i + 1].used;
  if (next_free) room += kHeader + arena_[i + 1].paragraphs;
  if (r.bx > room) {
    r.bx = uint16_t(room);
    fail(r, dos::error::kInsufficientMemory);
    return;
  }
  if (next_free) arena_.erase(arena_.begin() + long(i) + 1);
  Block& block = arena_[i];
  block.paragraphs = r.bx;
  if (room > r.bx) {
    Block rest{uint16_t(block.segment + r.bx + kHeader), uint16_t(room - r.bx - kHeader), false};
    arena_.insert(arena_.begin() + long(i) + 1, rest);
  }
  merge_free_blocks();
}

}  // namespace platform
