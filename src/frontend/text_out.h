#pragma once
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

// Text for standard output, standard error or a string. Each piece is written at once, as an
// unbuffered stream writes it. The C++ streams are not used: setting up the standard streams and
// their locale made every start of the program take a third to a half megabyte more memory.
namespace frontend {

class TextOut {
 public:
  TextOut() = default;  // collects the text, for text()
  explicit TextOut(int fd) : fd_(fd) {}
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  static TextOut& standard_output();
  static TextOut& standard_error();

  TextOut& operator<<(std::string_view text) {
    put(text);
    return *this;
  }
  TextOut& operator<<(const char* text) { return *this << std::string_view(text); }
  TextOut& operator<<(const std::string& text) { return *this << std::string_view(text); }
  TextOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
  template <std::integral Number>
  requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) TextOut& operator<<(Number n) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
    return *this << std::string_view(digits, size_t(end.ptr - digits));
  }

  // The text collected so far (a TextOut of a file descriptor collects nothing).
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }
  // The error of the first write that failed (a closed descriptor, a full disk), else 0.
  int failure() const { return failure_; }

 private:
  void put(std::string_view text);

  int fd_ = -1;
  std::string text_;
  int failure_ = 0;
};

}  // namespace frontend
