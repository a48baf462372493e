#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/common/display_host.h"
#include "host/scale/scaling.h"
#include "platform/machine.h"

namespace host {

// The modelled monitor in a desktop window (SDL2): the screen scaled to a 4:3 picture with
// nearest-neighbour pixels, letterboxed in a resizable window; Alt+Enter or F11 for full screen.
// Keys go into the PC's keyboard queue as DOS console input delivers them; closing the window
// is Esc, again at every later key wait, so that the program ends.
class WindowHost final : public Display {
 public:
  // nullptr when no window system is reachable.
  static std::unique_ptr<WindowHost> open();
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void key_wait_started(platform::Machine& pc) override;
  void routine_returned(platform::Machine& pc) override;
  void picture_shown(platform::Machine& pc, std::string_view host_name, std::string_view dos_name) override;
  void note(std::string_view text) override;
  void idle(platform::Machine& pc, int max_ms, bool wait_has_limit) override;

 private:
  WindowHost(SDL_Window* window, SDL_Renderer* renderer);
  void pump_events(platform::Machine& pc);
  void handle(const SDL_Event& event, platform::Machine& pc);
  void take_frame(platform::Machine& pc);
  void render();
  void toggle_full_screen();
  void close(platform::Machine& pc);
  void set_title();

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool has_frame_ = false;
  uint64_t shown_generation_ = 0;
  bool needs_render_ = true;
  bool closed_ = false;
  bool screen_saver_allowed_ = true;
  std::string picture_name_;  // UTF-8
  std::string note_;
  Uint64 note_until_ms_ = 0;
};

}  // namespace host
