#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace platform {

// A zero-filled block of bytes that costs nothing until it is touched: calloc hands out a large
// block as fresh pages that the kernel zeroes on first use, where a vector writes every byte at
// once. The PC's memory and video memory are megabytes of which a run touches a part.
class ZeroedBytes {
 public:
  explicit ZeroedBytes(size_t size) : bytes_(static_cast<uint8_t*>(std::calloc(size, 1))), size_(size) {
    if (!bytes_ && size) throw std::bad_alloc();
  }

  size_t size() const { return size_; }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  uint8_t& operator[](size_t i) { return bytes_.get()[i]; }
  const uint8_t& operator[](size_t i) const { return bytes_.get()[i]; }
  operator std::span<uint8_t>() { return {data(), size_}; }
  operator std::span<const uint8_t>() const { return {data(), size_}; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> bytes_;
  size_t size_;
};

}  // namespace platform
