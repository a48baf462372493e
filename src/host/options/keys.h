#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Keys typed from the command line (--keys=LIST), as the DOS console receives them.
namespace host {

// One key name: Esc, Enter, Backspace, PgUp, PgDn, Home, End, Space, Comma (any case), or one
// printable character standing for itself. Answers its console bytes (an extended key is 0 and
// its scan code); nullopt for a name that is none of these.
std::optional<std::vector<uint8_t>> key_bytes(std::string_view name);

struct KeyList {
  std::vector<uint8_t> bytes;  // the console bytes of all keys, in order
  std::string bad_name;        // the first name that is no key; empty when all are
};

// A comma-separated list of key names; an empty list types nothing.
KeyList parse_key_list(std::string_view list);

// The text with its ASCII capitals made small: key names and option values ignore case.
std::string small_letters(std::string_view text);

}  // namespace host
