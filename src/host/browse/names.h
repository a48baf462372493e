#pragma once
#include <filesystem>
#include <string>

// How the browser writes a host file's name as text: in titles, the overlay, the status row, the
// grid and messages. A name may hold any byte but '/' and NUL, so its controls are written as
// escapes and never reach a terminal or a window title as they are.
namespace host::browse {

// The file's own name (not its folder), escaped.
std::string shown_name(const std::filesystem::path& path);
// A whole path as given, escaped.
std::string shown_path(const std::filesystem::path& path);

}  // namespace host::browse
