// libFuzzer harness for every picture reader. The input is a picture file followed by three
// option bytes: the mode, the machine (adapter profile, DOS short of memory) and, last, the
// reader (fuzz/reader_harness.h). Any fault the checks find after the call aborts with a
// description; a crash or sanitizer report does the same on its own.
// Built with -DFUZZ_READER=n it fuzzes reader n alone (the reader byte is then passed over).
// Built by -DMAVROK_FUZZ=ON (clang, libFuzzer, AddressSanitizer, UBSan); run by scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "reader_harness.h"

namespace {

std::filesystem::path scratch_directory() {
  const auto dir = std::filesystem::temp_directory_path() / ("mavrok-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

#ifdef FUZZ_READER
constexpr std::optional<size_t> kPinnedReader = FUZZ_READER;
#else
constexpr std::optional<size_t> kPinnedReader;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::Verdict verdict = fuzzing::run_case(scratch_directory(), std::span(data, size), kPinnedReader);
  if (verdict.faults.empty()) return 0;
  std::fprintf(stderr, "%s:\n", verdict.screen.c_str());
  for (const std::string& fault : verdict.faults) std::fprintf(stderr, "  %s\n", fault.c_str());
  std::abort();
}
