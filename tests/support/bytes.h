#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace test_support {

// Bytes from a seeded generator: the same for the same seed.
inline std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

}  // namespace test_support
