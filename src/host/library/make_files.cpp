// Modern picture files decoded here (libpng-free: stb_image and libjpeg) and made.
#include "frontend/mavrok.h"
#include "host/library/convert.h"
#include "host/library/make_image.h"
#include "host/make/import.h"
#include "host/make/make.h"

namespace mavrok {

namespace {

bool type_has_writer(int type) {
  for (const Format& f : formats())
    if (f.type == type) return true;
  return false;
}

Result<Made> made_of(const host::ImportedPicture& imported, const MakeOptions& options, const std::string& dos_name) {
  if (!imported.picture) return Error{Error::Kind::Failed, "not made: " + imported.error};
  return detail::make_frame(*imported.picture, options, dos_name);
}

}  // namespace

Result<Made> make(std::span<const uint8_t> image, const MakeOptions& options) {
  try {
    if (!type_has_writer(options.type)) return detail::make_frame({}, options, "");
    return made_of(host::import_picture(image), options, "");
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

Result<Made> make_file(const std::string& path, const MakeOptions& options) {
  try {
    if (!type_has_writer(options.type)) return detail::make_frame({}, options, "");
    const std::string extension = frontend::type_table()[size_t(options.type)];
    MakeOptions named = options;
    named.name = path;
    return made_of(host::import_picture_file(path), named, host::made_dos_name(path, extension));
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

}  // namespace mavrok
