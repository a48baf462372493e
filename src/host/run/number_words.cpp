/*
 * Checks the words after the file name that must be numbers, and words a refusal for the first
 * that is none. Each position has its own builder, which looks for a likely intention, such as a
 * format's name or a number at the word's start, before it falls back to saying what is accepted.
 * Nothing is printed here; the caller gets the text, empty when there is nothing to refuse.
 */
#include "host/run/number_words.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "formats/format_table.h"
#include "frontend/mode_word.h"
#include "host/common/format_words.h"
#include "platform/profile.h"
#include "platform/routine.h"

namespace host {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string capitals(std::string_view text) {
  std::string out(text);
  // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The longest beginning of the word that is a number word ("2" of "2x", "" of "x2").
std::string_view leading_number_word(std::string_view word) {
  // Trying the longest beginning first keeps all that is usable: "-2.5s" gives "-2.5", "1.2.3"
  // gives "1.2".
  for (size_t n = word.size(); n > 0; --n) {
    if (is_number_word(word.substr(0, n))) return word.substr(0, n);
  }
  return {};
}

// The picture type a word names by its format's tag or extension ("ogf", "PCX", ".gx1").
const formats::FormatRow* format_named(std::string_view word) {
  if (word.starts_with('.')) word.remove_prefix(1);
  const std::string name = capitals(word);
  for (const formats::FormatRow& row : formats::format_table()) {
    // With its dot removed, "gx1" or ".gx1" is compared as "GX1" with the tag and as ".GX1" with
    // the extension.
    if (name == row.tag || "." + name == row.extension) return &row;
  }
  return nullptr;
}

std::string type_is(const formats::FormatRow& row) { return std::to_string(row.type) + " is " + std::string(row.tag); }

std::string picture_type_refusal(std::string_view word) {
  const std::string line = "'" + std::string(word) + "' is no picture type: ";
  if (const formats::FormatRow* row = format_named(word)) return line + type_is(*row);
  const std::string_view number = leading_number_word(word);
  // No format has this name, so a number at the start is tried as a type: "6x" is answered with "6
  // is OGF".
  if (const formats::FormatRow* row = number.empty() ? nullptr : formats::format_of_type(platform::leading_number(number)))
    return line + type_is(*row);
  return line + "the types are " + types_and_tags();
}

// The value of a mode written in hexadecimal, as "13h" or "0x13".
std::optional<long> hexadecimal(std::string_view word) {
  // The length tests leave at least one character after the prefix or before the suffix, so a bare
  // "0x" or "h" is not taken for a number.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
  } else if (word.size() > 1 && (word.back() == 'h' || word.back() == 'H')) {
    word.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  // Everything left must be hexadecimal and at most four characters long: "13h" gives 19, while
  // "12gh" stops at the g and gives nothing.
  if (ec != std::errc() || end != word.data() + word.size() || word.size() > 4) return std::nullopt;
  return value;
}

std::string mode_refusal(std::string_view word) {
  const std::string line = "'" + std::string(word) + "' is no mode: ";
  // This must come before the search for a leading number, which would answer "13h" with 13
  // instead of 19.
  if (const std::optional<long> value = hexadecimal(word)) {
    return line + "the modes are decimal numbers, " + std::string(word) + " is " + std::to_string(*value);
  }
  if (const std::string_view number = leading_number_word(word); !number.empty()) {
    return line + std::string(number) + " was probably meant";
  }
  std::string lower(word);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The profile is looked up in small letters, so the case typed does not matter; the hint shows
  // the lowered word.
  if (platform::parse_profile(lower)) {
    return line + "the adapter is chosen with --adapter=" + lower +
           " before the words; the mode is a BIOS mode in decimal (19 for 13h), a VESA mode 256-262, or HG";
  }
  return line + "a BIOS mode in decimal (19 for 13h), a VESA mode 256-262, or HG";
}

std::string time_refusal(std::string_view word) {
  const std::string line = "'" + std::string(word) + "' is no display time: ";
  if (const std::string_view number = leading_number_word(word); !number.empty()) {
    return line + std::string(number) + " (seconds) was probably meant";
  }
  // A format's name in the time's place suggests that the time was left out, so the example puts a
  // 0 before the type.
  if (const formats::FormatRow* row = format_named(word)) {
    return line + "the time comes before the target type (0 " + std::to_string(row->type) + " converts into " +
           std::string(row->tag) + " without a time)";
  }
  return line + "a number of seconds (0 waits for a key)";
}

}  // namespace

bool is_number_word(std::string_view word) {
  size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < word.size(); ++i) {
    if (is_digit(word[i])) {
      digits = true;
    } else if (word[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At least one digit is needed: "5.", ".5" and "-3" pass, but "", "+" and "." do not.
  return digits;
}

// words[0] is the file name; then come type, mode, time and target type. Missing words pass, and
// words after the fifth are not looked at.
std::string number_words_refusal(const std::vector<std::string>& words) {
  if (words.size() > 1 && !is_number_word(words[1])) return picture_type_refusal(words[1]);
  if (words.size() > 2 && !is_number_word(words[2]) && !frontend::asks_for_hercules_graphics(words[2]))
    return mode_refusal(words[2]);
  if (words.size() > 3 && !is_number_word(words[3])) return time_refusal(words[3]);
  if (words.size() > 4 && !is_number_word(words[4])) return picture_type_refusal(words[4]);
  return {};
}

}  // namespace host
