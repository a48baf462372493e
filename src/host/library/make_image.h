#pragma once
#include <string>

#include "mavrok/mavrok.hpp"
#include "platform/frame.h"

namespace mavrok::detail {

// The picture made as the options ask, saved under dos_name ("" for the name the options'
// file name gives).
Result<Made> make_frame(const platform::Frame& picture, const MakeOptions& options, const std::string& dos_name);
std::string entry_name(const std::string& name);

}  // namespace mavrok::detail
