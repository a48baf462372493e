/*
 * Runs the program from its words to its exit code. MAVROK fills one RunState in a fixed order:
 * words, type table, display mode, file list. The viewer then walks the list, and end_sequence
 * takes the display out of its picture mode before the exit. The exit is an exception, which
 * run_program turns into the answered code.
 */
#include "frontend/mavrok.h"

#include <algorithm>

#include "formats/format_table.h"
#include "frontend/errors.h"
#include "frontend/runtime.h"
#include "frontend/viewer.h"
#include "platform/dos/calls.h"

namespace frontend {

namespace {

void write_usage(const RunState& s) {
  TextOut& console = s.options.console ? *s.options.console : TextOut::standard_output();
  console << "SYNTAX: >MAVROK <Dateiname> <Dateiart> [Videomodus] [Zeit] [neue Dateiart]\n"
          << "Dateiname muss mit Dateinamenerweiterung angegeben werden !!!\n"
          << "Beispiel: MAVROK BILD.PCX 3 16\n";
}

// Words past the fifth are counted but not kept. Later tests rely on the count: above 3 means
// WZEIT has a value, above 4 KONMOD too.
void take_words(RunState& s, const std::vector<std::string>& words) {
  std::optional<std::string>* named[] = {&s.FILENAME, &s.BILDART, &s.VMODE, &s.WZEIT, &s.KONMOD};
  for (size_t i = 0; i < std::size(named) && i < words.size(); ++i) *named[i] = words[i];
  s.argument_count = static_cast<int>(words.size());
}

// Counts the matches, makes room for 1 to 4096 names, and fills the list in a second search.
void build_file_list(platform::Machine& pc, RunState& s) {
  size_t matches = 0;
  directory_search(pc, *s.FILENAME, [&](const std::string&) {
    ++matches;
    return true;
  });
  // With no match one nameless entry remains, so the viewer reaches its error procedure; of 5000
  // matches the first 4096 names are kept.
  const size_t room = std::clamp<size_t>(matches, 1, kFileListCapacity);
  s.FI_LIST.assign(room, std::nullopt);
  size_t filled = 0;
  directory_search(pc, *s.FILENAME, [&](const std::string& name) {
    s.FI_LIST[filled++] = name;
    // Stops at room, so files added since the count cannot overrun the list.
    return filled < room;
  });
  if (s.options.report) s.options.report->files_found(pc, *s.FILENAME, int(matches));
  s.MAXI = static_cast<int>(room);
  s.ACT = 1;
  s.directory = directory_part(*s.FILENAME);
}

}  // namespace

// ".XXX" for the numbers that name no format.
std::array<std::string, 8> type_table() {
  std::array<std::string, 8> extensions;
  extensions.fill(".XXX");
  for (const formats::FormatRow& format : formats::format_table()) {
    if (format.type >= 0 && size_t(format.type) < extensions.size()) extensions[size_t(format.type)] = format.extension;
  }
  return extensions;
}

std::string directory_part(const std::string& pattern) {
  // A drive alone counts too: "C:" of "C:*.PCX".
  const size_t end = pattern.find_last_of("/\\:");
  return end == std::string::npos ? std::string() : pattern.substr(0, end + 1);
}

void MAVROK(platform::Machine& pc, const std::vector<std::string>& words, RunOptions options) {
  RunState s;
  s.options = options;
  take_words(s, words);
  // FILENAME, BILDART and VMODE are dereferenced below without a test, so three words are the
  // minimum.
  if (s.argument_count < 3) {
    write_usage(s);
    platform::dos::exit(pc, 0);
  }
  s.MY_ARRAY = type_table();
  s.MONOCARD = false;
  select_display_mode(pc, s);
  if (s.options.report) s.options.report->mode_selected(pc, *s.VMODE);
  build_file_list(pc, s);
  view_pictures(pc, s);
  end_sequence(pc, s);
  platform::dos::exit(pc, 0);
}

int run_program(platform::Machine& pc, const std::vector<std::string>& words, RunOptions options) {
  try {
    perform(pc, ERRORSYS);
    MAVROK(pc, words, options);
  } catch (const platform::ProgramExit& exit) { return exit.code; }
}

}  // namespace frontend
