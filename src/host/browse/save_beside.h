#pragma once
#include <filesystem>

#include "mavrok/mavrok.hpp"

namespace host::browse {

// The picture as a PNG file beside the file it came from, named after its host name plus .png
// (holiday.pcx.png); where that name is taken, the first free of holiday.pcx-2.png,
// holiday.pcx-3.png ... A DCX file's page n is named with #n after the file's name (fax.dcx#2.png).
// An existing file is never replaced, also not one that appears meanwhile.
mavrok::Result<std::filesystem::path> save_beside(const std::filesystem::path& file, int page,
                                                  const mavrok::Picture& picture);

}  // namespace host::browse
