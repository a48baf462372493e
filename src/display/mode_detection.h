#pragma once
#include <cstdint>
#include <optional>

#include "display/mode_table.h"
#include "platform/machine.h"

// Which picture mode the adapter runs, asked of the video BIOS.
namespace display {

// The current picture mode: a VESA mode 0x100-0x107 when a VESA BIOS reports one (4F00h with
// ES:DI at info256, at least 256 bytes, then 4F03h), else the BIOS mode byte (function 0Fh) when
// it is 0x04-0x07 or 0x0D-0x13. nullopt: text, modes 0x08-0x0C, or anything above 0x13.
std::optional<DisplayMode> detect_display_mode(platform::Machine& pc, platform::FarPtr info256);
// Takes its own 256-byte block of the data area for the VESA information.
std::optional<DisplayMode> detect_display_mode(platform::Machine& pc);
// The writers' form: the BIOS mode byte alone (no VESA question), under the same picture-mode
// rule.
std::optional<DisplayMode> detect_bios_display_mode(platform::Machine& pc);
// INT 10h function 0Fh: the BIOS mode byte, AL whole.
uint8_t bios_video_mode(platform::Machine& pc);

}  // namespace display
