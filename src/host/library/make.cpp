/*
 * Makes a picture file of an old format from an image, in a scratch directory, and returns its
 * bytes. make_fitted is the common path: it plans the picture, lets the caller's Fitting fill a
 * screen of the planned size, has the host write the file and reads it back. make_image supplies a
 * Fitting for RGB pixels already in memory. Messages kept in `said` become the error or the
 * warning.
 */
#include <filesystem>

#include "frontend/mavrok.h"
#include "host/common/scratch_directory.h"
#include "host/common/whole_file.h"
#include "host/library/convert.h"
#include "host/library/make_image.h"
#include "host/make/decoders.h"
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

Result<Made> read_back(const fs::path& file, const std::vector<host::Said>& said) {
  std::optional<std::vector<uint8_t>> bytes = host::read_file(file);
  if (!bytes) return Error{Error::Kind::Failed, "cannot read back " + file.filename().string()};
  Made made{std::move(*bytes), file.filename().string(), {}};
  // Of several warnings the last one stays.
  for (const host::Said& s : said)
    if (s.kind == host::Said::Kind::Warning) made.warning = s.text;
  return made;
}

}  // namespace

namespace detail {

// A caller's file name as the name of an entry in a directory.
std::string entry_name(const std::string& name) {
  // Keeps the name inside the directory it is joined to: "a/b/cat.png" gives "cat.png", while
  // "a/b/" and ".." name no file and give "picture".
  std::string entry = fs::path(name).filename().string();
  if (entry.empty() || entry == "." || entry == "..") entry = "picture";
  return entry;
}

Result<Made> make_fitted(const MakeOptions& options, const std::string& dos_name, const Fitting& fit) {
  if (options.mode.empty()) return Error{Error::Kind::Refused, "needs a mode, the mode the picture is made for"};
  const host::ScratchDirectory dir("mavrok-make");
  if (dir.path().empty()) return Error{Error::Kind::Failed, "no scratch directory can be made here (TMPDIR)"};
  std::vector<host::Said> said;
  frontend::TextOut collected;
  host::Messages messages(collected, false);
  messages.keep_in(&said);
  // Planning comes before the picture is touched, since the plan holds the screen size that `fit`
  // needs. A plan not made has its reason in `said`.
  const std::optional<host::MakePlan> plan = host::plan_pictures(request_of(options, dir.path()), messages);
  if (!plan) return error_from(said);
  const std::string extension = frontend::type_table()[size_t(options.type)];
  const std::string name = dos_name.empty() ? host::made_dos_name(entry_name(options.name), extension) : dos_name;
  host::LinearPicture screen;
  // `fit` runs here, within the call, so a Fitting may hold references to its caller's data.
  if (const std::string why = fit(plan->request.fit, plan->geometry->width, plan->geometry->lines, screen); !why.empty())
    return Error{Error::Kind::Failed, "not made: " + why};
  host::MakeSession session{*plan, nullptr, false, messages, {}};
  // The file is saved under `name` in the scratch directory, and read_back must look for that same
  // name before `dir` goes out of scope.
  if (!host::make_picture(session, std::move(screen), entry_name(options.name), {name, ""})) return error_from(said);
  return read_back(dir.path() / name, said);
}

}  // namespace detail

Result<Made> make_image(const Image& image, const MakeOptions& options) {
  try {
    // Asked first, so that the product below is taken of sizes that were let through.
    if (const std::string why = host::size_refusal(image.width, image.height); !why.empty())
      return Error{Error::Kind::Refused, "not made: " + why};
    // Three bytes a pixel: an image of 4 x 2 needs 24. The widening to size_t comes before the
    // multiplication, so the product is not worked out in int.
    if (image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
      return Error{Error::Kind::Refused, "an image of " + std::to_string(image.width) + " x " +
                                             std::to_string(image.height) + " pixels needs as many RGB triples"};
    const platform::Frame frame{image.width, image.height, image.rgb};
    return detail::make_fitted(options, "", [&](host::FitKind kind, int width, int height, host::LinearPicture& screen) {
      screen = host::fit_to_screen(frame, kind, width, height);
      return std::string();
    });
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

}  // namespace mavrok
