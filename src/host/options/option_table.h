/*
 * Holds the options as constant rows, one for each long name. In the parser a row's position in
 * the table becomes the number getopt_long answers with, its value field decides whether an
 * argument is required, and its name selects the branch that stores the value. A new row therefore
 * needs a matching branch in the parser's apply function, while a change to a row's text alone
 * leaves parsing as it was.
 */
#pragma once
#include <array>
#include <string_view>

// Every option with its text, once: the parser, --help and the manual page read this table.
namespace host {

// The parser does not look at the group: moving a row from one group to another changes nothing in
// how its option is read.
enum class OptionGroup { Viewing, Program, HostTool };

// The members are views and plain values without ownership, so the rows have to be built from
// string literals, which live as long as the program.
struct OptionSpec {
  // Has to view a whole literal, since the parser passes name.data() to getopt_long, which reads
  // up to the terminating zero. A view cut out of a longer text would be read past its end.
  std::string_view name;   // without the dashes
  // A letter here gives the long option the same answer as the short one: --help and -h both
  // answer 'h'. The letter must also stand in the parser's getopt_long string and in its test for
  // words of one dash, which spell out h and V themselves.
  char short_name;         // 0: none
  // Any text here makes the value compulsory, as in --png=DIR or --png DIR; there is no form for a
  // value that may be left out.
  std::string_view value;  // the value's placeholder; empty: the option takes none
  std::string_view words;  // a host tool's own words after the options
  // Backslashes meant for the reader are doubled in the literal: the \\033 in the text of identify
  // is shown as \033.
  std::string_view text;   // one paragraph, plain text; {types}: the picture type numbers
  OptionGroup group;
};

// The size has to match the number of rows. One row too many does not compile; one too few leaves
// an empty row at the end, whose name has a null pointer, and getopt_long takes a null name as the
// end of its table. Rows may change places, because the parser works out its answers from the
// positions anew at each parse, but the order also decides how an ambiguous abbreviation lists its
// candidates.
inline constexpr std::array<OptionSpec, 24> kOptionTable{{
    {"adapter", 0, "NAME", "",
     "the modelled display hardware: svga (the default: VGA with a VESA BIOS and 2 MB), vga (without VESA BIOS), ega "
     "(256 KB, no DAC), cga, or hercules (the PC starts in BIOS mode 7)",
     OptionGroup::Viewing},
    {"display", 0, "NAME", "",
     "where the screen is shown: window, terminal, none, or auto (the default: a window when a window system is "
     "reachable, else the terminal when standard output is one, else none); a window or terminal asked for that "
     "cannot be had ends with status 2",
     OptionGroup::Viewing},
    {"keys", 0, "LIST", "",
     "keys typed first, comma-separated: Esc, Enter, Backspace, PgUp, PgDn, Home, End, Space, Comma, or one "
     "character (C, P, 7 ...)",
     OptionGroup::Viewing},
    {"screenshots", 0, "DIR", "",
     "save the screen as DIR/0001.png, DIR/0002.png ... at the start of every key wait (DIR is made when missing)",
     OptionGroup::Viewing},
    {"png", 0, "DIR", "", "save each picture, once drawn, as DIR/NAME.png", OptionGroup::Viewing},
    {"batch", 0, "", "",
     "no waiting: show each picture, convert it when a target type is given, go on; end after the last",
     OptionGroup::Viewing},
    {"quiet", 0, "", "", "only the messages of failures on standard error", OptionGroup::Program},
    {"help", 'h', "", "", "this text", OptionGroup::Program},
    {"version", 'V', "", "", "the version", OptionGroup::Program},
    {"identify", 0, "", "FILE...",
     "one line for each file on standard output, tab-separated: the path, the picture type, the mode word "
     "and the adapter that show it, and a description; a name's controls, backslashes and bytes that are not "
     "UTF-8 written as C escapes (\\033, \\t, \\\\, \\xff)",
     OptionGroup::HostTool},
    {"json", 0, "", "",
     "with --identify: one JSON array of an object for each file (path, type, mode, adapter, description, "
     "confidence, placed; null for -), the path exact, and as path_hex too when it is not UTF-8",
     OptionGroup::HostTool},
    {"view", 0, "", "FILE|DIR...",
     "browse the pictures of the file's folder from that file (or of the folders and files given), each in the "
     "type, mode and adapter that --identify gives, in a window (or --display); keys: Right, Space, PgDn next, "
     "Left, Backspace, PgUp previous, Home, End, F full screen, Z scale, I information, G grid of thumbnails, S "
     "save as PNG beside the file, R read again, Esc or Q end",
     OptionGroup::HostTool},
    {"slideshow", 0, "SECONDS", "", "with --view: show each picture this long, then the next; end after the last",
     OptionGroup::HostTool},
    {"loop", 0, "", "", "with --view --slideshow: start again after the last picture", OptionGroup::HostTool},
    {"shuffle", 0, "", "", "with --view: the pictures in a random order (the file given first)",
     OptionGroup::HostTool},
    {"to-png", 0, "DIR", "FILE...",
     "show each file on a fresh modelled PC in the type, mode and adapter that --identify gives (or "
     "--type, --mode, --adapter) and save it as DIR/BASE.png; a DCX file page by page, DIR/BASE-N.png; a file "
     "that no mode shows whole from its own pixels; a FILE of - is standard input, a DIR of - standard output "
     "for one file",
     OptionGroup::HostTool},
    {"thumbnail", 0, "SIZE", "IN OUT",
     "as --to-png with --aspect=4:3 for the one file IN, saved as OUT, fitted into SIZE x SIZE pixels (- for "
     "standard input or output)",
     OptionGroup::HostTool},
    {"aspect", 0, "4:3", "", "with --to-png: scale the picture as the monitor shows it (1:1: the mode's own pixels)",
     OptionGroup::HostTool},
    {"type", 0, "N", "", "with --to-png and --thumbnail: the picture type ({types})", OptionGroup::HostTool},
    {"mode", 0, "WORD", "",
     "with --to-png, --thumbnail and --make: the video mode (a BIOS mode, a VESA mode 256-262, or HG; 0x13 and "
     "0x101 in hexadecimal)",
     OptionGroup::HostTool},
    {"make", 0, "TYPE", "IMAGE...",
     "fit each PNG, JPEG, GIF or BMP picture to the screen of --mode, in the colours the mode can show, "
     "and save it with the writer of picture type TYPE under its DOS name",
     OptionGroup::HostTool},
    {"out", 0, "DIR", "", "with --make: the directory the pictures are saved in (default: the current one)",
     OptionGroup::HostTool},
    {"fit", 0, "HOW", "",
     "with --make: scale (the default: proportions kept, centred, as the monitor shows the mode), none (1:1 at the "
     "top left), or stretch",
     OptionGroup::HostTool},
    {"dither", 0, "HOW", "", "with --make: diffusion (the default) or none", OptionGroup::HostTool},
}};

}  // namespace host
