#pragma once
#include <string>

#include "host/common/messages.h"
#include "host/png/png.h"
#include "host/recognition/recognition.h"
#include "mavrok/mavrok.hpp"
#include "platform/profile.h"

// The library's values made from the host's and back.
namespace mavrok::detail {

inline Adapter adapter_of(platform::Profile p) { return Adapter(int(p)); }
inline platform::Profile profile_of(Adapter a) { return platform::Profile(int(a)); }

// Could the file not be read at all (a missing file, a directory, no permission)?
bool unreadable(const host::Recognition& r);
Recognition recognition_of(const host::Recognition& r);

// The screen (or its part) as a Picture, and back as the PNG encoder takes it.
Picture picture_of(host::Screen&& screen);
host::Screen screen_of(const Picture& picture);
host::Screen screen_of(Picture&& picture);

// The first failure or refusal said, as an error; Internal when none was said.
Error error_from(const std::vector<host::Said>& said);

Error internal_error(const char* what);

}  // namespace mavrok::detail
