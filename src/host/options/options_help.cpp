/*
 * Builds the text of --help and the option part of the manual page from one table of options.
 * help_text and manual_options each walk kOptionTable twice, once for the ordinary options and
 * once for the host tools, so an entry added to the table appears in both outputs. On the way to
 * the terminal a text goes through with_types and wrapped, which breaks it into lines; on the way
 * to the manual it goes through with_types and troff, which escapes it and leaves the line filling
 * to the formatter. Nothing here keeps state between calls.
 */
#include <string>
#include <string_view>

#include "host/common/format_words.h"
#include "host/options/option_table.h"
#include "host/options/options.h"

namespace host {

namespace {

// Descriptions start after 24 characters, and a line may be up to 79 characters long, its newline
// not counted.
constexpr size_t kTextColumn = 24, kLineWidth = 79;

// Printed with the line breaks it has here, because help_text does not pass it through wrapped. A
// changed line must therefore be kept to the width by hand, and the mark {types} must stay for
// with_types to fill.
constexpr std::string_view kUsage =
    "Usage: mavrok [OPTION]... <Dateiname> <Dateiart> [Videomodus] [Zeit] [neue Dateiart]\n"
    "       mavrok --identify [--json] FILE...\n"
    "       mavrok --view [--slideshow=SECONDS [--loop]] [--shuffle] FILE|DIR...\n"
    "       mavrok --to-png=DIR [--aspect=4:3] FILE...\n"
    "       mavrok --thumbnail=SIZE IN OUT\n"
    "       mavrok --make=TYPE --mode=WORD [--out=DIR] IMAGE...\n"
    "\n"
    "Shows DOS screen pictures as the PC showed them, and converts them as the PC wrote them.\n"
    "\n"
    "  Dateiname     file name or DOS pattern (* and ?); quote a pattern so that the shell\n"
    "                leaves it alone:  mavrok '*.PCX' 3 18\n"
    "  Dateiart      picture type: {types}\n"
    "  Videomodus    BIOS video mode (e.g. 4, 13, 16, 18, 19), VESA mode 256-262, or HG for\n"
    "                Hercules graphics\n"
    "  Zeit          seconds each picture stays (fractions count); 0 or none: wait for a key\n"
    "  neue Dateiart target type for the key C (and for --batch)\n"
    "\n"
    "Keys: Esc end, Enter/PgDn next, Backspace/PgUp previous, Home first, End last,\n"
    "      P print screen (PRINT001.PNG ...), C convert the shown picture\n";

// Written without line breaks, since both outputs use it: help_text wraps it, and manual_options
// hands it to troff as one input line.
constexpr std::string_view kOptionsIntro =
    "Options come before the first other word; the word -- ends them. --name=value and --name value are the same.";
constexpr std::string_view kHostToolsIntro =
    "A host tool does its job instead of the DOS program; its words are host files (the shell's patterns work as "
    "usual).";

constexpr std::string_view kStatus =
    "Exit status: 0 every picture shown and every conversion written; 1 a picture not shown, a conversion refused "
    "or failed, or a run-time error; 2 a wrong option, a display that cannot be had, or guarded words (a file name "
    "where the picture type belongs: the shell expanded an unquoted pattern; an option after the words; a type, "
    "mode, time or target word that is no number, such as ogf or 13h). Messages go to standard error as 'mavrok: "
    "NAME: what happened'.";

constexpr std::string_view kExamples =
    "\n"
    "Examples (in the source folder, on the bundled samples):\n"
    "  mavrok samples/SPIRAL.PCX 3 257\n"
    "      one picture in VESA mode 257 (640 x 480, 256 colours), until a key\n"
    "  mavrok 'samples/*.PCX' 3 257 3\n"
    "      a slide show, 3 seconds each\n"
    "  mavrok samples/RINGS.OGF 6 18\n"
    "      an OGF picture of 16 colours in mode 18 (640 x 480)\n"
    "  mavrok --batch samples/PLASMA.PCX 3 19 0 6\n"
    "      convert a PCX picture into samples/PLASMA.OGF\n"
    "  mavrok --display=none --png=out 'samples/*.PCX' 3 257\n"
    "      save every picture as out/NAME.png\n"
    "  mavrok --view samples\n"
    "      browse the folder's pictures, each in its own type, mode and adapter\n";

// The text with the picture types in place of "{types}".
std::string with_types(std::string_view text, const std::string& types) {
  std::string out(text);
  constexpr std::string_view kMark = "{types}";
  // Replaces the first mark only; a text without the mark comes back unchanged, so any entry text
  // can be passed through.
  if (const size_t at = out.find(kMark); at != std::string::npos) out.replace(at, kMark.size(), types);
  return out;
}

// Puts together the plain label, such as "--out=DIR" for the name out with the value DIR. A short
// name goes in front as "-h, ", and words that follow the option come last after a space.
std::string option_label(const OptionSpec& entry) {
  std::string label = entry.short_name ? std::string("-") + entry.short_name + ", " : "";
  label.append("--").append(entry.name);
  if (!entry.value.empty()) label.append("=").append(entry.value);
  if (!entry.words.empty()) label.append(" ").append(entry.words);
  return label;
}

// The text broken into lines of at most kLineWidth, each after `indent` spaces but the first,
// which continues `line`.
std::string wrapped(std::string line, std::string_view text, size_t indent) {
  std::string out;
  size_t pos = 0;
  bool line_has_words = false;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    // The 1 is the space before the word: a line of 70 characters still takes a word of 8 (79 in
    // all), but not one of 9. A line without words takes its first word whatever the length, so an
    // overlong word stands whole on its own line instead of looping or being cut.
    if (line_has_words && line.size() + 1 + word.size() > kLineWidth) {
      out += line + "\n";
      line.assign(indent, ' ');
      line_has_words = false;
    }
    // The first word of a line follows the indent or the caller's label directly, so a label must
    // bring its own trailing spaces.
    if (line_has_words) line += ' ';
    line += word;
    line_has_words = true;
    // Skips the one space found; at the end of the text this puts pos past the size, which ends
    // the loop.
    pos = end + 1;
  }
  return out + line + "\n";
}

std::string help_entries(bool host_tools) {
  std::string out;
  for (const OptionSpec& entry : kOptionTable) {
    if ((entry.group == OptionGroup::HostTool) != host_tools) continue;
    std::string label = "  " + option_label(entry);
    // At least one space must separate label and description. A label of 23 characters still fits;
    // "  --thumbnail=SIZE IN OUT" has 25, so it gets a line of its own and the description starts
    // on the next, after 24 spaces.
    if (label.size() + 1 > kTextColumn) {
      out += label + "\n";
      label.clear();
    }
    label.resize(kTextColumn, ' ');
    out += wrapped(label, with_types(entry.text, type_numbers()), kTextColumn);
  }
  return out;
}

// Text for troff: dashes as minus signs, backslashes escaped, no line starting as a request.
std::string troff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  // A line that begins with a dot or an apostrophe is a request to troff, which would swallow the
  // text. The zero-width \& in front makes it ordinary text; only the start is checked, so the
  // text must be a single line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The option as the manual shows it: names bold, placeholders italic.
std::string manual_label(const OptionSpec& entry) {
  const std::string name = troff(std::string("--").append(entry.name));
  const std::string words = entry.words.empty() ? "" : std::string("\"").append(troff(entry.words)).append("\"");
  // .BR sets its arguments by turns in bold and roman and joins them without spaces, which is why
  // the comma and its space are a quoted argument of their own.
  if (entry.short_name) return ".BR \\-" + std::string(1, entry.short_name) + " \", \" " + name;
  // .BI alternates bold and italic. The space after the name sits inside the bold argument, and
  // the words are quoted so that several of them remain one italic argument.
  if (entry.value.empty()) return words.empty() ? ".B " + name : ".BI \"" + name + " \" " + words;
  const std::string valued = ".BI " + name + "= " + troff(entry.value);
  // The quoted space takes the bold turn between the two italic ones, so that the value and the
  // words are both italic.
  return words.empty() ? valued : valued + " \" \" " + words;
}

std::string manual_entries(bool host_tools) {
  std::string out;
  for (const OptionSpec& entry : kOptionTable) {
    if ((entry.group == OptionGroup::HostTool) != host_tools) continue;
    // The full stop is added here but not in help_entries, so a table text that ended in one would
    // show two in the manual.
    out += ".TP\n" + manual_label(entry) + "\n" + troff(with_types(entry.text, type_numbers())) + ".\n";
  }
  return out;
}

}  // namespace

std::string help_text() {
  // The usage gets the longer list of types with tags and extensions, while the option entries get
  // type_numbers().
  std::string out = with_types(kUsage, types_tags_and_extensions());
  out += "\nOptions:\n" + wrapped("  ", kOptionsIntro, 2) + help_entries(false);
  out += "\nHost tools:\n" + wrapped("  ", kHostToolsIntro, 2) + help_entries(true);
  return out + "\n" + wrapped("", kStatus, 0) + std::string(kExamples);
}

std::string manual_options() {
  return ".SH OPTIONS\n" + troff(kOptionsIntro) + "\n" + manual_entries(false) + ".SS Host tools\n" +
         troff(kHostToolsIntro) + "\n" + manual_entries(true);
}

}  // namespace host
