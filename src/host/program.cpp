/*
 * Carries out one command line: it prepares the output directories and the display, then runs the
 * program on a platform::Machine. With fewer than three words, run skips the preparation and goes
 * to run_machine without a display. run_machine connects the display (through a RecordingHost),
 * the keys and the streams to the machine and returns what frontend::run_program returns. A
 * directory or display that cannot be had gives 2, a std::exception gives 1.
 */
#include "host/program.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <ostream>
#include <system_error>

#include "frontend/mavrok.h"
#include "host/display_host.h"
#include "host/headless.h"

namespace host {

namespace {

bool window_system_reachable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::unique_ptr<platform::ConsoleHost> open_window() {
#ifdef MAVROK_HAVE_SDL2
  return make_window_host();
#else
  return nullptr;
#endif
}

std::unique_ptr<platform::ConsoleHost> open_terminal() {
#ifdef MAVROK_HAVE_CHAFA
  return make_terminal_host();
#else
  return nullptr;
#endif
}

// The display asked for; nullptr (with the reason in *why) when an explicit choice cannot be had.
std::unique_ptr<platform::ConsoleHost> open_display(DisplayChoice choice, std::string* why) {
  std::unique_ptr<platform::ConsoleHost> display;
  switch (choice) {
    case DisplayChoice::None:
      return std::make_unique<HeadlessHost>();
    case DisplayChoice::Window:
      if (window_system_reachable()) display = open_window();
      if (!display) *why = "--display=window: no window can be opened (neither DISPLAY nor WAYLAND_DISPLAY reaches a window system, or built without SDL2)";
      return display;
    case DisplayChoice::Terminal:
      display = open_terminal();
      if (!display) *why = "--display=terminal: standard output is no terminal, or built without libchafa";
      return display;
    case DisplayChoice::Auto:
      if (window_system_reachable()) display = open_window();
      // The terminal is tried only when standard output is one. The headless host comes last, so
      // Auto always yields a display and leaves *why alone.
      if (!display && isatty(STDOUT_FILENO)) display = open_terminal();
      if (!display) display = std::make_unique<HeadlessHost>();
      return display;
  }
  return nullptr;
}

bool make_directory(const std::optional<std::filesystem::path>& dir, std::string_view option, std::ostream& err) {
  // An option that was not given needs no directory and counts as success.
  if (!dir) return true;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (!ec && std::filesystem::is_directory(*dir, ec)) return true;
  err << "mavrok: " << option << "=" << dir->string() << ": cannot create the directory" << std::endl;
  return false;
}

// Takes an optional sign, an optional point, then needs a digit: "-.5" and "3D" pass, "+" and "."
// do not.
bool begins_with_number(const std::string& word) {
  size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i < word.size() && word[i] == '.') ++i;
  return i < word.size() && word[i] >= '0' && word[i] <= '9';
}

int run_machine(const Options& options, platform::ConsoleHost* display, std::ostream& out, std::ostream& err) {
  platform::MachineOptions machine_options = platform::Machine::options_for(options.adapter);
  machine_options.dos_root = std::filesystem::current_path();
  platform::Machine pc(machine_options);
  // The machine is given the recorder's address, so the recorder is declared out here, where it
  // lives until run_program has returned.
  std::optional<RecordingHost> recorder;
  if (display) {
    recorder.emplace(*display, options.screenshots, options.png, err);
    pc.set_host(&*recorder);
  }
  for (uint8_t byte : options.keys) pc.keyboard().push_char(byte);

  frontend::RunOptions run_options;
  run_options.console = &out;
  run_options.errors = &err;
  run_options.batch = options.batch;
  // Progress goes only to a terminal, so a redirected error stream of a batch run holds no
  // progress output.
  if (options.batch && isatty(STDERR_FILENO)) run_options.progress = &err;
  return frontend::run_program(pc, options.words, run_options);
}

}  // namespace

std::string shell_expansion_hint(const std::vector<std::string>& words) {
  // The second word is the picture type. When the shell turns *.PCX into A.PCX B.PCX, the second
  // word is B.PCX, an existing file and no number.
  if (words.size() < 2 || begins_with_number(words[1])) return {};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(words[1], ec)) return {};
  return "mavrok: hint: the picture type '" + words[1] +
         "' is a file name; the shell has expanded the pattern. Quote it: mavrok '*.PCX' 3 18";
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    if (options.words.size() < 3) return run_machine(options, nullptr, out, err);
    if (!make_directory(options.screenshots, "--screenshots", err) || !make_directory(options.png, "--png", err)) {
      return 2;
    }
    std::string why;
    std::unique_ptr<platform::ConsoleHost> display = open_display(options.display, &why);
    if (!display) {
      err << "mavrok: " << why << std::endl;
      return 2;
    }
    // Only a hint: the run goes on with the words as they are.
    if (std::string hint = shell_expansion_hint(options.words); !hint.empty()) err << hint << std::endl;
    return run_machine(options, display.get(), out, err);
  } catch (const std::exception& e) {
    err << "mavrok: internal error: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace host
