#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code page 437, the PC's character set, and Unicode.
namespace host::cp437 {

// The code page 437 character of a Unicode code point; none when the page has no such character.
// The control range 0x00-0x1F and 0x7F stand for themselves.
std::optional<uint8_t> from_unicode(char32_t code_point);
// A code page 437 text as UTF-8.
std::string to_utf8(std::string_view cp437_text);

// Decodes UTF-8 byte by byte. feed() returns a code point when one is complete; a malformed
// sequence is dropped.
class Utf8Decoder {
 public:
  std::optional<char32_t> feed(uint8_t byte);
  bool pending() const { return remaining_ > 0; }
  void reset() { remaining_ = 0; }

 private:
  char32_t code_point_ = 0;
  int remaining_ = 0;
};

}  // namespace host::cp437
