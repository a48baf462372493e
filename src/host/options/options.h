#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

// The host's options: the words beginning with -- (and -h, -V) before the first other word.
namespace host {

enum class DisplayChoice { Auto, Window, Terminal, None };

// A host-side job done instead of the DOS program.
enum class HostTool { None, Identify, View, ToPng, Thumbnail, Make };

enum class Aspect { Own, FourToThree };  // the mode's own pixels, or as the monitor shows them
enum class Fit { Scale, None, Stretch };
enum class Dither { Diffusion, None };

struct Options {
  platform::Profile adapter = platform::Profile::Svga;
  bool adapter_given = false;  // --adapter was on the command line
  DisplayChoice display = DisplayChoice::Auto;
  std::vector<uint8_t> keys;  // console bytes typed before any real key
  std::optional<std::filesystem::path> screenshots;
  std::optional<std::filesystem::path> png;
  bool batch = false;
  bool quiet = false;
  bool help = false;
  bool version = false;

  HostTool tool = HostTool::None;
  std::optional<std::filesystem::path> to_png;  // --to-png=DIR
  int thumbnail_size = 0;                       // --thumbnail=SIZE
  Aspect aspect = Aspect::Own;
  bool json = false;                         // --json: --identify's answer as JSON
  std::optional<int> type;                   // --type=N: a picture type number of the format table
  std::optional<std::string> mode;           // --mode=WORD: a mode word as the DOS program takes it
  std::optional<int> make_type;              // --make=TYPE
  std::optional<std::filesystem::path> out;  // --out=DIR
  Fit fit = Fit::Scale;
  Dither dither = Dither::Diffusion;
  std::optional<double> slideshow_s;  // --slideshow=SECONDS
  bool loop = false;                  // --loop
  bool shuffle = false;               // --shuffle

  // What the DOS program sees, or the host tool's files.
  std::vector<std::string> words;
  bool words_taken_as_they_stand = false;  // after an explicit --
};

struct ParsedOptions {
  Options options;
  std::string error;  // one line naming the wrong option; empty when all were right
};

// The program's arguments without its own name.
ParsedOptions parse_options(std::span<const std::string> arguments);

// Whether the word is an option's name, alone or with "=value" ("--batch", "--png=x").
bool is_option_word(std::string_view word);

// The usage of the options and the DOS words (--help).
std::string help_text();

// The manual page's option list, in troff, made from the same texts as --help.
std::string manual_options();

}  // namespace host
