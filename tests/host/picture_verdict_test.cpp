// The verdict on a picture carries what it found as fields beside its message.
#include <gtest/gtest.h>

#include "host/verdict/picture_verdict.h"
#include "support/pcx_fixture.h"
#include "support/temp_dir.h"

namespace host {
namespace {

using Finding = PictureVerdict::Finding;
using Kind = PictureVerdict::Kind;

// The reader's answer is handed in rather than got by running a reader, so the same A.PCX in mode
// 19 can be judged both ways: true gives Fine, false gives ReaderRefused.
TEST(PictureVerdict, EachFindingWithItsFields) {
  test_support::TempDir dir;
  const std::vector<uint8_t> a = test_support::pcx_8bit(test_support::test_picture_8bit(32, 20));
  test_support::write_file(dir / "A.PCX", a);
  test_support::write_file(dir / "HALF.PCX", std::vector<uint8_t>(a.begin(), a.begin() + 128 + 100));
  test_support::write_file(dir / "EMPTY.PCX", {});
  const std::string words = "just some words\n";
  test_support::write_file(dir / "NOTES.TXT", std::vector<uint8_t>(words.begin(), words.end()));
  const struct {
    const char* file;
    int type;
    const char* mode;
    bool reader_answer;
    Kind kind;
    Finding finding;
  } cases[] = {
      {"A.PCX", 3, "19", true, Kind::Fine, Finding::None},
      {"A.PCX", 3, "18", true, Kind::Warning, Finding::ModeMisfit},
      {"A.PCX", 6, "19", false, Kind::Failure, Finding::OtherFormat},
      {"A.PCX", 3, "19", false, Kind::Failure, Finding::ReaderRefused},
      {"A.PCX", 3, "4", false, Kind::Failure, Finding::ModeCannotShow},
      {"HALF.PCX", 3, "19", true, Kind::Failure, Finding::EndsEarly},
      {"EMPTY.PCX", 3, "19", false, Kind::Failure, Finding::EmptyFile},
      {"NOTES.TXT", 7, "19", false, Kind::Failure, Finding::NotAPicture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as type " + std::to_string(c.type) + " in mode " + c.mode);
    const PictureVerdict v =
        judge_picture({dir / c.file, c.file, c.type, c.mode, platform::Profile::Svga, std::nullopt}, c.reader_answer);
    EXPECT_EQ(v.kind, c.kind) << v.text;
    EXPECT_EQ(v.finding, c.finding) << v.text;
    // A warning carries a message just as a failure does; Fine alone has none.
    EXPECT_EQ(v.text.empty(), c.kind == Kind::Fine);
    // The bytes of A.PCX are a PCX whatever type is asked for, so judging it as type 6 has to name
    // type 3.
    EXPECT_EQ(v.other_type, c.finding == Finding::OtherFormat ? std::optional<int>(3) : std::nullopt);
    EXPECT_EQ(v.missing_line, c.finding == Finding::EndsEarly ? std::optional<int>(3) : std::nullopt);
  }
}

}  // namespace
}  // namespace host
