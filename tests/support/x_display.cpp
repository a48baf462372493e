#include "support/x_display.h"

#include "support/run_program.h"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define MAVROK_TEST_HAVE_XLIB 1
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <initializer_list>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "host/png/png.h"

namespace test_support {

// The module is looked for in the program's own directory; with the error code, a path that cannot
// be examined counts as no module instead of throwing.
bool has_display_module(const std::filesystem::path& program, const std::string& module) {
  std::error_code ec;
  return std::filesystem::is_regular_file(program.parent_path() / module, ec);
}

namespace {

// Gives the first reason why the tests cannot run, or an empty string when they can. The tools are
// checked before the program, and the program before its module, so the message names the earliest
// obstacle.
std::string display_tests_unavailable(std::initializer_list<const char*> tools, const std::string& module,
                                      const std::string& library) {
  for (const char* tool : tools) {
    if (!have_program(tool)) return std::string(tool) + " is not installed";
  }
  if (!std::filesystem::exists(mavrok_binary())) return "build/mavrok is not built";
  if (!has_display_module(mavrok_binary(), module)) return "built without " + library;
  return "";
}

}  // namespace

std::string window_tests_unavailable() {
  return display_tests_unavailable({"Xvfb", "xdotool", "import"}, "mavrok-window.so", "SDL2");
}

std::string terminal_tests_unavailable() {
  return display_tests_unavailable({"tmux"}, "mavrok-terminal.so", "libchafa");
}

bool have_program(const std::string& name) {
  int status = 0;
  // The shell's own lookup decides, so the name is found through the PATH that later commands use
  // as well; the exit status is the answer and the output is thrown away.
  shell("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

namespace {

using Clock = std::chrono::steady_clock;

#ifdef MAVROK_TEST_HAVE_XLIB
// The few libX11 calls the tests make, looked up once.
struct Xlib {
  Display* (*open_display)(const char*) = nullptr;
  int (*close_display)(Display*) = nullptr;
  Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
  Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  int (*get_window_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
  Status (*get_window_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
  int (*set_input_focus)(Display*, Window, int, Time) = nullptr;
  int (*get_input_focus)(Display*, Window*, int*) = nullptr;
  Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  int (*free)(void*) = nullptr;
  XErrorHandler (*set_error_handler)(XErrorHandler) = nullptr;
  int (*select_input)(Display*, Window, long) = nullptr;
  int (*pending)(Display*) = nullptr;
  int (*next_event)(Display*, XEvent*) = nullptr;
  Window (*create_simple_window)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long,
                                 unsigned long) = nullptr;
  int (*destroy_window)(Display*, Window) = nullptr;
  int (*set_selection_owner)(Display*, Atom, Window, Time) = nullptr;
  int (*change_property)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*translate_coordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;

  // The table is usable as a whole or not at all, so callers need no null check before a single
  // call.
  bool complete() const {
    return open_display && close_display && intern_atom && query_tree && get_window_property && get_window_attributes &&
           set_input_focus && get_input_focus && send_event && sync && free && set_error_handler && select_input &&
           pending && next_event && create_simple_window && destroy_window && set_selection_owner && change_property &&
           translate_coordinates;
  }
};

template <typename F>
void look_up(void* library, const char* name, F& into) {
  // dlsym returns null for a name the library lacks; complete() catches that after the last
  // lookup.
  into = reinterpret_cast<F>(::dlsym(library, name));
}

// Returns the shared table of calls, or null when the library or one of its functions cannot be
// had. The static's initializer runs once, so a failure is remembered too and not tried again.
const Xlib* xlib() {
  static const Xlib* loaded = []() -> const Xlib* {
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    // Static, because the returned pointer outlives the lambda; the library stays loaded for the
    // same reason.
    static Xlib x;
    look_up(library, "XOpenDisplay", x.open_display);
    look_up(library, "XCloseDisplay", x.close_display);
    look_up(library, "XInternAtom", x.intern_atom);
    look_up(library, "XQueryTree", x.query_tree);
    look_up(library, "XGetWindowProperty", x.get_window_property);
    look_up(library, "XGetWindowAttributes", x.get_window_attributes);
    look_up(library, "XSetInputFocus", x.set_input_focus);
    look_up(library, "XGetInputFocus", x.get_input_focus);
    look_up(library, "XSendEvent", x.send_event);
    look_up(library, "XSync", x.sync);
    look_up(library, "XFree", x.free);
    look_up(library, "XSetErrorHandler", x.set_error_handler);
    look_up(library, "XSelectInput", x.select_input);
    look_up(library, "XPending", x.pending);
    look_up(library, "XNextEvent", x.next_event);
    look_up(library, "XCreateSimpleWindow", x.create_simple_window);
    look_up(library, "XDestroyWindow", x.destroy_window);
    look_up(library, "XSetSelectionOwner", x.set_selection_owner);
    look_up(library, "XChangeProperty", x.change_property);
    look_up(library, "XTranslateCoordinates", x.translate_coordinates);
    return x.complete() ? &x : nullptr;
  }();
  return loaded;
}

// Xlib's default handler ends the process on a protocol error, which a window that vanishes
// between two calls would trigger. The return value is ignored by Xlib.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// A connection of the test's own to the server. A window may go at any moment: the errors that
// brings are ignored while the connection is open, then the handler before is put back.
class Connection {
 public:
  // Leaves display_ null when the library or the server is out of reach; callers test the object
  // with operator bool before they use x() or display().
  explicit Connection(const std::string& name) : x_(xlib()) {
    if (x_ == nullptr) return;
    display_ = x_->open_display(name.c_str());
    if (display_) previous_ = x_->set_error_handler(ignore_error);
  }
  ~Connection() {
    if (display_ == nullptr) return;
    // Errors arrive asynchronously, so the round trip brings in those still under way while they
    // are ignored. The handler belongs to the whole process and is put back after the close, which
    // can itself meet errors.
    x_->sync(display_, False);
    x_->close_display(display_);
    x_->set_error_handler(previous_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  explicit operator bool() const { return display_ != nullptr; }
  const Xlib& x() const { return *x_; }
  Display* display() const { return display_; }

  // The UTF-8 title (_NET_WM_NAME, as window managers show it), else the plain WM_NAME.
  std::string title(Window w) const {
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      const Atom atom = x_->intern_atom(display_, property, False);
      // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title. A property the
      // window does not have still gives Success, with no data, hence the second test.
      if (x_->get_window_property(display_, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                                  &data) == Success &&
          data != nullptr) {
        // Format 8 means that count is a number of bytes. With another format the text stays
        // empty, and the loop goes on to the next property after freeing the data.
        std::string title(reinterpret_cast<char*>(data), format == 8 ? count : 0);
        x_->free(data);
        if (format == 8) return title;
      }
    }
    return {};
  }

  bool viewable(Window w) const {
    XWindowAttributes a{};
    // IsViewable asks for more than a mapped window: its ancestors must be mapped as well. A
    // window that has gone gives 0 from the call and counts as not viewable.
    return x_->get_window_attributes(display_, w, &a) != 0 && a.map_state == IsViewable;
  }

  std::pair<int, int> size(Window w) const {
    XWindowAttributes a{};
    // A window that has gone reports 0 by 0.
    if (x_->get_window_attributes(display_, w, &a) == 0) return {0, 0};
    return {a.width, a.height};
  }

  // The first viewable window under the root, depth first, whose title begins with the prefix.
  Window find(Window parent, const std::string& prefix) const {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    // Fails when the parent has vanished since it was listed; there is then no child list to free.
    if (x_->query_tree(display_, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      // rfind from position 0 can match at the start alone, which makes it a prefix test. The
      // title is compared first, so the attributes are fetched just for windows whose title fits.
      if (title(children[i]).rfind(prefix, 0) == 0 && viewable(children[i])) {
        found = children[i];
      } else {
        // A window with another title, or a hidden one, may still hold the wanted window, as a
        // window manager's frame does.
        found = find(children[i], prefix);
      }
    }
    if (children) x_->free(children);
    return found;
  }

 private:
  const Xlib* x_;
  Display* display_ = nullptr;
  XErrorHandler previous_ = nullptr;
};

// Turns the decimal id from find_window back into a number; an empty id becomes 0, which is no
// window.
Window window_of(const std::string& id) { return id.empty() ? 0 : Window(std::stoul(id)); }
#endif

// Xvfb writes its display number to the descriptor once it accepts clients.
std::string read_display_number(int fd, int timeout_ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string number;
  for (;;) {
    // What remains of the total time, worked out anew for each byte, so that slow single bytes
    // cannot stretch the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) return {};
    char c;
    // End of file lands here as well: when the server exits, the write end closes and the caller
    // learns of it without sitting out the timeout.
    if (::read(fd, &c, 1) != 1) return {};
    if (c == '\n') return number;
    number += c;
  }
}

}  // namespace

// Each step first stores the reason that would hold if it failed and then tries, so an early
// return leaves the right message. An empty name_ means there is no display, and why_not_ is
// cleared once a server runs.
VirtualDisplay::VirtualDisplay(int width, int height) {
  why_not_ = "Xvfb is not installed";
  if (!have_program("Xvfb")) return;
#ifndef MAVROK_TEST_HAVE_XLIB
  why_not_ = "built without the libX11 headers";
  return;
#else
  why_not_ = "no libX11 to talk to the X server";
  if (xlib() == nullptr) return;
  why_not_ = "Xvfb did not start";
  // A display number of its own, drawn at random: a server that another test has just ended may
  // still remove the sockets of its number after a new server has taken it, and the lowest free
  // number that Xvfb would pick for itself is just such a number.
  std::random_device random;
  std::uniform_int_distribution<int> numbers(1000, 30000);
  // A number may be taken already, so up to eight are tried. The screen is given as width x height
  // x depth: 640 and 480 become 640x480x24.
  for (int attempt = 0; attempt < 8 && name_.empty(); ++attempt) {
    const std::string number = std::to_string(numbers(random));
    if (start_server(number, std::to_string(width) + "x" + std::to_string(height) + "x24")) name_ = ":" + number;
  }
  if (!name_.empty()) why_not_.clear();
#endif
}

// Forks Xvfb with the write end of a pipe and waits until it reports its number there. On success
// pid_ holds the server for the destructor to end; on failure the child is reaped and pid_ goes
// back to -1, so the constructor can try another number.
bool VirtualDisplay::start_server(const std::string& number, const std::string& screen) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]), display = ":" + number;
    // The server ends with the test program even when that dies, and holds none of its output
    // open (a test runner reading that output would wait for the server otherwise).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Standard error is silenced too, so the server's messages do not reach the test's output; the
    // pipe's descriptor is separate and stays open across the exec.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    // -noreset: a server resets when its last client leaves and drops a client still connecting at
    // that moment; the test's own short connections would otherwise race the program's.
    // -r: no auto-repeat. A key the X tools type is pressed and released a moment later; on a
    // loaded machine that moment can outlast the repeat delay, and the key would come twice.
    ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", "-r", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes its display number to the descriptor once it accepts clients; it ends at once
  // when another server has the number.
  const bool ready = pid_ > 0 && read_display_number(fds[0], 20000) == number;
  ::close(fds[0]);
  // The child may have exited already or may still be starting; either way it is collected before
  // the next attempt overwrites pid_.
  if (!ready && pid_ > 0) {
    end_child(pid_, 1000);
    pid_ = -1;
  }
  return ready;
}

VirtualDisplay::~VirtualDisplay() {
  // pid_ is positive just when a server was started and became ready.
  if (pid_ > 0) end_child(pid_, 3000);
}

std::string VirtualDisplay::run(const std::string& command, int* status, int limit_ms) const {
  // The X tools print window titles raw only in a UTF-8 locale; the tests may run without one.
  return shell("LC_ALL=C.UTF-8 DISPLAY=" + name_ + " " + command, status, limit_ms);
}

#ifdef MAVROK_TEST_HAVE_XLIB
// Polls until a viewable window with the title appears and returns its id in decimal, or an empty
// string after the timeout.
std::string VirtualDisplay::find_window(const std::string& title_prefix, int timeout_ms) const {
  Window found = 0;
  eventually(
      [&] {
        // A new connection for each try, closed again before the next wait, so the errors of
        // vanishing windows are ignored just while the search runs.
        Connection c(name_);
        if (c) found = c.find(DefaultRootWindow(c.display()), title_prefix);
        return found != 0;
      },
      timeout_ms);
  return found ? std::to_string(found) : std::string();
}

std::string VirtualDisplay::window_title(const std::string& id) const {
  Connection c(name_);
  // Without a connection the title is empty, the same answer as for a window without one.
  return c ? c.title(window_of(id)) : std::string();
}

std::pair<int, int> VirtualDisplay::window_size(const std::string& id) const {
  Connection c(name_);
  return c ? c.size(window_of(id)) : std::pair<int, int>{0, 0};
}

// Gives the window the input focus, then lets xdotool type the keys to whatever has the focus. The
// result tells whether the focus was reached and xdotool succeeded, not whether the program has
// handled the keys.
bool VirtualDisplay::send_keys(const std::string& id, const std::string& keys) const {
  // Without a window manager the focus stays where it is set; the keys then go to that window.
  bool focused = eventually(
      [&] {
        Connection c(name_);
        // The X server refuses the focus to a window that is not viewable, so a window still being
        // mapped is tried again.
        if (!c || !c.viewable(window_of(id))) return false;
        c.x().set_input_focus(c.display(), window_of(id), RevertToParent, CurrentTime);
        Window focus = 0;
        int revert = 0;
        // Reading the focus back is a round trip: the server has dealt with the request by the
        // time it answers, so the comparison shows its real effect.
        c.x().get_input_focus(c.display(), &focus, &revert);
        return focus == window_of(id);
      },
      5000);
  if (!focused) return false;
  int status = -1;
  // xdotool gets no window id: it then types through the server's input instead of sending
  // synthetic events, which programs may ignore.
  run("xdotool key --delay 30 " + keys + " 2>/dev/null", &status);
  return status == 0;
}

bool VirtualDisplay::resize(const std::string& id, int width, int height) const {
  int status = -1;
  run("xdotool windowsize " + id + " " + std::to_string(width) + " " + std::to_string(height) + " 2>/dev/null",
      &status);
  // xdotool can return before the window has its new size, so the size is read again until both
  // numbers match exactly or five seconds pass.
  return status == 0 && eventually([&] { return window_size(id) == std::pair<int, int>{width, height}; }, 5000);
}

// Asks the window to close the way a window manager does, with a WM_DELETE_WINDOW message. The
// program decides what to do with it; a true result means the message was sent, not that the
// window has gone.
bool VirtualDisplay::request_close(const std::string& id) const {
  Connection c(name_);
  if (!c) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_of(id);
  e.xclient.message_type = c.x().intern_atom(c.display(), "WM_PROTOCOLS", False);
  // Format 32 makes the data five longs, of which the first names the protocol and the second
  // carries the time.
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(c.x().intern_atom(c.display(), "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // The event may still sit in the output buffer on return; the Connection's destructor syncs and
  // so delivers it.
  return c.x().send_event(c.display(), e.xclient.window, False, NoEventMask, &e) != 0;
}
namespace {

// "file:///dir/a%20b.pcx": the path with every byte outside the unreserved ones %-escaped.
std::string file_uri(const std::filesystem::path& path) {
  std::string uri = "file://";
  // The unsigned type matters: isalnum needs a non-negative value, and a byte such as 0xC3 has to
  // print as %C3 and not as a sign-extended number.
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += char(c);
    } else {
      // Room for the percent sign, two digits and the closing null.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

}  // namespace

// Plays the source side of an XDND drag: Enter and Position go out, a Status that accepts is
// answered with Drop, the target fetches the file list through the selection, and Finished ends
// the exchange. Returns true when Finished arrives within timeout_ms, and false when the window
// takes no drops, refuses this one or stays silent.
bool VirtualDisplay::drop_files(const std::string& id, const std::vector<std::filesystem::path>& paths,
                                int timeout_ms) const {
  Connection c(name_);
  if (!c) return false;
  const Xlib& x = c.x();
  Display* d = c.display();
  const Window target = window_of(id), root = DefaultRootWindow(d);
  auto atom = [&](const char* name) { return x.intern_atom(d, name, False); };
  const Atom aware = atom("XdndAware"), selection = atom("XdndSelection"), uri_list = atom("text/uri-list");
  {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A window announces that it takes drops with an XdndAware property holding one item, the
    // protocol version.
    const bool takes_drops = x.get_window_property(d, target, aware, 0, 1, False, AnyPropertyType, &type, &format,
                                                   &count, &after, &data) == Success &&
                             data != nullptr && count == 1;
    // Freed before the early return, so neither way out leaks the property data.
    if (data) x.free(data);
    if (!takes_drops) return false;
  }
  // A window that is never mapped; it stands for the drag's source, and the target's replies are
  // addressed to it.
  const Window source = x.create_simple_window(d, root, 0, 0, 1, 1, 0, 0, 0);
  // Ownership of the selection is what brings the target's SelectionRequest to this connection.
  x.set_selection_owner(d, selection, source, CurrentTime);
  std::string list;
  // The text/uri-list format ends each entry with a carriage return and a line feed, the last one
  // included.
  for (const std::filesystem::path& p : paths) list += file_uri(p) + "\r\n";

  auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(message);
    e.xclient.format = 32;
    // XDND messages carry the sender's window in the first long, so the target knows where to
    // reply.
    e.xclient.data.l[0] = long(source);
    e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
    x.send_event(d, target, False, NoEventMask, &e);
    // Pushes the message out at once and waits until the server has processed it, which keeps the
    // messages in order.
    x.sync(d, False);
  };
  int at_x = 0, at_y = 0;
  Window child = 0;
  const auto [w, h] = c.size(target);
  // Position wants root coordinates, so the middle of the window is translated: in a 640 by 480
  // window at (100, 50), the point (320, 240) becomes (420, 290).
  x.translate_coordinates(d, target, root, w / 2, h / 2, &at_x, &at_y, &child);
  // The top byte of the first value is the protocol version, 5. Its lowest bit is clear, which
  // says that the types follow in the message itself, here the URI list alone.
  send("XdndEnter", 5L << 24, long(uri_list), 0, 0);
  // The point is packed with x in the upper 16 bits and y in the lower: (420, 290) gives 420 *
  // 65536 + 290 = 27525410.
  send("XdndPosition", 0, long(at_x) << 16 | at_y, CurrentTime, long(atom("XdndActionCopy")));
  bool dropped = false, finished = false;
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!finished && Clock::now() < until) {
    // next_event would block on an empty queue and overrun the deadline, so the loop sleeps
    // briefly and looks again.
    if (x.pending(d) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      x.sync(d, False);
      continue;
    }
    XEvent e{};
    x.next_event(d, &e);
    // A target may send several Status messages; the dropped flag keeps Drop from going out twice.
    if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus") && !dropped) {
      // The lowest bit of the second long tells whether the target accepts.
      if (!(e.xclient.data.l[1] & 1)) break;  // the window does not take the drop
      send("XdndDrop", 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (e.type == SelectionRequest) {
      // The window asks for the dropped data: the list goes into its property.
      XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent answer{};
      answer.xselection.type = SelectionNotify;
      answer.xselection.requestor = r.requestor;
      answer.xselection.selection = r.selection;
      answer.xselection.target = r.target;
      answer.xselection.time = r.time;
      // None tells the requestor that the conversion was refused; it stands unless the requested
      // type is the URI list.
      answer.xselection.property = None;
      if (r.target == uri_list) {
        // The property has to be written before the notification goes out, since the requestor
        // reads it on receiving that. Format 8 makes the length a number of bytes.
        x.change_property(d, r.requestor, r.property, uri_list, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        answer.xselection.property = r.property;
      }
      x.send_event(d, r.requestor, False, NoEventMask, &answer);
      x.sync(d, False);
    } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
      finished = true;
    }
  }
  // Reached on refusal and timeout as well, so the source window goes in each of these cases.
  x.destroy_window(d, source);
  return finished;
}

// Provokes a protocol error on purpose. It opens the display directly, without a Connection, and
// so leaves the process's current error handler in place to receive it. Returns false when there
// is no library or display.
bool send_event_to_destroyed_window(const VirtualDisplay& x) {
  const Xlib* xl = xlib();
  Display* d = xl ? xl->open_display(x.name().c_str()) : nullptr;
  if (d == nullptr) return false;
  const Window gone = xl->create_simple_window(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // The id stays known here after the window has gone, so the event below names a window the
  // server no longer has.
  xl->destroy_window(d, gone);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = gone;
  e.xclient.format = 8;
  xl->send_event(d, gone, False, NoEventMask, &e);
  // Waits for the server's answer, so the error reaches the handler before the function returns.
  xl->sync(d, False);
  xl->close_display(d);
  return true;
}

// Keeps one connection open for the watch's whole life, because the server reports events just to
// a client that has selected them and is still connected. mapped remembers the windows seen on
// screen, and counts adds up across calls.
struct TopLevelWatch::State {
  explicit State(const std::string& name) : connection(name) {}
  Connection connection;
  std::set<Window> mapped;
  Counts counts;
};

TopLevelWatch::TopLevelWatch(const VirtualDisplay& x) : state_(std::make_unique<State>(x.name())) {
  Connection& c = state_->connection;
  if (!c) return;
  // On the root window this mask reports the mapping and destruction of its direct children, which
  // are the top-level windows; windows nested deeper stay out of the counts.
  c.x().select_input(c.display(), DefaultRootWindow(c.display()), SubstructureNotifyMask);
  // The selection is in force on the server when the constructor returns, so a window mapped
  // afterwards is not missed.
  c.x().sync(c.display(), False);
}

// Defined here, where State is a complete type, as deleting it requires.
TopLevelWatch::~TopLevelWatch() = default;

TopLevelWatch::Counts TopLevelWatch::counts() {
  Connection& c = state_->connection;
  // Negative counts set a watch that could not connect apart from one that saw no windows.
  if (!c) return {-1, -1};
  // The server sends every event it made before it answers the round trip.
  c.x().sync(c.display(), False);
  while (c.x().pending(c.display()) > 0) {
    XEvent e{};
    c.x().next_event(c.display(), &e);
    // insert reports whether the window is new, so a window that is mapped, hidden and mapped
    // again counts once.
    if (e.type == MapNotify && state_->mapped.insert(e.xmap.window).second) ++state_->counts.mapped;
    // A window that was destroyed without ever being mapped, such as a helper window, is left out.
    if (e.type == DestroyNotify && state_->mapped.count(e.xdestroywindow.window))
      ++state_->counts.mapped_then_destroyed;
  }
  return state_->counts;
}
#else
bool send_event_to_destroyed_window(const VirtualDisplay&) { return false; }
// Still needs a definition, since the destructor below has to delete the type.
struct TopLevelWatch::State {};
TopLevelWatch::TopLevelWatch(const VirtualDisplay&) {}
TopLevelWatch::~TopLevelWatch() = default;
TopLevelWatch::Counts TopLevelWatch::counts() { return {-1, -1}; }
std::string VirtualDisplay::find_window(const std::string&, int) const { return {}; }
std::string VirtualDisplay::window_title(const std::string&) const { return {}; }
std::pair<int, int> VirtualDisplay::window_size(const std::string&) const { return {0, 0}; }
bool VirtualDisplay::send_keys(const std::string&, const std::string&) const { return false; }
bool VirtualDisplay::resize(const std::string&, int, int) const { return false; }
bool VirtualDisplay::request_close(const std::string&) const { return false; }
bool VirtualDisplay::drop_files(const std::string&, const std::vector<std::filesystem::path>&, int) const {
  return false;
}
#endif

platform::Frame VirtualDisplay::capture(const std::string& id, const std::filesystem::path& scratch_png) const {
  // Removes an earlier picture first; otherwise a failed import would leave it there to be taken
  // for the new one.
  std::filesystem::remove(scratch_png);
  run("import -window " + id + " -depth 8 PNG24:'" + scratch_png.string() + "' 2>/dev/null");
  if (!std::filesystem::exists(scratch_png)) return {};
  // A file that cannot be read as PNG gives the same empty frame as no file at all.
  return host::read_png(scratch_png).value_or(platform::Frame{});
}

// Compares the expected picture with the window by looking up, for each expected pixel, the window
// pixel at the same relative place. The picture is taken to fill the largest centred 4:3 area,
// with the borders ignored. The result holds how many pixels were compared and how many matched,
// and leaves the verdict to the caller.
FrameMatch match_in_window(const platform::Frame& expected, const platform::Frame& window, int tolerance) {
  FrameMatch m;
  // An empty frame, as capture returns on failure, ends here with nothing compared; this also
  // keeps a zero width out of the divisions below.
  if (expected.width <= 0 || window.width <= 0) return m;
  int w = window.width, h = window.height;
  // The cross-multiplied test finds a window wider than 4:3. For 1000 by 600, 3000 exceeds 2400,
  // so w becomes 800 and x0 is 100; for 600 by 600, h becomes 450 and y0 is 75.
  if (w * 3 > h * 4) w = h * 4 / 3;
  else h = w * 3 / 4;
  const int x0 = (window.width - w) / 2, y0 = (window.height - h) / 2;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      // Samples at the middle of each scaled pixel, away from the edges where scaling blends
      // neighbours. With 320 pixels over 800, x = 0 gives 800 / 640 = 1 and x = 319 gives 639 *
      // 800 / 640 = 798, both inside the area. The 64-bit product leaves room before the division.
      int wx = x0 + int((2 * int64_t(x) + 1) * w / (2 * int64_t(expected.width)));
      int wy = y0 + int((2 * int64_t(y) + 1) * h / (2 * int64_t(expected.height)));
      platform::Rgb a = expected.at(x, y), b = window.at(wx, wy);
      ++m.compared;
      // Each colour channel must be within the tolerance by itself; a difference equal to it still
      // matches.
      if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance) {
        ++m.matching;
      }
    }
  }
  return m;
}

}  // namespace test_support
