#include "host/show/terminal/terminal.h"

#include <algorithm>
#include <vector>

#include "host/common/display_host.h"
#include "host/common/shown_name.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

int ms_until(Clock::time_point t) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return int(std::clamp<int64_t>(left, 0, 24 * 3600 * 1000));
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::open() {
  std::unique_ptr<TerminalSession> session = TerminalSession::open();
  if (!session) return nullptr;
  return std::unique_ptr<TerminalHost>(new TerminalHost(std::move(session)));
}

void TerminalHost::picture_shown(platform::Machine& pc, std::string_view host_name, std::string_view) {
  picture_name_ = shown_name(host_name);
  note_.clear();
  say_where();
  service(pc, Redraw::Paced);
}

void TerminalHost::note(std::string_view text) {
  note_ = shown_name(text);
  note_until_ = Clock::now() + kNoteTime;
  say_where();
}

// The title saved on entry comes back at the end.
void TerminalHost::say_where() {
  std::string out = "\x1b]2;" + display_title(picture_name_, note_) + "\x07";
  if (status_row_ >= 0) out += cursor_to(status_row_, 0) + "\x1b[0m\x1b[2K" + status_line();
  session_->write(out);
}

// " BILD.PCX  printed to PRINT001.PNG", cut to the terminal's width (the names are plain text).
std::string TerminalHost::status_line() const {
  std::string line = " " + picture_name_;
  if (!note_.empty()) line += "  " + note_;
  return cut_to_columns(line, size_t(std::max(drawn_layout_.cols - 1, 0)));
}

void TerminalHost::idle(platform::Machine& pc, int max_ms, bool wait_has_limit) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(max_ms, 0));
  service(pc, Redraw::Now);
  while (pc.keyboard().empty()) {
    if (!session_->has_keyboard() && !wait_has_limit) {
      // No keyboard to wait for: as without a display, such a wait receives Esc.
      pc.keyboard().push_char(dos_char::kEsc);
      break;
    }
    int timeout_ms = ms_until(deadline);
    if (timeout_ms <= 0) break;
    session_->wait_for_input(keys_.wait_limit(timeout_ms));
    service(pc, Redraw::Now);
  }
}

void TerminalHost::service(platform::Machine& pc, Redraw when) {
  if (!note_.empty() && Clock::now() >= note_until_) {
    note_.clear();
    say_where();
  }
  if (session_->take_resized()) {
    drawn_layout_ = {};
    has_frame_ = false;
  }
  if (session_->interrupts() > 0) {
    // After Ctrl+C every key wait gets Esc, so the program ends whatever it waits in.
    if (interrupts_seen_ == 0 || pc.keyboard().empty()) pc.keyboard().push_char(dos_char::kEsc);
    interrupts_seen_ = 1;
  }
  const bool changed = !has_frame_ || pc.screen_generation() != shown_generation_;
  if (changed && (when == Redraw::Now || Clock::now() - last_draw_ >= std::chrono::milliseconds(kPaceMs))) draw(pc);
  read_keys(pc);
}

void TerminalHost::read_keys(platform::Machine& pc) {
  std::vector<DosKey> keys;
  keys_.read(*session_, keys);
  for (DosKey k : keys) push_key(pc.keyboard(), k);
}

void TerminalHost::draw(platform::Machine& pc) {
  shown_generation_ = pc.screen_generation();
  platform::Frame frame = pc.scanout();
  if (frame.width <= 0 || frame.height <= 0) return;
  has_frame_ = true;
  const Layout layout = session_->measure();
  // A picture in pixels needs the cell size; a terminal that does not tell it gets symbols, which
  // cannot overflow the screen. Symbols assume the usual 1:2 cell.
  const bool pixels = session_->draws_pixels(layout);
  const int cell_w = layout.cell_w > 0 ? layout.cell_w : 10, cell_h = layout.cell_h > 0 ? layout.cell_h : 20;
  // A picture in pixels moves the cursor below itself; one free row keeps the screen from scrolling.
  const int rows = std::max(1, layout.rows - (pixels && layout.rows > 1 ? 1 : 0));
  const Rect cells = fit_4x3_cells(layout.cols, rows, cell_w, cell_h);
  std::string out = "\x1b[?2026h";  // synchronized update, where the terminal knows it
  if (layout != drawn_layout_) out += "\x1b[0m\x1b[2J";
  out += session_->forget_pictures();
  out += session_->render(frame, cells, layout);
  out += "\x1b[0m";
  drawn_layout_ = layout;
  status_row_ = cells.y + cells.h < layout.rows ? layout.rows - 1 : -1;
  if (status_row_ >= 0) out += cursor_to(status_row_, 0) + "\x1b[2K" + status_line();
  out += "\x1b[?2026l";
  session_->write(out);
  last_draw_ = Clock::now();
}

std::unique_ptr<Display> make_terminal_host() { return TerminalHost::open(); }

}  // namespace host
