/*
 * Finds a top-level window by its exact title and samples its centre pixel, so that a caller can
 * poll until something is drawn. The window found is kept between calls, and the window list is
 * searched again when the title changes, when none is held, or when the centre is not lit.
 */
#include "x_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* display_of(void* d) { return static_cast<Display*>(d); }

// The top-level window whose title is exactly `title`, or 0.
Window window_titled(Display* d, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  const Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes of title are fetched; a window without
    // the property leaves data null and is passed over.
    if (XGetWindowProperty(d, children[i], name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      if (std::string(reinterpret_cast<char*>(data), items) == title) found = children[i];
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

// Whether the window's centre shows something other than black.
bool centre_lit(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  XImage* image = XGetImage(d, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  const bool lit = (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // a window that went meanwhile

}  // namespace

XWatch::XWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  // Xlib's default handler ends the process on a protocol error, such as a kept window being
  // destroyed between two calls. The handler applies to the whole process.
  XSetErrorHandler(ignore_errors);
}

XWatch::~XWatch() {
  if (display_) XCloseDisplay(display_of(display_));
}

bool XWatch::shows(const std::string& title) {
  Display* d = display_of(display_);
  if (!d) return false;
  if (title != title_ || !window_) {
    title_ = title;
    window_ = window_titled(d, title);
  }
  if (!window_) return false;
  const bool lit = centre_lit(d, window_);
  // A replacement found here is tested at the next call; this one still answers false.
  if (!lit) window_ = window_titled(d, title);  // the window may have gone, another come
  return lit;
}
