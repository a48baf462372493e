/*
 * Shows the machine's screen in an SDL window and puts the user's keys into its keyboard queue. It
 * has no thread of its own and works when called: routine_returned() takes the waiting events,
 * fetches the screen if its generation has changed and draws if needed; idle() does the same and
 * then sleeps until a key, the closing of the window or its deadline. Whatever calls for drawing
 * sets needs_render_, so that several events cost one drawing.
 */
#include "host/show/window/window.h"

#include <string>

#include "host/common/display_host.h"
#include "host/common/shown_name.h"
#include "host/show/window/sdl_keys.h"
#include "host/show/window/window_setup.h"

namespace host {
namespace {

constexpr const char* kTitle = "MAVROK";

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open() {
  window_setup::Utf8CharacterType utf8;
  if (!window_setup::init_video()) return nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  if (!window_setup::open_window(kTitle, &window, &renderer)) return nullptr;
  return std::unique_ptr<WindowHost>(new WindowHost(window, renderer));
}

WindowHost::WindowHost(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // Plain characters reach the program only as SDL_TEXTINPUT events, so text input must be on.
  SDL_StartTextInput();
  render();
}

WindowHost::~WindowHost() {
  // The texture belongs to the renderer and has to go before it.
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  window_setup::quit_video();
  SDL_Quit();
}

void WindowHost::key_wait_started(platform::Machine& pc) { routine_returned(pc); }

void WindowHost::routine_returned(platform::Machine& pc) {
  // No timer ends a note: the title changes back at the first call after its time is up.
  if (!note_.empty() && SDL_GetTicks64() >= note_until_ms_) {
    note_.clear();
    set_title();
  }
  pump_events(pc);
  // Comparing generations saves fetching an unchanged screen on each call; has_frame_ forces the
  // first fetch.
  if (!has_frame_ || pc.screen_generation() != shown_generation_) take_frame(pc);
  if (needs_render_) render();
}

void WindowHost::picture_shown(platform::Machine& pc, std::string_view host_name, std::string_view) {
  picture_name_ = shown_name(host_name);
  // A new picture ends the previous note early.
  note_.clear();
  set_title();
  routine_returned(pc);
}

void WindowHost::note(std::string_view text) {
  note_ = shown_name(text);
  note_until_ms_ = SDL_GetTicks64() + Uint64(std::chrono::milliseconds(kNoteTime).count());
  set_title();
}

void WindowHost::set_title() {
  const std::string title = display_title(picture_name_, note_);
  window_setup::Utf8CharacterType utf8;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowHost::idle(platform::Machine& pc, int max_ms, bool wait_has_limit) {
  // The saver is to be allowed just when the wait has no limit, so the two flags are equal only
  // when the setting has to change. SDL is not called otherwise.
  if (wait_has_limit == screen_saver_allowed_) {
    screen_saver_allowed_ = !wait_has_limit;
    if (screen_saver_allowed_) {
      SDL_EnableScreenSaver();
    } else {
      SDL_DisableScreenSaver();
    }
  }
  // May already bring in a key, in which case the loop below does not wait at all. With max_ms of
  // 0 or less this is the whole work, apart from the Esc at the end.
  routine_returned(pc);
  const Uint64 deadline = SDL_GetTicks64() + Uint64(max_ms > 0 ? max_ms : 0);
  while (!closed_ && pc.keyboard().empty()) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) break;
    SDL_Event event;
    // Blocks on the window system's connection: no key, no wake-up, no CPU.
    if (SDL_WaitEventTimeout(&event, int(deadline - now))) {
      handle(event, pc);
      // Takes the rest of the queue before the single drawing below.
      pump_events(pc);
    }
    if (needs_render_) render();
  }
  // A program may need more than one Esc to leave: once the window is closed, each idle() that
  // finds the queue empty supplies another.
  if (closed_ && pc.keyboard().empty()) pc.keyboard().push_char(dos_char::kEsc);
}

void WindowHost::pump_events(platform::Machine& pc) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event, pc);
}

void WindowHost::handle(const SDL_Event& event, platform::Machine& pc) {
  switch (event.type) {
    case SDL_QUIT: close(pc); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        close(pc);
      } else {
        needs_render_ = true;  // exposed, resized, restored: draw the picture again
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      if (sdl_keys::toggles_full_screen(key.sym, key.mod)) {
        // Repeats are swallowed, or holding F11 would flip the window back and forth.
        if (!event.key.repeat) toggle_full_screen();
      } else if (event.key.repeat && !pc.keyboard().empty()) {
        // A held key repeats only as fast as the program takes the keys: holding PgDn pages on
        // picture by picture instead of queueing pages to skip.
      } else if (auto dos_key = sdl_keys::from_key_press(key.sym, key.mod); dos_key && !closed_) {
        push_key(pc.keyboard(), *dos_key);
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (!closed_) {
        // A text event carries no modifiers, so SDL's present state is asked.
        for (DosKey k : sdl_keys::from_text(event.text.text, Uint16(SDL_GetModState()))) push_key(pc.keyboard(), k);
      }
      break;
    default: break;
  }
}

// An empty frame leaves the last picture in place. The texture is made anew only when the frame's
// size changes; otherwise the pixels are replaced in it.
void WindowHost::take_frame(platform::Machine& pc) {
  shown_generation_ = pc.screen_generation();
  platform::Frame frame = pc.scanout();
  if (frame.width <= 0 || frame.height <= 0) return;
  if (texture_ == nullptr || frame.width != texture_w_ || frame.height != texture_h_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    // texture_ is null now, so the next frame tries again and render() draws plain black until
    // then.
    if (texture_ == nullptr) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_w_ = frame.width;
    texture_h_ = frame.height;
  }
  SDL_UpdateTexture(texture_, nullptr, frame.rgb.data(), frame.width * 3);
  has_frame_ = true;
  needs_render_ = true;
}

void WindowHost::render() {
  needs_render_ = false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ && has_frame_) {
    // The rectangle follows from the output size alone: frames of 320 x 200 and 640 x 480 fill the
    // same area.
    Rect picture = fit_4x3(w, h);
    SDL_Rect dst{picture.x, picture.y, picture.w, picture.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
}

void WindowHost::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  needs_render_ = true;
}

// Only hides the window; it is destroyed with the object. The program ends in its own way through
// the Esc pushed here, and handle() passes on no further keys from now on.
void WindowHost::close(platform::Machine& pc) {
  if (closed_) return;
  closed_ = true;
  SDL_HideWindow(window_);
  pc.keyboard().push_char(dos_char::kEsc);
}

// Gives a null pointer when the video system or the window cannot be opened, so the caller must
// check.
std::unique_ptr<Display> make_window_host() { return WindowHost::open(); }

}  // namespace host
