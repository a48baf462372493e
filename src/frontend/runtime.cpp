/*
 * Gives the front end positioned text, a key wait with an optional time limit and a directory
 * search, built on DOS and BIOS calls. Text goes out one cell at a time, with an attribute chosen
 * from the video mode in the BIOS data area. The key wait polls input and the DOS clock in turn
 * and idles between polls. Clock times are hundredths of a second within one day, so they are
 * compared modulo that day.
 */
#include "frontend/runtime.h"

#include <algorithm>
#include <cmath>

#include "display/bios_calls.h"
#include "platform/bios/bios_data.h"
#include "platform/dos/calls.h"

namespace frontend {

namespace {

namespace bd = platform::bios_data;
constexpr uint32_t kDayHundredths = 24u * 60 * 60 * 100;
constexpr int kPollMs = 15;

bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }

// Grey on black in the text modes; colour 15 in the graphics modes, which the BIOS draws with
// the attribute as the pixel colour.
uint8_t text_attribute(platform::Machine& pc) {
  return is_text_mode(pc.memory().read8(bd::kSegment, bd::kVideoMode)) ? 0x07 : 0x0F;
}

void put_char(platform::Machine& pc, int row, int column, uint8_t code, uint8_t attribute) {
  display::bios::set_cursor(pc, 0, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
  display::bios::write_char(pc, 0, code, attribute);
}

int extended_code(uint8_t scan_code) {
  switch (scan_code) {
    case platform::scan::kHome: return key::kHome;
    case platform::scan::kEnd: return key::kEnd;
    case platform::scan::kPgUp: return key::kPgUp;
    case platform::scan::kPgDn: return key::kPgDn;
    default: return key::kOtherExtended + scan_code;
  }
}

// DOS delivers an extended key as two bytes, a zero and then the scan code, so both must be read
// here; otherwise the scan code would pass for an ordinary key on the next poll.
std::optional<int> waiting_key(platform::Machine& pc) {
  std::optional<uint8_t> byte = platform::dos::console_input(pc);
  if (!byte) return std::nullopt;
  if (*byte != 0) return *byte;
  // An extended key: its scan code follows at once.
  std::optional<uint8_t> scan_code = platform::dos::console_input(pc);
  return extended_code(scan_code.value_or(0));
}

// A display time in hundredths: a positive time is at least one hundredth, and a wait measured
// on the time of day can last at most just under one day.
uint32_t limit_hundredths(double seconds) {
  // The small subtraction keeps rounding noise from adding a hundredth: 0.07 * 100 comes out just
  // above 7 and would otherwise be raised to 8.
  double h = std::ceil(seconds * 100.0 - 1e-6);
  return static_cast<uint32_t>(std::clamp(h, 1.0, double(kDayHundredths - 1)));
}

uint32_t hundredths_since(platform::Machine& pc, uint32_t start) {
  uint32_t now = platform::dos::time_of_day(pc).total_hundredths() % kDayHundredths;
  // Adding a day before subtracting keeps the unsigned value from wrapping below zero at midnight:
  // start 8639900 and now 100 give 200, two seconds.
  return (now + kDayHundredths - start) % kDayHundredths;
}

}  // namespace

void print_at(platform::Machine& pc, int row, int column, std::string_view text) {
  const uint8_t attribute = text_attribute(pc);
  for (char c : text) put_char(pc, row, column++, static_cast<uint8_t>(c), attribute);
}

void clear_row(platform::Machine& pc, int row, int from_column) {
  int columns = pc.memory().read16(bd::kSegment, bd::kColumns);
  // A column count of 0 or above 255 is not usable, since put_char passes the column on as one
  // byte.
  if (columns <= 0 || columns > 255) columns = 80;
  const uint8_t attribute = text_attribute(pc);
  for (int column = from_column; column < columns; ++column) put_char(pc, row, column, ' ', attribute);
}

bool file_exists(platform::Machine& pc, std::string_view name) { return platform::dos::file_exists(pc, name); }

int key_wait(platform::Machine& pc, std::optional<double> limit_seconds) {
  pc.key_wait_started();
  const bool limited = limit_seconds && *limit_seconds > 0;
  const uint32_t wait_hundredths = limited ? limit_hundredths(*limit_seconds) : 0;
  const uint32_t start = platform::dos::time_of_day(pc).total_hundredths() % kDayHundredths;
  for (;;) {
    // Keys are tested before the clock, so a key that is there when the limit runs out still wins
    // over the answer 0.
    if (std::optional<int> code = waiting_key(pc)) return *code;
    int idle_ms = kPollMs;
    if (limited) {
      const uint32_t elapsed_hundredths = hundredths_since(pc, start);
      if (elapsed_hundredths >= wait_hundredths) return 0;
      // The last pause shrinks to the time left, for example 10 ms instead of 15 with one
      // hundredth to go.
      idle_ms = std::min<int>(idle_ms, int(wait_hundredths - elapsed_hundredths) * 10);
    }
    pc.idle(idle_ms, limited);
  }
}

void directory_search(platform::Machine& pc, std::string_view pattern,
                      const std::function<bool(const std::string&)>& each) {
  constexpr size_t kTransferAreaBytes = 128;
  platform::Scratch transfer_area(pc.data(), kTransferAreaBytes);
  // The transfer area must be set before the first search call, because DOS writes each match
  // there along with the state from which find next continues.
  platform::dos::set_dta(pc, transfer_area.ptr());
  for (std::optional<std::string> name = platform::dos::find_first(pc, pattern, 0); name;
       name = platform::dos::find_next(pc)) {
    if (!each(*name)) break;
  }
}

}  // namespace frontend
