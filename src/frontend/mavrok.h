#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "frontend/run_report.h"
#include "frontend/text_out.h"
#include "platform/machine.h"

// The program itself: its words, the type table, the file list, the viewing loop and the
// conversion. One RunState holds everything the front end's procedures share for one run.
namespace frontend {

// What the host asks of a run beyond the DOS words.
struct RunOptions {
  TextOut* console = nullptr;   // the usage text; nullptr: standard output
  TextOut* errors = nullptr;    // the run-time error line; nullptr: standard error
  bool batch = false;           // no key waits: show, convert, go on
  TextOut* progress = nullptr;  // with batch: one line per picture, overwritten in place
  RunReport* report = nullptr;  // told every step; nullptr: nobody listens
};

struct RunState {
  // The command-line words; a word that was not given has no value.
  std::optional<std::string> FILENAME, BILDART, VMODE, WZEIT, KONMOD;
  int argument_count = 0;
  // File extensions by type number + 1 (entries 1 to 8, stored from index 0).
  std::array<std::string, 8> MY_ARRAY;
  bool MONOCARD = false;
  // The names found, 1-based as ACT counts; an entry without a name when nothing matched.
  std::vector<std::optional<std::string>> FI_LIST;
  int MAXI = 0;
  int ACT = 0;
  // Unset until the first picture is shown.
  std::optional<std::string> KONFILE;
  int K_POS = 0;
  int TASTE = 0;
  // The directory part of FILENAME ("" when it names none): the names of FI_LIST are bare,
  // and the files are opened and written there.
  std::string directory;
  RunOptions options;
  bool progress_line_open = false;  // a batch progress line stands without its line end
};

// The most names the file list holds.
inline constexpr int kFileListCapacity = 4096;

// The main procedure. Never returns: the program ends through DOS (platform::ProgramExit).
[[noreturn]] void MAVROK(platform::Machine& pc, const std::vector<std::string>& words, RunOptions options = {});

// ERRORSYS, then MAVROK; answers the exit code the program ended with.
int run_program(platform::Machine& pc, const std::vector<std::string>& words, RunOptions options = {});

// The picture types' extensions, entries 1 to 8.
std::array<std::string, 8> type_table();
// "pics/" of "pics/*.PCX", "C:\BILDER\" of "C:\BILDER\*.PCX", "" of "*.PCX".
std::string directory_part(const std::string& pattern);

}  // namespace frontend
