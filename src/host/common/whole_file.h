#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace host {

// What a write does when the target is there already.
enum class WhenPresent { Replace, Refuse };

// Writes the bytes to a temporary file beside the target, made as the DOS file layer makes its
// own (platform/dos/temporary_files.h), and renames it to the target once it is complete (and,
// when it replaces a file, on the disk): the target is its old self or the whole new file, never
// a part of it, and a write that fails leaves nothing behind. The target's directory entry is
// replaced: a symbolic link there gives way to the new file, and the file it names is never
// touched. A replaced plain file keeps its permissions; a target that is no plain file nor link
// (a directory, a device) is refused. With Refuse a target that exists (also one that appears
// meanwhile, and any link) is left alone and the answer is false with errno EEXIST.
bool write_whole_file(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                      WhenPresent present = WhenPresent::Replace);

// Up to `limit` bytes of a plain file from `offset` on (fewer where the file ends); nullopt with
// errno set when it cannot be opened or read, or is no plain file.
std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& file, uint64_t offset = 0,
                                              size_t limit = SIZE_MAX);

// All of standard input, for a file named "-"; nullopt with errno set when a read fails.
std::optional<std::vector<uint8_t>> read_standard_input();
// The bytes to standard output, all of them; false with errno set when a write fails.
bool write_standard_output(std::span<const uint8_t> bytes);

}  // namespace host
