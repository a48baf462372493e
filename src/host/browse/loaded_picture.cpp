/*
 * Turns one listing entry into a LoadedPicture: recognition comes first, then rendering by the
 * library, then the RGB copy and the colour count. Failures are not thrown from here but recorded
 * as an outcome with texts for the user, so load_picture returns an object in each case.
 * Thumbnails take the same path and are scaled from the loaded picture. An entry with a page above
 * 0 has that page's bytes cut out of the DCX file first, both for recognition and for rendering.
 */
#include "host/browse/loaded_picture.h"

#include <algorithm>
#include <atomic>

#include "host/common/whole_file.h"

namespace host::browse {

namespace {

// Counts from 1, so no loaded picture keeps the field's default of 0; the atomic keeps numbers
// distinct when several threads load at once.
uint64_t next_id() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

std::string mode_text(const mavrok::Picture& p) {
  return "mode " + p.mode + " (" + std::string(mavrok::adapter_name(p.adapter)) + ")";
}

// The bytes of the picture: the whole file, or a DCX file's page; nullopt with the reason.
std::optional<std::vector<uint8_t>> picture_bytes(const std::filesystem::path& path, int page, std::string* why) {
  std::optional<std::vector<uint8_t>> bytes = read_file(path);
  // Page 0 hands back the whole file as read, and *why is written only on failure.
  if (!bytes || page == 0) {
    if (!bytes) *why = "cannot be read";
    return bytes;
  }
  mavrok::Result<std::vector<uint8_t>> of_page = mavrok::page(*bytes, page);
  if (!of_page) {
    *why = of_page.error().message;
    return std::nullopt;
  }
  return std::move(*of_page);
}

// Fills in the outcome, picture and texts, and leaves rgb and colours to load_picture.
void show_on_its_pc(LoadedPicture& loaded, const mavrok::RenderOptions& options) {
  std::string why;
  const std::optional<std::vector<uint8_t>> page =
      loaded.page > 0 ? picture_bytes(loaded.path, loaded.page, &why) : std::nullopt;
  // A whole file goes to the library by its path, a page by its bytes. A page that could not be
  // read becomes an Error here, so that one branch below handles each kind of failure.
  mavrok::Result<mavrok::Picture> shown =
      loaded.page == 0 ? mavrok::render_file(loaded.path.string(), options)
      : page           ? mavrok::render(*page, options)
                       : mavrok::Result<mavrok::Picture>(mavrok::Error{mavrok::Error::Kind::Failed, why});
  if (!shown) {
    loaded.outcome = LoadedPicture::Outcome::Failed;
    loaded.problem = "not shown: " + shown.error().message;
    loaded.reader = "refused: " + shown.error().message;
    return;
  }
  loaded.outcome = LoadedPicture::Outcome::Shown;
  loaded.picture = std::move(*shown);
  // A warning is kept as the problem although the outcome is Shown, so a non-empty problem alone
  // does not mean failure.
  loaded.problem = loaded.picture.warning;
  loaded.reader = "shown in " + mode_text(loaded.picture);
  if (!loaded.problem.empty()) loaded.reader += ", but: " + loaded.problem;
  // A picture that no mode shows whole: the library decoded the file's own pixels.
  if (loaded.picture.own_pixels) {
    // Replaces the outcome and both texts set just above, so this has to come after them.
    loaded.outcome = LoadedPicture::Outcome::OwnPixels;
    loaded.reader = "no mode shows it whole: its own pixels, decoded on the host side";
    loaded.problem = loaded.picture.incomplete.empty() ? "no mode shows it whole: shown from its own pixels"
                                                       : "shown from its own pixels; " + loaded.picture.incomplete;
  }
}

// The colours of an RGB picture, counted until there are more than 256 (then 0).
int colours_in(const std::vector<uint8_t>& rgb) {
  std::vector<uint32_t> seen;
  // No 24-bit colour equals UINT32_MAX, so the first pixel is never taken for a repeat. The
  // comparison with last spares the search in runs of one colour.
  uint32_t last = UINT32_MAX;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const uint32_t c = uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    if (c == last) continue;
    last = c;
    const auto at = std::lower_bound(seen.begin(), seen.end(), c);
    if (at != seen.end() && *at == c) continue;
    // Reached only for a colour not yet seen: exactly 256 colours still return 256, and the 257th
    // returns 0.
    if (seen.size() == 256) return 0;
    seen.insert(at, c);
  }
  return int(seen.size());
}

}  // namespace

std::vector<uint8_t> rgb_pixels(const mavrok::Picture& p) {
  if (!p.indexed()) return p.pixels;
  std::vector<uint8_t> rgb(p.pixels.size() * 3);
  const size_t colours = p.palette.size();
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    // An index past the end of the palette takes colour 0 instead of reading outside it.
    const mavrok::Rgb c = p.palette[p.pixels[i] < colours ? p.pixels[i] : 0];
    rgb[3 * i] = c.r, rgb[3 * i + 1] = c.g, rgb[3 * i + 2] = c.b;
  }
  return rgb;
}

mavrok::Recognition recognise_entry(const Entry& entry) {
  if (entry.page == 0) return mavrok::recognise_file(entry.path.string());
  std::string why;
  const std::optional<std::vector<uint8_t>> bytes = picture_bytes(entry.path, entry.page, &why);
  if (bytes) return mavrok::recognise(*bytes);
  // The failed read is reported through the Recognition itself; load_picture turns unreadable into
  // Failed and uses the description as the problem.
  mavrok::Recognition r;
  r.unreadable = true;
  r.description = why;
  return r;
}

std::shared_ptr<const LoadedPicture> load_picture(const Entry& entry, const mavrok::RenderOptions& options) {
  auto loaded = std::make_shared<LoadedPicture>();
  loaded->path = entry.path;
  loaded->page = entry.page;
  loaded->id = next_id();
  loaded->recognition = recognise_entry(entry);
  const mavrok::Recognition& r = loaded->recognition;
  // Options that give both a type and a mode let an unrecognised file go on to the renderer; one
  // of the two alone is not enough.
  if (!r.placed && !(options.type && options.mode)) {
    loaded->outcome = r.unreadable ? LoadedPicture::Outcome::Failed : LoadedPicture::Outcome::NotAPicture;
    loaded->problem = r.unreadable ? r.description : "none of the picture formats (" + r.description + ")";
    loaded->reader = "not read";
    return loaded;
  }
  show_on_its_pc(*loaded, options);
  // The count works on the RGB copy, so two palette entries of the same colour count once.
  if (loaded->shown()) {
    loaded->rgb = rgb_pixels(loaded->picture);
    loaded->colours = colours_in(loaded->rgb);
  }
  return loaded;
}

std::optional<Thumbnail> make_thumbnail(const Entry& entry, int size, const mavrok::RenderOptions& options,
                                        std::string* why) {
  // Loads the picture in full, so a thumbnail costs as much as showing the file, and it fails for
  // the same entries.
  const std::shared_ptr<const LoadedPicture> loaded = load_picture(entry, options);
  if (!loaded->shown()) {
    *why = loaded->outcome == LoadedPicture::Outcome::NotAPicture ? "not a picture" : "cannot be shown";
    return std::nullopt;
  }
  const mavrok::Picture small = mavrok::thumbnail(loaded->picture, size);
  return Thumbnail{small.width, small.height, small.pixels};
}

}  // namespace host::browse
