/*
 * Checks how names are cut down to DOS's eight plus three characters, matched against wildcards
 * and handed out to host files whose own names do not fit. The early tests work on plain strings
 * through parse_dos_name, matches and assign_dos_names. The DosPaths tests put real files in a
 * host directory and question a HostDirectories object, which keeps a table of names for a
 * directory between calls. Because of that table, order matters: after files change, a test calls
 * forget or changed before it looks again, and changed needs the answer that current gave before
 * the change.
 */
#include "platform/dos/names.h"

#include <gtest/gtest.h>

#include <chrono>

#include "dos_fixture.h"
#include "platform/dos/calls.h"

namespace platform::dos {
namespace {

// Parses text that a test expects to be valid. A gtest ASSERT cannot be used in a function that
// returns a value, so a failed parse is recorded by EXPECT and an empty name is handed on instead
// of dereferencing an empty optional.
FcbName fcb(std::string_view text, bool wildcards) {
  std::optional<FcbName> f = parse_dos_name(text, wildcards);
  EXPECT_TRUE(f) << text;
  return f.value_or(FcbName{});
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(DosWildcards, MatchEightThreeNamesAsDosDoes) {
  const MatchCase cases[] = {
      {"*.*", "BILD.PCX", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "BILD.PCX", false},
      {"*.", "README", true},
      {"*.", "BILD.PCX", false},
      {"*.PCX", "BILD.PCX", true},
      {"*.pcx", "BILD.PCX", true},
      {"*.PCX", "BILD.PC", false},
      {"B*.PCX", "BILD.PCX", true},
      {"B*.PCX", "ABILD.PCX", false},
      {"BI*D.PCX", "BIXX.PCX", true},
      {"?.PCX", "A.PCX", true},
      {"?.PCX", "AB.PCX", false},
      {"A?.PCX", "A.PCX", true},
      {"BILD?.*", "BILD1.GX1", true},
      {"BILD?.*", "BILD12.GX1", false},
      {"*.P?X", "BILD.PCX", true},
      {"*.P?", "BILD.P", true},
      {"*.P?", "BILD.PCX", false},
      {"BILD.PCX", "BILD.PCX", true},
      {"bild.pcx", "BILD.PCX", true},
      {"BILD.PCX", "BILD.PCXX", true},
      {"BILD", "BILD.PCX", false},
      {"????????.???", "X.Y", true},
      {"BILDERSAMMLUNG.PCX", "BILDERSA.PCX", true},
  };
  for (const MatchCase& c : cases) {
    std::optional<FcbName> name = parse_dos_name(c.name, false);
    // Must be ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(matches(fcb(c.pattern, true), *name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(DosNames, ParseRefusesWhatDosRefuses) {
  // Wildcards are allowed here, the more lenient mode, so each refusal comes from the name itself:
  // no base, a second dot, a space or a forbidden character.
  for (const char* bad : {"", ".PCX", "A.B.C", "A B.PCX", "A+B", "A;B", "A\"B", "A,B", "A=B", "A[B]"}) {
    EXPECT_FALSE(parse_dos_name(bad, true)) << bad;
  }
  EXPECT_FALSE(parse_dos_name("BILD*.PCX", false));  // wildcards only where a pattern is wanted
  EXPECT_EQ(fcb("bild.pcx", false).to_string(), "BILD.PCX");
  EXPECT_EQ(fcb("README.", false).to_string(), "README");
  // Overlong parts are cut, not refused: eight characters of the base and three of the extension
  // stay.
  EXPECT_EQ(fcb("verylongname.jpeg", false).to_string(), "VERYLONG.JPE");
  EXPECT_EQ(fcb("B*XYZ.P*", true).to_string(), "B???????.P??");
}

TEST(DosNames, ExactNamesAreValidEightThreeNamesInAnyCase) {
  // Unlike parse_dos_name, exact_dos_name cuts nothing and forgives nothing: nine characters in
  // the base, four in the extension or a trailing dot are refused, though the parser takes
  // "README.".
  for (const char* ok : {"BILD.PCX", "bild.pcx", "Bild.Pcx", "A", "12345678.123", "A~1.B", "$#!.{}"}) {
    EXPECT_TRUE(exact_dos_name(ok)) << ok;
  }
  for (const char* no : {"123456789.PCX", "A.PCXX", "A.", ".A", "A.B.C", "A B", "\xC3\x84.PCX", "a+b.pcx", ""}) {
    EXPECT_FALSE(exact_dos_name(no)) << no;
  }
}

// Sorts the result by host name in byte order, capitals before small letters, so the expected
// lists below do not depend on the order assign_dos_names returns, which is by DOS name.
std::vector<std::pair<std::string, std::string>> named(std::vector<std::string> host) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const NamedEntry& e : assign_dos_names(std::move(host))) out.emplace_back(e.host_name, e.dos_name.to_string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DosNames, AliasesForHostNamesThatAreNoEightThreeNames) {
  using P = std::pair<std::string, std::string>;
  // An alias drops the characters DOS forbids, keeps up to six of the rest, then adds a tilde and
  // a number; the extension is cut to three. Only the last dot starts an extension, so a.b.c gives
  // AB~1.C, and a leading dot starts none, so .profile gives PROFIL~1. When nothing of the base is
  // left, as with +++.x, FILE stands in.
  EXPECT_EQ(named({"bild.pcx", "verylongname.pcx", "my file.pcx", "a.b.c", "photo.jpeg", ".profile", "\xC3\x84rger.pcx",
                   "+++.x", "README"}),
            (std::vector<P>{{"+++.x", "FILE~1.X"},
                            {".profile", "PROFIL~1"},
                            {"README", "README"},
                            {"a.b.c", "AB~1.C"},
                            {"bild.pcx", "BILD.PCX"},
                            {"my file.pcx", "MYFILE~1.PCX"},
                            {"photo.jpeg", "PHOTO~1.JPE"},
                            {"verylongname.pcx", "VERYLO~1.PCX"},
                            {"\xC3\x84rger.pcx", "RGER~1.PCX"}}));
}

// BILD~1.PCX is a host file here, so number 1 is taken for this stem and extension and the two
// leftover spellings get 2 and 3, again in byte order: Bild before bild.
TEST(DosNames, NamesThatDifferOnlyInCaseGetOneAliasEach) {
  using P = std::pair<std::string, std::string>;
  // The first in byte order keeps the name itself; an alias never takes a name a host file has.
  EXPECT_EQ(named({"bild.pcx", "BILD.PCX", "Bild.pcx", "BILD~1.PCX"}), (std::vector<P>{{"BILD.PCX", "BILD.PCX"},
                                                                                       {"BILD~1.PCX", "BILD~1.PCX"},
                                                                                       {"Bild.pcx", "BILD~2.PCX"},
                                                                                       {"bild.pcx", "BILD~3.PCX"}}));
}

TEST(DosNames, TheNamesOfOneLongBaseShareTheirAliasNumber) {
  using P = std::pair<std::string, std::string>;
  // The number belongs to the long base, not to the single file: both 1995 names get 1 and both
  // 2000 names get 2, whatever the extension. HOLIDA~1.TXT does not block number 1, because only a
  // full clash, extension included, counts. holiday.pcx fits into eight characters and needs no
  // alias.
  EXPECT_EQ(named({"holiday photo 1995.pcx", "holiday photo 2000.pcx", "holiday photo 2000.ogf", "Holiday Photo 1995.GX1",
                   "holiday.pcx", "HOLIDA~1.TXT"}),
            (std::vector<P>{{"HOLIDA~1.TXT", "HOLIDA~1.TXT"},
                            {"Holiday Photo 1995.GX1", "HOLIDA~1.GX1"},  // case aside, one base
                            {"holiday photo 1995.pcx", "HOLIDA~1.PCX"},
                            {"holiday photo 2000.ogf", "HOLIDA~2.OGF"},
                            {"holiday photo 2000.pcx", "HOLIDA~2.PCX"},
                            {"holiday.pcx", "HOLIDAY.PCX"}}));
  // An alias never takes a host file's own name: the name whose alias would gets a number of its own.
  EXPECT_EQ(named({"HOLIDA~1.PCX", "holiday photo.pcx", "holiday photo.ogf"}),
            (std::vector<P>{{"HOLIDA~1.PCX", "HOLIDA~1.PCX"}, {"holiday photo.ogf", "HOLIDA~1.OGF"},
                            {"holiday photo.pcx", "HOLIDA~2.PCX"}}));
  // Two names of one base whose aliases would be the same: the second gets a number of its own.
  EXPECT_EQ(named({"My Photo.pcx", "my photo.pcx", "my photo.ogf"}),
            (std::vector<P>{{"My Photo.pcx", "MYPHOT~1.PCX"}, {"my photo.ogf", "MYPHOT~1.OGF"},
                            {"my photo.pcx", "MYPHOT~2.PCX"}}));
}

// All twelve names share the stem PICTUR. From number 10 on, the tilde and two digits take three
// places, so only five letters fit into the eight: PICTUR~9, then PICTU~10.
TEST(DosNames, TheTenthAliasShortensItsStem) {
  std::vector<std::string> host;
  for (int i = 0; i < 12; ++i) host.push_back("picture_" + std::to_string(100 + i) + ".pcx");
  std::vector<NamedEntry> entries = assign_dos_names(host);
  ASSERT_EQ(entries.size(), 12u);
  std::vector<std::string> dos;
  for (const NamedEntry& e : entries) dos.push_back(e.dos_name.to_string());
  EXPECT_EQ(dos.front(), "PICTUR~1.PCX");
  EXPECT_EQ(dos.back(), "PICTU~12.PCX");  // by DOS name: R before ~
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const NamedEntry& a, const NamedEntry& b) { return a.dos_name < b.dos_name; }));
  // adjacent_find compares neighbours only, so equal names must first be brought together; finding
  // none proves all twelve differ.
  std::sort(dos.begin(), dos.end());
  EXPECT_EQ(std::adjacent_find(dos.begin(), dos.end()), dos.end());
  EXPECT_NE(std::find(dos.begin(), dos.end(), "PICTUR~9.PCX"), dos.end());
  EXPECT_NE(std::find(dos.begin(), dos.end(), "PICTU~12.PCX"), dos.end());
}

// gtest builds a new fixture object for each test, so dir_ is constructed anew every time.
class DosPaths : public ::testing::Test {
 protected:
  platform::testing::HostDir dir_;
};

TEST_F(DosPaths, ResolveDrivesDirectoriesAndDots) {
  dir_.put("Bilder/alt/x.pcx", "x");
  dir_.put("long directory name/y.pcx", "y");
  HostDirectories dirs(dir_.path());
  // For a case with an error, directory and last are not compared. last is the final component
  // just as typed, neither looked up nor expanded: X.PCX resolves although no such file is in the
  // root, and a trailing backslash leaves it empty.
  struct Case {
    const char* path;
    uint16_t error;
    std::filesystem::path directory;
    const char* last;
  };
  const auto root = dir_.path();
  const Case cases[] = {
      {"X.PCX", 0, root, "X.PCX"},
      {"C:X.PCX", 0, root, "X.PCX"},
      {"c:bilder\\ALT\\x.pcx", 0, root / "Bilder" / "alt", "x.pcx"},
      {"BILDER/alt/../ALT/./*.PCX", 0, root / "Bilder" / "alt", "*.PCX"},
      {"LONGDI~1\\Y.PCX", 0, root / "long directory name", "Y.PCX"},
      {"long directory name/Y.PCX", 0, root / "long directory name", "Y.PCX"},
      {"BILDER\\", 0, root / "Bilder", ""},
      {"D:X.PCX", error::kInvalidDrive, {}, ""},
      {"1:X.PCX", error::kInvalidDrive, {}, ""},
      {"NOWHERE\\X.PCX", error::kPathNotFound, {}, ""},
      {"BILDER\\ALT\\X.PCX\\Y", error::kPathNotFound, {}, ""},  // a file is no directory
      {"\\..\\X", error::kPathNotFound, {}, ""},
  };
  for (const Case& c : cases) {
    ResolvedPath p = dirs.resolve(c.path);
    EXPECT_EQ(p.error, c.error) << c.path;
    if (c.error != 0) continue;
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.last, c.last) << c.path;
  }
  // An absolute path starts at the host's root directory.
  ResolvedPath abs = dirs.resolve("C:" + root.string() + "/BILDER/X.PCX");
  EXPECT_EQ(abs.error, 0);
  EXPECT_EQ(abs.directory, root / "Bilder");
  // The last component need not exist, yet one of 300 characters is refused instead of being cut
  // to eight.
  EXPECT_EQ(dirs.resolve(std::string(300, 'A')).error, error::kPathNotFound);
}

TEST_F(DosPaths, TablesFollowChangesOfTheDirectory) {
  HostDirectories dirs(dir_.path());
  dir_.put("a.pcx", "a");
  // This first lookup reads the directory into the table, which is what the later forget has to
  // drop.
  ASSERT_TRUE(dirs.find(dir_.path(), "A.PCX"));
  EXPECT_FALSE(dirs.find(dir_.path(), "B.PCX"));
  dir_.put("b.pcx", "b");
  dirs.forget(dir_.path());
  const NamedEntry* b = dirs.find(dir_.path(), "b.PCX");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->host_name, "b.pcx");
  dir_.put(temporary_name(123, 4), "t");
  dirs.forget(dir_.path());
  // Three files are on disk, but the temporary one is left out of the table, so DOS programs do
  // not see it.
  EXPECT_EQ(dirs.entries(dir_.path())->size(), 2u);
}

TEST_F(DosPaths, ANewFileOfAnAliasTakesTheLongBase) {
  for (const char* name : {"holiday photo 1995.pcx", "Holiday Photo 2000.PCX", "nb 8bit.bw.pcx", ".profile", "BILD.PCX",
                           "bild.jpeg"}) {
    dir_.put(name, "x");
  }
  HostDirectories dirs(dir_.path());
  // The number picks the existing file whose base is reused. Capitals sort first, so "Holiday
  // Photo 2000.PCX" holds HOLIDA~1 and the 1995 file HOLIDA~2. Only the last extension is
  // replaced, as "nb 8bit.bw.ogf" shows, and an alias without an extension gives a host name
  // without one.
  const std::pair<const char*, const char*> cases[] = {
      {"HOLIDA~2.OGF", "holiday photo 1995.ogf"},  // in small letters, as the long name
      {"holida~2.gx1", "holiday photo 1995.gx1"},
      {"HOLIDA~1.OGF", "Holiday Photo 2000.OGF"},
      {"HOLIDA~1", "Holiday Photo 2000"},
      {"NB8BIT~1.OGF", "nb 8bit.bw.ogf"},
      {"PROFIL~1.PCX", ".profile.pcx"},
      {"BILD~1.OGF", "bild.ogf"},  // the alias of bild.jpeg
      {"BILD.OGF", "BILD.OGF"},    // short names as they are
      {"neu.pcx", "NEU.PCX"},
      {"HOLIDA~3.OGF", "HOLIDA~3.OGF"},  // no file has that alias
  };
  for (const auto& [dos_name, host_name] : cases) EXPECT_EQ(dirs.new_host_name(dir_.path(), dos_name), host_name);
  // No host name is made up for something that is not a DOS name at all, here one with a space and
  // one with a byte outside ASCII.
  EXPECT_EQ(dirs.new_host_name(dir_.path(), "A B.PCX"), std::nullopt);
  EXPECT_EQ(dirs.new_host_name(dir_.path(), "\xC4.PCX"), std::nullopt);
}

TEST_F(DosPaths, ALongNameExpectedTakesAnAliasNoFileHas) {
  dir_.put("my photo 2.pcx", "x");
  dir_.put("Old Photo.PCX", "x");
  HostDirectories dirs(dir_.path());
  // Sorted afresh, "my photo 1.pcx" would take MYPHOT~1.PCX, the alias of "my photo 2.pcx".
  const std::string alias = dirs.expect_long_name(dir_.path(), "my photo 1.pcx");
  EXPECT_EQ(alias, "MYPHOT~2.PCX");
  EXPECT_FALSE(dirs.find(dir_.path(), alias)) << alias;
  // The expectation is remembered: no file has this alias yet, but creating it now leads to the
  // long name announced before, not to a file called MYPHOT~2.PCX.
  EXPECT_EQ(dirs.new_host_name(dir_.path(), alias), "my photo 1.pcx");
  EXPECT_EQ(dirs.expect_long_name(dir_.path(), "my photo 2.ogf"), "MYPHOT~1.OGF") << "beside its base's names";
  EXPECT_EQ(dirs.expect_long_name(dir_.path(), "old photo.pcx"), "OLDPHO~1.PCX") << "the file there, case aside";
  EXPECT_EQ(dirs.expect_long_name(dir_.path(), "NEW.PCX"), "NEW.PCX");
  dir_.put("VERYLONG.PCX", "x");
  dirs.forget(dir_.path());
  EXPECT_EQ(dirs.expect_long_name(dir_.path(), "verylongname.pcx"), "VERYLO~1.PCX") << "not VERYLONG.PCX's";
}

// A conversion's long name put in place keeps the table as a fresh reading of the directory
// gives it, whichever names were there.
TEST_F(DosPaths, ALongNamePutInPlaceGivesTheNamesAFreshReadingGives) {
  // Chosen to collide: bases that differ only in case, one of nine characters, one with an inner
  // dot and one that already looks like an alias.
  const char* bases[] = {"ab cd", "Ab Cd", "ab cd 2", "ab", "abcdefgh1", "ab cd.x", "AB~1"};
  const char* extensions[] = {".pcx", ".PCX", ".ogf", ".jpeg", "", ".OGF"};
  uint32_t seed = 12345;
  // A small generator with a fixed start, so that a failing round can be repeated. The unsigned
  // arithmetic wraps by definition, and the division drops the low 16 bits, which repeat after
  // short cycles. The result lies between 0 and n - 1, so n must not be 0.
  const auto next = [&](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  for (int round = 0; round < 200; ++round) {
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    for (int i = 0; i < 6; ++i) dir_.put(std::string(bases[next(7)]) + extensions[next(6)], "x");
    HostDirectories dirs(dir_.path());
    // A copy, as the table itself changes below. It may hold fewer than six entries, because the
    // same name can be drawn twice.
    const std::vector<NamedEntry> before = *dirs.entries(dir_.path());
    const NamedEntry& source = before[next(uint32_t(before.size()))];
    const std::string dos_name = source.dos_name.to_string();
    // Without a dot, find returns npos and substr keeps the whole name, so AB becomes AB.GX1 just
    // as AB.PCX does.
    const std::string target = dos_name.substr(0, dos_name.find('.')) + ".GX1";
    if (dirs.find(dir_.path(), target)) continue;  // a replace
    const std::optional<std::string> placed = dirs.new_host_name(dir_.path(), target);
    ASSERT_TRUE(placed) << target;
    // Has to be asked before the file is written: the write changes the directory, and afterwards
    // nobody could tell whether the table had been up to date.
    const bool current = dirs.current(dir_.path());
    dir_.put(*placed, "new");
    dirs.changed(dir_.path(), current, *placed);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    const std::vector<NamedEntry> fresh = assign_dos_names(names);
    const std::vector<NamedEntry>& kept = *dirs.entries(dir_.path());
    // Both lists are walked with one index below, so a difference in size must end the test here.
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].host_name, fresh[i].host_name) << "round " << round << ", " << *placed;
      EXPECT_EQ(kept[i].dos_name.to_string(), fresh[i].dos_name.to_string()) << "round " << round << ", " << *placed;
    }
    // The name the program asked for leads to the new file again (a replace, when DOS shows it
    // under another name: ab.gx1 of ab.jpeg is AB.GX1).
    const NamedEntry* made = dirs.find(dir_.path(), target);
    // With ab.jpeg alone, the target AB~1.GX1 creates ab.gx1, which DOS then shows as AB.GX1. The
    // lookup of the target finds nothing, so new_host_name must lead to ab.gx1 once more.
    EXPECT_EQ(made ? made->host_name : dirs.new_host_name(dir_.path(), target).value_or(""), *placed)
        << "round " << round << ": " << target;
  }
}

// DOS's own saves keep a table that was current up to date without reading the directory again;
// a table that was not current is read again.
TEST_F(DosPaths, OwnChangesKeepACurrentTable) {
  HostDirectories dirs(dir_.path());
  dir_.put("b.pcx", "b");
  dir_.put("verylongname.pcx", "v");
  // Reads the table for the first time; without this there would be no current table to keep.
  ASSERT_EQ(dirs.entries(dir_.path())->size(), 2u);
  ASSERT_TRUE(dirs.current(dir_.path()));
  bool current = dirs.current(dir_.path());
  dir_.put("A.OGF", "a");
  dirs.changed(dir_.path(), current, "A.OGF");
  EXPECT_TRUE(dirs.current(dir_.path()));
  std::vector<std::string> names;
  for (const NamedEntry& e : *dirs.entries(dir_.path())) names.push_back(e.dos_name.to_string());
  EXPECT_EQ(names, (std::vector<std::string>{"A.OGF", "B.PCX", "VERYLO~1.PCX"}));

  // Made by someone else: the table no longer holds the directory (the time set apart, as the
  // clock may not have moved on since the last change).
  dir_.put("outside.pcx", "o");
  std::filesystem::last_write_time(dir_.path(),
                                   std::filesystem::last_write_time(dir_.path()) - std::chrono::seconds(5));
  current = dirs.current(dir_.path());
  EXPECT_FALSE(current);
  dir_.put("C.OGF", "c");
  dirs.changed(dir_.path(), current, "C.OGF");
  // changed was told of C.OGF only, so outside.pcx can be among the five only if the directory was
  // read again.
  EXPECT_EQ(dirs.entries(dir_.path())->size(), 5u);
}

TEST(TemporaryNames, NameTheirWriter) {
  EXPECT_EQ(temporary_owner(temporary_name(4321, 0xABCDEF)), 4321);
  // Only the exact form counts, so that a file with a merely similar name is not taken for a
  // temporary one: a leading zero in the owner, capital hex digits, 15 digits instead of 16 or
  // anything after them gives no owner.
  for (const char* other :
       {".~mavrok-", ".~mavrok-12", ".~mavrok-x-1", ".~mavrok--5-1", "mavrok-12-1", "A.PCX", ".~mavrok-4000000-notes",
        ".~mavrok-12-0123456789abcdef.bak", ".~mavrok-12-0123456789ABCDEF", ".~mavrok-012-0123456789abcdef",
        ".~mavrok-12-0123456789abcde"}) {
    EXPECT_EQ(temporary_owner(other), std::nullopt) << other;
  }
  EXPECT_TRUE(is_hidden_from_dos(temporary_name(1, 1)));
}

}  // namespace
}  // namespace platform::dos
