#pragma once
#include <memory>

#include "platform/machine.h"

// Where the modelled monitor is shown. The window and the terminal are optional parts of the
// build (SDL2, libchafa), each in a module of its own (host/display_modules.h loads them); the
// tests link their code directly (MAVROK_HAVE_SDL2 / MAVROK_HAVE_CHAFA).
namespace host {

// nullptr when no window can be opened (no window system reachable).
std::unique_ptr<platform::ConsoleHost> make_window_host();
// nullptr when standard output is not a terminal.
std::unique_ptr<platform::ConsoleHost> make_terminal_host();

}  // namespace host
