#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "frontend/text_out.h"

// What the host tells the user: one line each on standard error, "mavrok: NAME: text", and the
// run's status, which becomes the exit code. Names and texts are taken as they are and written
// as host/common/shown_name.h shows them.
namespace host {

enum class Status { Done = 0, Failed = 1, Refused = 2 };

// One message as values, for callers that make their own texts (the library's doors).
struct Said {
  enum class Kind { Done, Warning, Failure, Refusal } kind = Kind::Done;
  std::string name, text;
};

class Messages {
 public:
  Messages(frontend::TextOut& err, bool quiet) : err_(&err), quiet_(quiet) {}

  // A step that went as asked (a conversion written, a note on P or C); --quiet drops it.
  void done(std::string_view name, std::string_view text);
  // A picture shown, but not as it should look; --quiet drops it.
  void warning(std::string_view name, std::string_view text);
  // A picture not shown, a conversion not written, a file a host tool could not handle: status 1.
  void failure(std::string_view name, std::string_view text);
  // A wrong option or guarded words: status 2.
  void refusal(std::string_view name, std::string_view text);
  // A line that stands as it is (the front end's run-time error line): status 1.
  void failure_line(std::string_view line);
  // A failure that has been told elsewhere: status 1.
  void failure_seen() { raise(Status::Failed); }

  // While the terminal display holds the screen, lines wait; release() writes them out.
  void hold() { held_ = true; }
  void release();
  // A batch progress line stands on the terminal without its line end: each message first blanks it.
  void take_line_from_progress() { clear_line_first_ = true; }

  // Every message from now on is also kept in *said.
  void keep_in(std::vector<Said>* said) { said_ = said; }

  Status status() const { return status_; }
  int exit_code() const { return int(status_); }
  bool quiet() const { return quiet_; }

 private:
  void write(std::string_view line);
  void keep(Said::Kind kind, std::string_view name, std::string_view text) {
    if (said_) said_->push_back({kind, std::string(name), std::string(text)});
  }
  void raise(Status s) {
    if (int(s) > int(status_)) status_ = s;
  }

  frontend::TextOut* err_;
  bool quiet_;
  bool held_ = false;
  bool clear_line_first_ = false;
  std::string waiting_;
  std::vector<Said>* said_ = nullptr;
  Status status_ = Status::Done;
};

}  // namespace host
