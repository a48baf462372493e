#include "host/show/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/show/terminal_colours.h"

extern char** environ;

namespace host {
namespace {

// Alternate screen, cursor hidden, no line wrap, title saved; and the way back, which first ends
// a picture's escape string (sixel, kitty, iTerm2) that a signal may have cut short.
constexpr char kEnterScreen[] = "\x1b[22;0t\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b\\\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kKittyDeleteImages[] = "\x1b_Ga=d,d=A\x1b\\";

// A signal handler has to put the terminal back from wherever the program is, so what it needs
// lives here, once for the process: the settings to restore and the flags the handlers raise.
// Only async-signal-safe calls (write, tcsetattr, sigaction, raise) touch it from a handler.
struct TerminalSignals {
  volatile sig_atomic_t showing = 0;  // raw mode and alternate screen are on
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t interrupts = 0;
  int out_fd = STDOUT_FILENO;
  int key_fd = -1;  // the terminal whose settings were changed
  bool kitty = false;
  termios saved{};
  termios raw{};
  int wake_read = -1, wake_write = -1;  // a byte here ends the host's poll()
  bool installed = false;
  struct sigaction previous[NSIG] {};
};
TerminalSignals g_terminal;

constexpr std::array kFatalSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;
    }
    data += n;
    size -= size_t(n);
  }
}

void write_all(int fd, const std::string& s) { write_all(fd, s.data(), s.size()); }

void wake_up() {
  if (g_terminal.wake_write >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_terminal.wake_write, &b, 1);
  }
}

void enter_screen() {
  if (g_terminal.key_fd >= 0) ::tcsetattr(g_terminal.key_fd, TCSANOW, &g_terminal.raw);
  write_all(g_terminal.out_fd, kEnterScreen, sizeof kEnterScreen - 1);
  g_terminal.showing = 1;
}

void leave_screen() {
  if (!g_terminal.showing) return;
  g_terminal.showing = 0;
  if (g_terminal.kitty) write_all(g_terminal.out_fd, kKittyDeleteImages, sizeof kKittyDeleteImages - 1);
  write_all(g_terminal.out_fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  if (g_terminal.key_fd >= 0) ::tcsetattr(g_terminal.key_fd, TCSANOW, &g_terminal.saved);
}

void die_of(int sig) {
  leave_screen();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);  // delivered when the handler returns
}

void on_fatal(int sig) { die_of(sig); }

void on_interrupt(int sig) {
  if (g_terminal.interrupts > 0) {
    die_of(sig);
    return;
  }
  g_terminal.interrupts = 1;
  wake_up();
}

void on_resize(int) {
  g_terminal.resized = 1;
  wake_up();
}

void set_handler(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, previous);
}

void on_stop(int sig) {
  leave_screen();
  set_handler(sig, SIG_DFL, nullptr);
  ::raise(sig);  // stops the process when the handler returns
}

void on_continue(int) {
  if (g_terminal.installed) {
    set_handler(SIGTSTP, on_stop, nullptr);
    enter_screen();
    g_terminal.resized = 1;
    wake_up();
  }
}

void install(int sig, void (*handler)(int)) { set_handler(sig, handler, &g_terminal.previous[sig]); }

void install_handlers() {
  for (int sig : kFatalSignals) install(sig, on_fatal);
  install(SIGINT, on_interrupt);
  install(SIGWINCH, on_resize);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  g_terminal.installed = true;
}

void remove_handlers() {
  if (!g_terminal.installed) return;
  g_terminal.installed = false;
  for (int sig : kFatalSignals) ::sigaction(sig, &g_terminal.previous[sig], nullptr);
  for (int sig : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT}) ::sigaction(sig, &g_terminal.previous[sig], nullptr);
}

void leave_at_exit() { leave_screen(); }
// Raw keys, but the terminal's signal keys keep their meaning (see the class comment): Ctrl+C,
// Ctrl+Z and Ctrl+Backslash rather than the DOS keys 3, 26 and 28. Output processing stays on, so a
// stray line of standard error still starts at the left edge.
termios raw_mode(const termios& saved) {
  termios t = saved;
  t.c_iflag &= tcflag_t(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
  t.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | IEXTEN));
  t.c_lflag |= ISIG | NOFLSH;  // NOFLSH: an interrupt must not cut a picture's escape sequence short
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

ChafaPixelMode best_pixel_mode(ChafaTermInfo* info) {
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) return CHAFA_PIXEL_MODE_KITTY;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) return CHAFA_PIXEL_MODE_ITERM2;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasMode best_canvas_mode(ChafaTermInfo* info) {
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) return CHAFA_CANVAS_MODE_TRUECOLOR;
  // 240 rather than 256: the first 16 are often changed by a terminal's colour scheme.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) return CHAFA_CANVAS_MODE_INDEXED_240;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) return CHAFA_CANVAS_MODE_INDEXED_16;
  return CHAFA_CANVAS_MODE_FGBG_BGFG;
}

// Bounds of the questions to the terminal at the start; a terminal answers within milliseconds.
constexpr int kColourQueryMs = 200, kTmuxQueryMs = 300;
// The environment with COLORTERM=truecolor, for a terminal found to show 24-bit colour.
std::vector<char*> environment_with_true_colour() {
  static char colorterm[] = "COLORTERM=truecolor";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "COLORTERM=", 10) != 0) env.push_back(*e);
  }
  env.push_back(colorterm);
  env.push_back(nullptr);
  return env;
}

int open_key_fd(bool& own) {
  own = false;
  if (::isatty(STDIN_FILENO)) return STDIN_FILENO;
  int fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  own = fd >= 0;
  return fd;
}

}  // namespace

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

std::string cut_to_columns(const std::string& line, size_t width) {
  size_t chars = 0, at = 0;
  while (at < line.size() && chars < width) {
    at += 1;
    while (at < line.size() && (uint8_t(line[at]) & 0xC0) == 0x80) ++at;  // a UTF-8 character's tail
    ++chars;
  }
  return line.substr(0, at);
}

std::unique_ptr<TerminalSession> TerminalSession::open() {
  if (!::isatty(STDOUT_FILENO) || g_terminal.installed) return nullptr;
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  if (info == nullptr) return nullptr;
  bool own = false;
  int key_fd = open_key_fd(own);
  return std::unique_ptr<TerminalSession>(new TerminalSession(info, key_fd, own));
}

TerminalSession::TerminalSession(ChafaTermInfo* term_info, int key_fd, bool own_key_fd)
    : term_info_(term_info), key_fd_(key_fd), own_key_fd_(own_key_fd), keys_ended_(key_fd < 0) {
  pixel_mode_ = best_pixel_mode(term_info_);
  canvas_mode_ = best_canvas_mode(term_info_);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_terminal.wake_read = pipe_fds[0];
    g_terminal.wake_write = pipe_fds[1];
  }
  g_terminal.out_fd = STDOUT_FILENO;
  g_terminal.kitty = pixel_mode_ == CHAFA_PIXEL_MODE_KITTY;
  g_terminal.interrupts = 0;
  g_terminal.resized = 0;
  g_terminal.key_fd = -1;
  if (key_fd_ >= 0 && ::tcgetattr(key_fd_, &g_terminal.saved) == 0) {
    g_terminal.raw = raw_mode(g_terminal.saved);
    g_terminal.key_fd = key_fd_;
  }
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(leave_at_exit) == 0;
  install_handlers();
  enter_screen();
  if (canvas_mode_ != CHAFA_CANVAS_MODE_TRUECOLOR && shows_true_colour()) {
    std::vector<char*> env = environment_with_true_colour();
    if (ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), env.data())) {
      chafa_term_info_unref(term_info_);
      term_info_ = info;
      canvas_mode_ = best_canvas_mode(term_info_);
    }
  }
}

// tmux answers no colour query of its own: its client's features tell. Any other terminal is asked.
bool TerminalSession::shows_true_colour() {
  const char* tmux = std::getenv("TMUX");
  if (tmux && *tmux) return features_have_true_colour(tmux_client_features(kTmuxQueryMs));
  if (key_fd_ < 0 || g_terminal.key_fd != key_fd_) return false;  // no terminal to read an answer from
  // The Linux console and dumb terminals know no such query and might print it.
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "linux") == 0 || std::strcmp(term, "dumb") == 0) return false;
  return terminal_answers_true_colour(key_fd_, g_terminal.out_fd, kColourQueryMs, &early_bytes_);
}

TerminalSession::~TerminalSession() {
  leave_screen();
  remove_handlers();
  for (int* fd : {&g_terminal.wake_read, &g_terminal.wake_write}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  g_terminal.key_fd = -1;
  if (own_key_fd_) ::close(key_fd_);
  chafa_term_info_unref(term_info_);
}

void TerminalSession::write(const std::string& bytes) const { write_all(g_terminal.out_fd, bytes); }

void TerminalSession::wake() { wake_up(); }

bool TerminalSession::take_resized() {
  if (!g_terminal.resized) return false;
  g_terminal.resized = 0;
  return true;
}

int TerminalSession::interrupts() const { return g_terminal.interrupts; }

bool TerminalSession::read_bytes(std::string& out) {
  out += early_bytes_;
  early_bytes_.clear();
  if (keys_ended_) return false;
  pollfd p{key_fd_, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
    char buffer[256];
    const ssize_t n = ::read(key_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) {  // end of input, or the terminal is gone
      keys_ended_ = true;
      return false;
    }
    out.append(buffer, size_t(n));
  }
  return true;
}

void TerminalSession::wait_for_input(int timeout_ms) {
  std::array<pollfd, 2> fds{};
  nfds_t n = 0;
  if (g_terminal.wake_read >= 0) fds[n++] = {g_terminal.wake_read, POLLIN, 0};
  if (key_fd_ >= 0 && !keys_ended_) fds[n++] = {key_fd_, POLLIN, 0};
  ::poll(fds.data(), n, timeout_ms);
  char drain[64];
  while (g_terminal.wake_read >= 0 && ::read(g_terminal.wake_read, drain, sizeof drain) > 0) {}
}

TerminalSession::Layout TerminalSession::measure() const {
  winsize ws{};
  Layout l{80, 24, 0, 0};
  if (::ioctl(g_terminal.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    l.cols = ws.ws_col;
    l.rows = ws.ws_row;
    if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      l.cell_w = ws.ws_xpixel / ws.ws_col;
      l.cell_h = ws.ws_ypixel / ws.ws_row;
    }
  }
  return l;
}

std::string TerminalSession::forget_pictures() const { return g_terminal.kitty ? kKittyDeleteImages : ""; }

bool TerminalSession::draws_pixels(const Layout& layout) const {
  return pixel_mode_ != CHAFA_PIXEL_MODE_SYMBOLS && layout.cell_w > 0 && layout.cell_h > 0;
}

std::string TerminalSession::render(const platform::Frame& frame, const Rect& cells, const Layout& measured) const {
  const bool pixels = draws_pixels(measured);
  const ChafaPixelMode mode = pixels ? pixel_mode_ : CHAFA_PIXEL_MODE_SYMBOLS;
  // Symbols assume the usual 1:2 cell where the terminal does not tell its cells.
  Layout layout = measured;
  if (layout.cell_w <= 0 || layout.cell_h <= 0) layout.cell_w = 10, layout.cell_h = 20;
  // Nearest-neighbour to the size chafa samples (8 x 8 per symbol cell), so pixels stay sharp.
  const int target_w = cells.w * (pixels ? layout.cell_w : 8);
  const int target_h = cells.h * (pixels ? layout.cell_h : 8);
  platform::Frame scaled = scale_nearest(frame, target_w, target_h);

  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, cells.w, cells.h);
  chafa_canvas_config_set_cell_geometry(config, layout.cell_w, layout.cell_h);
  chafa_canvas_config_set_pixel_mode(config, mode);
  chafa_canvas_config_set_canvas_mode(config, canvas_mode_);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(
      symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_BLOCK |
                               CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD));
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, scaled.rgb.data(), scaled.width, scaled.height,
                               scaled.width * 3);
  GString* printed = chafa_canvas_print(canvas, term_info_);

  std::string out;
  if (pixels) {
    out = cursor_to(cells.y, cells.x);
    out.append(printed->str, printed->len);
  } else {
    // Symbol rows come separated by newlines; each is placed at the picture's left edge.
    std::string_view text(printed->str, printed->len);
    int row = 0;
    while (!text.empty() && row < cells.h) {
      size_t end = text.find('\n');
      out += cursor_to(cells.y + row, cells.x);
      out += text.substr(0, end);
      out += "\x1b[0m";
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
      ++row;
    }
  }
  g_string_free(printed, TRUE);
  chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
  return out;
}

bool TerminalKeyReader::read(TerminalSession& session, std::vector<DosKey>& keys) {
  std::string bytes;
  const bool open = session.read_bytes(bytes);
  const auto now = std::chrono::steady_clock::now();
  if (!bytes.empty()) {
    parser_.feed(bytes, keys);
    last_byte_ = now;
  }
  const bool lone_esc_due = now - last_byte_ >= std::chrono::milliseconds(TerminalKeyParser::kLoneEscMs);
  if (parser_.pending() && (lone_esc_due || !open)) parser_.flush(keys);
  return open;
}

int TerminalKeyReader::wait_limit(int timeout_ms) const {
  if (!parser_.pending()) return timeout_ms;
  const auto due = last_byte_ + std::chrono::milliseconds(TerminalKeyParser::kLoneEscMs);
  const int until_due = int(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count() + 1));
  return timeout_ms < 0 ? until_due : std::min(timeout_ms, until_due);
}

}  // namespace host
