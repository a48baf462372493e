/*
 * Renders a picture file to pixels, either by showing it on a PC or by decoding the file's own
 * pixels on the host. render and render_file recognise the input, and choose_showing settles type,
 * mode, adapter and area, or refuses. Its Showing then goes to own_pixels when a format is set
 * there, and otherwise to show. Both fill a Picture whose screen and monitor sizes later steer
 * as_monitor_shows and thumbnail. Conversions between Picture and the host's screen types serve
 * the other library calls as well.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "frontend/mavrok.h"
#include "host/common/scratch_directory.h"
#include "host/common/whole_file.h"
#include "host/decode/own_pixels.h"
#include "host/library/convert.h"
#include "host/picture/picture_export.h"
#include "host/recognition/mode_words.h"
#include "host/verdict/picture_verdict.h"

namespace mavrok {

namespace fs = std::filesystem;

namespace detail {

// The pixels are moved out of the screen. A PaletteFrame gives one number a pixel and a palette; a
// Frame gives three bytes a pixel and leaves the palette empty.
Picture picture_of(host::Screen&& screen) {
  Picture p;
  if (platform::PaletteFrame* numbers = std::get_if<platform::PaletteFrame>(&screen)) {
    p.width = numbers->width, p.height = numbers->height;
    p.palette.reserve(numbers->colours.size());
    for (const platform::Rgb& c : numbers->colours) p.palette.push_back({c.r, c.g, c.b});
    p.pixels = std::move(numbers->pixels);
  } else {
    platform::Frame& frame = std::get<platform::Frame>(screen);
    p.width = frame.width, p.height = frame.height;
    p.pixels = std::move(frame.rgb);
  }
  return p;
}

// Copes with a Picture whose buffers do not match its size, as a caller may have filled it: what
// is too long is cut, what is too short leaves the rest as the new frame has it. An RGB picture of
// 4 x 2 takes 24 bytes; given 20, the last 4 stay as blank() made them.
host::Screen screen_of(const Picture& picture) {
  if (picture.indexed()) {
    platform::PaletteFrame numbers{picture.width, picture.height, {}, {}};
    for (size_t i = 0; i < picture.palette.size() && i < numbers.colours.size(); ++i)
      numbers.colours[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    // Sizes the pixel buffer, so it has to come before the copy, which is bounded by that buffer.
    numbers.allocate();
    std::copy_n(picture.pixels.begin(), std::min(picture.pixels.size(), numbers.pixels.size()), numbers.pixels.begin());
    return numbers;
  }
  platform::Frame frame = platform::Frame::blank(picture.width, picture.height);
  std::copy_n(picture.pixels.begin(), std::min(picture.pixels.size(), frame.rgb.size()), frame.rgb.begin());
  return frame;
}

host::Screen screen_of(Picture&& picture) {
  // One byte a pixel with a palette, three without: 320 x 200 gives 64000 or 192000.
  const size_t count = size_t(picture.width) * size_t(picture.height) * (picture.indexed() ? 1 : 3);
  // A buffer of another length cannot be taken over as it is. `picture` is an lvalue here, so this
  // calls the copying overload, which cuts or fills, and not this one again.
  if (picture.pixels.size() != count) return screen_of(picture);
  if (picture.indexed()) {
    platform::PaletteFrame numbers{picture.width, picture.height, {}, std::move(picture.pixels)};
    for (size_t i = 0; i < picture.palette.size() && i < numbers.colours.size(); ++i)
      numbers.colours[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    return numbers;
  }
  return platform::Frame{picture.width, picture.height, std::move(picture.pixels)};
}

}  // namespace detail

namespace {

// The type, mode and adapter to show the file in: those given, the others as recognised. A file
// that no mode shows whole is decoded on the host side unless a mode was asked for.
struct Showing {
  host::PictureShowing picture;
  // The part of the screen to cut out; without a value the whole screen is kept.
  std::optional<host::PixelArea> area;
  std::string warning;
  std::optional<formats::FormatId> own_pixels;  // the format whose own pixels are decoded instead
  std::optional<int> lines;                     // the picture's own lines (PCX, OGF)
  std::string incomplete;                       // why the picture cannot be shown whole; "" when it can
};

// The mode the adapter has among those that show the picture whole, the recogniser's first.
std::optional<std::string> mode_on(const host::Recognition& r, platform::Profile adapter) {
  // The order of showing_whole is the recogniser's preference, so the first word the adapter has
  // is taken.
  for (const std::string& word : r.showing_whole)
    if (host::adapter_has_mode(adapter, word)) return word;
  return std::nullopt;
}

Result<Showing> choose_showing(const host::Recognition& r, const RenderOptions& options) {
  const bool unreadable = detail::unreadable(r);
  // A file that is not placed goes on only when it can be read and both type and mode are given. A
  // damaged file gets its description without the hint to give them.
  if (!r.placed() && (!options.type || !options.mode || unreadable)) {
    if (r.damaged && !unreadable) return Error{Error::Kind::NotAPicture, r.description};
    if (unreadable) return Error{Error::Kind::Unreadable, "none of the picture formats: " + r.description};
    return Error{Error::Kind::NotAPicture, "none of the picture formats: " + r.description + "; give --type and --mode"};
  }
  Showing s;
  s.picture.type = options.type.value_or(r.type.value_or(0));
  // The recognised mode, area and line count hold for the recognised type. A file recognised as
  // type 3 but asked for as type 4 uses none of them and needs a mode of its own.
  const bool own_type = r.placed() && s.picture.type == *r.type;
  const formats::FormatRow* format = formats::format_of_type(s.picture.type);
  // Tried before an adapter or mode is chosen, as this way needs neither; a mode in the options
  // rules it out.
  if (own_type && !options.mode && r.showing_whole.empty() && format && host::decodes_own_pixels(format->id)) {
    s.own_pixels = format->id;
    s.warning = host::a_form(r) + ", which no mode shows whole: written from the file's own pixels";
    return s;
  }
  // The adapter asked for comes first, then the recognised one, then Svga.
  s.picture.adapter = options.adapter ? detail::profile_of(*options.adapter)
                      : r.placed()    ? r.adapter
                                      : platform::Profile::Svga;
  s.picture.mode = options.mode ? *options.mode : own_type ? r.mode : "";
  // The recognised mode may not exist on the adapter asked for, so one is sought among the modes
  // that show the picture whole. If the adapter has none, the refusal names the recognised mode
  // and adapter.
  if (own_type && !options.mode && options.adapter && !r.showing_whole.empty()) {
    const std::optional<std::string> on_adapter = mode_on(r, s.picture.adapter);
    if (!on_adapter) {
      return Error{Error::Kind::Refused, "the " + std::string(platform::profile_name(s.picture.adapter)) +
                                             " adapter has no mode for " + host::a_form(r) + "; mode " + r.mode +
                                             " with --adapter=" + std::string(platform::profile_name(r.adapter)) +
                                             " shows it"};
    }
    s.picture.mode = *on_adapter;
  }
  // Comes about when no mode was given and the type differs from the recognised one.
  if (s.picture.mode.empty()) {
    return Error{Error::Kind::Refused, "no mode for picture type " + std::to_string(s.picture.type) + "; give --mode"};
  }
  // Applies to words for which mode_number finds a number; other words pass on unchecked here.
  if (host::mode_number(s.picture.mode) && !host::adapter_has_mode(s.picture.adapter, s.picture.mode)) {
    return Error{Error::Kind::Refused, "the " + std::string(platform::profile_name(s.picture.adapter)) +
                                           " adapter has no mode " + s.picture.mode};
  }
  // Worked out for the mode finally chosen, so it must follow the choices above.
  if (own_type && !options.whole_screen) s.area = host::area_in(r, s.picture.mode);
  if (own_type && r.area) s.lines = r.area->height;
  // For another type nothing is known about what would be whole, so no warning is given.
  if (!own_type || host::shows_whole(r, s.picture.mode)) return s;
  const bool decoded = format && host::decodes_own_pixels(format->id);
  if (!r.showing_whole.empty()) {
    s.warning = "mode " + s.picture.mode + " does not show it whole; mode " + r.showing_whole.front() + " does";
  } else if (options.mode) {
    s.warning = "mode " + s.picture.mode + " does not show " + host::a_form(r) + " whole, nor does any mode" +
                (decoded ? "; without --mode its own pixels are written" : "");
  } else {
    // Reached without a mode in the options and with no mode showing the picture whole. A format
    // the host decodes has already returned above as own pixels, so the text can say that it does
    // not.
    s.incomplete = "no mode shows " + host::a_form(r) + " whole, and the host does not decode " +
                   std::string(format ? format->name : "picture") + "s: cut in mode " + s.picture.mode;
  }
  return s;
}

// A new file in a directory of the call's own: no temporary name and no rename needed.
bool write_new_file(const fs::path& file, std::span<const uint8_t> bytes) {
  // O_EXCL makes the call fail if the name is already there, so no existing file is overwritten.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than asked: of 1000 bytes, 600 may go first and the loop goes
    // on at 600. An interrupted call is repeated; another error, or 0, ends the loop with `done`
    // short.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // close comes first in the test, so the descriptor is given back after a short write too, and an
  // error reported at closing counts as a failure.
  return ::close(fd) == 0 && done == bytes.size();
}

// The file's own pixels, at square pixels: its own size is the screen and the monitor.
Result<Picture> own_pixels(const Showing& s, std::span<const uint8_t> bytes) {
  // s.own_pixels must be set. Neither mode nor adapter is filled in, since no PC took part.
  std::string why;
  std::optional<host::OwnPixels> decoded = host::decode_own_pixels(*s.own_pixels, bytes, &why);
  if (!decoded) return Error{Error::Kind::Failed, "no mode shows it whole, and it cannot be decoded: " + why};
  Picture p = detail::picture_of(std::move(decoded->screen));
  p.screen_width = p.monitor_width = p.width;
  p.screen_height = p.monitor_height = p.height;
  p.type = s.picture.type;
  p.own_pixels = true;
  p.incomplete = std::move(decoded->incomplete);
  p.warning = s.warning;
  return p;
}

// The picture shown on a PC of its own whose DOS works in the directory.
Result<Picture> show(host::PictureShowing where, Showing s) {
  // `where` supplies the directory and the names, `s` the type, mode and adapter; together they
  // make the full request.
  s.picture.directory = std::move(where.directory);
  s.picture.dos_name = std::move(where.dos_name);
  s.picture.host_name = std::move(where.host_name);
  std::string why;
  std::optional<host::Screen> screen = host::show_picture(s.picture, &why);
  // The warning goes along with the error, as a mode that does not fit may explain it.
  if (!screen) return Error{Error::Kind::Failed, why, s.warning};
  // Measured before the screen is moved from and cut, because the monitor's shape follows from the
  // whole screen and not from the part kept.
  const host::FrameSize whole = host::size_of(*screen);
  Picture p = detail::picture_of(host::picture_area(std::move(*screen), s.area));
  p.screen_width = whole.width, p.screen_height = whole.height;
  const host::FrameSize monitor = host::monitor_size(whole.width, whole.height);
  p.monitor_width = monitor.width, p.monitor_height = monitor.height;
  p.type = s.picture.type;
  p.mode = s.picture.mode;
  p.adapter = detail::adapter_of(s.picture.adapter);
  p.warning = std::move(s.warning);
  p.incomplete = std::move(s.incomplete);
  // render_file gives the host name, render just the DOS name under which it wrote the file.
  const fs::path file = s.picture.directory / (s.picture.host_name.empty() ? s.picture.dos_name : s.picture.host_name);
  // A file that ends early replaces the reason set so far. This needs the picture's own line
  // count, known when the type is the recognised one and the recogniser gave an area.
  if (const std::optional<int> missing = host::first_missing_line(file, s.picture.type); missing && s.lines)
    p.incomplete = host::ends_early_text(*missing, *s.lines);
  return p;
}

}  // namespace

// Pixels lie row by row from the top left. At width 320, (5, 2) is index 645, or bytes 1935 to
// 1937 in RGB. x and y must lie inside the picture, as they are not checked; a number beyond the
// palette takes colour 0.
Rgb Picture::at(int x, int y) const {
  const size_t i = size_t(y) * size_t(width) + size_t(x);
  if (indexed()) return palette[pixels[i] < palette.size() ? pixels[i] : 0];
  return {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
}

Result<Picture> render_file(const std::string& path, const RenderOptions& options) {
  try {
    const host::Recognition r = host::recognise_file(path);
    Result<Showing> s = choose_showing(r, options);
    if (!s) return s.error();
    if (s->own_pixels) {
      const std::optional<std::vector<uint8_t>> bytes = host::read_file(path);
      if (!bytes) return Error{Error::Kind::Unreadable, std::string("cannot be read: ") + std::strerror(errno)};
      return own_pixels(*s, *bytes);
    }
    std::error_code ec;
    // Made absolute because a bare "cat.pcx" has an empty parent path, while DOS needs a directory
    // to work in. The file is shown from where it lies, without a copy.
    const fs::path file = fs::absolute(path, ec);
    host::PictureShowing where;
    where.directory = file.parent_path();
    where.host_name = file.filename().string();
    return show(std::move(where), std::move(*s));
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

// The bytes are read by the PC's DOS from a scratch directory of the call's own.
Result<Picture> render(std::span<const uint8_t> bytes, const RenderOptions& options) {
  try {
    const host::Recognition r = host::recognise(bytes);
    Result<Showing> s = choose_showing(r, options);
    if (!s) return s.error();
    // Decoded straight from memory, so no scratch directory is made for it.
    if (s->own_pixels) return own_pixels(*s, bytes);
    // Has to stay in scope until show returns, since show has the file read from it and then looks
    // there for missing lines.
    const host::ScratchDirectory dir("mavrok-render");
    if (dir.path().empty()) return Error{Error::Kind::Failed, "no scratch directory can be made here (TMPDIR)"};
    host::PictureShowing where;
    where.directory = dir.path();
    where.dos_name = "PICTURE";
    if (!write_new_file(dir.path() / where.dos_name, bytes))
      return Error{Error::Kind::Failed, "cannot write " + (dir.path() / where.dos_name).string()};
    return show(std::move(where), std::move(*s));
  } catch (const std::exception& e) { return detail::internal_error(e.what()); }
}

namespace {
// Carries over the other fields, such as mode, warning and screen size, and changes the pixels
// alone. The palette is cleared because the new pixels are RGB.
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
  // Own pixels are square already, so they just become RGB and are not reshaped for a monitor.
  if (picture.own_pixels) return with_frame_of(picture, rgb_frame(picture));
  return with_frame_of(picture, host::as_monitor_shows(rgb_frame(picture), picture.screen_width, picture.screen_height));
}

Picture thumbnail(const Picture& picture, int size) {
  // For the same reason own pixels are fitted within `size` directly, while a shown picture passes
  // its screen size on to thumbnail_of.
  if (picture.own_pixels) return with_frame_of(picture, host::fitted_within(rgb_frame(picture), size));
  return with_frame_of(picture,
                       host::thumbnail_of(rgb_frame(picture), picture.screen_width, picture.screen_height, size));
}

}  // namespace mavrok
