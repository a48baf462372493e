#pragma once
// libmavrok: the engine of MAVROK as a library. DOS-era screen pictures (PCX, OGF, GX, GEM IMG,
// PIC and OVI memory images) recognised, shown on a modelled PC of their own and given back as
// the PC showed them; modern pictures made into DOS pictures by the program's own writers.
//
// Every call builds the PCs it needs and keeps nothing between calls: calls are safe from many
// threads at once. Nothing is thrown: failures come back as values.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#define MAVROK_API __attribute__((visibility("default")))

namespace mavrok {

// The modelled display adapters; their names are those of --adapter: "svga", "vga", "ega",
// "cga", "hercules".
enum class Adapter { Svga, Vga, Ega, Cga, Hercules };
MAVROK_API std::string_view adapter_name(Adapter adapter);
MAVROK_API std::optional<Adapter> adapter_named(std::string_view name);

// A mode the adapter sets: its word as the command line takes it ("19", "257", "HG") and what it
// shows ("mode 19 (320 x 200, 256 colours)").
struct ModeWord {
  std::string word;
  std::string description;
};
MAVROK_API std::vector<ModeWord> modes(Adapter adapter);

enum class Confidence {
  None,    // not one of the six formats
  Low,     // the file's size alone, or a form that no mode shows as it is
  Medium,  // a header that fits, or a memory image whose contents tell its mode
  High,    // a header or stream that the program's own writer makes, checked to its end
};
MAVROK_API std::string_view confidence_name(Confidence confidence);

// The picture types of the DOS program, by their numbers.
struct Format {
  int type;                // 0 OVI, 1 PIC, 2 IMG, 3 PCX, 6 OGF, 7 GX
  std::string_view tag;    // "PCX"
  std::string_view name;   // "PCX file"
  std::string_view extension;  // ".PCX"
};
MAVROK_API std::span<const Format> formats();

struct Error {
  enum class Kind {
    NotAPicture,  // none of the six formats, and no type and mode were given
    Unreadable,   // the file cannot be opened or read
    Refused,      // a request that cannot be done: a type without writer, a mode the adapter lacks
    Failed,       // the reader or writer refused the picture, a picture could not be made
    Internal,     // a fault of the library itself
  } kind = Kind::Failed;
  std::string message;  // as the command line says it, without "mavrok: NAME: "
  std::string warning;  // what was said before it failed ("mode 19 does not show it whole ..."); or ""

  Error() = default;
  Error(Kind k, std::string text, std::string said_before = {})
      : kind(k), message(std::move(text)), warning(std::move(said_before)) {}
};

// "not-a-picture", "unreadable", "refused", "failed" or "internal": the kind as other languages name it.
MAVROK_API std::string_view error_kind_name(Error::Kind kind);

// A value or why there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}
  explicit operator bool() const { return value_.has_value(); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

// A picture's own rectangle on the screen, in pixels, before clipping to the screen.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Recognition {
  bool placed = false;  // one of the six formats, with a mode that shows it
  int type = -1;        // picture type; -1 when not placed
  std::string mode;     // the mode word: "19", "257", "HG"; "" when not placed
  Adapter adapter = Adapter::Svga;
  Confidence confidence = Confidence::None;
  std::vector<std::string> equally_fitting;  // other modes that fit as well as `mode`
  std::vector<std::string> showing_whole;    // every mode word that shows it whole, `mode` first
  std::optional<Area> area;                  // PCX and OGF; the others fill the screen
  std::string description;                   // format, size, colours, form; or what the file is instead
  bool unreadable = false;                   // the file could not be read at all
  // Not placed: the header of one of the formats (or a DCX table), but wrong in a way no reader
  // takes; the description names the format and what is wrong.
  bool damaged = false;
};

MAVROK_API Recognition recognise(std::span<const uint8_t> bytes);
MAVROK_API Recognition recognise_file(const std::string& path);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// What to show a picture with; anything not given as recognised.
struct RenderOptions {
  std::optional<int> type;
  std::optional<std::string> mode;  // a mode word, as the command line takes it
  std::optional<Adapter> adapter;
  bool whole_screen = false;  // the whole screen, not only the picture's own area
};

// A screen, or the picture's part of it, as the modelled monitor showed it.
struct Picture {
  int width = 0, height = 0;
  // With a palette: a byte a pixel, an index into `palette`; without: RGB, three bytes a pixel.
  std::vector<uint8_t> pixels;
  std::vector<Rgb> palette;  // the adapter's 256 colour numbers; empty: the pixels are RGB
  int screen_width = 0, screen_height = 0;    // the mode's screen the picture was shown on
  int monitor_width = 0, monitor_height = 0;  // that screen as the 4:3 monitor shows it
  int type = -1;
  std::string mode;
  Adapter adapter = Adapter::Svga;
  std::string warning;  // shown, but not as it should look; "" when fine
  // No mode shows the file whole (24-bit colour, larger than every screen): the file's own pixels,
  // decoded on the host side, at square pixels; mode is "".
  bool own_pixels = false;
  // Only a part could be shown or decoded, and why ("the file ends early, in picture line 51 of
  // 200"); "" when the picture is whole. The pixels hold what there is.
  std::string incomplete;

  bool indexed() const { return !palette.empty(); }
  Rgb at(int x, int y) const;
};

// Shows the file on a PC of its own, as the DOS program does.
MAVROK_API Result<Picture> render(std::span<const uint8_t> bytes, const RenderOptions& options = {});
MAVROK_API Result<Picture> render_file(const std::string& path, const RenderOptions& options = {});

// The picture as a PNG file: a palette PNG of 1, 2, 4 or 8 bits a pixel where it has a palette.
MAVROK_API std::vector<uint8_t> encode_png(const Picture& picture);
// The same, letting the picture's pixels go as they are encoded (no copy of them is made).
MAVROK_API std::vector<uint8_t> encode_png(Picture&& picture);
// The picture at the monitor's 4:3 shape, sharp (every pixel a copy of one picture pixel), RGB.
MAVROK_API Picture as_monitor_shows(const Picture& picture);
// The 4:3 shape fitted into size x size pixels, each pixel the mean of those it covers, RGB.
MAVROK_API Picture thumbnail(const Picture& picture, int size);

// DCX files, containers of PCX pages, page by page; pages are counted from 1. Each page is a PCX
// file of its own, for recognise and render.
// Do the file's first bytes (four are enough) begin a DCX file?
MAVROK_API bool has_pages(std::span<const uint8_t> first_bytes);
// The pages of a DCX file's table (at most 1,023); NotAPicture for a file that is no DCX, Failed
// for a table that cannot be read.
MAVROK_API Result<int> page_count(std::span<const uint8_t> dcx);
// Page n's bytes; Refused for a page the table does not have, Failed for one whose offset lies
// outside the file.
MAVROK_API Result<std::vector<uint8_t>> page(std::span<const uint8_t> dcx, int n);

enum class Fit { Scale, None, Stretch };
enum class Dither { Diffusion, None };  // error diffusion, or the nearest colour

struct MakeOptions {
  int type = 3;              // the picture type whose writer saves the screen
  std::string mode;          // the mode word the picture is made for; needed
  Adapter adapter = Adapter::Svga;
  Fit fit = Fit::Scale;
  Dither dither = Dither::Diffusion;
  std::string name = "picture";  // the image's file name, which gives the made file's DOS name
};

struct Made {
  std::vector<uint8_t> bytes;  // the DOS picture file, as the program's writer saved it
  std::string name;            // its DOS name: "PICTURE.PCX"
  std::string warning;         // made, but not as asked (without dithering); "" when as asked
};

// Pixels decoded elsewhere (a browser, Pillow): 8-bit RGB, three bytes a pixel, top line first.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// The image made into a DOS picture on the modelled PC: fitted to the mode's screen, in colours
// the mode can show, saved by the type's own writer. At most 32768 pixels on a side and
// 8192 x 8192 in all, as make takes.
MAVROK_API Result<Made> make_image(const Image& image, const MakeOptions& options);
// A PNG, JPEG, GIF or BMP file's bytes or the file itself, decoded and made so.
MAVROK_API Result<Made> make(std::span<const uint8_t> image, const MakeOptions& options);
MAVROK_API Result<Made> make_file(const std::string& path, const MakeOptions& options);

// The DOS program's own conversion, as its key C makes it: the file shown in the type and mode
// (its words NAME TYPE MODE 0 TARGET), the screen saved by the target type's writer.
struct ConvertOptions {
  std::optional<int> type;          // the type, mode and adapter to show it with; not given: as
  std::optional<std::string> mode;  // recognised
  std::optional<Adapter> adapter;
  int target = 3;                   // the picture type whose writer saves the screen
  std::string name = "picture";     // the file's name, which gives the DOS names
};
// The converted file and its DOS name; warning: what the reader said of a picture it showed only
// in part, which is converted as shown.
MAVROK_API Result<Made> convert(std::span<const uint8_t> bytes, const ConvertOptions& options);

MAVROK_API std::string_view version();

}  // namespace mavrok
