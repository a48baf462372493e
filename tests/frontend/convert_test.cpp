/*
 * Runs the frontend on scripted keys and checks which files C leaves behind, under what names and
 * with what bytes. Most cases put a small 256-colour PCX into a TestPc's own directory and queue
 * the keys first, because run returns only when the program has ended; then they read the
 * directory and what the host recorded. The fifth word is the target type. The name table calls
 * frontend::convert on a hand-filled RunState instead, and the batch cases queue no key at all.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/format_table.h"

#include "frontend/routines.h"
#include "frontend/viewer.h"
#include "frontend_run.h"
#include "platform/dos/calls.h"

using frontend_test::put_small_pcx;
using frontend_test::RemovingHost;
using frontend_test::run;
using test_support::TestPc;

namespace {

using Names = std::vector<std::string>;

Names files_in(const TestPc& t) { return test_support::list_dir(t.dir.path()); }

// A type without routines and one whose routines lack a writer both count as not built; the first
// test guards the second.
bool writer_built(int type) {
  auto routines = frontend::routines_for(type);
  return routines && routines->writer;
}

// A writer that does not save a 256-colour screen (IMG) leaves no file.
TEST(Conversion, KeyCWritesTheTargetTypeUnderTheSameBaseName) {
  for (const formats::FormatRow& target : formats::format_table()) {
    const std::string name = "BILD" + std::string(target.extension);
    const bool saves_mode_19 = std::find(target.modes.begin(), target.modes.end(), "19") != target.modes.end();
    TestPc t;
    put_small_pcx(t, "BILD.PCX");
    t.type("C");
    run(t, {"BILD.PCX", "3", "19", "0", std::to_string(target.type)});
    EXPECT_EQ(std::filesystem::exists(t.file(name)), writer_built(target.type) && saves_mode_19) << name;
    EXPECT_EQ(t.host.waits.size(), 2u) << "the key wait goes on after C";
  }
}

// Types 4 and 5 (no format), 8 and above, and a run without a fifth word: C writes nothing.
TEST(Conversion, NothingIsWrittenWithoutATargetFormat) {
  // Both letter cases of the key are typed where there is a fifth word, and neither may write. 8.5
  // is refused like 8 itself; the last row stops after four words.
  const struct {
    std::vector<std::string> words;
    const char* keys;
  } cases[] = {
      {{"BILD.PCX", "3", "19", "0", "4"}, "cC"},   {{"BILD.PCX", "3", "19", "0", "5"}, "cC"},
      {{"BILD.PCX", "3", "19", "0", "8"}, "cC"},   {{"BILD.PCX", "3", "19", "0", "9"}, "cC"},
      {{"BILD.PCX", "3", "19", "0", "8.5"}, "cC"}, {{"BILD.PCX", "3", "19", "0"}, "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.size() > 4 ? c.words[4] : "no fifth word");
    TestPc t;
    put_small_pcx(t, "BILD.PCX");
    t.type(c.keys);
    const auto r = run(t, c.words);
    EXPECT_EQ(files_in(t), Names{"BILD.PCX"});
    EXPECT_EQ(r.err, "");
  }
}

TEST(Conversion, ExtraWordsAreCountedButIgnored) {
  TestPc t;
  put_small_pcx(t, "BILD.PCX");
  t.type("C");
  run(t, {"BILD.PCX", "3", "19", "0", "6", "extra", "words"});
  EXPECT_TRUE(std::filesystem::exists(t.file("BILD.OGF")));
}

TEST(Conversion, TargetNameKeepsWhatStandsBeforeTheFirstDot) {
  struct Case {
    const char* konfile;
    const char* target;
    const char* converted;
    int k_pos;
  };
  // K_POS is the 1-based place of the first dot, and the name keeps what stands before it:
  // BILD.PCX gives 5 and BILD, A.B.C gives 2 and A. Without a dot it is 0 and nothing is kept, so
  // BILD becomes .PIC. A fraction is cut off: 7.9 gives .GX1.
  const Case cases[] = {
      {"BILD.PCX", "1", "BILD.PIC", 5}, {"BILD", "1", ".PIC", 0},           {".X", "6", ".OGF", 1},
      {"A.B.C", "0", "A.SCN", 2},       {"BILD.PCX", "4", "BILD.XXX", 5},   {"BILD.PCX", "7.9", "BILD.GX1", 5},
      {"BILD.PCX", "5", "BILD.XXX", 5}, {"BILD.PCX", "3.0", "BILD.PCX", 5},
  };
  for (const Case& c : cases) {
    TestPc t;
    frontend::RunState s;
    s.argument_count = 5;
    s.KONMOD = c.target;
    s.KONFILE = c.konfile;
    s.MY_ARRAY = frontend::type_table();
    frontend::convert(*t.pc, s);  // mode 3: the writers write nothing
    EXPECT_EQ(s.KONFILE, c.converted) << c.konfile << " " << c.target;
    EXPECT_EQ(s.K_POS, c.k_pos) << c.konfile;
  }
}

// By the table above a dotless name turns into the bare extension, here .OGF, so the target is
// another file than the source.
TEST(Conversion, ANameWithoutDotConvertsWithoutHarm) {
  TestPc t;
  put_small_pcx(t, "BILD");
  const auto before = test_support::read_file(t.file("BILD"));
  t.type("C");
  const auto r = run(t, {"BILD", "3", "19", "0", "6"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(test_support::read_file(t.file("BILD")), before);
}

TEST(Conversion, TheSameTypeReplacesTheSourceWithTheScreen) {
  TestPc t;
  put_small_pcx(t, "BILD.PCX");
  const auto before = test_support::read_file(t.file("BILD.PCX"));
  t.type("C");
  run(t, {"BILD.PCX", "3", "19", "0", "3"});
  const auto after = test_support::read_file(t.file("BILD.PCX"));
  // With the 128 header bytes present, bytes 8 and 9 can be read. They hold the last column, low
  // byte first: 0x3F | 0x01 << 8 = 319, where the 32-pixel source would give 31.
  ASSERT_GE(after.size(), 128u);
  EXPECT_NE(after, before);
  EXPECT_EQ(after[8] | (after[9] << 8), 319) << "the whole 320-pixel screen was saved";
}

TEST(Conversion, ConvertedPictureShowsAgain) {
  TestPc t;
  put_small_pcx(t, "BILD.PCX");
  t.type("C");
  run(t, {"BILD.PCX", "3", "19", "0", "6"});
  // Only the OGF goes to the second machine, so what it shows cannot come from the PCX.
  TestPc u;
  std::filesystem::copy_file(t.file("BILD.OGF"), u.file("BILD.OGF"));
  run(u, {"BILD.OGF", "6", "19"});
  EXPECT_EQ(u.host.shown, Names{"BILD.OGF"});
}

TEST(Conversion, COnAPassedOverEntrySavesUnderTheEarlierName) {
  TestPc t;
  put_small_pcx(t, "A.PCX");
  put_small_pcx(t, "B.PCX");
  RemovingHost host;
  host.gone = t.file("B.PCX");
  t.pc->set_host(&host);
  // B.PCX is gone once the first wait starts. C saves A.OGF and leaves that name in KONFILE, Enter
  // moves on to the missing entry, and the second C finds KONFILE unchanged.
  t.type("C\rC");
  run(t, {"*.PCX", "3", "19", "0", "6"});
  EXPECT_EQ(files_in(t), (Names{"A.OGF", "A.PCX"})) << "KONFILE A.OGF was saved again";
}

TEST(Conversion, PatternWithADirectoryShowsAndConvertsThere) {
  for (const std::string pattern : {"pics/*.PCX", "pics\\*.PCX", "PICS\\A.PCX"}) {
    TestPc t;
    std::filesystem::create_directory(t.file("pics"));
    put_small_pcx(t, "pics/A.PCX");
    t.type("C");
    run(t, {pattern, "3", "19", "0", "6"});
    EXPECT_EQ(t.host.shown, Names{"A.PCX"}) << pattern;
    EXPECT_TRUE(std::filesystem::exists(t.file("pics/A.OGF"))) << pattern;
    EXPECT_EQ(files_in(t), Names{"pics"}) << pattern;
  }
}

TEST(Conversion, AbsolutePatternShowsAndConvertsThere) {
  TestPc t;
  test_support::TempDir elsewhere;
  // A.PCX stays in the program's own directory as a decoy: it fits *.PCX too, so showing it would
  // mean the directory part was lost.
  put_small_pcx(t, "A.PCX");
  std::filesystem::copy_file(t.file("A.PCX"), elsewhere / "B.PCX");
  t.type("C");
  run(t, {(elsewhere.path() / "*.PCX").string(), "3", "19", "0", "6"});
  EXPECT_EQ(t.host.shown, Names{"B.PCX"});
  EXPECT_TRUE(std::filesystem::exists(elsewhere / "B.OGF"));
  EXPECT_EQ(files_in(t), Names{"A.PCX"});
}

TEST(Batch, EveryPictureIsShownAndConvertedWithoutWaiting) {
  TestPc t;
  put_small_pcx(t, "A.PCX");
  put_small_pcx(t, "B.PCX");
  run(t, {"*.PCX", "3", "19", "0", "6"}, true);
  EXPECT_TRUE(t.host.waits.empty());
  EXPECT_EQ(t.host.shown, (Names{"A.PCX", "B.PCX"}));
  EXPECT_EQ(files_in(t), (Names{"A.OGF", "A.PCX", "B.OGF", "B.PCX"}));
  EXPECT_EQ(t.pc->memory().read8(0x40, 0x49), 3);
}

TEST(Batch, APassedOverEntryLeavesTheEarlierConversionAlone) {
  TestPc t;
  put_small_pcx(t, "A.PCX");
  put_small_pcx(t, "B.PCX");
  struct RemoveB : test_support::ScriptHost {
    std::filesystem::path b;
    void picture_read(platform::Machine& pc, const frontend::PictureStep& step, bool answer) override {
      std::filesystem::remove(b);
      ScriptHost::picture_read(pc, step, answer);
    }
  } host;
  host.b = t.file("B.PCX");
  t.pc->set_host(&host);
  // run reports to t.host unless told otherwise, so the same host is given both to the machine and
  // as the report.
  run(t, {"*.PCX", "3", "19", "0", "6"}, true, &host);
  const auto a_ogf = test_support::read_file(t.file("A.OGF"));
  TestPc u;
  put_small_pcx(u, "A.PCX");
  run(u, {"A.PCX", "3", "19", "0", "6"}, true);
  EXPECT_EQ(a_ogf, test_support::read_file(u.file("A.OGF")));
}

}  // namespace
