#include "support/x_display.h"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define MAVROK_TEST_HAVE_XLIB 1
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/png.h"

namespace test_support {

bool program_links(const std::filesystem::path& program, const std::string& library) {
  int status = 0;
  shell("ldd '" + program.string() + "' 2>/dev/null | grep -q '" + library + "'", &status);
  return status == 0;
}

bool have_program(const std::string& name) {
  int status = 0;
  shell("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  if (!have_program("Xvfb")) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes its display number to the descriptor once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 10000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string VirtualDisplay::run(const std::string& command, int* status) const {
  // The X tools print window titles raw only in a UTF-8 locale; the tests may run without one.
  return shell("LC_ALL=C.UTF-8 DISPLAY=" + name_ + " " + command, status);
}

std::string VirtualDisplay::find_window(const std::string& title_prefix, int timeout_ms) const {
  // xwininfo lists the titles in UTF-8 (run() sets the locale); lines read: 0x200002 "TITLE": (...
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    std::string tree = run("xwininfo -root -tree 2>/dev/null");
    size_t at = 0;
    while ((at = tree.find(" \"" + title_prefix, at)) != std::string::npos) {
      size_t line = tree.rfind('\n', at);
      line = line == std::string::npos ? 0 : line + 1;
      std::string id = tree.substr(line, at - line);
      id.erase(0, id.find_first_not_of(' '));
      if (id.rfind("0x", 0) == 0) return std::to_string(std::stoul(id, nullptr, 16));
      ++at;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  return {};
}

std::string VirtualDisplay::window_title(const std::string& id) const {
  // _NET_WM_NAME holds the title in UTF-8, as window managers show it.
  std::string t = run("xprop -id " + id + " _NET_WM_NAME 2>/dev/null");
  size_t open = t.find('"'), close = t.rfind('"');
  if (open == std::string::npos || close <= open) return {};
  return t.substr(open + 1, close - open - 1);
}

void VirtualDisplay::send_keys(const std::string& id, const std::string& keys) const {
  run("xdotool windowfocus --sync " + id + " key --delay 30 " + keys + " 2>/dev/null");
}

bool VirtualDisplay::request_close(const std::string& id) const {
#ifndef MAVROK_TEST_HAVE_XLIB
  (void)id;
  return false;
#else
  // libX11 is loaded at run time, so that the test programs need no X library at link time.
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return false;
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
  auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(x11, "XInternAtom"));
  auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(::dlsym(x11, "XSendEvent"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(::dlsym(x11, "XSync"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (open_display && intern_atom && send_event && sync && close_display) {
    if (Display* d = open_display(name_.c_str())) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = Window(std::stoul(id));
      e.xclient.message_type = intern_atom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(intern_atom(d, "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      sent = send_event(d, e.xclient.window, False, NoEventMask, &e) != 0;
      sync(d, False);
      close_display(d);
    }
  }
  ::dlclose(x11);
  return sent;
#endif
}

platform::Frame VirtualDisplay::capture(const std::string& id, const std::filesystem::path& scratch_png) const {
  std::filesystem::remove(scratch_png);
  run("import -window " + id + " -depth 8 PNG24:'" + scratch_png.string() + "' 2>/dev/null");
  if (!std::filesystem::exists(scratch_png)) return {};
  return host::read_png(scratch_png).value_or(platform::Frame{});
}

FrameMatch match_in_window(const platform::Frame& expected, const platform::Frame& window, int tolerance) {
  FrameMatch m;
  if (expected.width <= 0 || window.width <= 0) return m;
  int w = window.width, h = window.height;
  if (w * 3 > h * 4) w = h * 4 / 3;
  else h = w * 3 / 4;
  const int x0 = (window.width - w) / 2, y0 = (window.height - h) / 2;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      int wx = x0 + int((2 * int64_t(x) + 1) * w / (2 * int64_t(expected.width)));
      int wy = y0 + int((2 * int64_t(y) + 1) * h / (2 * int64_t(expected.height)));
      platform::Rgb a = expected.at(x, y), b = window.at(wx, wy);
      ++m.compared;
      if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance) {
        ++m.matching;
      }
    }
  }
  return m;
}

}  // namespace test_support
