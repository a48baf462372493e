// Modern picture files decoded here (libpng-free: stb_image and libjpeg) and made.
#include "frontend/mavrok.h"
#include "host/library/convert.h"
#include "host/library/make_image.h"
#include "host/make/import.h"
#include "host/make/make.h"

namespace mavrok {

namespace {

// Asked before the type is used as an index into the type table in make_file.
bool type_has_writer(int type) {
  for (const Format& f : formats())
    if (f.type == type) return true;
  return false;
}

// The decoded lines go to the fitting step as they come: the picture is never held whole.
template <class Import>
detail::Fitting fitting_of(Import import) {
  // `import` is captured by value because the Fitting is used after fitting_of has returned.
  return [import](host::FitKind kind, int width, int height, host::LinearPicture& screen) {
    host::ScreenFitter fitter(kind, width, height);
    std::string why = import(fitter);
    // On a failure the screen stays as it was and the reason goes back to make_fitted.
    if (why.empty()) screen = fitter.screen();
    return why;
  };
}

// Stands in for a type that formats() does not list: make_fitted can still refuse for a missing
// mode or a failed plan, and otherwise ends with "not made: no picture".
detail::Fitting no_picture() {
  return [](host::FitKind, int, int, host::LinearPicture&) { return std::string("no picture"); };
}

}  // namespace

Result<Made> make(std::span<const uint8_t> image, const MakeOptions& options) {
  try {
    if (!type_has_writer(options.type)) return detail::make_fitted(options, "", no_picture());
    // The lambda holds the span and not the bytes, which is enough as the import runs before
    // make_fitted returns.
    return detail::make_fitted(options, "", fitting_of([image](host::PictureRows& rows) { return host::import_rows(image, rows); }));
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

Result<Made> make_file(const std::string& path, const MakeOptions& options) {
  try {
    if (!type_has_writer(options.type)) return detail::make_fitted(options, "", no_picture());
    const std::string extension = frontend::type_table()[size_t(options.type)];
    MakeOptions named = options;
    // The path also becomes the picture's name, in place of any name in the caller's options.
    named.name = path;
    return detail::make_fitted(named, host::made_dos_name(path, extension), fitting_of([path](host::PictureRows& rows) {
                                 return host::import_rows_file(path, rows);
                               }));
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

}  // namespace mavrok
