/*
 * Answers whether a picture writer can save a given screen by running it on a newly built machine
 * and looking at the file it leaves. modes_saved walks the adapter's BIOS modes, keeps the words
 * the format table lists and puts each to writer_saves. That function keeps its answers in one map
 * for the whole process and runs probe only for a new question.
 */
#include "host/verdict/save_probe.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

#include "formats/format_table.h"
#include "frontend/mode_word.h"
#include "frontend/routines.h"
#include "host/common/scratch_directory.h"
#include "host/recognition/mode_words.h"
#include "host/recognition/recognition.h"
#include "platform/adapter_table.h"
#include "platform/bios/bios_modes.h"
#include "platform/machine.h"

namespace host {

namespace {

namespace fs = std::filesystem;

bool probe(platform::Profile profile, int type, std::string_view mode_word) {
  const std::optional<frontend::PictureRoutines> routines = frontend::routines_for(type);
  if (!routines || !routines->writer || !adapter_has_mode(profile, mode_word)) return false;
  const ScratchDirectory scratch("mavrok-probe");
  if (scratch.path().empty()) return false;
  platform::MachineOptions options = platform::Machine::options_for(profile);
  // The scratch directory is the machine's DOS root, so the bare name given to the writer becomes
  // a host file that can be looked up below.
  options.dos_root = scratch.path();
  platform::Machine pc(options);
  frontend::set_mode_word(pc, mode_word);
  routines->writer(pc, std::vector<platform::Value>{"PROBE.BIN"});
  // The file itself is the answer: a missing one sets ec instead of throwing, and an empty one
  // counts as not saved.
  std::error_code ec;
  const auto size = fs::file_size(scratch.path() / "PROBE.BIN", ec);
  return !ec && size > 0;
}

}  // namespace

// probe answers false both when a writer refuses and when it gets no scratch directory; this lets
// a caller tell the two apart.
bool writers_can_be_asked() { return !ScratchDirectory("mavrok-probe").path().empty(); }

// A batch of refused conversions asks the same questions again: each is answered once a run.
bool writer_saves(platform::Profile profile, int type, std::string_view mode_word) {
  static std::mutex guard;
  static std::map<std::tuple<platform::Profile, int, std::string>, bool> answers;
  // The lock is held while probe runs, so two threads with the same question build one machine,
  // and other questions wait.
  const std::lock_guard lock(guard);
  const auto key = std::make_tuple(profile, type, std::string(mode_word));
  if (const auto found = answers.find(key); found != answers.end()) return found->second;
  // probe runs before answers[key] makes its entry, so an exception leaves no false answer behind.
  return answers[key] = probe(profile, type, mode_word);
}

// Only the modes the format table names for the writer are asked.
std::vector<std::string> modes_saved(platform::Profile profile, int type) {
  std::vector<std::string> words;
  const formats::FormatRow* format = formats::format_of_type(type);
  if (!format) return words;
  const auto listed = [&](std::string_view word) {
    return std::find(format->modes.begin(), format->modes.end(), word) != format->modes.end();
  };
  for (const platform::BiosMode& mode : platform::bios_modes(profile)) {
    std::string word = std::to_string(mode.number);
    // HG has no BIOS number of its own, so it is tried at mode 7, which puts it in the list just
    // before "7".
    if (platform::adapter_row(profile).hercules_graphics && mode.number == 7 && listed("HG") &&
        writer_saves(profile, type, "HG")) {
      words.push_back("HG");
    }
    if (listed(word) && adapter_has_mode(profile, word) && writer_saves(profile, type, word)) words.push_back(word);
  }
  return words;
}

}  // namespace host
