/*
 * Runs Python through the shell and takes the decoded picture as raw bytes from its standard
 * output.
 */
#include "support/pillow.h"

#include <string>

#include "support/command.h"

namespace test_support {

namespace {
constexpr const char* kPython = "/usr/bin/python3";
}

bool have_pillow() {
  // The static keeps the answer, so the import is tried once per test process.
  static const bool have = run_command(std::string(kPython) + " -c 'import PIL' 2>/dev/null").status == 0;
  return have;
}

std::optional<std::vector<uint8_t>> pillow_rgb(const std::filesystem::path& file) {
  if (!have_pillow()) return std::nullopt;
  // Single quotes keep a path with spaces one argument; the limit is three times the default.
  const CommandResult r = run_command(std::string(kPython) +
                                          " -c \"import sys; from PIL import Image; "
                                          "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
                                          file.string() + "'",
                                      60000);
  if (r.status != 0) return std::nullopt;
  return std::vector<uint8_t>(r.out.begin(), r.out.end());
}

}  // namespace test_support
