/*
 * Decides from its bytes what a picture file is. recognise turns away empty files and modern
 * pictures, answers for DCX containers, then asks the recogniser of each format in table order.
 * The first placed answer wins, then the first damaged one, and failing both the content is
 * described in general words. Files and byte spans reach it through the same RecognitionInput
 * interface. The functions in recognition_detail build the results, and the mode word functions
 * convert between words and numbers, with 7 standing for "HG".
 */
#include "host/recognition/recognition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "display/mode_table.h"
#include "formats/dcx.h"
#include "frontend/mode_word.h"
#include "host/recognition/picture_header.h"
#include "host/recognition/recognition_detail.h"

namespace host {

namespace rd = recognition_detail;

namespace {

// Enough for every header and for the text test.
constexpr size_t kHeadBytes = 4096;

// Looks at the caller's bytes without copying them, so they must outlive this object.
class SpanInput final : public RecognitionInput {
 public:
  explicit SpanInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  std::vector<uint8_t> read(uint64_t offset, size_t count) const override {
    // Tested first so that the subtraction below cannot wrap. Of 10 bytes, a read of 5 from offset
    // 8 gives 2.
    if (offset >= bytes_.size()) return {};
    const size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
    return {bytes_.begin() + std::ptrdiff_t(offset), bytes_.begin() + std::ptrdiff_t(offset + n)};
  }

 private:
  std::span<const uint8_t> bytes_;
};

// Owns the descriptor and closes it at the end; a copy would close it a second time, so copying is
// ruled out. The size is the one given at construction.
class FileInput final : public RecognitionInput {
 public:
  FileInput(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileInput() override { ::close(fd_); }
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  uint64_t size() const override { return size_; }
  std::vector<uint8_t> read(uint64_t offset, size_t count) const override {
    std::vector<uint8_t> bytes(count);
    size_t got = 0;
    while (got < count) {
      // pread takes the offset with each call, so reads do not depend on a shared file position. A
      // short read is continued and an interrupted one repeated; the end of the file or an error
      // ends the loop with the bytes got so far.
      const ssize_t n = ::pread(fd_, bytes.data() + got, count - got, off_t(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  int fd_;
  uint64_t size_;
};

Recognition not_placed(std::string description) {
  Recognition r;
  r.description = std::move(description);
  return r;
}

// A DCX file whose table cannot be read is damaged; one that can is taken page by page.
Recognition container(const RecognitionInput& in) {
  // Relies on recognise having checked is_dcx first: the table is taken to be present.
  const std::optional<formats::DcxTable> table = formats::read_dcx_table(in.read(0, formats::kDcxTableBytes), in.size());
  if (!table->problem.empty()) {
    Recognition r = not_placed(table->problem);
    r.damaged = true;
    return r;
  }
  const size_t n = table->pages.size();
  return not_placed("DCX file of " + std::to_string(n) + " PCX page" + (n == 1 ? "" : "s") + ", taken page by page");
}

Recognition unreadable(std::string why) {
  Recognition r = not_placed(std::move(why));
  r.unreadable = true;
  return r;
}

std::string size_text(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// Text: printable characters, line ends, tabs and escapes; bytes from 0x80 up as UTF-8 or a code
// page has them.
bool looks_like_text(const std::vector<uint8_t>& head) {
  // A zero byte or another control character outside the list rules text out. An empty head would
  // pass, but recognise has dealt with empty files before it asks.
  return std::all_of(head.begin(), head.end(), [](uint8_t c) {
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1B || c == '\b';
  });
}

// What a picture of today's formats is: its format and, for PNG and GIF, the size its header
// tells (0 x 0 when the header ends before it).
std::optional<std::string> modern_image(const std::vector<uint8_t>& b) {
  const PictureHeader h = read_picture_header(b);
  const std::string size = ", " + size_text(h.width, h.height);
  switch (picture_format_of(b)) {
    case PictureFormat::Png: return "PNG image" + size;
    case PictureFormat::Gif: return "GIF image" + size;
    case PictureFormat::Jpeg: return "JPEG image";
    // A BMP header that ends before its size is no picture.
    case PictureFormat::Bmp:
      // Two letters are a weak signature. Without a size the file does not count as a modern
      // picture, and recognise goes on to the format table.
      return h.state == PictureHeader::State::Sized ? std::optional<std::string>("BMP image") : std::nullopt;
    case PictureFormat::Tiff: return "TIFF image";
    case PictureFormat::None: break;
  }
  return std::nullopt;
}

std::string what_else(const RecognitionInput& in, const std::vector<uint8_t>& head) {
  if (in.size() == 0) return "empty file";
  if (std::optional<std::string> image = modern_image(head)) return *image + ", not a DOS screen picture";
  if (looks_like_text(head)) return "text, " + std::to_string(in.size()) + " bytes";
  return "unknown data, " + std::to_string(in.size()) + " bytes";
}

using Recogniser = std::optional<Recognition> (*)(const RecognitionInput&, const std::vector<uint8_t>&);

// Each format in the table needs a case here, since recognise calls the result without testing for
// nullptr.
Recogniser recogniser_of(formats::FormatId id) {
  switch (id) {
    case formats::FormatId::Pcx: return rd::recognise_pcx;
    case formats::FormatId::Ogf: return rd::recognise_ogf;
    case formats::FormatId::Gx: return rd::recognise_gx;
    case formats::FormatId::Img: return rd::recognise_img;
    case formats::FormatId::Pic: return rd::recognise_pic;
    case formats::FormatId::Ovi: return rd::recognise_ovi;
  }
  return nullptr;
}

}  // namespace

std::string_view confidence_name(Confidence c) {
  switch (c) {
    case Confidence::None: return "none";
    case Confidence::Low: return "low";
    case Confidence::Medium: return "medium";
    case Confidence::High: return "high";
  }
  return "none";
}

Recognition recognise(const RecognitionInput& in) {
  const std::vector<uint8_t> head = in.read(0, kHeadBytes);
  // Settled before the format table, where a headerless format could take a PNG merely because its
  // size fits.
  if (in.size() == 0 || modern_image(head)) return not_placed(what_else(in, head));
  if (formats::is_dcx(head)) return container(in);
  // A damaged header is told only when no format takes the file.
  std::optional<Recognition> damaged;
  for (const formats::FormatRow& format : formats::format_table()) {
    // Any bytes fit a size: a headerless format never takes text.
    if (format.headerless && looks_like_text(head)) continue;
    std::optional<Recognition> r = recogniser_of(format.id)(in, head);
    if (r && r->placed()) return *r;
    // The first damaged answer is kept while the later formats still get their turn.
    if (r && !damaged) damaged = std::move(r);
  }
  return damaged ? *damaged : not_placed(what_else(in, head));
}

// The temporary SpanInput lives until the call has returned.
Recognition recognise(std::span<const uint8_t> bytes) { return recognise(SpanInput(bytes)); }

Recognition recognise_file(const std::filesystem::path& path) {
  std::error_code ec;
  // Asked before the open, because a directory can be opened for reading and would then be
  // reported as "not a regular file".
  if (std::filesystem::is_directory(path, ec)) return unreadable("a directory");
  // Without O_NONBLOCK a named pipe would hold the open until someone writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return unreadable(std::string("cannot be read: ") + std::strerror(errno));
  struct stat st {};
  // Pipes and devices that could be opened end here. No FileInput owns the descriptor yet, so this
  // branch closes it itself.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return unreadable("cannot be read: not a regular file");
  }
  // FileInput takes over the descriptor and closes it once recognise has returned.
  return recognise(FileInput(fd, uint64_t(st.st_size)));
}

// Without a "; " find gives npos, and substr then returns the whole form.
std::string form_alone(const Recognition& r) { return r.form.substr(0, r.form.find("; ")); }

std::string a_form(const Recognition& r) {
  const std::string form = form_alone(r);
  // Chosen by the first letter, capitals only: a form that begins with "OGF" gets "an", one with
  // "PCX" gets "a".
  return (!form.empty() && std::string_view("AEIOU").find(form[0]) != std::string_view::npos ? "an " : "a ") + form;
}

bool shows_whole(const Recognition& r, std::string_view word) {
  // Words are compared as text after any Hercules spelling has become "HG", so "018" does not
  // match "18".
  const std::string upper = frontend::asks_for_hercules_graphics(word) ? "HG" : std::string(word);
  return std::find(r.showing_whole.begin(), r.showing_whole.end(), upper) != r.showing_whole.end();
}

std::optional<PixelArea> area_in(const Recognition& r, std::string_view word) {
  const std::optional<uint16_t> mode = mode_number(word);
  const display::ModeGeometry* geometry = mode ? display::mode_geometry(*mode) : nullptr;
  if (!r.lines || !geometry) return std::nullopt;
  // Worked out from the header's lines for the mode asked for, whereas r.area holds for r.mode
  // only.
  const formats::DrawnArea a = formats::drawn_area(*r.lines, *geometry);
  return PixelArea{a.x, a.y, a.width, a.height};
}

std::string mode_word(uint16_t mode) { return mode == 0x07 ? "HG" : std::to_string(mode); }

std::optional<uint16_t> mode_number(std::string_view word) {
  if (frontend::asks_for_hercules_graphics(word)) return uint16_t{0x07};
  // Five digits are enough for 65535 and keep n at 99999 or less, so the sum cannot overflow;
  // 65536 to 99999 are refused after the loop. Leading zeros pass: "00019" gives 19.
  if (word.empty() || word.size() > 5) return std::nullopt;
  uint32_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + uint32_t(c - '0');
  }
  if (n > 0xFFFF) return std::nullopt;
  return uint16_t(n);
}

namespace recognition_detail {

// Mode 7 means Hercules graphics here; every other number is paired with the SVGA adapter.
ModeChoice choice_for(uint16_t mode) {
  if (mode == 0x07) return {"HG", platform::Profile::Hercules};
  return {std::to_string(mode), platform::Profile::Svga};
}

// Text mode 7 needs its own function, as choice_for turns 7 into "HG".
ModeChoice hercules_text() { return {"7", platform::Profile::Hercules}; }

std::string describe_mode(const std::string& word) {
  if (word == "HG") return "Hercules graphics, 720 x 348, 2 colours";
  const std::optional<uint16_t> n = mode_number(word);
  if (!n) return "mode " + word;
  char hex[16];
  // The longest result, "mode 0xFFFF", takes 12 bytes with its terminator.
  std::snprintf(hex, sizeof hex, "mode 0x%02X", unsigned(*n));
  const display::ModeGeometry* g = display::mode_geometry(*n);
  // Modes without a picture geometry: the known text modes get their columns and rows, other
  // numbers stay bare hex.
  if (!g) {
    if (*n <= 1) return std::string(hex) + ", 40 x 25 text";
    if (*n <= 3 || *n == 7) return std::string(hex) + ", 80 x 25 text";
    return hex;
  }
  const unsigned bits = unsigned(g->bits_per_pixel) * unsigned(g->planes);
  // One bit on each of four planes makes 4 bits and 16 colours. The cap at 8 bits keeps the count
  // at 256 or less.
  const std::string colours = *n == 0x0F ? "monochrome" : std::to_string(1u << std::min(bits, 8u)) + " colours";
  return std::string(hex) + ", " + size_text(g->width, g->lines) + ", " + colours;
}

// Leaves r.type unset, so placed() stays false and recognise can still prefer another format; the
// type goes into damaged_type instead. "X" with the fault "Y" reads "X, but Y: damaged".
Recognition damaged(int type, std::string says, std::string_view wrong) {
  Recognition r;
  r.description = std::move(says);
  if (!wrong.empty()) r.description.append(", but ").append(wrong);
  r.description += ": damaged";
  r.damaged = true;
  r.damaged_type = type;
  return r;
}

namespace {

// Fills in what placed and placed_nearest have in common. The chosen mode goes first into
// showing_whole, then the equal ones, which also make the result ambiguous and are named in the
// description.
Recognition placed_in(int type, const ModeChoice& chosen, Confidence confidence, FormWords form,
                      std::vector<ModeChoice> equal, std::string_view shown_in) {
  Recognition r;
  r.type = type;
  r.mode = chosen.word;
  r.adapter = chosen.adapter;
  r.confidence = confidence;
  r.showing_whole.push_back(chosen.word);
  for (const ModeChoice& e : equal) {
    r.equally_fitting.push_back(e.word);
    r.showing_whole.push_back(e.word);
  }
  r.form = std::move(form.brief);
  r.description = std::move(form.full) + std::string(shown_in) + describe_mode(chosen.word);
  if (!r.equally_fitting.empty()) {
    r.description += "; ambiguous, fits mode";
    for (const std::string& w : r.equally_fitting) r.description += " " + w;
    r.description += " as well";
  }
  r.description += "; confidence ";
  r.description += confidence_name(confidence);
  return r;
}

}  // namespace

Recognition placed(int type, const ModeChoice& chosen, Confidence confidence, FormWords form,
                   std::vector<ModeChoice> equal) {
  return placed_in(type, chosen, confidence, std::move(form), std::move(equal), "; shown in ");
}

Recognition placed_nearest(int type, const ModeChoice& nearest, FormWords form) {
  Recognition r = placed_in(type, nearest, Confidence::Low, std::move(form), {}, "; the nearest is ");
  // No mode shows the picture whole, so the entry that placed_in made is removed and shows_whole
  // is false for every word, even for r.mode.
  r.showing_whole.clear();
  return r;
}

}  // namespace recognition_detail

}  // namespace host
