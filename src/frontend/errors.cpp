/*
 * Builds the one-line message for a failed run-time check and ends the program with it. The three
 * error procedures differ only in whether the line carries the first operand; all of them hand it
 * to report, which leaves through the DOS exit and so does not come back to the caller.
 */
#include "frontend/errors.h"

#include "frontend/runtime.h"
#include "platform/dos/calls.h"

namespace frontend {

namespace {

// Position 3, MODEL, is skipped because the line never shows it.
constexpr size_t kName = 0, kLine = 1, kInfo = 2, kFirstOperand = 4;

[[noreturn]] void report(platform::Machine& pc, const std::string& line, const RunOptions& options) {
  clear_row(pc, 0, 0);
  print_at(pc, 0, 0, line);
  // The row was written directly, not through call, so the display is told here.
  pc.routine_returned();
  TextOut& errors = options.errors ? *options.errors : TextOut::standard_error();
  if (options.progress) *options.progress << "\r\x1b[K";  // the message takes the progress line
  errors << line + '\n';
  if (options.report) options.report->run_time_error(pc, line);
  if (!options.batch) key_wait(pc, std::nullopt);
  platform::dos::exit(pc, 0);
}

}  // namespace

void ERRORSYS(platform::Machine&, platform::Args) {}

std::string error_line(platform::Args args, bool with_name) {
  std::string line = "Proz ";
  line.append(platform::arg_text(args, kName)).append(" Zeile ").append(platform::arg_text(args, kLine));
  line.append(", ").append(platform::arg_text(args, kInfo));
  if (with_name) line.append(" ").append(platform::arg_text(args, kFirstOperand));
  return line;
}

void EXPR_ERROR(platform::Machine& pc, platform::Args args, const RunOptions& options) {
  report(pc, error_line(args, false), options);
}

void MISC_ERROR(platform::Machine& pc, platform::Args args, const RunOptions& options) {
  report(pc, error_line(args, false), options);
}

void UNDEF_ERROR(platform::Machine& pc, platform::Args args, const RunOptions& options) {
  report(pc, error_line(args, true), options);
}

}  // namespace frontend
