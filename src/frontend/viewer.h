#pragma once
#include "frontend/mavrok.h"
#include "platform/machine.h"

// The steps of the viewing run: the picture mode, the pictures one by one with their key waits,
// the conversion of the shown picture, and the way back to text.
namespace frontend {

void select_display_mode(platform::Machine& pc, RunState& s);
void clear_screen(platform::Machine& pc, RunState& s);
void view_pictures(platform::Machine& pc, RunState& s);
void end_sequence(platform::Machine& pc, RunState& s);
void convert(platform::Machine& pc, RunState& s);

}  // namespace frontend
