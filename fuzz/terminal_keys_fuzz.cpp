// libFuzzer target for the terminal's key parser. The first byte is how often the caller's
// lone-Esc timer fires (after every n-th byte while a sequence is pending; 0: never), the rest
// is what the terminal sends. Each byte gives at most two keys (a broken-off Esc and the byte),
// every extended key has a scan code, and a flush always ends in the ground state.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/show/terminal_keys.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "terminal keys: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t flush_every = data[0];
  host::TerminalKeyParser parser;
  std::vector<host::DosKey> keys;
  size_t flushes = 0;
  for (size_t i = 1; i < size; ++i) {
    const size_t before = keys.size();
    parser.feed(data[i], keys);
    require(keys.size() - before <= 2, "more than two keys from one byte");
    if (flush_every != 0 && i % flush_every == 0 && parser.pending()) {
      parser.flush(keys);
      ++flushes;
      require(!parser.pending(), "still pending after a flush");
    }
  }
  parser.flush(keys);
  require(!parser.pending(), "still pending after the last flush");
  require(keys.size() <= 2 * (size - 1) + flushes + 1, "more keys than bytes");
  for (const host::DosKey& key : keys) require(!key.extended || key.code != 0, "an extended key without a scan code");
  return 0;
}
