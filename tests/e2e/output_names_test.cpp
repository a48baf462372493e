// Output names in a folder that others write in: a symbolic link planted at the name of any file
// the program writes gives way to the new file, and the file it points to keeps its contents. In
// a sticky world-writable folder, run as a plain user, another user's link is not even replaced.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_support.h"
#include "platform/dos/names.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct OutputName {
  const char* what;
  std::vector<std::string> args;
  std::string written;  // the name the run writes, where the link is planted
};

const OutputName kOutputNames[] = {
    {"--to-png", {"--to-png=.", "GAME.PCX"}, "GAME.png"},
    {"--thumbnail", {"--thumbnail=32", "GAME.PCX", "thumb.png"}, "thumb.png"},
    {"--png", {"--display=none", "--batch", "--png=copies", "GAME.PCX", "3", "19"}, "copies/GAME.png"},
    {"--screenshots", {"--display=none", "--screenshots=shots", "GAME.PCX", "3", "19", "0"}, "shots/0001.png"},
    {"a conversion", {"--display=none", "--batch", "GAME.PCX", "3", "19", "0", "6"}, "GAME.OGF"},
    {"a conversion onto small letters", {"--display=none", "--batch", "GAME.PCX", "3", "19", "0", "6"}, "game.ogf"},
    {"--make", {"--make=3", "--mode=19", "--batch", "photo.png"}, "PHOTO.PCX"},
    {"--make --out", {"--make=6", "--mode=19", "--batch", "--out=made", "photo.png"}, "made/photo.ogf"},
};

const std::vector<uint8_t> kThesis = {'t', 'h', 'e', 's', 'i', 's'};

struct OutputNames : Run {
  // The pictures in the folder, and a file of the user's elsewhere that the links point to.
  void put_pictures(const fs::path& folder) const {
    test_support::write_file(folder / "GAME.PCX", test_support::pcx_8bit(test_support::test_picture_8bit(64, 40, 3)));
    platform::Frame photo = platform::Frame::blank(48, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) photo.set(x, y, {uint8_t(x * 5), uint8_t(y * 8), 90});
    ASSERT_TRUE(host::write_png(folder / "photo.png", photo));
  }
  fs::path put_thesis() const {
    fs::create_directories(file("home"));
    test_support::write_file(file("home") / "thesis.tex", kThesis);
    return file("home") / "thesis.tex";
  }
  static bool is_link(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }
  static bool is_plain_file(const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)); }
  static Names temporaries_under(const fs::path& dir) {
    Names found;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.path().filename().string().starts_with(platform::dos::kTemporaryPrefix)) found.push_back(e.path());
    }
    return found;
  }
};

TEST_F(OutputNames, ALinkAtAnyOutputNameGivesWayAndItsTargetKeepsItsContents) {
  for (const OutputName& c : kOutputNames) {
    SCOPED_TRACE(c.what);
    test_support::TempDir folder;
    put_pictures(folder.path());
    const fs::path thesis = put_thesis();
    const fs::path written = folder.path() / c.written;
    fs::create_directories(written.parent_path());
    fs::create_symlink(thesis, written);
    const auto r = test_support::run_mavrok(c.args, folder.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test_support::read_file(thesis), kThesis);
    EXPECT_TRUE(is_plain_file(written));
    EXPECT_GT(fs::file_size(written), 0u);
    EXPECT_EQ(temporaries_under(folder.path()), Names{});
  }
}

// P takes the first free PRINTnnn.PNG: a link there is passed over, as any taken name is.
TEST_F(OutputNames, PrintPassesOverALink) {
  put_pictures(dir.path());
  const fs::path thesis = put_thesis();
  fs::create_symlink(thesis, file("PRINT001.PNG"));
  fs::create_symlink(file("home") / "later.tex", file("print002.png"));
  const auto r = mavrok({"--display=none", "--keys=P,Esc", "GAME.PCX", "3", "19", "0"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("printed to PRINT003.PNG"), std::string::npos) << r.err;
  EXPECT_TRUE(is_link(file("PRINT001.PNG")) && is_link(file("print002.png")));
  EXPECT_TRUE(is_plain_file(file("PRINT003.PNG")));
  EXPECT_EQ(test_support::read_file(thesis), kThesis);
  EXPECT_FALSE(fs::exists(file("home") / "later.tex"));
}

// A plain user works in a sticky folder open to everyone (/tmp, a shared project folder), where
// another user has planted links to the user's own file under the names the runs write. The
// sticky bit lets nobody but their owner replace them, so each write fails, and says so; the
// user's file keeps its contents, and P prints beside the link.
TEST_F(OutputNames, InAStickyFolderAnotherUsersLinksAreNeitherFollowedNorReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two plain users (the one planting, the one running)";
  constexpr uid_t kUser = 65534, kPlanter = 65533;  // nobody, and a user id of no one's
  fs::permissions(dir.path(), fs::perms(0755));
  const fs::path shared = file("shared"), thesis = put_thesis();
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  put_pictures(shared);
  for (const fs::path& p : {file("home"), thesis, shared / "GAME.PCX", shared / "photo.png"})
    ASSERT_EQ(::chown(p.c_str(), kUser, kUser), 0);
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"--to-png=.", "GAME.PCX"}, "GAME.png"},
      {{"--thumbnail=32", "GAME.PCX", "thumb.png"}, "thumb.png"},
      {{"--display=none", "--batch", "GAME.PCX", "3", "19", "0", "6"}, "game.ogf"},
      {{"--make=3", "--mode=19", "--batch", "photo.png"}, "PHOTO.PCX"},
  };
  for (const std::string& name :
       {std::string("PRINT001.PNG"), runs[0].second, runs[1].second, runs[2].second, runs[3].second}) {
    fs::create_symlink(thesis, shared / name);
    ASSERT_EQ(::lchown((shared / name).c_str(), kPlanter, kPlanter), 0);
  }
  for (const auto& [args, written] : runs) {
    SCOPED_TRACE(written);
    const auto r = test_support::run_mavrok(args, shared, {.unprivileged = true});
    if (!ran_unprivileged(r)) GTEST_SKIP() << "cannot run as the user nobody";
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("not permitted"), std::string::npos) << "the sticky folder's answer: " << r.err;
    EXPECT_TRUE(is_link(shared / written));
  }
  const auto print = test_support::run_mavrok({"--display=none", "--keys=P,Esc", "GAME.PCX", "3", "19", "0"}, shared,
                                              {.unprivileged = true});
  EXPECT_EQ(print.exit_code, 0) << print.err;
  struct stat st {};
  ASSERT_EQ(::lstat((shared / "PRINT002.PNG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_TRUE(is_link(shared / "PRINT001.PNG"));
  EXPECT_EQ(test_support::read_file(thesis), kThesis);
  EXPECT_EQ(temporaries_under(shared), Names{});
}

}  // namespace
}  // namespace e2e
