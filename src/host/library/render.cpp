#include <algorithm>
#include <cstring>
#include <filesystem>

#include "frontend/mavrok.h"
#include "host/common/scratch_directory.h"
#include "host/common/whole_file.h"
#include "host/library/convert.h"
#include "host/picture/picture_export.h"
#include "platform/dos/names.h"

namespace mavrok {

namespace fs = std::filesystem;

namespace {

// The bits set in any of the bytes, eight bytes a step: this room is built for size, and a
// screen of 1024 x 768 colour numbers is read whole.
uint8_t bits_in_any(const std::vector<uint8_t>& bytes) {
  uint64_t words = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    words |= word;
  }
  uint8_t bits = 0;
  for (int shift = 0; shift < 64; shift += 8) bits |= uint8_t(words >> shift);
  for (; i < bytes.size(); ++i) bits |= bytes[i];
  return bits;
}

}  // namespace

namespace detail {

Picture picture_of(host::Screen&& screen) {
  Picture p;
  if (platform::PaletteFrame* numbers = std::get_if<platform::PaletteFrame>(&screen)) {
    p.width = numbers->width, p.height = numbers->height;
    // Every colour number lies below a power of two exactly when the bits of all of them do.
    const uint8_t bits = bits_in_any(numbers->pixels);
    size_t colours = 2;
    while (colours <= bits) colours = colours == 2 ? 4 : colours * colours;
    for (size_t i = 0; i < colours; ++i) p.palette.push_back({numbers->colours[i].r, numbers->colours[i].g, numbers->colours[i].b});
    p.pixels = std::move(numbers->pixels);
    p.pixels.shrink_to_fit();
  } else {
    platform::Frame& frame = std::get<platform::Frame>(screen);
    p.width = frame.width, p.height = frame.height;
    p.pixels = std::move(frame.rgb);
  }
  return p;
}

host::Screen screen_of(const Picture& picture) {
  if (picture.indexed()) {
    platform::PaletteFrame numbers{picture.width, picture.height, {}, {}};
    for (size_t i = 0; i < picture.palette.size() && i < numbers.colours.size(); ++i)
      numbers.colours[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    numbers.allocate();
    std::copy_n(picture.pixels.begin(), std::min(picture.pixels.size(), numbers.pixels.size()), numbers.pixels.begin());
    return numbers;
  }
  platform::Frame frame = platform::Frame::blank(picture.width, picture.height);
  std::copy_n(picture.pixels.begin(), std::min(picture.pixels.size(), frame.rgb.size()), frame.rgb.begin());
  return frame;
}

}  // namespace detail

namespace {

// The DOS name the modelled DOS gives the file in its directory; "" when it shows none.
std::string dos_name_of(const fs::path& file) {
  std::error_code ec;
  const fs::path path = fs::absolute(file, ec);
  platform::dos::HostDirectories directories(path.parent_path());
  const std::vector<platform::dos::NamedEntry>* entries = directories.entries(path.parent_path());
  if (!entries) return "";
  const std::string host_name = path.filename().string();
  for (const platform::dos::NamedEntry& e : *entries) {
    if (e.host_name == host_name) return e.dos_name.to_string();
  }
  return "";
}

// The type, mode and adapter to show the file in: those given, the others as recognised.
struct Showing {
  host::PictureShowing picture;
  std::optional<host::PixelArea> area;
  std::string warning;
};

Result<Showing> choose_showing(const host::Recognition& r, const RenderOptions& options) {
  const bool unreadable = detail::unreadable(r);
  if (!r.placed() && (!options.type || !options.mode || unreadable)) {
    if (unreadable) return Error{Error::Kind::Unreadable, "none of the picture formats: " + r.description};
    return Error{Error::Kind::NotAPicture, "none of the picture formats: " + r.description + "; give --type and --mode"};
  }
  Showing s;
  s.picture.type = options.type.value_or(r.type.value_or(0));
  const bool own_type = r.placed() && s.picture.type == *r.type;
  s.picture.mode = options.mode ? *options.mode : own_type ? r.mode : "";
  if (s.picture.mode.empty()) {
    return Error{Error::Kind::Refused, "no mode for picture type " + std::to_string(s.picture.type) + "; give --mode"};
  }
  s.picture.adapter = options.adapter ? detail::profile_of(*options.adapter)
                      : r.placed()    ? r.adapter
                                      : platform::Profile::Svga;
  if (own_type && !options.whole_screen) s.area = r.area;
  if (own_type && options.mode && !host::shows_whole(r, *options.mode)) {
    s.warning = "mode " + *options.mode + " does not show it whole; mode " + r.mode + " does";
  }
  return s;
}

Result<Picture> show(const fs::path& file, const host::Recognition& r, const RenderOptions& options) {
  Result<Showing> s = choose_showing(r, options);
  if (!s) return s.error();
  s->picture.directory = fs::absolute(file).parent_path();
  s->picture.dos_name = dos_name_of(file);
  if (s->picture.dos_name.empty()) return Error{Error::Kind::Failed, "DOS cannot see this file"};
  std::string why;
  std::optional<host::Screen> screen = host::show_picture(s->picture, &why);
  if (!screen) return Error{Error::Kind::Failed, why};
  const host::FrameSize whole = host::size_of(*screen);
  Picture p = detail::picture_of(host::picture_area(std::move(*screen), s->area));
  p.screen_width = whole.width, p.screen_height = whole.height;
  const host::FrameSize monitor = host::monitor_size(whole.width, whole.height);
  p.monitor_width = monitor.width, p.monitor_height = monitor.height;
  p.type = s->picture.type;
  p.mode = s->picture.mode;
  p.adapter = detail::adapter_of(s->picture.adapter);
  p.warning = std::move(s->warning);
  return p;
}

}  // namespace

Rgb Picture::at(int x, int y) const {
  const size_t i = size_t(y) * size_t(width) + size_t(x);
  if (indexed()) return palette[pixels[i] < palette.size() ? pixels[i] : 0];
  return {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
}

Result<Picture> render_file(const std::string& path, const RenderOptions& options) {
  try {
    return show(path, host::recognise_file(path), options);
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

Result<Picture> render(std::span<const uint8_t> bytes, const RenderOptions& options) {
  try {
    const host::Recognition r = host::recognise(bytes);
    const int type = options.type.value_or(r.type.value_or(-1));
    if (type < 0 || !r.placed()) {
      Result<Showing> s = choose_showing(r, options);
      if (!s) return s.error();
    }
    const host::ScratchDirectory dir("mavrok-render");
    if (dir.path().empty()) return Error{Error::Kind::Failed, "no scratch directory can be made here (TMPDIR)"};
    const std::array<std::string, 8> extensions = frontend::type_table();
    const fs::path file = dir.path() / ("PICTURE" + extensions[size_t(std::clamp(type, 0, 7))]);
    if (!host::write_whole_file(file, bytes)) return Error{Error::Kind::Failed, "cannot write " + file.string()};
    return show(file, r, options);
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

namespace {
Picture with_frame_of(const Picture& picture, platform::Frame&& frame) {
  Picture p = picture;
  p.palette.clear();
  p.width = frame.width, p.height = frame.height;
  p.pixels = std::move(frame.rgb);
  return p;
}
platform::Frame rgb_frame(const Picture& picture) { return host::rgb_of(detail::screen_of(picture)); }
}  // namespace

Picture as_monitor_shows(const Picture& picture) {
  return with_frame_of(picture, host::as_monitor_shows(rgb_frame(picture), picture.screen_width, picture.screen_height));
}

Picture thumbnail(const Picture& picture, int size) {
  return with_frame_of(picture,
                       host::thumbnail_of(rgb_frame(picture), picture.screen_width, picture.screen_height, size));
}

}  // namespace mavrok
