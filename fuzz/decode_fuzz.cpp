// libFuzzer harness for the host's own decoding of the pictures no mode shows whole (PCX, GEM
// IMG, OGF). The input is a picture file followed by one byte that picks the format
// (fuzz/reader_harness.h, run_decoder_case). Built with -DFUZZ_DECODER=n it fuzzes decoder n alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "reader_harness.h"

namespace {

#ifdef FUZZ_DECODER
constexpr std::optional<size_t> kPinnedFormat = FUZZ_DECODER;
#else
constexpr std::optional<size_t> kPinnedFormat;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::Verdict verdict = fuzzing::run_decoder_case(std::span(data, size), kPinnedFormat);
  if (verdict.faults.empty()) return 0;
  std::fprintf(stderr, "%s:\n", verdict.screen.c_str());
  for (const std::string& fault : verdict.faults) std::fprintf(stderr, "  %s\n", fault.c_str());
  std::abort();
}
