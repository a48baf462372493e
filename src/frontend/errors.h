#pragma once
#include "frontend/mavrok.h"
#include "platform/machine.h"
#include "platform/routine.h"

// The procedures the run-time layer calls when a check of the front end's own work fails. Each
// shows its message line on text row 0 (and on the host's standard error), waits for a key and
// ends the program at once with exit code 0, leaving the display in its mode.
namespace frontend {

// Set-up of the error procedures, called once before MAVROK: there is nothing to set up.
void ERRORSYS(platform::Machine& pc, platform::Args args);

// NAME, LINE, INFO, MODEL, _1, _2, _3: a failed operator or index.
[[noreturn]] void EXPR_ERROR(platform::Machine& pc, platform::Args args, const RunOptions& options);
// NAME, LINE, INFO, MODEL: a failed operation that is no operator.
[[noreturn]] void MISC_ERROR(platform::Machine& pc, platform::Args args, const RunOptions& options);
// NAME, LINE, INFO, MODEL, _1: a name without a value; _1 is the name.
[[noreturn]] void UNDEF_ERROR(platform::Machine& pc, platform::Args args, const RunOptions& options);

// "Proz " NAME " Zeile " LINE ", " INFO, with " " _1 when with_name.
std::string error_line(platform::Args args, bool with_name);

}  // namespace frontend
