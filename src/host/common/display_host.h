#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"

// Where the modelled monitor is shown. The window and the terminal are optional parts of the
// build (SDL2, libchafa), each in a module of its own (host/display_modules.h loads them); the
// tests link their code directly (MAVROK_HAVE_SDL2 / MAVROK_HAVE_CHAFA).
namespace host {

// A console that also says where the user is: which picture is on the screen, and a short note
// after a key's action (printed, converted).
class Display : public platform::ConsoleHost {
 public:
  // A picture is on the screen: its host file's name, as the host has it (window or terminal
  // title), and its DOS name. A PNG copy is named by the DOS name where that is the host name's
  // own 8.3 name, else by the host name, never by the DOS alias.
  virtual void picture_shown(platform::Machine&, std::string_view /*host_name*/, std::string_view /*dos_name*/) {}
  // A note for a few seconds: "printed to PRINT001.PNG", "converted to BILD.OGF".
  virtual void note(std::string_view /*text*/) {}
};

// How long a note stays in the title and the status line.
inline constexpr std::chrono::seconds kNoteTime{4};

// "MAVROK – BILD.PCX", and " – " with the note while one shows; the name and the note already
// shown as host/common/shown_name.h shows names.
inline std::string display_title(std::string_view name, std::string_view note) {
  std::string title = "MAVROK";
  if (!name.empty()) title.append(" \u2013 ").append(name);
  if (!note.empty()) title.append(" \u2013 ").append(note);
  return title;
}

// nullptr when no window can be opened (no window system reachable).
std::unique_ptr<Display> make_window_host();
// nullptr when standard output is not a terminal.
std::unique_ptr<Display> make_terminal_host();

}  // namespace host
