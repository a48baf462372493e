/*
 * Takes one command from its parsed words to an exit code: it checks the words, makes the output
 * directories, opens a display, and runs the frontend on a PC fitted with recorder and reporter.
 * With fewer than three words the checks and the display are skipped and the frontend's own code
 * is the answer; otherwise the messages object decides it. When the terminal is the display, error
 * text gathers in a buffer that is written out after the display has closed.
 */
#include "host/run/program.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>

#include "frontend/mavrok.h"
#include "host/run/display_modules.h"
#include "host/png/file_printer.h"
#include "host/run/headless.h"
#include "host/run/number_words.h"
#include "host/common/messages.h"
#include "host/common/shown_name.h"
#include "host/verdict/run_reporter.h"
#include "host/pool/worker_pool.h"

namespace host {

// *why is written only when a window or terminal was asked for and cannot be had. None and Auto
// give a host in every case.
OpenedDisplay open_display(DisplayChoice choice, std::string* why) {
  OpenedDisplay display;
  switch (choice) {
    case DisplayChoice::None: display.host = std::make_unique<HeadlessHost>(); break;
    case DisplayChoice::Window: {
      std::string module_missing;
      if (window_system_reachable()) display.host = load_window_host(&module_missing);
      // A reason from the loader goes before the general sentence, because it names the module at
      // fault. It is empty when no load was tried or the opener itself answered nullptr.
      if (!display.host && !module_missing.empty()) *why = "--display=window: " + module_missing;
      else if (!display.host)
        *why =
            "--display=window: no window can be opened (neither DISPLAY nor WAYLAND_DISPLAY reaches a window system)";
      break;
    }
    case DisplayChoice::Terminal: {
      std::string module_missing;
      display.host = load_terminal_host(&module_missing);
      display.on_terminal = display.host != nullptr;
      if (!display.host && !module_missing.empty()) *why = "--display=terminal: " + module_missing;
      else if (!display.host) *why = "--display=terminal: standard output is no terminal";
      break;
    }
    case DisplayChoice::Auto: {
      std::string module_missing;
      if (window_system_reachable()) display.host = load_window_host(&module_missing);
      // A failed window leads here too; with standard output redirected, the terminal is not tried
      // and the headless host takes over.
      if (!display.host && isatty(STDOUT_FILENO)) {
        display.host = load_terminal_host(&module_missing);
        display.on_terminal = display.host != nullptr;
      }
      if (!display.host) display.host = std::make_unique<HeadlessHost>();
      break;
    }
  }
  return display;
}

namespace {

bool make_directory(const std::optional<std::filesystem::path>& dir, std::string_view option, frontend::TextOut& err) {
  // An option that was not given needs no directory and counts as success.
  if (!dir) return true;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  // A directory that already exists is fine; the second test turns down a path where something
  // else stands.
  if (!ec && std::filesystem::is_directory(*dir, ec)) return true;
  err << "mavrok: " + std::string(option) + "=" + shown_name(dir->string()) + ": cannot create the directory\n";
  return false;
}

// Looser than is_number_word: only the beginning counts, so "3x" and "-.5" pass. A mistyped number
// is thus not taken for a file name.
bool begins_with_number(const std::string& word) {
  size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i < word.size() && word[i] == '.') ++i;
  return i < word.size() && word[i] >= '0' && word[i] <= '9';
}

// The words the shell or the user evidently did not mean: the refusal's text, or "".
std::string guarded_words_refusal(const Options& options) {
  // The expansion hint goes first, since a second file name would otherwise be refused as an
  // unknown picture type, which hides the real cause.
  if (std::string hint = shell_expansion_hint(options.words); !hint.empty()) return hint;
  for (const std::string& word : options.words) {
    if (!options.words_taken_as_they_stand && is_option_word(word)) {
      return "mavrok: " + word + ": options come before the file name and the other words: mavrok " + word + " " +
             options.words[0] + " ...";
    }
  }
  if (std::string refusal = number_words_refusal(options.words); !refusal.empty()) return "mavrok: " + refusal;
  return {};
}

// display may be null: then there is no recorder, no encoder pool, and the PC gets no host from
// here. run uses the returned code only in that case.
int run_machine(const Options& options, Display* display, frontend::TextOut& out, Messages& messages,
                frontend::TextOut& warnings, bool progress_allowed) {
  platform::MachineOptions machine_options = platform::Machine::options_for(options.adapter);
  machine_options.dos_root = std::filesystem::current_path();
  auto printer = std::make_shared<FilePrinter>(machine_options.dos_root);
  machine_options.printer = printer;
  std::optional<platform::Machine> pc(std::in_place, machine_options);
  RunReporter reporter(messages, options.adapter, machine_options.dos_root);
  // The reporter gets a plain pointer; the local shared_ptr keeps the printer alive after the PC
  // is gone.
  reporter.set_printer(printer.get());
  // A batch does not wait for its PNG files: other cores encode them while the PC goes on.
  std::optional<WorkerPool> encoders;
  // The pool is declared before the recorder and so destroyed after it, which the recorder's
  // destructor needs because it waits on the pool.
  if (display && options.batch && (options.screenshots || options.png)) {
    encoders.emplace(WorkerPool::spare_cores(), 2);  // the PC seldom gets ahead of the encoders
  }
  std::optional<RecordingHost> recorder;
  if (display) {
    recorder.emplace(*display, options.screenshots, options.png, warnings, encoders ? &*encoders : nullptr);
    // The PC and the reporter both get the recorder, not the display itself, so calls pass through
    // the saving first.
    pc->set_host(&*recorder);
    reporter.set_display(&*recorder);
  }
  // The keys are in the keyboard before the program starts, as if typed ahead.
  for (uint8_t byte : options.keys) pc->keyboard().push_char(byte);

  frontend::RunOptions run_options;
  run_options.console = &out;
  run_options.errors = &warnings;
  run_options.batch = options.batch;
  run_options.report = &reporter;
  // Progress needs a batch, the caller's consent and a terminal on standard error, so a redirected
  // log stays free of it.
  if (options.batch && progress_allowed && isatty(STDERR_FILENO)) {
    run_options.progress = &warnings;
    messages.take_line_from_progress();
  }
  const int code = frontend::run_program(*pc, options.words, run_options);
  // The PC's memory goes back before the last pictures' encoders reach their peak.
  pc.reset();
  if (recorder) {
    // finish must come before failed: until the pool is done, a write can still fail unnoticed.
    recorder->finish();
    if (recorder->failed()) messages.failure_seen();
  }
  return code;
}

}  // namespace

std::string shell_expansion_hint(const std::vector<std::string>& words) {
  // A hint needs a second word that does not begin like a number and names an existing file.
  // Typing *.PCX 3 19 may arrive as A.PCX B.PCX 3 19.
  if (words.size() < 2 || begins_with_number(words[1])) return {};
  std::error_code ec;
  if (!std::filesystem::exists(words[1], ec)) return {};
  // The words the user typed after the pattern follow the names the shell put in its place.
  size_t typed = 1;
  // The number test ends the row of names even if a file called "3" exists. In the example above,
  // typed stops at 2 and the hint ends in '*.PCX' 3 19.
  while (typed < words.size() && !begins_with_number(words[typed]) && std::filesystem::exists(words[typed], ec)) {
    ++typed;
  }
  const std::filesystem::path first(words[0]);
  const std::string extension = first.has_extension() ? first.extension().string() : ".PCX";
  std::string example = "mavrok '" + (first.parent_path() / ("*" + extension)).string() + "'";
  // Only names arrived, so a sample type and mode complete the command.
  if (typed == words.size()) example += " 3 19";
  for (size_t i = typed; i < words.size(); ++i) example += " " + words[i];
  return "mavrok: hint: the picture type '" + words[1] +
         "' is a file name; the shell has expanded the pattern. Quote it: " + example;
}

int run(const Options& options, frontend::TextOut& out, frontend::TextOut& err) {
  // The terminal display draws on the terminal's alternate screen, which takes along whatever is
  // written there: messages for standard error wait until it is closed.
  frontend::TextOut held;
  try {
    // Too few words for a file, a type and a mode: the frontend handles them without a display,
    // and messages go straight to standard error.
    if (options.words.size() < 3) {
      Messages messages(err, options.quiet);
      return run_machine(options, nullptr, out, messages, err, true);
    }
    if (std::string refusal = guarded_words_refusal(options); !refusal.empty()) {
      err << shown_name(refusal) + '\n';
      return 2;
    }
    // A folder that cannot be made is a file the run cannot write, as one that takes no file.
    if (!make_directory(options.screenshots, "--screenshots", err) || !make_directory(options.png, "--png", err)) {
      return 1;
    }
    std::string why;
    OpenedDisplay display = open_display(options.display, &why);
    if (!display.host) {
      err << "mavrok: " + shown_name(why) + '\n';  // it may name the program's own directory
      return 2;
    }
    // Messages and warnings share this one target, so both are kept off the terminal while it
    // shows pictures.
    frontend::TextOut& to = display.on_terminal ? held : err;
    Messages messages(to, options.quiet);
    run_machine(options, display.host.get(), out, messages, to, !display.on_terminal);
    // Closing the display first is what makes the held text visible; written earlier, it would
    // land on the alternate screen and vanish with it.
    display.host.reset();
    err << held.text();
    return messages.exit_code();
  } catch (const std::exception& e) {
    // The display was declared inside the try block, so unwinding has already closed it here. The
    // held buffer lives outside the block, which saves its messages.
    err << held.text() + "mavrok: internal error: " + shown_name(e.what()) + '\n';
    return 1;
  }
}

}  // namespace host
