#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "formats/byte_source.h"

// The run-length line decoder and encoder the PCX and OGF codes share.
namespace formats {

// One token of a run-length code: a value stored count times (0: the rest of the line), taken
// from length encoded bytes.
struct RunToken {
  uint8_t value;
  uint8_t count;
  uint8_t length;
};

// What a run code's fast path took from an 8-byte window: input bytes and decoded bytes.
struct WindowTaken {
  size_t consumed = 0;
  size_t produced = 0;
};

// Decodes one line of a run code. RunCode gives length(first byte), the bytes (at most 8) of
// the token it opens, and token(w), the token in the low bytes of w. It may give
// opens_single(first byte), whether that token stores one byte, and take_singles(w, window,
// out): the leading tokens of the 8 bytes w (at window) that each store one byte, decoded at
// once into out (which has room for 8). Runs are cut at the line's end.
//
// Inside the current span tokens go through a tight loop on 8-byte loads, runs as memset; a
// token that may straddle two spans goes byte by byte. Answers the bytes stored: fewer than the
// line only when the input ended.
template <class RunCode>
size_t decode_run_line(ByteSource& in, std::span<uint8_t> line) {
  uint8_t* out = line.data();
  const size_t n = line.size();
  size_t k = 0;
  const auto store = [&](const RunToken& t) {
    const size_t room = n - k;
    const size_t count = (t.count == 0 || t.count > room) ? room : t.count;
    std::memset(out + k, t.value, count);
    k += count;
  };
  while (k < n) {
    const uint8_t* p = in.cursor();
    const uint8_t* const end = in.limit();
    while (k < n && size_t(end - p) >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if constexpr (requires { RunCode::take_singles(word, p, out); }) {
        if (RunCode::opens_single(uint8_t(word)) && n - k >= 8) [[likely]] {
          const WindowTaken taken = RunCode::take_singles(word, p, out + k);
          if (taken.produced > 0) {
            p += taken.consumed;
            k += taken.produced;
            continue;
          }
        }
      }
      const RunToken t = RunCode::token(word);
      p += t.length;
      // Well inside the line a run is stored as a fixed 64 bytes, without a call or a branch on
      // its count; the bytes past the run are overwritten by the tokens that follow.
      if (n - k >= 64 && t.count != 0 && t.count <= 64) [[likely]] {
        std::memset(out + k, t.value, 64);
        k += t.count;
        continue;
      }
      store(t);
    }
    in.set_cursor(p);
    if (k == n) break;
    std::array<uint8_t, 8> bytes{};
    if (!in.next(bytes[0])) break;
    const size_t length = RunCode::length(bytes[0]);
    size_t got = 1;
    while (got < length && in.next(bytes[got])) ++got;
    if (got < length) break;
    uint64_t word;
    std::memcpy(&word, bytes.data(), 8);
    store(RunCode::token(word));
  }
  return k;
}

// Encodes one line of a run code. RunCode gives kLongestRun, room(length), the most bytes a line
// of that length may take, and put_run(out, count, value) for two bytes or more alike and
// put_single(out, value) for a byte alone, each answering the bytes it wrote. Answers the
// encoded length, 0 when out has less than room(length).
template <class RunCode>
size_t encode_run_line(std::span<const uint8_t> unit, std::span<uint8_t> out) {
  const size_t length = unit.size();
  if (out.size() < RunCode::room(length)) return 0;
  uint8_t* const first = out.data();
  uint8_t* o = first;
  for (size_t i = 0; i < length;) {
    const uint8_t v = unit[i];
    if (i + 1 < length && unit[i + 1] == v) {
      const size_t limit = std::min<size_t>(RunCode::kLongestRun, length - i);
      size_t k = 2;
      while (k < limit && unit[i + k] == v) ++k;
      o += RunCode::put_run(o, k, v);
      i += k;
      continue;
    }
    o += RunCode::put_single(o, v);
    ++i;
  }
  return size_t(o - first);
}

}  // namespace formats
