// libFuzzer target for the host's option parser: the input is the command line's words, each
// ended by a zero byte. Parsing is the same the second time (getopt_long keeps its state in
// globals), and the DOS program's words are the command line's last words, as they stood.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/options/options.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "options: %s\n", what);
  std::abort();
}

std::vector<std::string> words_of(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += char(data[i]);
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> arguments = words_of(data, size);
  const host::ParsedOptions first = host::parse_options(arguments);
  const host::ParsedOptions second = host::parse_options(arguments);
  require(first.error == second.error && first.options.words == second.options.words, "a second parse differs");
  if (!first.error.empty()) return 0;
  const std::vector<std::string>& words = first.options.words;
  require(words.size() <= arguments.size(), "more words than arguments");
  require(std::equal(words.begin(), words.end(), arguments.end() - std::ptrdiff_t(words.size())),
          "the words are not the command line's last ones");
  for (const std::string& word : arguments) host::is_option_word(word);
  return 0;
}
