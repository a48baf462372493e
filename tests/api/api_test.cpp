// The C++ API as a program outside the project uses it: through include/mavrok/ and the shared
// library only, its answers checked against the command line's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mavrok/mavrok.hpp"

namespace {

namespace fs = std::filesystem;

// Both paths come from macros set by the build, so the tests do not depend on the directory they
// are started in. The program must have been built before they run.
const fs::path kSamples = fs::path(MAVROK_SOURCE_DIR) / "samples";
const fs::path kProgram = fs::path(MAVROK_BINARY_DIR_FOR_TESTS) / "mavrok";

// A file that cannot be opened gives an empty vector, not an error, so a missing output shows up
// as a failed comparison with bytes that are not empty.
std::vector<uint8_t> bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh directory for one test or case; the destructor removes it with all it holds, also when
// an ASSERT leaves the test early.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the unique name over the six X's in place, so it needs this writable string;
    // path_ takes a copy before the string goes.
    std::string pattern = (fs::temp_directory_path() / "mavrok-api-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A word for the shell: in single quotes, a quote in it closed, escaped and opened again.
std::string quoted(const std::string& text) {
  // The text it's becomes 'it'\''s', which the shell reads back as one word.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
std::string quoted(const fs::path& p) { return quoted(p.string()); }

// The command through a shell, ended (status 124 or 137) if it runs past two minutes.
int run(const std::string& command) {
  // Quoting the whole command makes it one argument of the inner sh, so the time limit also covers
  // lines with cd and &&, which timeout could not run by itself.
  const std::string bounded = "timeout -k 5 120 sh -c " + quoted(command) + " 2>/dev/null";
  const int status = std::system(bounded.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Api, RecognisesAFileAndItsBytesAlike) {
  for (const char* name : {"PLASMA.PCX", "RINGS.OGF", "SPIRAL.PCX"}) {
    SCOPED_TRACE(name);
    const mavrok::Recognition from_file = mavrok::recognise_file((kSamples / name).string());
    const mavrok::Recognition from_bytes = mavrok::recognise(bytes_of(kSamples / name));
    EXPECT_TRUE(from_file.placed);
    EXPECT_EQ(from_file.confidence, mavrok::Confidence::High);
    EXPECT_EQ(from_file.type, from_bytes.type);
    EXPECT_EQ(from_file.mode, from_bytes.mode);
    // The bytes come without a file name, so these equal answers cannot rest on the extension.
    EXPECT_EQ(from_file.description, from_bytes.description);
  }
  EXPECT_EQ(mavrok::recognise_file((kSamples / "PLASMA.PCX").string()).mode, "19");
}

TEST(Api, TellsWhatIsNoPictureAndWhatCannotBeRead) {
  // Six bytes that can be read but are no picture: unreadable stays false here, while the missing
  // file below sets it. Callers can tell the two failures apart.
  const std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
  const mavrok::Recognition r = mavrok::recognise(text);
  EXPECT_FALSE(r.placed);
  EXPECT_FALSE(r.unreadable);
  EXPECT_EQ(r.type, -1);
  const mavrok::Recognition missing = mavrok::recognise_file("/nonexistent/A.PCX");
  EXPECT_TRUE(missing.unreadable);

  const mavrok::Result<mavrok::Picture> none = mavrok::render(text);
  // ASSERT ends the test here, so error() is not asked of a result that holds a picture.
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, mavrok::Error::Kind::NotAPicture);
  EXPECT_TRUE(none.error().message.ends_with("; give --type and --mode")) << none.error().message;
  EXPECT_EQ(mavrok::render_file("/nonexistent/A.PCX").error().kind, mavrok::Error::Kind::Unreadable);
}

// The API's PNG of every sample, from the file and from its bytes, is the --to-png file.
TEST(Api, RendersThePngThatTheCommandLineWrites) {
  ScratchDir dir;
  for (const char* name : {"PLASMA.PCX", "RINGS.OGF", "SPIRAL.PCX"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(run(quoted(kProgram) + " --to-png=" + quoted(dir.path()) + " " + quoted(kSamples / name)), 0);
    // The command names its output after the sample, so PLASMA.PCX is looked for as PLASMA.png in
    // the scratch directory.
    const std::vector<uint8_t> expected = bytes_of(dir.path() / fs::path(name).replace_extension(".png"));
    const mavrok::Result<mavrok::Picture> from_file = mavrok::render_file((kSamples / name).string());
    ASSERT_TRUE(from_file) << from_file.error().message;
    EXPECT_TRUE(from_file->indexed());
    // The files are compared byte for byte, so the PNG encoding has to agree as well as the
    // pixels.
    EXPECT_EQ(mavrok::encode_png(*from_file), expected);
    const mavrok::Result<mavrok::Picture> from_bytes = mavrok::render(bytes_of(kSamples / name));
    ASSERT_TRUE(from_bytes) << from_bytes.error().message;
    EXPECT_EQ(mavrok::encode_png(*from_bytes), expected);
  }
}

// A DCX file of two samples: its pages are the samples' bytes, rendered as the command line's
// BASE-N.png; a damaged header is told as such.
TEST(Api, TakesDcxFilesPageByPage) {
  const std::vector<uint8_t> plasma = bytes_of(kSamples / "PLASMA.PCX"), spiral = bytes_of(kSamples / "SPIRAL.PCX");
  std::vector<uint8_t> dcx;
  // The header is four 32-bit numbers, low byte first, so 16 goes in as 10 00 00 00. Four times
  // four bytes put the first page at offset 16 and the second right behind it; the 0 ends the
  // list.
  for (uint32_t v : {987654321u, 16u, uint32_t(16 + plasma.size()), 0u})
    for (int i = 0; i < 4; ++i) dcx.push_back(uint8_t(v >> (8 * i)));
  dcx.insert(dcx.end(), plasma.begin(), plasma.end());
  dcx.insert(dcx.end(), spiral.begin(), spiral.end());
  ASSERT_TRUE(mavrok::has_pages(dcx));
  EXPECT_FALSE(mavrok::has_pages(plasma));
  ASSERT_EQ(*mavrok::page_count(dcx), 2);
  // Pages count from 1, so in a file of two, page 3 is the first that is refused.
  EXPECT_EQ(*mavrok::page(dcx, 1), plasma);
  EXPECT_EQ(*mavrok::page(dcx, 2), spiral);
  EXPECT_EQ(mavrok::page(dcx, 3).error().kind, mavrok::Error::Kind::Refused);
  EXPECT_EQ(mavrok::page_count(plasma).error().kind, mavrok::Error::Kind::NotAPicture);
  const mavrok::Recognition whole = mavrok::recognise(dcx);
  EXPECT_FALSE(whole.placed);
  EXPECT_EQ(whole.description, "DCX file of 2 PCX pages, taken page by page");

  ScratchDir dir;
  // The stream is a temporary: it is closed at the end of this statement, so the file is complete
  // on disk before the command below reads it.
  std::ofstream(dir.path() / "BOTH.DCX", std::ios::binary).write(reinterpret_cast<const char*>(dcx.data()),
                                                                 std::streamsize(dcx.size()));
  ASSERT_EQ(run(quoted(kProgram) + " --to-png=" + quoted(dir.path()) + " " + quoted(dir.path() / "BOTH.DCX")), 0);
  for (int n : {1, 2}) {
    const mavrok::Result<mavrok::Picture> p = mavrok::render(*mavrok::page(dcx, n));
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(mavrok::encode_png(*p), bytes_of(dir.path() / ("BOTH-" + std::to_string(n) + ".png"))) << n;
  }

  std::vector<uint8_t> damaged = plasma;
  // The PCX header holds the bytes per line at offset 66, low byte first: 1 + 0 * 256 = 1. The
  // rest of the sample stays as it was, so only this field can cause the verdict.
  damaged[66] = 1, damaged[67] = 0;  // one byte a line
  const mavrok::Recognition r = mavrok::recognise(damaged);
  EXPECT_TRUE(r.damaged);
  EXPECT_TRUE(r.description.ends_with("but 1 byte a line: damaged")) << r.description;
  // render refuses with the very words that recognise gives as its description.
  EXPECT_EQ(mavrok::render(damaged).error().message, r.description);
}

TEST(Api, OverridesModeAndAdapterAndWarnsAsTheCommandLine) {
  mavrok::RenderOptions options;
  options.mode = "19";
  // The picture belongs to mode 257. Forcing mode 19 is no error: the part that fits is rendered,
  // and the warning names the mode that shows it whole.
  const mavrok::Result<mavrok::Picture> part = mavrok::render_file((kSamples / "SPIRAL.PCX").string(), options);
  ASSERT_TRUE(part) << part.error().message;
  EXPECT_EQ(part->mode, "19");
  EXPECT_EQ(part->screen_width, 320);
  // A 4:3 monitor shows 320 pixels across as 320 * 3 / 4 = 240 rows, though mode 19 itself has
  // 200.
  EXPECT_EQ(part->monitor_height, 240);
  EXPECT_EQ(part->warning, "mode 19 does not show it whole; mode 257 does");

  options.mode = "19";
  options.adapter = mavrok::Adapter::Ega;
  // The sample is sound, so only the pairing of mode and adapter is at fault: the kind is Refused,
  // not NotAPicture.
  const mavrok::Result<mavrok::Picture> refused = mavrok::render_file((kSamples / "PLASMA.PCX").string(), options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, mavrok::Error::Kind::Refused);
  EXPECT_EQ(refused.error().message, "the ega adapter has no mode 19");
}

TEST(Api, ThumbnailsAndMonitorShapeAreRgbOfTheMonitorsShape) {
  const mavrok::Result<mavrok::Picture> p = mavrok::render_file((kSamples / "PLASMA.PCX").string());
  ASSERT_TRUE(p);
  const mavrok::Picture shown = mavrok::as_monitor_shows(*p);
  EXPECT_EQ(shown.width, 320);
  EXPECT_EQ(shown.height, 240);
  EXPECT_FALSE(shown.indexed());
  // Three bytes a pixel and no padding: 320 * 240 * 3 = 230400.
  EXPECT_EQ(shown.pixels.size(), size_t(320 * 240 * 3));
  const mavrok::Picture small = mavrok::thumbnail(*p, 64);
  EXPECT_EQ(small.width, 64);
  // The height follows the monitor's shape, 64 * 240 / 320 = 48; the 200 rows of the mode would
  // give 40.
  EXPECT_EQ(small.height, 48);
}

// A picture made from a PNG holds the bytes that --make writes.
TEST(Api, MakesTheFileThatTheCommandLineMakes) {
  ScratchDir dir;
  const mavrok::Result<mavrok::Picture> source = mavrok::render_file((kSamples / "RINGS.OGF").string());
  ASSERT_TRUE(source);
  const std::vector<uint8_t> png = mavrok::encode_png(*source);
  const fs::path image = dir.path() / "rings.png";
  std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // The directory out does not exist yet; the command has to create it before it can write there.
  ASSERT_EQ(run(quoted(kProgram) + " --make=3 --mode=19 --batch --out=" + quoted(dir.path() / "out") + " " +
                quoted(image)),
            0);

  mavrok::MakeOptions options;
  options.type = 3;
  options.mode = "19";
  // Bytes carry no name, so the caller supplies one. The result keeps its base in capitals and
  // takes the extension of the type made: rings.png becomes RINGS.PCX.
  options.name = "rings.png";
  const mavrok::Result<mavrok::Made> made = mavrok::make(png, options);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(made->name, "RINGS.PCX");
  EXPECT_EQ(made->bytes, bytes_of(dir.path() / "out" / "RINGS.PCX"));
  const mavrok::Result<mavrok::Made> from_file = mavrok::make_file(image.string(), options);
  ASSERT_TRUE(from_file) << from_file.error().message;
  EXPECT_EQ(from_file->bytes, made->bytes);
}

// The DOS program's own conversion (key C, --batch): the file and name the command line writes,
// a picture shown in part converted as shown with what was said of it, and the refusal's reason.
TEST(Api, ConvertsAsTheDosProgramDoes) {
  // One conversion. An empty mode leaves the choice to recognition; target is the number of the
  // format to write.
  struct Case {
    const char* name;
    std::optional<std::string> mode;
    int target;
    const char* converted;  // nullptr: refused
  };
  // SPIRAL.PCX comes twice: forced into mode 19 it converts, in part, but in its own mode 257 it
  // has to be refused, as OGF cannot save that mode.
  const Case cases[] = {
      {"PLASMA.PCX", std::nullopt, 6, "PLASMA.OGF"},
      {"RINGS.OGF", std::nullopt, 3, "RINGS.PCX"},
      {"SPIRAL.PCX", "19", 0, "SPIRAL.SCN"},
      {"SPIRAL.PCX", std::nullopt, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" into ") + std::to_string(c.target));
    ScratchDir dir;
    // The command works on a copy, since its output lands in the directory it runs in; the samples
    // stay untouched.
    fs::copy_file(kSamples / c.name, dir.path() / c.name);
    const mavrok::Recognition r = mavrok::recognise_file((kSamples / c.name).string());
    // The command line needs a mode word in each case, so the recognised one fills in where the
    // API call is left to find it by itself.
    const std::string words = std::string(c.name) + " " + std::to_string(r.type) + " " + c.mode.value_or(r.mode) +
                              " 0 " + std::to_string(c.target);
    const int status = run("cd " + quoted(dir.path()) + " && " + quoted(kProgram) + " --batch --display=none " + words);

    mavrok::ConvertOptions options;
    options.mode = c.mode;
    options.target = c.target;
    options.name = c.name;
    const mavrok::Result<mavrok::Made> converted = mavrok::convert(bytes_of(kSamples / c.name), options);
    if (!c.converted) {
      EXPECT_EQ(status, 1);
      ASSERT_FALSE(converted);
      EXPECT_TRUE(converted.error().message.starts_with("not converted into SPIRAL.OGF: OGF cannot save mode 257"))
          << converted.error().message;
      // A refusal leaves no file to compare, so the checks below are for conversions that succeed.
      continue;
    }
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(converted) << converted.error().message;
    EXPECT_EQ(converted->name, c.converted);
    EXPECT_EQ(converted->bytes, bytes_of(dir.path() / c.converted));
    // A warning is due exactly when a mode was forced, for only that case shows the picture in
    // part.
    EXPECT_EQ(converted->warning.empty(), !c.mode) << converted->warning;
  }
  const std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
  EXPECT_EQ(mavrok::convert(text, {}).error().kind, mavrok::Error::Kind::NotAPicture);
}

// The mode words each adapter sets, as --mode takes them.
TEST(Api, ListsTheModesOfEachAdapter) {
  const auto words = [](mavrok::Adapter adapter) {
    // Joining the words with single spaces lets one string check both the set of modes and their
    // order.
    std::string text;
    for (const mavrok::ModeWord& m : mavrok::modes(adapter)) text += (text.empty() ? "" : " ") + m.word;
    return text;
  };
  EXPECT_EQ(words(mavrok::Adapter::Cga), "0 1 2 3 4 5 6");
  EXPECT_EQ(words(mavrok::Adapter::Hercules), "7 HG");
  EXPECT_TRUE(words(mavrok::Adapter::Svga).ends_with("17 18 19 256 257 258 259 260 261 262")) << words(mavrok::Adapter::Svga);
  EXPECT_EQ(mavrok::modes(mavrok::Adapter::Vga).back().description, "mode 19 (320 x 200, 256 colours)");
}

TEST(Api, RefusesToMakeWhatCannotBeMade) {
  mavrok::MakeOptions options;
  options.mode = "19";
  options.adapter = mavrok::Adapter::Cga;
  // The PNG is rendered with default options, so the refusal below comes from making the file for
  // the CGA, not from reading the sample.
  const std::vector<uint8_t> png = mavrok::encode_png(*mavrok::render_file((kSamples / "PLASMA.PCX").string()));
  const mavrok::Result<mavrok::Made> no_mode = mavrok::make(png, options);
  ASSERT_FALSE(no_mode);
  EXPECT_EQ(no_mode.error().kind, mavrok::Error::Kind::Refused);
  EXPECT_TRUE(no_mode.error().message.starts_with("sets no graphics mode on the cga adapter")) << no_mode.error().message;

  options.adapter = mavrok::Adapter::Svga;
  // A PNG signature takes 8 bytes and its header chunk 25, so 40 bytes keep both whole and break
  // off in what follows. The options are in order this time, hence Failed and not Refused.
  const std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
  EXPECT_EQ(mavrok::make(cut, options).error().kind, mavrok::Error::Kind::Failed);
  // 4 and 5 lie between numbers that other tests make files with (3, 6 and 7), so a check of the
  // range alone would let them through.
  for (int type : {-1, 4, 5, 8, 1000}) {
    options.type = type;
    EXPECT_EQ(mavrok::make(png, options).error().kind, mavrok::Error::Kind::Refused) << type;
  }
  options.type = 3;
  // A 2 x 2 picture needs 2 * 2 * 3 = 12 bytes; three are given.
  EXPECT_EQ(mavrok::make_image({2, 2, {1, 2, 3}}, options).error().kind, mavrok::Error::Kind::Refused);
  // Pixels decoded elsewhere are held to the decoders' limits, before their size is looked at.
  const mavrok::Result<mavrok::Made> large = mavrok::make_image({8193, 8192, {}}, options);
  // The empty pixel list would be refused too, with the same kind; the start of the message shows
  // that the limit was what stopped it.
  EXPECT_EQ(large.error().kind, mavrok::Error::Kind::Refused);
  EXPECT_TRUE(large.error().message.starts_with("not made: the picture is too large (8193 x 8192 pixels"))
      << large.error().message;
}

// Pixels decoded elsewhere make the file that their PNG makes.
TEST(Api, MakesFromDecodedPixelsAsFromTheirFile) {
  // as_monitor_shows turns the indexed picture into RGB, the form that make_image takes.
  const mavrok::Picture shown = mavrok::as_monitor_shows(*mavrok::render_file((kSamples / "RINGS.OGF").string()));
  mavrok::MakeOptions options;
  options.mode = "13";
  options.type = 7;
  const mavrok::Result<mavrok::Made> from_pixels =
      mavrok::make_image({shown.width, shown.height, shown.pixels}, options);
  const mavrok::Result<mavrok::Made> from_png = mavrok::make(mavrok::encode_png(shown), options);
  ASSERT_TRUE(from_pixels) << from_pixels.error().message;
  ASSERT_TRUE(from_png) << from_png.error().message;
  // No name is set in the options, so the base falls back to PICTURE.
  EXPECT_EQ(from_pixels->name, "PICTURE.GX1");
  EXPECT_EQ(from_pixels->bytes, from_png->bytes);
}

// Every call on a PC of its own: many threads at once give what one gives alone.
TEST(Api, ManyThreadsAtOnceGiveWhatOneGives) {
  const char* names[] = {"PLASMA.PCX", "RINGS.OGF", "SPIRAL.PCX"};
  std::vector<std::vector<uint8_t>> alone;
  // The expected bytes are made before a thread starts; from then on alone is only read and needs
  // no lock.
  for (const char* name : names) alone.push_back(mavrok::encode_png(*mavrok::render_file((kSamples / name).string())));
  mavrok::MakeOptions options;
  options.mode = "18";
  options.type = 6;
  const mavrok::Result<mavrok::Made> made_alone = mavrok::make(alone[0], options);
  ASSERT_TRUE(made_alone) << made_alone.error().message;

  constexpr int kThreads = 8;
  // One slot a thread, allocated up front: no two threads write the same element, so counting
  // needs no lock either.
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; the rest is taken by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        // Thread 0 takes samples 0 and 1, thread 2 takes 2 and 0. With eight threads on three
        // samples, different pictures and the same one are both likely to be in work at once.
        const int i = (t + round) % 3;
        const std::vector<uint8_t> bytes = bytes_of(kSamples / names[i]);
        const mavrok::Result<mavrok::Picture> p = mavrok::render(bytes);
        if (!p || mavrok::encode_png(*p) != alone[size_t(i)]) ++faults[size_t(t)];
        if (mavrok::recognise(bytes).type != mavrok::recognise_file((kSamples / names[i]).string()).type) ++faults[size_t(t)];
      }
      const mavrok::Result<mavrok::Made> made = mavrok::make(alone[0], options);
      if (!made || made->bytes != made_alone->bytes) ++faults[size_t(t)];
    });
  }
  // The counts may be read only after the joins; before them a thread could still be adding to its
  // own.
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
}

TEST(Api, NamesItsFormatsAndAdapters) {
  ASSERT_EQ(mavrok::formats().size(), 6u);
  // The place in this list is not the format number throughout: there are six entries, yet 6 and 7
  // are valid types above.
  EXPECT_EQ(mavrok::formats()[3].tag, "PCX");
  EXPECT_EQ(mavrok::adapter_named("hercules"), mavrok::Adapter::Hercules);
  // An unknown name gives no adapter at all instead of falling back to a default.
  EXPECT_EQ(mavrok::adapter_named("vga9"), std::nullopt);
  EXPECT_EQ(mavrok::adapter_name(mavrok::Adapter::Ega), "ega");
  EXPECT_FALSE(mavrok::version().empty());
}

}  // namespace
