#pragma once
#include <SDL.h>

#include <string>

#include "host/scale/scaling.h"

// What the window display and the browser's window share: SDL's video started on a window
// system, the first size of a window, titles in UTF-8.
namespace host::window_setup {

// SDL's video on X11 or Wayland; false when no window system is reachable (SDL's dummy and
// console drivers are none).
bool init_video();
// Ends what init_video started.
void quit_video();

// The first size of a window on the desktop (see initial_window_size).
Size first_size();

// A window of the first size with its renderer, shown; false (nothing left open, video stopped)
// when either cannot be had. Created hidden: a renderer that needs other window flags (OpenGL)
// makes SDL destroy the window and create another, which would show as a window appearing and
// vanishing again.
bool open_window(const char* title, SDL_Window** window, SDL_Renderer** renderer);

// X11 keeps a title also in the locale's encoding and, under the C locale the program runs in,
// drops a title with an en dash altogether. Xlib takes the locale from the display's opening and
// from each title's setting, so both happen under a UTF-8 character type, which is put back after.
class Utf8CharacterType {
 public:
  Utf8CharacterType();
  ~Utf8CharacterType();
  Utf8CharacterType(const Utf8CharacterType&) = delete;
  Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;

 private:
  std::string previous_;
  bool switched_ = false;
};

}  // namespace host::window_setup
