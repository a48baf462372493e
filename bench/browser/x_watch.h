#pragma once
#include <string>

// The X server's view of a program's window, through a connection of its own, kept apart from
// the browser's code (X's headers define None, Window and others as macros and types).
class XWatch {
 public:
  explicit XWatch(const std::string& display);
  ~XWatch();
  XWatch(const XWatch&) = delete;
  XWatch& operator=(const XWatch&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Whether a top-level window of exactly this title is mapped with its centre not black.
  bool shows(const std::string& title);

 private:
  void* display_;
  unsigned long window_ = 0;
  std::string title_;
};
