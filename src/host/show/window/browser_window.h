#pragma once
#include <SDL.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/browse/browser_screen.h"

namespace host {

// The picture browser's window (SDL2): the picture at the scale the browser chose, sharp
// (nearest-neighbour), on black; the information box at the top left and the overlay line at the
// bottom in the PC's own 8 x 16 font; or the grid of thumbnails with their names. It waits for
// events without using the CPU; wake() posts an event that ends the wait from any thread.
class BrowserWindow final : public BrowserScreen {
 public:
  // nullptr when no window system is reachable.
  static std::unique_ptr<BrowserWindow> open();
  ~BrowserWindow() override;
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  void show(const Scene& scene) override;
  BrowseEvent wait(int timeout_ms) override;
  void wake() override;
  Size surface() const override;
  GridLayout grid() const override;
  void toggle_full_screen() override;

  // A grid cell: the thumbnail above its name.
  static constexpr Size kCell{176, 156};

 private:
  BrowserWindow(SDL_Window* window, SDL_Renderer* renderer);

  struct Texture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  // An event as the browser takes it; Kind::None for one the window handles alone.
  BrowseEvent translate(const SDL_Event& event, bool& handled);
  void render();
  void draw_picture(const Size& area);
  void draw_grid();
  void draw_text_box(const std::vector<std::string>& lines, int x, int y, bool centred, float opacity);
  Texture text_texture(const std::vector<std::string>& cp437_lines, bool dim);
  Texture image_texture(const ShownImage& image);
  void drop_unused();
  int text_scale() const;
  SDL_Point output_point(int x, int y) const;

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  Uint32 wake_event_;
  std::atomic<bool> wake_posted_{false};
  int max_texture_w_ = 0, max_texture_h_ = 0;

  Scene scene_;  // as last shown; its image pointers are not kept
  std::string title_;
  std::map<uint64_t, Texture> images_;
  std::map<std::string, Texture> texts_;
  std::map<uint64_t, bool> images_used_;
  std::map<std::string, bool> texts_used_;
  std::vector<std::string> dropped_;
  bool dropping_ = false;
  bool button_held_ = false;
};

}  // namespace host
