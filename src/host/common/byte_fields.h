#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Unsigned fields of n bytes (at most 4) at an offset the caller has checked, in the byte orders
// of the modern picture formats' headers.
namespace host {

inline uint32_t little_endian(std::span<const uint8_t> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
  return v;
}

inline uint32_t big_endian(std::span<const uint8_t> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[at + size_t(i)];
  return v;
}

}  // namespace host
