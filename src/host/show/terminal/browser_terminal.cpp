/*
 * Draws browser scenes on a terminal and turns its input into browser events. show() compares a
 * text key of the scene with the last one drawn and rebuilds the picture rows only when it
 * differs, while the status row is rewritten on each call. wait() reads keys into a queue and
 * hands out one event a call, with interrupts and resizes ahead of queued keys. A resize clears
 * the stored key, which makes the next show() draw in full. Positions are computed in surface
 * pixels and converted to whole cells just before rendering.
 */
#include "host/show/terminal/browser_terminal.h"

#include <algorithm>
#include <vector>

#include "platform/dos/keyboard.h"

namespace host {

namespace {

// Taken off the terminal's height wherever the picture rows are counted; surface(), grid() and
// picture() must agree on it.
constexpr int kStatusRows = 1;
constexpr Size kSymbolCell{4, 8};  // a cell of block symbols: 2 x 2 quadrants of 2 x 4 pixels

BrowseEvent key_event(BrowseKey key, char32_t c = 0) {
  BrowseEvent e;
  e.kind = BrowseEvent::Kind::Key;
  e.key = key;
  e.character = c;
  return e;
}

BrowseEvent event_of(DosKey k) {
  namespace scan = platform::scan;
  if (k.extended) {
    switch (k.code) {
      case scan::kHome: return key_event(BrowseKey::Home);
      case scan::kEnd: return key_event(BrowseKey::End);
      case scan::kPgUp: return key_event(BrowseKey::PageUp);
      case scan::kPgDn: return key_event(BrowseKey::PageDown);
      case scan::kUp: return key_event(BrowseKey::Up);
      case scan::kDown: return key_event(BrowseKey::Down);
      case scan::kLeft: return key_event(BrowseKey::Left);
      case scan::kRight: return key_event(BrowseKey::Right);
      case scan::kF11: return key_event(BrowseKey::F11);
      default: return {};
    }
  }
  switch (k.code) {
    case dos_char::kEsc: return key_event(BrowseKey::Escape);
    case dos_char::kEnter: return key_event(BrowseKey::Enter);
    case dos_char::kBackspace: return key_event(BrowseKey::Backspace);
    case dos_char::kTab: return key_event(BrowseKey::Tab);
    case ' ': return key_event(BrowseKey::Space, U' ');
    // Only printable ASCII passes as a character. Other codes give a default event, not a key.
    default: return k.code >= 0x20 && k.code < 0x7F ? key_event(BrowseKey::Character, k.code) : BrowseEvent{};
  }
}

// The part of the picture's pixels that falls inside the surface, and where: `shown` is the whole
// picture's place on the surface, possibly larger than it.
struct Visible {
  platform::Frame part;
  Rect on_surface;
};

Visible visible_part(const ShownImage& image, const Rect& shown, Size area) {
  Visible v;
  const int x0 = std::max(shown.x, 0), y0 = std::max(shown.y, 0);
  const int x1 = std::min(shown.x + shown.w, area.w), y1 = std::min(shown.y + shown.h, area.h);
  // Leaves on_surface with zero width, which picture() takes as nothing to draw.
  if (x1 <= x0 || y1 <= y0 || !image.rgb || image.width <= 0 || image.height <= 0) return v;
  v.on_surface = {x0, y0, x1 - x0, y1 - y0};
  auto source = [](int at, int shown_length, int own) {
    // Maps a distance from the picture's shown edge to a source pixel. A 320-pixel row shown 960
    // wide at x = -60 on an 800-pixel surface uses source pixels 20 up to, but not including, 286.
    return int(std::clamp<int64_t>(int64_t(at) * own / std::max(shown_length, 1), 0, own));
  };
  // At least one source pixel each way, inside the picture.
  const int sx0 = std::min(source(x0 - shown.x, shown.w, image.width), image.width - 1);
  const int sy0 = std::min(source(y0 - shown.y, shown.h, image.height), image.height - 1);
  const int sx1 = std::max(source(x1 - shown.x, shown.w, image.width), sx0 + 1);
  const int sy1 = std::max(source(y1 - shown.y, shown.h, image.height), sy0 + 1);
  v.part = platform::Frame::blank(sx1 - sx0, sy1 - sy0);
  for (int y = 0; y < v.part.height; ++y) {
    // Rows are copied one by one because the cut-out is narrower than the source, whose full width
    // sets the step between rows.
    const uint8_t* from = image.rgb->data() + (size_t(sy0 + y) * size_t(image.width) + size_t(sx0)) * 3;
    std::copy_n(from, size_t(v.part.width) * 3, v.part.rgb.data() + size_t(y) * size_t(v.part.width) * 3);
  }
  return v;
}

std::string text_row(int row, int col, const std::string& text, size_t width, bool inverse = false) {
  // Sets its colours in full and resets them at the end, so a row neither inherits attributes nor
  // passes them on.
  return cursor_to(row, col) + (inverse ? "\x1b[0;7m" : "\x1b[0;97;40m") + cut_to_columns(text, width) + "\x1b[0m";
}

}  // namespace

std::unique_ptr<BrowserTerminal> BrowserTerminal::open() {
  std::unique_ptr<TerminalSession> session = TerminalSession::open();
  if (!session) return nullptr;
  return std::unique_ptr<BrowserTerminal>(new BrowserTerminal(std::move(session)));
}

Size BrowserTerminal::cell_pixels(const Layout& layout) const {
  // Placement and rendering both depend on this size, so it follows the same draws_pixels() answer
  // for the layout at hand.
  return session_->draws_pixels(layout) ? Size{layout.cell_w, layout.cell_h} : kSymbolCell;
}

Size BrowserTerminal::surface() const {
  const Layout layout = session_->measure();
  const Size cell = cell_pixels(layout);
  // An 80 x 25 terminal with symbol cells gives 320 x 192: 80 * 4 across and 24 * 8 down.
  return {layout.cols * cell.w, std::max(layout.rows - kStatusRows, 1) * cell.h};
}

GridLayout BrowserTerminal::grid() const {
  const Layout layout = session_->measure();
  GridLayout g;
  g.columns = 1;
  g.rows = std::max(layout.rows - kStatusRows, 1);
  // Measured in terminal cells, unlike surface(), which answers in pixels: one column as wide as
  // the terminal, matching the one name a row that list() writes.
  g.cell = {layout.cols, 1};
  return g;
}

// Everything the picture rows show; the status row and the title are left out.
std::string BrowserTerminal::drawn_key(const Scene& s, const Layout& layout) const {
  // The layout comes first, so a changed terminal or cell size alone forces a redraw. It also
  // means the key is never empty, which lets an empty drawn_ stand for "draw again".
  std::string key = std::to_string(layout.cols) + "x" + std::to_string(layout.rows) + "/" +
                    std::to_string(layout.cell_w) + "x" + std::to_string(layout.cell_h) + "|";
  if (s.grid) {
    key += "grid " + std::to_string(s.first) + " " + std::to_string(s.selected) + " " + std::to_string(s.count);
    for (const GridCell& c : s.cells) key += "|" + c.name + "|" + c.instead;
    return key;
  }
  // The id stands for the image: other pixels under the same id would not be redrawn. Anything new
  // that picture() shows must be added here too, or its changes stay invisible.
  key += "picture " + std::to_string(s.picture.id) + " " + std::to_string(int(s.scale.kind)) + " " +
         std::to_string(s.scale.factor) + " " + std::to_string(s.pan.x) + "," + std::to_string(s.pan.y) + "|" + s.empty;
  for (const std::string& line : s.info) key += "|" + line;
  return key;
}

std::string BrowserTerminal::picture(const Scene& s, const Layout& layout) const {
  std::string out;
  const int rows = std::max(layout.rows - kStatusRows, 1);
  // Id 0 means that there is no picture; the scene's message, if it has one, goes on the middle
  // row.
  if (!s.picture.id) {
    if (!s.empty.empty()) out += text_row(rows / 2, 0, " " + s.empty, size_t(layout.cols));
  } else {
    const Size cell = cell_pixels(layout), area = surface();
    // A copy, because place_shown() writes the limited pan back and the scene is const.
    Offset pan = s.pan;
    const Rect shown = place_shown(shown_size(s.scale, s.own, s.monitor, area), area, &pan);
    const Visible v = visible_part(s.picture, shown, area);
    if (v.on_surface.w > 0) {
      // Whole cells: the picture's edges are rounded to the cells they fall in.
      const int cx = v.on_surface.x / cell.w, cy = v.on_surface.y / cell.h;
      // The right edge is rounded up. With 8-pixel cells, a picture from x = 30 to 130 starts in
      // cell 3 and ends before cell 17, so it takes 14 cells.
      const int cw = std::max(1, (v.on_surface.x + v.on_surface.w + cell.w - 1) / cell.w - cx);
      const int ch = std::max(1, (v.on_surface.y + v.on_surface.h + cell.h - 1) / cell.h - cy);
      // The limits keep the rounded rectangle inside the terminal and off the status row.
      out += session_->render(v.part, {cx, cy, std::min(cw, layout.cols - cx), std::min(ch, rows - cy)}, layout);
    }
  }
  // Written after the picture so that the text lies over it, and cut off at the last picture row.
  for (size_t n = 0; n < s.info.size() && int(n) < rows; ++n)
    out += text_row(int(n), 0, " " + s.info[n] + " ", size_t(layout.cols));
  return out;
}

std::string BrowserTerminal::list(const Scene& s, const Layout& layout) const {
  std::string out;
  for (size_t n = 0; n < s.cells.size(); ++n) {
    const GridCell& c = s.cells[n];
    // The cells hold only the visible part of the list, so n is offset by `first` to compare with
    // the selected index.
    const bool chosen = s.first + int(n) == s.selected;
    std::string line = (chosen ? " > " : "   ") + c.name;
    // The "..." marker is left out; other replacement texts follow the name in brackets.
    if (!c.instead.empty() && c.instead != "...") line += "  (" + c.instead + ")";
    out += text_row(int(n), 0, line, size_t(layout.cols), chosen);
  }
  if (s.count == 0) out += text_row(0, 0, " no pictures here", size_t(layout.cols));
  return out;
}

void BrowserTerminal::show(const Scene& s) {
  const Layout layout = session_->measure();
  std::string out = "\x1b[?2026h";  // synchronized update, where the terminal knows it
  if (s.title != title_) {
    title_ = s.title;
    out += "\x1b]2;" + title_ + "\x07";
  }
  const std::string key = drawn_key(s, layout);
  if (key != drawn_) {
    drawn_ = key;
    // Pictures are dropped before the screen is cleared and the new content is written, so nothing
    // of the last scene stays behind.
    out += session_->forget_pictures() + "\x1b[0m\x1b[2J";
    out += s.grid ? list(s, layout) : picture(s, layout);
  }
  // One column is left free, since writing the bottom right cell can make a terminal wrap and
  // scroll.
  out += cursor_to(layout.rows - 1, 0) + "\x1b[0m\x1b[2K" + cut_to_columns(" " + s.status, size_t(std::max(layout.cols - 1, 0)));
  out += "\x1b[?2026l";
  // The whole update goes out in one write, with the end of the synchronized update as its last
  // part.
  session_->write(out);
}

void BrowserTerminal::take_keys() {
  std::vector<DosKey> keys;
  keys_.read(*session_, keys);
  // Drops the keys that event_of() gives no meaning, so they neither queue up nor end a wait.
  for (DosKey k : keys)
    if (BrowseEvent e = event_of(k); e.kind != BrowseEvent::Kind::None) pending_.push_back(e);
}

BrowseEvent BrowserTerminal::wait(int timeout_ms) {
  // A negative timeout means no limit; the deadline is then computed but not used.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (bool waited = false;; waited = true) {
    // Input is read before the checks, so even a timeout of 0 returns a key that has already been
    // typed.
    take_keys();
    BrowseEvent e;
    if (session_->interrupts() > 0) {
      e.kind = BrowseEvent::Kind::Closed;  // Ctrl+C ends the browser in order
      return e;
    }
    if (session_->take_resized()) {
      // Forces a full redraw even if the new measurements equal the old ones, as the terminal may
      // have disturbed its contents.
      drawn_.clear();
      e.kind = BrowseEvent::Kind::Resized;
      return e;
    }
    if (!pending_.empty()) {
      e = pending_.front();
      pending_.pop_front();
      return e;
    }
    // Without a keyboard nothing can end a wait without limit: the browser ends, as at Esc.
    if (!session_->has_keyboard() && timeout_ms < 0) {
      e.kind = BrowseEvent::Kind::Closed;
      return e;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Comes after the queue check, so a waiting key wins over an expired deadline; the default
    // event tells the caller that time ran out.
    if (timeout_ms >= 0 && left <= 0) return e;
    // Nothing typed, no signal: what ended the last wait was wake().
    if (waited && !keys_.pending()) {
      e.kind = BrowseEvent::Kind::Woken;
      return e;
    }
    // The time left is worked out anew each round, so waits that end early do not push the
    // deadline back. -1 passes on "no limit".
    session_->wait_for_input(keys_.wait_limit(timeout_ms < 0 ? -1 : int(left)));
  }
}

}  // namespace host
