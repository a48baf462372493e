/*
 * Parses the host's command line with getopt_long, driven by the option table. parse_options
 * builds the getopt table, asks for one option at a time, finds the table row behind each answer
 * and lets apply check and store the value. Errors travel back as text: an empty string means
 * success, and the first other one ends the parse. Before each getopt_long call the next word is
 * tested, so that DOS words beginning with one dash are not taken for options. getopt_long keeps
 * its position in global variables, so two parses must not run at the same time.
 */
#include "host/options/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "formats/format_table.h"
#include "frontend/mode_word.h"
#include "host/common/format_words.h"
#include "host/options/keys.h"
#include "host/options/option_table.h"
#include "platform/adapter_table.h"

namespace host {

namespace {

// Lies above the character codes, so a row number cannot be mistaken for 'h', 'V', '?' or ':'. The
// row batch, at index 5, answers 261.
constexpr int kLongOnly = 256;  // getopt_long's answer for table entry i is kLongOnly + i

std::string dashed(std::string_view name) { return "--" + std::string(name); }

// The whole text must be the number: 12x, an empty text and a value too large for int all give
// nullopt. from_chars accepts a leading minus but no plus and no blanks, so callers have to check
// the range themselves.
std::optional<int> whole_number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// "svga, vga, ega, cga or hercules": the adapter table's names.
std::string adapter_names() {
  std::string text;
  const std::span<const platform::AdapterRow> rows = platform::adapter_table();
  for (size_t i = 0; i < rows.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + std::string(rows[i].name);
  }
  return text;
}

std::optional<int> picture_type(std::string_view text) {
  const std::optional<int> n = whole_number(text);
  if (n && formats::format_of_type(*n)) return n;
  return std::nullopt;
}

// A number of seconds as the time word takes it: digits with at most one decimal point.
std::optional<double> seconds_value(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      std::count(text.begin(), text.end(), '.') > 1 || text == ".")
    return std::nullopt;
  // unit stays 0 until the decimal point is met and then holds the worth of the next digit. For
  // 1.25 seconds goes 1, then 1.2 with unit 0.1, then 1.25 with unit 0.01.
  double seconds = 0, unit = 0;
  for (char c : text) {
    if (c == '.') {
      unit = 0.1;
    } else if (unit == 0) {
      seconds = seconds * 10 + (c - '0');
    } else {
      seconds += (c - '0') * unit;
      unit /= 10;
    }
  }
  // Zero is refused here, whether written 0 or 0.0. A very long row of digits only makes the
  // double large and fails the upper limit.
  if (seconds <= 0 || seconds > 86400) return std::nullopt;
  return seconds;
}

// The mode word the DOS program takes for --mode's value: HG, or a mode number in decimal; one
// written in hexadecimal (0x13, 0x101), as --identify's descriptions write modes, in decimal.
std::optional<std::string> mode_word(std::string_view text) {
  if (frontend::asks_for_hercules_graphics(text)) return std::string(text);
  // from_chars would read -0 as 0, which passes the range test below, so a sign is refused
  // beforehand.
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  std::optional<int> n = whole_number(text);
  // Decimal is tried first and fails on 0x13, because reading stops at the x. Only then is the
  // text behind the prefix read in base 16, since from_chars does not skip a 0x itself.
  const bool hexadecimal = !n && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hexadecimal) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (ec == std::errc() && end == text.data() + text.size() && text[2] != '+' && text[2] != '-') n = value;
  }
  // The limit applies to both spellings: 0x101 is 257 and is passed on as "257", while 0x107 is
  // 263 and is refused. Decimal text goes on as it was typed.
  if (!n || *n < 0 || *n > 262) return std::nullopt;
  return hexadecimal ? std::to_string(*n) : std::string(text);
}

// The names in the list must be in small letters, as only the value is converted. T has to be
// given at the call, because it cannot be deduced from nested braces.
template <typename T>
std::optional<T> one_of(std::string_view value, std::initializer_list<std::pair<std::string_view, T>> names) {
  const std::string v = small_letters(value);
  for (const auto& [name, meaning] : names) {
    if (v == name) return meaning;
  }
  return std::nullopt;
}

std::string bad_value(std::string_view option, std::string_view value, std::string_view expected) {
  return dashed(option) + ": bad value '" + std::string(value) + "' (" + std::string(expected) + ")";
}

// Naming the same tool twice is allowed, and the later value then stands. With --view --make=3 the
// second option is the one named in the error.
std::string choose_tool(Options& o, HostTool tool, std::string_view option) {
  if (o.tool != HostTool::None && o.tool != tool) return dashed(option) + ": only one host tool at a time";
  o.tool = tool;
  return {};
}

// Stores one option's value; answers the error line, empty when the value was right.
std::string apply(std::string_view name, std::string_view value, Options& o) {
  auto path = [&](std::optional<std::filesystem::path>& target) -> std::string {
    if (value.empty()) return dashed(name) + ": needs a value";
    target = std::filesystem::path(value);
    return {};
  };
  // target may be a plain field or an optional, since both accept the parsed value. On a bad value
  // it keeps what it held.
  auto choice = [&](auto& target, auto parsed, std::string_view expected) -> std::string {
    if (!parsed) return bad_value(name, value, expected);
    target = *parsed;
    return {};
  };

  auto flag = [](bool& target) {
    target = true;
    return std::string();
  };
  if (name == "help") return flag(o.help);
  if (name == "version") return flag(o.version);
  if (name == "batch") return flag(o.batch);
  if (name == "quiet") return flag(o.quiet);
  if (name == "json") return flag(o.json);
  if (name == "adapter") {
    // Kept apart from the adapter itself: --adapter=svga names the default, so the value alone
    // could not show that the option was given.
    o.adapter_given = true;
    return choice(o.adapter, platform::parse_profile(small_letters(value)), adapter_names());
  }
  if (name == "display") {
    return choice(o.display,
                  one_of<DisplayChoice>(value, {{"auto", DisplayChoice::Auto},
                                                {"window", DisplayChoice::Window},
                                                {"terminal", DisplayChoice::Terminal},
                                                {"none", DisplayChoice::None}}),
                  "window, terminal, none or auto");
  }
  if (name == "keys") {
    KeyList keys = parse_key_list(value);
    if (!keys.bad_name.empty()) return "--keys: bad key '" + keys.bad_name + "'";
    o.keys = std::move(keys.bytes);
    return {};
  }
  if (name == "screenshots") return path(o.screenshots);
  if (name == "png") return path(o.png);
  if (name == "identify") return choose_tool(o, HostTool::Identify, name);
  if (name == "view") return choose_tool(o, HostTool::View, name);
  if (name == "to-png") {
    // The directory is checked before the tool is chosen, so with both wrong the message is about
    // the missing value.
    if (std::string e = path(o.to_png); !e.empty()) return e;
    return choose_tool(o, HostTool::ToPng, name);
  }
  if (name == "thumbnail") {
    const std::optional<int> size = whole_number(value);
    if (!size || *size < 1 || *size > 4096) return bad_value(name, value, "a size in pixels, 1 to 4096");
    o.thumbnail_size = *size;
    return choose_tool(o, HostTool::Thumbnail, name);
  }
  if (name == "make") {
    if (std::string e = choice(o.make_type, picture_type(value), type_numbers()); !e.empty()) return e;
    return choose_tool(o, HostTool::Make, name);
  }
  if (name == "aspect") {
    return choice(o.aspect, one_of<Aspect>(value, {{"4:3", Aspect::FourToThree}, {"1:1", Aspect::Own}}), "4:3 or 1:1");
  }
  if (name == "type") return choice(o.type, picture_type(value), type_numbers());
  if (name == "mode") {
    const std::optional<std::string> word = mode_word(value);
    if (!word) return bad_value(name, value, "a BIOS mode, a VESA mode 256-262 (0x13, 0x101 in hexadecimal), or HG");
    o.mode = *word;
    return {};
  }
  if (name == "out") return path(o.out);
  if (name == "slideshow") {
    const std::optional<double> seconds = seconds_value(value);
    if (!seconds) return bad_value(name, value, "seconds, more than 0 and at most a day");
    o.slideshow_s = *seconds;
    return {};
  }
  if (name == "loop") return flag(o.loop);
  if (name == "shuffle") return flag(o.shuffle);
  if (name == "fit") {
    return choice(o.fit, one_of<Fit>(value, {{"scale", Fit::Scale}, {"none", Fit::None}, {"stretch", Fit::Stretch}}),
                  "scale, none or stretch");
  }
  if (name == "dither") {
    return choice(o.dither, one_of<Dither>(value, {{"diffusion", Dither::Diffusion}, {"none", Dither::None}}),
                  "diffusion or none");
  }
  // Reached only by a table row without a branch above. Unknown names are refused by getopt_long,
  // and an abbreviation arrives here as the row's full name.
  return dashed(name) + ": not handled";
}

std::vector<option> getopt_table() {
  std::vector<option> table;
  for (size_t i = 0; i < kOptionTable.size(); ++i) {
    const OptionSpec& entry = kOptionTable[i];
    // The index i in the answer ties this entry to its row, and spec_by_answer relies on the same
    // sum. A row with a short letter answers with that letter instead.
    table.push_back({entry.name.data(), entry.value.empty() ? no_argument : required_argument, nullptr,
                     entry.short_name ? entry.short_name : kLongOnly + int(i)});
  }
  // getopt_long finds the end of the table by this entry of zeros.
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

// The reverse of the answers set in getopt_table. The caller uses the result without a null test,
// which holds as long as the letters in its getopt_long string appear as short names in the table.
const OptionSpec* spec_by_answer(int answer) {
  for (size_t i = 0; i < kOptionTable.size(); ++i) {
    const OptionSpec& entry = kOptionTable[i];
    if ((entry.short_name && entry.short_name == answer) || kLongOnly + int(i) == answer) return &entry;
  }
  return nullptr;
}

// Why getopt_long refused a long option word.
std::string refused(std::string_view word) {
  // For --png=x the = is at 5, so 3 characters remain: png. Without an = the length is still huge
  // after subtracting 2, and substr cuts it to the word's end.
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::vector<const OptionSpec*> matches;
  for (const OptionSpec& entry : kOptionTable) {
    // An exact name wins over longer names that begin with it. Otherwise the prefixes are gathered
    // as getopt_long does for abbreviations: --s finds screenshots, slideshow and shuffle.
    if (entry.name == name) {
      matches = {&entry};
      break;
    }
    if (entry.name.starts_with(name)) matches.push_back(&entry);
  }
  if (matches.empty()) return dashed(name) + ": unknown option (mavrok --help lists them)";
  // With one match the name itself was understood, so the refusal must concern the value: one
  // given to a flag, or none where one is required.
  if (matches.size() == 1)
    return dashed(matches[0]->name) + (matches[0]->value.empty() ? ": takes no value" : ": needs a value");
  std::string line = dashed(name) + ": ambiguous option (";
  for (size_t i = 0; i < matches.size(); ++i) line += (i ? ", " : "") + dashed(matches[i]->name);
  return line + ")";
}

// Words of one dash are DOS words, except -h and -V (alone or together).
bool short_options_only(std::string_view word) {
  // A lone dash and -5 are DOS words, -hV is not. Words with two dashes, the bare -- included,
  // answer true and are left to getopt_long.
  if (word.size() < 2 || word[0] != '-' || word[1] == '-') return word.starts_with("--");
  return word.find_first_not_of("hV", 1) == std::string_view::npos;
}

}  // namespace

// Takes full names only, with or without a value: --png=x is an option word, but --pn, -h and the
// bare -- are not.
bool is_option_word(std::string_view word) {
  if (!word.starts_with("--")) return false;
  const std::string_view name = word.substr(2, word.find('=') - 2);
  for (const OptionSpec& entry : kOptionTable) {
    if (entry.name == name) return true;
  }
  return false;
}

ParsedOptions parse_options(std::span<const std::string> arguments) {
  ParsedOptions parsed;
  // getopt_long wants writable strings and skips the first as the program's name. argv and optarg
  // point into these copies, so the vector must not grow or change once argv is filled.
  std::vector<std::string> copies{"mavrok"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = int(copies.size());
  const std::vector<option> table = getopt_table();

  optind = 0;  // a fresh start of glibc's getopt for every parse
  // Keeps getopt_long from printing its own messages; the error line is built here instead.
  opterr = 0;
  for (;;) {
    // optind is 0 before the first call, while the first word to test is at 1.
    const int next = std::max(optind, 1);
    if (next >= argc || !short_options_only(copies[size_t(next)])) break;
    // The + stops at the first word that is no option instead of reordering the arguments. The :
    // after it makes a missing value answer ':'.
    const int answer = getopt_long(argc, argv.data(), "+:hV", table.data(), nullptr);
    if (answer == -1) {
      parsed.options.words_taken_as_they_stand = optind >= 2 && copies[size_t(optind - 1)] == "--";
      break;
    }
    if (answer == '?' || answer == ':') {
      // getopt_long has already moved past the refused word, so it stands one before optind.
      const std::string_view word = copies[size_t(optind - 1)];
      parsed.error = word.starts_with("--") ? refused(word) : std::string{'-', char(optopt)} + ": unknown option";
      return parsed;
    }
    parsed.error = apply(spec_by_answer(answer)->name, optarg ? optarg : "", parsed.options);
    if (!parsed.error.empty()) return parsed;
  }
  // When the first word is a DOS word getopt_long was never called and optind is still 0; the max
  // keeps the program's name out of the words. For --batch X.PCX 3 optind is 2, and X.PCX and 3
  // remain.
  parsed.options.words.assign(copies.begin() + std::min(std::max(optind, 1), argc), copies.end());
  return parsed;
}

}  // namespace host
