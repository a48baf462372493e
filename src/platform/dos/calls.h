#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/regs.h"

namespace platform {

class Machine;

// Typed helpers over the INT 21h register calls. Each fills Regs the way a DOS program does,
// calls pc.int21 once and reads the answer; names travel as zero-terminated strings in a
// Scratch block of pc.data(). A failed call (carry set) answers nullopt or false; the DOS
// error code is then in extended_error(pc).
namespace dos {

// DOS error codes (AX after a failed call, and function 59h).
namespace error {
constexpr uint16_t kInvalidFunction = 0x01;
constexpr uint16_t kFileNotFound = 0x02;
constexpr uint16_t kPathNotFound = 0x03;
constexpr uint16_t kTooManyOpenFiles = 0x04;
constexpr uint16_t kAccessDenied = 0x05;
constexpr uint16_t kInvalidHandle = 0x06;
constexpr uint16_t kArenaTrashed = 0x07;
constexpr uint16_t kInsufficientMemory = 0x08;
constexpr uint16_t kInvalidBlock = 0x09;
constexpr uint16_t kInvalidAccess = 0x0C;
constexpr uint16_t kInvalidDrive = 0x0F;
constexpr uint16_t kNoMoreFiles = 0x12;
constexpr uint16_t kSeekError = 0x19;
constexpr uint16_t kWriteFault = 0x1D;
constexpr uint16_t kReadFault = 0x1E;
}  // namespace error

// File attributes (CX of 3Ch and 4Eh, byte 21 of the transfer area).
namespace attr {
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08, kDirectory = 0x10, kArchive = 0x20;
}

// Origins of function 42h (AL).
constexpr uint8_t kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;
// Access modes of function 3Dh (AL).
constexpr uint8_t kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2;

// 3Ch: creates (or cuts to length 0) the file; answers the handle.
std::optional<uint16_t> create(Machine& pc, std::string_view name, uint16_t attributes = 0);
// 3Dh with the given access mode; open_read is access mode 0.
std::optional<uint16_t> open(Machine& pc, std::string_view name, uint8_t access);
std::optional<uint16_t> open_read(Machine& pc, std::string_view name);
// 3Eh.
bool close(Machine& pc, uint16_t handle);
// 3Fh: answers the bytes read (fewer near the end, 0 at the end; neither is a failure).
std::optional<uint16_t> read(Machine& pc, uint16_t handle, FarPtr buffer, uint16_t count);
// 40h: answers the bytes written (fewer than count on a full disk, without failure). A count of 0
// cuts the file at the current position.
std::optional<uint16_t> write(Machine& pc, uint16_t handle, FarPtr data, uint16_t count);
// 42h: answers the new position (DX:AX).
std::optional<uint32_t> seek(Machine& pc, uint16_t handle, uint8_t origin, int32_t distance);

// 48h: answers the segment of the block; on refusal *largest (when given) gets the largest free
// block in paragraphs.
std::optional<uint16_t> allocate(Machine& pc, uint16_t paragraphs, uint16_t* largest = nullptr);
// 49h.
bool release(Machine& pc, uint16_t segment);
// 4Ah: on refusal *largest gets the largest size the block could have.
bool resize(Machine& pc, uint16_t segment, uint16_t paragraphs, uint16_t* largest = nullptr);

// 1Ah / 2Fh: the disk transfer area that 4Eh and 4Fh fill.
void set_dta(Machine& pc, FarPtr dta);
FarPtr get_dta(Machine& pc);
// 4Eh / 4Fh: the bare 8.3 name of the next matching entry (in capitals, no drive, no directory),
// read back from the transfer area; nullopt when no more match. The rest of the entry
// (attribute, time, date, size) stands in the transfer area at its usual offsets.
std::optional<std::string> find_first(Machine& pc, std::string_view pattern, uint16_t attributes = 0);
std::optional<std::string> find_next(Machine& pc);

// Transfer-area layout of a found entry.
namespace dta {
constexpr uint16_t kAttribute = 21, kTime = 22, kDate = 24, kSize = 26, kName = 30, kBytes = 43;
}

// Opens and closes the file: does a file of this name exist?
bool file_exists(Machine& pc, std::string_view name);

// 2Ch.
TimeOfDay time_of_day(Machine& pc);
// 06h with DL = 0xFF: the next byte of the keyboard queue without waiting (an extended key
// arrives as 0, then its scan code), nullopt when none is waiting.
std::optional<uint8_t> console_input(Machine& pc);
// 4Ch: closes every open file and ends the program (throws ProgramExit).
[[noreturn]] void exit(Machine& pc, uint8_t code);
// 59h: the code of the last failed call.
uint16_t extended_error(Machine& pc);
// 30h: major version in the low byte, minor in the high byte (0x0005 for 5.0).
uint16_t version(Machine& pc);

}  // namespace dos
}  // namespace platform
