/*
 * Tests the program's frame: the usage text, the tables that turn a type number into an extension
 * and routines, the splitting of a pattern, and the file list that decides which pictures are
 * shown and in what order. Table and pattern functions are called directly; the rest goes through
 * run, with the results read from the script host's shown names and recorded waits.
 */
#include <gtest/gtest.h>

#include "frontend/mavrok.h"
#include "frontend/routines.h"
#include "frontend_run.h"
#include "platform/dos/calls.h"
#include "support/screen.h"

using frontend_test::put_small_pcx;
using frontend_test::run;
using test_support::TestPc;

namespace {

// The console output is compared with this text as a whole, so line breaks and the final newline
// count.
const char* const kUsage =
    "SYNTAX: >MAVROK <Dateiname> <Dateiart> [Videomodus] [Zeit] [neue Dateiart]\n"
    "Dateiname muss mit Dateinamenerweiterung angegeben werden !!!\n"
    "Beispiel: MAVROK BILD.PCX 3 16\n";

TEST(Mavrok, FewerThanThreeWordsWriteTheUsageAndNothingElse) {
  for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"BILD.PCX"}, {"BILD.PCX", "3"}}) {
    TestPc t;
    put_small_pcx(t, "BILD.PCX");
    const auto r = run(t, words);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(test_support::bios_mode(*t.pc), 3) << "no mode is set";
    EXPECT_TRUE(t.host.waits.empty());
    EXPECT_TRUE(t.host.shown.empty());
  }
}

TEST(Mavrok, TypeTableHoldsTheExtensionsInIndexOrder) {
  // The position is the type number, and convert takes the new extension from here; reordering the
  // table would change the names of saved files.
  const std::array<std::string, 8> expected{".SCN", ".PIC", ".IMG", ".PCX", ".XXX", ".XXX", ".OGF", ".GX1"};
  EXPECT_EQ(frontend::type_table(), expected);
}

TEST(Mavrok, RoutinesExistOnlyForTheSixTypeNumbers) {
  for (double type : {0.0, 1.0, 2.0, 3.0, 6.0, 7.0, 3.0000}) EXPECT_TRUE(frontend::routines_for(type)) << type;
  // Here 3.5 is not cut to 3, unlike the index into the type table, where 7.9 counts as 7.
  for (double type : {4.0, 5.0, 8.0, -1.0, 3.5, 255.0}) EXPECT_FALSE(frontend::routines_for(type)) << type;
}

TEST(Mavrok, DirectoryPartOfAPattern) {
  // The cut comes after the last slash, backslash or colon, and that character stays, so a file
  // name can be appended directly.
  const std::pair<std::string, std::string> cases[] = {
      {"*.PCX", ""},     {"pics/*.PCX", "pics/"},        {"C:\\BILDER\\*.PCX", "C:\\BILDER\\"},
      {"C:*.PCX", "C:"}, {"/tmp/x/BILD.PCX", "/tmp/x/"}, {"a\\b/c.pcx", "a\\b/"},
  };
  for (const auto& [pattern, dir] : cases) EXPECT_EQ(frontend::directory_part(pattern), dir) << pattern;
}

TEST(Mavrok, TheRoadOfOneRun) {
  TestPc t;
  put_small_pcx(t, "BILD.PCX");
  const auto r = run(t, {"BILD.PCX", "3", "19"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(t.host.waits.size(), 1u);
  EXPECT_EQ(t.host.waits[0].bios_mode, 0x13);
  EXPECT_EQ(t.host.shown, std::vector<std::string>{"BILD.PCX"});
  EXPECT_EQ(test_support::bios_mode(*t.pc), 3) << "the end sequence sets mode 3";
}

TEST(Mavrok, FileListTakesTheNamesInDosOrder) {
  TestPc t;
  // The files are created out of order, and NOTE.TXT holds a valid picture, so its name alone
  // keeps it out of the list.
  for (const char* name : {"C.PCX", "A.PCX", "B.PCX", "NOTE.TXT"}) put_small_pcx(t, name);
  t.type("\r\r\r");
  run(t, {"*.PCX", "3", "19"});
  EXPECT_EQ(t.host.shown, (std::vector<std::string>{"A.PCX", "B.PCX", "C.PCX"}));
}

TEST(Mavrok, LowercaseAndLongHostNamesAreShownByTheirDosNames) {
  TestPc t;
  put_small_pcx(t, "bild.pcx");
  put_small_pcx(t, "a long picture name.pcx");
  t.type("\r\r");
  run(t, {"*.PCX", "3", "19"});
  ASSERT_EQ(t.host.shown.size(), 2u);
  EXPECT_EQ(t.host.shown[1], "BILD.PCX");
  // The long name is shown in its short form with a tilde, and sorts before BILD.PCX.
  EXPECT_NE(t.host.shown[0].find('~'), std::string::npos) << t.host.shown[0];
}

TEST(Mavrok, FileListHoldsAtMost4096Names) {
  TestPc t;
  // This makes 4100 files, F10000 to F14099, four more than the list holds. The 4096th is 10000 +
  // 4095 = F14095; equal digit counts make name order the same as number order.
  for (int i = 10000; i < 14100; ++i) test_support::write_file(t.file(std::to_string(i).insert(0, 1, 'F')), {});
  // In text mode 3 the title stands in video memory; the empty files draw nothing.
  t.type_extended(platform::scan::kEnd);
  t.type("\r");
  run(t, {"F*", "3", "3"});
  ASSERT_EQ(t.host.waits.size(), 2u) << "End shows the 4096th name; Enter then ends the list";
  EXPECT_EQ(t.host.waits[0].rows[24], "          BILD: F10000");
  EXPECT_EQ(t.host.waits[1].rows[24], "          BILD: F14095");
}

}  // namespace
