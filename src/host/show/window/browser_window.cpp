/*
 * Draws the browser's scenes through an SDL renderer and turns SDL events into the browser's own.
 * show() uploads a scene's pictures as textures, keeps a copy of the scene without its pixels and
 * draws it; later drawings work from that copy and the textures. wait() sleeps until translate()
 * makes something of an event that the browser must hear about. Textures of pictures and of text
 * sit in two caches, which show() trims to what its own drawing used.
 */
#include "host/show/window/browser_window.h"

#include <algorithm>

#include "host/show/overlay_text.h"
#include "host/show/window/window_setup.h"

namespace host {

namespace {

constexpr overlay::Colour kText{0xFF, 0xFF, 0xFF, 0xFF}, kDimText{0xAA, 0xAA, 0xAA, 0xFF};
// Black at 176 of 255, about 69 percent opaque, so that the picture still shows through the box.
constexpr overlay::Colour kBox{0x00, 0x00, 0x00, 0xB0};
constexpr int kPadding = 6, kMargin = 8;

// Letters give None here, which sends translate() on to its own case for them.
BrowseKey key_of(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RIGHT: return BrowseKey::Right;
    case SDLK_LEFT: return BrowseKey::Left;
    case SDLK_UP: return BrowseKey::Up;
    case SDLK_DOWN: return BrowseKey::Down;
    case SDLK_PAGEUP: return BrowseKey::PageUp;
    case SDLK_PAGEDOWN: return BrowseKey::PageDown;
    case SDLK_HOME: return BrowseKey::Home;
    case SDLK_END: return BrowseKey::End;
    case SDLK_SPACE: return BrowseKey::Space;
    case SDLK_BACKSPACE: return BrowseKey::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return BrowseKey::Enter;
    case SDLK_ESCAPE: return BrowseKey::Escape;
    case SDLK_TAB: return BrowseKey::Tab;
    case SDLK_F11: return BrowseKey::F11;
    default: return BrowseKey::None;
  }
}

}  // namespace

std::unique_ptr<BrowserWindow> BrowserWindow::open() {
  window_setup::Utf8CharacterType utf8;
  // SDL's own renderer: it is there at once, where an OpenGL one takes 50 to 100 ms to start
  // (before the first picture can show), and the browser draws only when something changed. The
  // environment's SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still choose otherwise.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  // Keeps SDL from putting the software renderer's window surface on screen through an accelerated
  // one. Both hints must be set before open_window() makes the renderer.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (!window_setup::init_video()) return nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  if (!window_setup::open_window("MAVROK", &window, &renderer)) return nullptr;
  // The constructor is private and so out of reach of std::make_unique.
  return std::unique_ptr<BrowserWindow>(new BrowserWindow(window, renderer));
}

// Takes ownership of both pointers. The event type registered here belongs to wake() alone. The
// scene is still empty, but drawing it gives the window defined contents before the first show().
BrowserWindow::BrowserWindow(SDL_Window* window, SDL_Renderer* renderer)
    : window_(window), renderer_(renderer), wake_event_(SDL_RegisterEvents(1)) {
  SDL_SetWindowMinimumSize(window_, 320, 240);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  // When the query fails both limits stay 0, which image_texture() takes as no limit.
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    max_texture_w_ = info.max_texture_width;
    max_texture_h_ = info.max_texture_height;
  }
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  render();
}

// Textures belong to the renderer and the renderer to the window, so they go in that order.
// SDL_Quit() ends SDL for the whole process: nothing else may still be using it.
BrowserWindow::~BrowserWindow() {
  for (auto& [id, t] : images_) SDL_DestroyTexture(t.texture);
  for (auto& [text, t] : texts_) SDL_DestroyTexture(t.texture);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  window_setup::quit_video();
  SDL_Quit();
}

// In output pixels, which on a high-density screen are more than the window's own units;
// output_point() converts mouse positions to match.
Size BrowserWindow::surface() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return {w, h};
}

// Cells grow with the font: at text scale 2 a cell is asked for as 352 x 312.
GridLayout BrowserWindow::grid() const {
  const int s = text_scale();
  return grid_layout(surface(), {kCell.w * s, kCell.h * s});
}

// Twice the size on a large screen, where one pixel of the font is too small to read.
int BrowserWindow::text_scale() const { return surface().h >= 1440 ? 2 : 1; }

// Asks SDL for the present state instead of keeping a flag; full is the state before the change,
// so true means leaving full screen and showing the cursor again.
void BrowserWindow::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  render();
}

// The atomic flag folds calls together: three calls before the event is read post one event.
// translate() clears the flag when it takes the event, so a later call posts anew.
void BrowserWindow::wake() {
  if (wake_posted_.exchange(true)) return;  // one is on its way
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

// The id is the cache key, so one id must stand for the same pixels as long as its texture is
// kept. After show() the scene's rgb pointers are null and only the cache can answer. A failed
// creation is not cached.
BrowserWindow::Texture BrowserWindow::image_texture(const ShownImage& image) {
  images_used_[image.id] = true;
  if (auto it = images_.find(image.id); it != images_.end()) return it->second;
  Texture t;
  if (!image.rgb || image.width <= 0 || image.height <= 0) return t;
  // A picture larger than the renderer takes is made smaller first, still sharp.
  const std::vector<uint8_t>* pixels = image.rgb;
  int w = image.width, h = image.height;
  // Declared out here because pixels points into it until the upload below.
  platform::Frame smaller;
  if ((max_texture_w_ > 0 && w > max_texture_w_) || (max_texture_h_ > 0 && h > max_texture_h_)) {
    // The smaller ratio keeps the proportions: 8192 x 4096 under a limit of 4096 x 4096 gives
    // min(0.5, 1) and so 4096 x 2048. The lower bound of 1 keeps a very thin picture from
    // vanishing.
    const double f = std::min(double(max_texture_w_) / w, double(max_texture_h_) / h);
    platform::Frame whole{image.width, image.height, *image.rgb};
    smaller = scale_nearest(whole, std::max(1, int(w * f)), std::max(1, int(h * f)));
    pixels = &smaller.rgb;
    w = smaller.width, h = smaller.height;
  }
  t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC, w, h);
  if (t.texture == nullptr) return t;
  SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeNearest);
  // The pitch is three bytes a pixel, as the rows follow each other without padding.
  SDL_UpdateTexture(t.texture, nullptr, pixels->data(), w * 3);
  t.w = w, t.h = h;
  images_[image.id] = t;
  return t;
}

BrowserWindow::Texture BrowserWindow::text_texture(const std::vector<std::string>& lines, bool dim) {
  // The key is the style and then each line after a newline: the bright lines "a" and "b" give
  // "b\na\nb".
  std::string key(dim ? "d" : "b");
  for (const std::string& line : lines) key += '\n' + line;
  texts_used_[key] = true;
  if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  // Dim text has a fully transparent ground and no padding, so its texture is just as large as the
  // text and callers can centre it exactly.
  const overlay::RgbaImage box = overlay::text_box(lines, dim ? kDimText : kText, dim ? overlay::Colour{0, 0, 0, 0} : kBox,
                                                   dim ? 0 : kPadding * text_scale(), text_scale());
  Texture t;
  // On a little-endian machine this packed format lies in memory as R, G, B, A, the order of
  // box.rgba.
  t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, box.width, box.height);
  if (t.texture == nullptr) return t;
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  SDL_UpdateTexture(t.texture, nullptr, box.rgba.data(), box.width * 4);
  t.w = box.width, t.h = box.height;
  texts_[key] = t;
  return t;
}

// Right only at the end of show(), when the two sets hold what the new scene has used. erase()
// returns the next entry, so the loops go on from a valid iterator.
void BrowserWindow::drop_unused() {
  for (auto it = images_.begin(); it != images_.end();) {
    if (images_used_.count(it->first)) {
      ++it;
      continue;
    }
    SDL_DestroyTexture(it->second.texture);
    it = images_.erase(it);
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (texts_used_.count(it->first)) {
      ++it;
      continue;
    }
    SDL_DestroyTexture(it->second.texture);
    it = texts_.erase(it);
  }
  images_used_.clear();
  texts_used_.clear();
}

void BrowserWindow::show(const Scene& scene) {
  if (scene.title != title_) {
    title_ = scene.title;
    window_setup::Utf8CharacterType utf8;
    SDL_SetWindowTitle(window_, title_.c_str());
  }
  // Redraws since the last show() have marked the old scene's textures; without clearing, those
  // would outlive the scene.
  images_used_.clear();
  texts_used_.clear();
  // The images are taken now, while the scene's pixels are there; later drawings use the textures.
  if (scene.picture.id) image_texture(scene.picture);
  for (const GridCell& cell : scene.cells)
    if (cell.thumbnail.id) image_texture(cell.thumbnail);
  scene_ = scene;
  // The pixels remain the caller's and need not outlive this call, so no pointer to them is kept.
  scene_.picture.rgb = nullptr;
  for (GridCell& cell : scene_.cells) cell.thumbnail.rgb = nullptr;
  render();
  // Must follow render(), which marks the texts it draws; before it, every text texture would
  // count as unused.
  drop_unused();
}

// x counts only when centred is false. A negative y measures from the bottom: with y = -8 a box 28
// high in an area 600 high starts at 564, leaving 8 pixels below it.
void BrowserWindow::draw_text_box(const std::vector<std::string>& utf8_lines, int x, int y, bool centred,
                                  float opacity) {
  if (utf8_lines.empty() || opacity <= 0) return;
  const Size area = surface();
  const int glyph = overlay::kGlyphWidth * text_scale();
  // An area 640 wide at scale 1 leaves 640 - 16 - 12 = 612 pixels, or 76 columns of 8.
  const size_t columns = size_t(std::max(1, (area.w - 2 * kMargin - 2 * kPadding * text_scale()) / glyph));
  std::vector<std::string> lines;
  for (const std::string& line : utf8_lines) lines.push_back(overlay::to_cp437(line));
  const Texture t = text_texture(overlay::wrapped(lines, columns), false);
  if (!t.texture) return;
  // The opacity is a setting on the cached texture, so it is set anew at each drawing; a fading
  // note needs no new texture.
  SDL_SetTextureAlphaMod(t.texture, Uint8(std::clamp(opacity, 0.0f, 1.0f) * 255));
  SDL_Rect dst{centred ? (area.w - t.w) / 2 : x, y < 0 ? area.h - t.h + y : y, t.w, t.h};
  SDL_RenderCopy(renderer_, t.texture, nullptr, &dst);
}

void BrowserWindow::draw_picture(const Size& area) {
  if (!scene_.picture.id) {
    if (!scene_.empty.empty()) draw_text_box({scene_.empty}, 0, (area.h - 40) / 2, true, 1);
    return;
  }
  const Texture t = image_texture(scene_.picture);
  if (!t.texture) return;
  // place_shown() gets a pointer to a copy, so the scene keeps the pan it was shown with.
  Offset pan = scene_.pan;
  const Rect r = place_shown(shown_size(scene_.scale, scene_.own, scene_.monitor, area), area, &pan);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, t.texture, nullptr, &dst);
}

void BrowserWindow::draw_grid() {
  const GridLayout layout = grid();
  const int s = text_scale();
  // A cell of 176 x 156 at scale 1 leaves 160 x 124 for the thumbnail, with the name's line and
  // the margins taken off.
  const int thumb_w = layout.cell.w - 2 * kMargin * s, thumb_h = layout.cell.h - 2 * kMargin * s - overlay::kGlyphHeight * s;
  for (size_t n = 0; n < scene_.cells.size(); ++n) {
    const GridCell& cell = scene_.cells[n];
    const Rect c = grid_cell(layout, int(n));
    // selected counts through the whole list, n only through the cells shown: with first = 20,
    // cell 3 is entry 23.
    if (scene_.first + int(n) == scene_.selected) {
      SDL_SetRenderDrawColor(renderer_, 0x55, 0x55, 0xFF, 0xFF);
      const SDL_Rect frame{c.x + 2, c.y + 2, c.w - 4, c.h - 4};
      SDL_RenderFillRect(renderer_, &frame);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xFF);
      // Black over all but the outer 3 pixels turns the filled rectangle into a frame. Both come
      // before the thumbnail and the name, which lie on top.
      const SDL_Rect inside{c.x + 5, c.y + 5, c.w - 10, c.h - 10};
      SDL_RenderFillRect(renderer_, &inside);
    }
    if (cell.thumbnail.id) {
      const Texture t = image_texture(cell.thumbnail);
      // Shrinks to fit but enlarges no further than the text scale: 320 x 200 in 160 x 124 gives
      // min(1, 0.5, 0.62), so 160 x 100.
      const double f = std::min({1.0 * s, double(thumb_w) / t.w, double(thumb_h) / t.h});
      const int w = std::max(1, int(t.w * f)), h = std::max(1, int(t.h * f));
      const SDL_Rect dst{c.x + (c.w - w) / 2, c.y + kMargin * s + (thumb_h - h) / 2, w, h};
      if (t.texture) SDL_RenderCopy(renderer_, t.texture, nullptr, &dst);
    } else {
      const std::string what = cell.instead.empty() ? "..." : cell.instead;
      const Texture t = text_texture(overlay::wrapped({overlay::to_cp437(what)}, size_t(thumb_w / (8 * s))), true);
      const SDL_Rect dst{c.x + (c.w - t.w) / 2, c.y + kMargin * s + (thumb_h - t.h) / 2, t.w, t.h};
      if (t.texture) SDL_RenderCopy(renderer_, t.texture, nullptr, &dst);
    }
    // Converted first: one byte is then one character, and the cut below cannot split one.
    std::string name = overlay::to_cp437(cell.name);
    const size_t columns = size_t((c.w - 2 * kMargin * s) / (overlay::kGlyphWidth * s));
    // With 20 columns, a name of 25 characters keeps its first 19 and ends in the mark.
    if (name.size() > columns) name = name.substr(0, columns > 0 ? columns - 1 : 0) + char(0xAF);  // >>
    const Texture label = text_texture({name}, true);
    const SDL_Rect dst{c.x + (c.w - label.w) / 2, c.y + c.h - kMargin * s - label.h, label.w, label.h};
    if (label.texture) SDL_RenderCopy(renderer_, label.texture, nullptr, &dst);
  }
  if (scene_.count == 0) draw_text_box({"no pictures here"}, 0, surface().h / 2, true, 1);
}

// Draws everything from the back to the front, as the contents left after a present cannot be
// relied on.
void BrowserWindow::render() {
  const Size area = surface();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (scene_.grid) {
    draw_grid();
  } else {
    draw_picture(area);
    draw_text_box(scene_.info, kMargin, kMargin, false, 1);
  }
  // A list holding one empty string is not an empty list; opacity 0 is what keeps an empty note
  // from drawing a bare box.
  draw_text_box({scene_.note}, 0, -kMargin, true, scene_.note.empty() ? 0 : scene_.note_opacity);
  SDL_RenderPresent(renderer_);
}

// Scales window units to output pixels: in a window 800 wide with an output of 1600, x = 100
// becomes 200. There is no offset, so it serves for drag distances too. The 64-bit product cannot
// overflow.
SDL_Point BrowserWindow::output_point(int x, int y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const Size out = surface();
  if (ww <= 0 || wh <= 0) return {x, y};
  return {int(int64_t(x) * out.w / ww), int(int64_t(y) * out.h / wh)};
}

BrowseEvent BrowserWindow::translate(const SDL_Event& event, bool& handled) {
  handled = true;
  BrowseEvent e;
  // Tested outside the switch because the number is known only at run time and cannot be a case
  // label.
  if (event.type == wake_event_) {
    wake_posted_ = false;
    e.kind = BrowseEvent::Kind::Woken;
    return e;
  }
  switch (event.type) {
    case SDL_QUIT: e.kind = BrowseEvent::Kind::Closed; return e;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        e.kind = BrowseEvent::Kind::Closed;
        return e;
      }
      render();  // exposed, resized, restored: drawn again at once
      // SDL sends this for changes made by the program as well, so toggling full screen also
      // reports Resized.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        e.kind = BrowseEvent::Kind::Resized;
        return e;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = event.key.keysym;
      const bool chord = (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
      // Comes before key_of(), which would report a plain Enter.
      if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT)) {
        e.kind = BrowseEvent::Kind::Key;
        e.key = BrowseKey::F11;  // Alt+Enter: full screen, as in the display's window
        return e;
      }
      if (const BrowseKey key = key_of(k.sym); key != BrowseKey::None) {
        e.kind = BrowseEvent::Kind::Key;
        e.key = key;
        e.character = key == BrowseKey::Space ? U' ' : 0;
        return e;
      }
      // SDL gives the unshifted key code, so the character is lower case even with Shift held.
      // Chords are refused here only; the keys of key_of() pass with Ctrl or Alt held.
      if (!chord && k.sym >= SDLK_a && k.sym <= SDLK_z) {
        e.kind = BrowseEvent::Kind::Key;
        e.key = BrowseKey::Character;
        e.character = char32_t(k.sym);
        return e;
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      int steps = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      // Purely sideways scrolling has no vertical steps and is no event for the browser.
      if (steps == 0) break;
      e.kind = BrowseEvent::Kind::Wheel;
      e.steps = steps;
      return e;
    }
    case SDL_MOUSEBUTTONDOWN: {
      if (event.button.button != SDL_BUTTON_LEFT) break;
      button_held_ = true;
      const SDL_Point p = output_point(event.button.x, event.button.y);
      // The first press of a double click has already been reported as a Click.
      e.kind = event.button.clicks >= 2 ? BrowseEvent::Kind::DoubleClick : BrowseEvent::Kind::Click;
      e.x = p.x, e.y = p.y;
      if (scene_.grid) e.cell = grid_cell_at(grid(), p.x, p.y);
      return e;
    }
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) button_held_ = false;
      break;
    case SDL_MOUSEMOTION: {
      // A drag needs a press seen by this window and a button still down now, so a release that
      // never arrived does not leave the picture stuck to the mouse.
      if (!button_held_ || !(event.motion.state & SDL_BUTTON_LMASK)) break;
      const SDL_Point d = output_point(event.motion.xrel, event.motion.yrel);
      e.kind = BrowseEvent::Kind::Drag;
      e.dx = d.x, e.dy = d.y;
      return e;
    }
    // Files dropped together arrive one by one between a begin and a complete event and are
    // gathered into one Drop. A file outside such a pair falls through and is reported at once.
    case SDL_DROPBEGIN:
      dropping_ = true;
      dropped_.clear();
      break;
    case SDL_DROPFILE:
      if (event.drop.file) {
        dropped_.emplace_back(event.drop.file);
        // SDL hands the string over to the receiver, who must free it.
        SDL_free(event.drop.file);
      }
      if (dropping_) break;
      [[fallthrough]];
    case SDL_DROPCOMPLETE:
      dropping_ = false;
      if (dropped_.empty()) break;
      e.kind = BrowseEvent::Kind::Drop;
      e.paths = std::move(dropped_);
      dropped_.clear();
      return e;
    default: break;
  }
  handled = false;
  return e;
}

BrowseEvent BrowserWindow::wait(int timeout_ms) {
  // A fixed end time, so events the window handles alone do not prolong the wait: after one at 30
  // of 100 ms, the next wait is for 70.
  const Uint64 deadline = timeout_ms < 0 ? 0 : SDL_GetTicks64() + Uint64(timeout_ms);
  for (;;) {
    SDL_Event event;
    int got = 0;
    if (timeout_ms < 0) {
      // Blocks on the window system's connection: no event, no wake-up, no CPU.
      got = SDL_WaitEvent(&event);
    } else {
      const Uint64 now = SDL_GetTicks64();
      if (now >= deadline) return {};
      got = SDL_WaitEventTimeout(&event, int(deadline - now));
    }
    if (!got) {
      if (timeout_ms >= 0 && SDL_GetTicks64() >= deadline) return {};
      continue;
    }
    bool handled = false;
    BrowseEvent e = translate(event, handled);
    if (handled && e.kind != BrowseEvent::Kind::None) return e;
  }
}

}  // namespace host
