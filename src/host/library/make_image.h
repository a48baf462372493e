#pragma once
#include <functional>
#include <string>

#include "host/make/fit.h"
#include "mavrok/mavrok.hpp"

namespace mavrok::detail {

// Fills the screen of width x height pixels with the picture fitted as `kind` says; answers why
// it could not ("" when it did).
using Fitting = std::function<std::string(host::FitKind kind, int width, int height, host::LinearPicture& screen)>;

// The picture that `fit` gives made as the options ask, saved under dos_name ("" for the name the
// options' file name gives).
Result<Made> make_fitted(const MakeOptions& options, const std::string& dos_name, const Fitting& fit);
std::string entry_name(const std::string& name);

}  // namespace mavrok::detail
