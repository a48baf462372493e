#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/profile.h"

// The host's options: the words beginning with -- before the first other word.
namespace host {

enum class DisplayChoice { Auto, Window, Terminal, None };

struct Options {
  platform::Profile adapter = platform::Profile::Svga;
  DisplayChoice display = DisplayChoice::Auto;
  std::vector<uint8_t> keys;  // console bytes typed before any real key
  std::optional<std::filesystem::path> screenshots;
  std::optional<std::filesystem::path> png;
  bool batch = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> words;  // what the DOS program sees
};

struct ParsedOptions {
  Options options;
  std::string error;  // one line naming the wrong option; empty when all were right
};

// The program's arguments without its own name.
ParsedOptions parse_options(std::span<const std::string> arguments);

// The usage of the options and the DOS words (--help).
std::string help_text();

}  // namespace host
