#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/machine.h"
#include "platform/routine.h"

// The run-time layer under the front end: positioned text, the file test, the key wait, the
// directory search and the call of a routine by name. Everything goes through DOS and the BIOS.
namespace frontend {

// Writes text at a text row and column through the BIOS, character by character (cursor, then
// the character with its attribute), as positioned output does on any BIOS mode.
void print_at(platform::Machine& pc, int row, int column, std::string_view text);
// Blanks a text row from a column to its right edge.
void clear_row(platform::Machine& pc, int row, int from_column);

// Does a file of this name exist (opened for reading and closed again)?
bool file_exists(platform::Machine& pc, std::string_view name);

// Key codes that the viewing loop knows: the extended keys it names, and the ordinary keys it
// acts on by their character codes.
namespace key {
constexpr int kHome = 1, kEnd = 6, kPgUp = 18, kPgDn = 3;
constexpr int kBackspace = 8, kEnter = 13, kEsc = 27;
// The other extended keys give 256 + their scan code: codes that no key table names.
constexpr int kOtherExtended = 256;
}  // namespace key

// Waits for one key, polling DOS console input and the DOS time of day. With a limit (seconds,
// above 0, counted to the hundredth) a wait without a key answers 0; it ends on time across
// midnight. A key already waiting is taken at once. Ordinary keys give their character code,
// extended keys the codes of namespace key.
int key_wait(platform::Machine& pc, std::optional<double> limit_seconds);

// Every plain file that matches a DOS pattern, by DOS find first / find next, in directory
// order. `each` gets the bare 8.3 name and answers whether the search goes on.
void directory_search(platform::Machine& pc, std::string_view pattern,
                      const std::function<bool(const std::string&)>& each);

// Calls a routine by name with positional values; the display is told that it returned.
// The result (none, a number or a logical) is handed back for the few callers that look at it.
template <class Routine>
auto call(platform::Machine& pc, Routine routine, std::initializer_list<platform::Value> values = {}) {
  const std::vector<platform::Value> args(values);
  if constexpr (std::is_void_v<std::invoke_result_t<Routine, platform::Machine&, platform::Args>>) {
    routine(pc, platform::Args(args));
    pc.routine_returned();
  } else {
    auto result = routine(pc, platform::Args(args));
    pc.routine_returned();
    return result;
  }
}

// The same call with its result dropped.
template <class Routine>
void perform(platform::Machine& pc, Routine routine, std::initializer_list<platform::Value> values = {}) {
  (void)call(pc, routine, values);
}

}  // namespace frontend
