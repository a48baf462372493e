#include "host/common/messages.h"

#include <string>

#include "host/common/shown_name.h"

namespace host {

namespace {
// Names come in the texts too ("saved as o/NAME.png"): the whole of both is shown.
std::string message(std::string_view name, std::string_view text) {
  return "mavrok: " + shown_name(name) + ": " + shown_name(text);
}
}  // namespace

void Messages::done(std::string_view name, std::string_view text) {
  keep(Said::Kind::Done, name, text);
  if (!quiet_) write(message(name, text));
}

void Messages::warning(std::string_view name, std::string_view text) {
  keep(Said::Kind::Warning, name, text);
  if (!quiet_) write(message(name, text));
}

void Messages::failure(std::string_view name, std::string_view text) {
  keep(Said::Kind::Failure, name, text);
  raise(Status::Failed);
  write(message(name, text));
}

void Messages::refusal(std::string_view name, std::string_view text) {
  keep(Said::Kind::Refusal, name, text);
  raise(Status::Refused);
  write(message(name, text));
}

void Messages::failure_line(std::string_view line) {
  raise(Status::Failed);
  write(shown_name(line));
}

// In one piece, so that lines of other writers do not come between.
void Messages::write(std::string_view line) {
  std::string text = clear_line_first_ ? "\r\x1b[K" : "";
  text.append(line).push_back('\n');
  if (held_) {
    waiting_ += text;
  } else {
    *err_ << text;
  }
}

void Messages::release() {
  held_ = false;
  *err_ << waiting_;
  waiting_.clear();
}

}  // namespace host
