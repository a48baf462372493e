/*
 * Formats messages as single lines, raises the run's status for failures and refusals even when
 * quiet, and writes to the error stream or, while held, to a buffer.
 */
#include "host/messages.h"

#include <ostream>
#include <string>

namespace host {

namespace {
std::string message(std::string_view name, std::string_view text) {
  return "mavrok: " + std::string(name) + ": " + std::string(text);
}
}  // namespace

void Messages::done(std::string_view name, std::string_view text) {
  if (!quiet_) write(message(name, text));
}

void Messages::warning(std::string_view name, std::string_view text) {
  if (!quiet_) write(message(name, text));
}

void Messages::failure(std::string_view name, std::string_view text) {
  raise(Status::Failed);
  write(message(name, text));
}

void Messages::refusal(std::string_view name, std::string_view text) {
  raise(Status::Refused);
  write(message(name, text));
}

void Messages::failure_line(std::string_view line) {
  raise(Status::Failed);
  write(line);
}

void Messages::write(std::string_view line) {
  std::ostream& to = held_ ? static_cast<std::ostream&>(waiting_) : *err_;
  // Carriage return, then the ANSI code that erases to the end of the line.
  if (clear_line_first_) to << "\r\x1b[K";
  to << line << '\n';
  if (!held_) to.flush();
}

void Messages::release() {
  held_ = false;
  *err_ << waiting_.str() << std::flush;
  // Emptied so that a later hold and release doesn't repeat these lines.
  waiting_.str({});
}

}  // namespace host
