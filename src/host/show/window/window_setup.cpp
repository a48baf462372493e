#include "host/show/window/window_setup.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace host::window_setup {

namespace {

// SDL also offers drivers that take over the console or draw nowhere; those are no window system.
bool is_window_system(const char* driver, bool asked_by_name) {
  if (driver == nullptr) return false;
  if (asked_by_name) return true;
  return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
}

// Without a Wayland display SDL need not probe for one (its library complains on standard error).
void choose_video_driver() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

}  // namespace

bool init_video() {
  // Ctrl+C and SIGTERM keep their usual meaning: the window needs nothing restored.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A picture waiting for a key lets the screen blank; a slide show keeps it on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const bool asked_by_name = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
  if (!asked_by_name) choose_video_driver();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (!is_window_system(SDL_GetCurrentVideoDriver(), asked_by_name)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

Size first_size() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return {640, 480};
  return initial_window_size(bounds.w, bounds.h);
}

bool open_window(const char* title, SDL_Window** window, SDL_Renderer** renderer) {
  const Size size = first_size();
  *window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  *renderer = *window ? SDL_CreateRenderer(*window, -1, 0) : nullptr;
  if (*renderer == nullptr) {
    if (*window) SDL_DestroyWindow(*window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_ShowWindow(*window);
  return true;
}

Utf8CharacterType::Utf8CharacterType() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  previous_ = current ? current : "C";
  switched_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
}

Utf8CharacterType::~Utf8CharacterType() {
  if (switched_) std::setlocale(LC_CTYPE, previous_.c_str());
}

}  // namespace host::window_setup
