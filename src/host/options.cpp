/*
 * Reads the leading -- words of a command line into an Options value and leaves the rest as words
 * for the DOS program. parse_options walks the arguments in order and hands each option word to
 * apply_option, which writes into the same Options and answers an error line. The first error line
 * that is not empty ends the walk, before the DOS words are stored. help_text is a literal of its
 * own, so a change to the options in apply_option has to be made there as well.
 */
#include "host/options.h"

#include <string_view>

#include "host/keys.h"

namespace host {

namespace {

// A nullopt leaves the error line to the caller, which still has the value with its capitals as
// typed.
std::optional<DisplayChoice> parse_display(std::string_view value) {
  const std::string v = small_letters(value);
  if (v == "auto") return DisplayChoice::Auto;
  if (v == "window") return DisplayChoice::Window;
  if (v == "terminal") return DisplayChoice::Terminal;
  if (v == "none") return DisplayChoice::None;
  return std::nullopt;
}

std::string bad_value(std::string_view option, std::string_view value, std::string_view expected) {
  return "bad value '" + std::string(value) + "' for " + std::string(option) + " (" + std::string(expected) + ")";
}

// One option word; answers the error line, empty when the word was right.
std::string apply_option(const std::string& word, Options& o) {
  // Only the first = splits the word: --png=a=b gives the name --png and the value a=b. Without an
  // = the name is the whole word, since substr takes npos as the full length.
  const size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  const bool has_value = eq != std::string::npos;
  const std::string value = has_value ? word.substr(eq + 1) : std::string();
  // Tests has_value and not the value's text, so --batch= is refused just as --batch=1 is.
  auto flag = [&](bool& target) -> std::string {
    if (has_value) return "option " + name + " takes no value";
    target = true;
    return {};
  };
  auto needs_value = [&]() -> std::string { return "option " + name + " needs a value (" + name + "=...)"; };

  if (name == "--help") return flag(o.help);
  if (name == "--version") return flag(o.version);
  if (name == "--batch") return flag(o.batch);
  if (name == "--adapter") {
    if (!has_value) return needs_value();
    std::optional<platform::Profile> p = platform::parse_profile(small_letters(value));
    if (!p) return bad_value(name, value, "svga, vga, ega, cga or hercules");
    o.adapter = *p;
    return {};
  }
  if (name == "--display") {
    if (!has_value) return needs_value();
    std::optional<DisplayChoice> d = parse_display(value);
    if (!d) return bad_value(name, value, "window, terminal, none or auto");
    o.display = *d;
    return {};
  }
  if (name == "--keys") {
    if (!has_value) return needs_value();
    // An empty list is a right value: --keys= leaves o.keys empty. A repeated --keys replaces the
    // earlier bytes, it does not add to them.
    KeyList keys = parse_key_list(value);
    if (!keys.bad_name.empty()) return "bad key '" + keys.bad_name + "' in --keys";
    o.keys = std::move(keys.bytes);
    return {};
  }
  // An empty path is refused like a missing one, so these two optionals hold a path with text in
  // it whenever they are set.
  if (name == "--screenshots" || name == "--png") {
    if (!has_value || value.empty()) return needs_value();
    (name == "--png" ? o.png : o.screenshots) = std::filesystem::path(value);
    return {};
  }
  return "unknown option " + name;
}

}  // namespace

ParsedOptions parse_options(std::span<const std::string> arguments) {
  ParsedOptions parsed;
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // The -- is stepped over and not passed on; after it even --batch counts as a DOS word.
    if (word == "--") {
      ++i;
      break;
    }
    if (!word.starts_with("--")) break;
    parsed.error = apply_option(word, parsed.options);
    if (!parsed.error.empty()) return parsed;
  }
  // For --batch X.PCX 3 the loop stops with i at 1, and X.PCX and 3 become the words. When all
  // arguments were options, i equals their number and the list is empty.
  parsed.options.words.assign(arguments.begin() + std::ptrdiff_t(i), arguments.end());
  return parsed;
}

std::string help_text() {
  // The text starts right behind the opening parenthesis, so no blank line is printed first. A
  // closing parenthesis directly followed by a double quote would end the literal early.
  return R"(Usage: mavrok [OPTION]... <Dateiname> <Dateiart> [Videomodus] [Zeit] [neue Dateiart]

Shows DOS screen pictures as the PC showed them, and converts them as the PC wrote them.

  Dateiname     file name or DOS pattern (* and ?); quote a pattern so that the shell
                leaves it alone:  mavrok '*.PCX' 3 18
  Dateiart      picture type: 0 OVI (.SCN), 1 PIC, 2 IMG, 3 PCX, 6 OGF, 7 GX (.GX1)
  Videomodus    BIOS video mode (e.g. 4, 13, 16, 18, 19), VESA mode 256-262, or HG for
                Hercules graphics
  Zeit          seconds each picture stays (fractions count); 0 or none: wait for a key
  neue Dateiart target type for the key C (and for --batch)

Keys: Esc end, Enter/PgDn next, Backspace/PgUp previous, Home first, End last,
      P print screen (PRINT001.PNG ...), C convert the shown picture

Options:
  --adapter=NAME     svga (default; VGA with VESA BIOS, 2 MB), vga, ega, cga, hercules
  --display=NAME     window, terminal, none or auto (default: window when a window
                     system is reachable, else terminal when output is one, else none);
                     a window or terminal asked for that cannot be had ends with code 2
  --keys=LIST        keys typed first, comma-separated: Esc, Enter, Backspace, PgUp,
                     PgDn, Home, End, Space, Comma, or one character (C, P, 7 ...)
  --screenshots=DIR  save the screen as DIR/0001.png ... at the start of every key wait
  --png=DIR          save each picture, once drawn, as DIR/<name>.png
  --batch            no waiting: show each picture, convert it when a target type is
                     given, go on; end after the last
  --help             this text
  --version          the version

Examples:
  mavrok BILD.PCX 3 18                  show BILD.PCX in mode 18 (640 x 480, 16 colours)
  mavrok 'samples/*.PCX' 3 257 3        a slide show, 3 seconds each, VESA 640 x 480
  mavrok --batch '*.PCX' 3 18 0 6       convert every PCX file to OGF
)";
}

}  // namespace host
