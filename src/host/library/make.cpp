#include <filesystem>

#include "host/common/scratch_directory.h"
#include "host/common/whole_file.h"
#include "host/library/convert.h"
#include "host/make/make.h"
#include "platform/dos/names.h"

namespace mavrok {

namespace fs = std::filesystem;

namespace {

host::MakeRequest request_of(const MakeOptions& options, const fs::path& out_dir) {
  host::MakeRequest request;
  request.type = options.type;
  request.mode_word = options.mode;
  request.adapter = detail::profile_of(options.adapter);
  request.out_dir = out_dir;
  request.fit = options.fit == Fit::None      ? host::FitKind::None
                : options.fit == Fit::Stretch ? host::FitKind::Stretch
                                              : host::FitKind::Scale;
  request.diffusion = options.dither == Dither::Diffusion;
  return request;
}

// The one file the writer left in the directory.
Result<Made> made_in(const fs::path& out_dir, std::vector<host::Said>& said) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(out_dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (platform::dos::is_hidden_from_dos(name)) continue;
    std::optional<std::vector<uint8_t>> bytes = host::read_file(entry.path());
    if (!bytes) return Error{Error::Kind::Failed, "cannot read back " + name};
    Made made{std::move(*bytes), name, {}};
    for (const host::Said& s : said)
      if (s.kind == host::Said::Kind::Warning) made.warning = s.text;
    return made;
  }
  return detail::error_from(said);
}

Result<Made> make_from(const fs::path& image, const fs::path& out_dir, const MakeOptions& options) {
  std::vector<host::Said> said;
  frontend::TextOut collected;
  host::Messages messages(collected, false);
  messages.keep_in(&said);
  if (options.mode.empty()) return Error{Error::Kind::Refused, "needs a mode, the mode the picture is made for"};
  const std::optional<host::MakePlan> plan = host::plan_pictures(request_of(options, out_dir), messages);
  if (!plan) return detail::error_from(said);
  const fs::path images[] = {image};
  host::make_pictures(*plan, images, nullptr, false, messages);
  return made_in(out_dir, said);
}

// A file name of the caller's as one entry of a directory.
std::string entry_name(const std::string& name) {
  std::string entry = fs::path(name).filename().string();
  if (entry.empty() || entry == "." || entry == ".." || platform::dos::is_hidden_from_dos(entry)) entry = "picture";
  return entry;
}

}  // namespace

Result<Made> make_file(const std::string& path, const MakeOptions& options) {
  try {
    const host::ScratchDirectory dir("mavrok-make");
    if (dir.path().empty()) return Error{Error::Kind::Failed, "no scratch directory can be made here (TMPDIR)"};
    return make_from(path, dir.path(), options);
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

Result<Made> make(std::span<const uint8_t> image, const MakeOptions& options) {
  try {
    const host::ScratchDirectory dir("mavrok-make");
    if (dir.path().empty()) return Error{Error::Kind::Failed, "no scratch directory can be made here (TMPDIR)"};
    std::error_code ec;
    fs::create_directory(dir.path() / "in", ec);
    fs::create_directory(dir.path() / "out", ec);
    const fs::path file = dir.path() / "in" / entry_name(options.name);
    if (!host::write_whole_file(file, image)) return Error{Error::Kind::Failed, "cannot write " + file.string()};
    return make_from(file, dir.path() / "out", options);
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

}  // namespace mavrok
