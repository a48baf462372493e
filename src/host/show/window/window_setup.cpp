#include "host/show/window/window_setup.h"

#include <dlfcn.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#if __has_include(<X11/Xlib.h>) && __has_include(<X11/Xproto.h>)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#define MAVROK_WINDOW_HAVE_XLIB 1
#endif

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

#ifdef MAVROK_WINDOW_HAVE_XLIB
// SDL ends a wait of its own thread by sending an event to the window over a second connection
// to the X server, while it destroys the window over the first. The server may take the
// destruction first: the event then finds the window gone, and Xlib's own handler ends the program
// with status 1 when it reads that error, at the closing of the connection. An event for a window
// that has gone meanwhile (the same happens to an answer to a drop whose source has just gone)
// is harmless; every other error goes to the handler there was before. Installed before SDL opens
// its connections, which keep it as the handler to put back when they close.
namespace x_errors {

using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);
SetHandler set_handler = nullptr;
Handler previous = nullptr;
bool installed = false;

int tolerate_window_gone(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous ? previous(display, error) : 0;
}

void install() {
  if (installed) return;
  if (set_handler == nullptr) {
    // The library SDL uses (already loaded with it, or loaded now for it); never closed again.
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr) return;
    set_handler = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetErrorHandler"));
    if (set_handler == nullptr) return;
  }
  previous = set_handler(tolerate_window_gone);
  installed = true;
}

void restore() {
  if (!installed) return;
  set_handler(previous);
  installed = false;
}

}  // namespace x_errors
#else
namespace x_errors {
void install() {}
void restore() {}
}  // namespace x_errors
#endif

}  // namespace

bool init_video() {
  // Ctrl+C and SIGTERM keep their usual meaning: the window needs nothing restored.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A picture waiting for a key lets the screen blank; a slide show keeps it on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const bool asked_by_name = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
  if (!asked_by_name) choose_video_driver();
  x_errors::install();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    x_errors::restore();
    return false;
  }
  if (!is_window_system(SDL_GetCurrentVideoDriver(), asked_by_name)) {
    quit_video();
    return false;
  }
  return true;
}

void quit_video() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  x_errors::restore();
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
    quit_video();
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
