// Faults of a user's machine, run end to end: a run killed while it converts, two runs in one
// directory, a full disk and a read-only directory, a file that changes while it is shown, a
// pattern matching more files than the list holds, and names a shell would interpret.
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "e2e_support.h"
#include "platform/dos/names.h"
#include "support/child_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, Bytes>;  // path below the directory -> contents

using Faults = Run;

// Every regular file under the directory with its contents.
Files files_under(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = test_support::read_file(e.path());
  }
  return files;
}

// Every regular file under the directory with its size and a hash of its contents.
using Listing = std::map<std::string, std::string>;
Listing listing(const fs::path& dir) {
  Listing out;
  for (const auto& [name, bytes] : files_under(dir)) {
    out[name] = std::to_string(bytes.size()) + " bytes, hash " +
                std::to_string(std::hash<std::string_view>{}(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  return out;
}

// The temporary files of saves (hidden from DOS) under the directory.
Names temporaries(const fs::path& dir) {
  Names found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(platform::dos::kTemporaryPrefix)) found.push_back(name);
  }
  return found;
}

std::unique_ptr<test_support::ChildProcess> start_mavrok(const fs::path& dir, const std::vector<std::string>& args) {
  return std::make_unique<test_support::ChildProcess>(fs::absolute(test_support::mavrok_binary()), args, dir);
}

// The files a run leaves, made in a directory of their own from copies of the pictures.
Files converted(const Files& pictures, const std::vector<std::string>& args) {
  test_support::TempDir dir;
  for (const auto& [name, bytes] : pictures) test_support::write_file(dir / name, bytes);
  const auto r = test_support::run_mavrok(args, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Files made = files_under(dir.path());
  for (const auto& [name, bytes] : pictures) made.erase(name);
  return made;
}

int kill_rounds() {
  const char* rounds = std::getenv("MAVROK_KILL_ROUNDS");
  return rounds ? std::max(1, std::atoi(rounds)) : 25;
}

// Killed at random moments of a batch that converts every picture onto an existing file (and
// saves a PNG copy of each), the run leaves each target either as it was or whole and new, and
// each copy whole or absent. scripts/kill-conversions.sh runs this for hundreds of rounds
// (MAVROK_KILL_ROUNDS).
TEST_F(Faults, AConversionKilledAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
  Files pictures;
  for (int i = 0; i < 8; ++i) {
    const std::string name = std::string("P").append(std::to_string(i)).append(".PCX");
    put_pcx(name, i * 25, 320, 200);
    pictures[name] = test_support::read_file(file(name));
  }
  const std::vector<std::string> args = {"--display=none", "--batch", "--png=png", "*.PCX", "3", "19", "0", "6"};
  const auto started = Clock::now();
  const Files whole = converted(pictures, args);  // the OGF files and their PNG copies
  const auto run_time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  ASSERT_EQ(whole.size(), 2 * pictures.size());

  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> moment(0, long(run_time.count() * 5 / 4));
  int kept_old = 0, made_new = 0;
  size_t most_left = 0;
  for (int round = 0; round < kill_rounds(); ++round) {
    fs::remove_all(file("png"));
    for (const auto& [name, bytes] : whole) {
      if (name.ends_with(".OGF")) test_support::write_file(file(name), {'o', 'l', 'd', uint8_t(round)});
    }
    const long at = moment(rng);
    auto run = start_mavrok(dir.path(), args);
    std::this_thread::sleep_for(std::chrono::microseconds(at));  // the moment of the kill, drawn at random
    ::kill(run->pid(), SIGKILL);
    run->wait_exit(10000);
    most_left = std::max(most_left, temporaries(dir.path()).size());
    for (const auto& [name, bytes] : whole) {
      const bool png = name.ends_with(".png");
      if (png && !fs::exists(file(name))) continue;  // a copy not made yet
      const Bytes now = test_support::read_file(file(name));
      const bool old = !png && now == Bytes{'o', 'l', 'd', uint8_t(round)};
      ASSERT_TRUE(old || now == bytes) << name << " holds " << now.size() << " bytes after a kill at " << at
                                       << " us of round " << round << " (seed " << seed << ")";
      if (!png) (old ? kept_old : made_new) += 1;
    }
  }
  std::cout << kill_rounds() << " runs killed: " << kept_old << " targets kept their old contents, " << made_new
            << " were whole and new; at most " << most_left << " temporary files left at once\n";

  // What the killed runs left goes once it has lain there some minutes.
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (e.path().filename().string().starts_with(platform::dos::kTemporaryPrefix))
      fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  const auto r = mavrok(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(temporaries(dir.path()), Names{}) << "the next run removes what killed runs left";
  for (const auto& [name, bytes] : whole) EXPECT_EQ(test_support::read_file(file(name)), bytes) << name;
}

// Two runs converting in the same directory at the same time, onto the same names and onto
// names of their own: every file is whole.
TEST_F(Faults, TwoRunsConvertingInOneDirectoryLeaveWholeFiles) {
  Files pictures;
  for (const char* name : {"A1.PCX", "A2.PCX", "A3.PCX", "B1.PCX", "B2.PCX", "B3.PCX"}) {
    put_pcx(name, int(pictures.size()) * 30);  // small: a busy screen packs beyond what GX holds
    pictures[name] = test_support::read_file(file(name));
  }
  const std::vector<std::string> to_ogf = {"--display=none", "--batch", "*.PCX", "3", "19", "0", "6"};
  const Files ogf = converted(pictures, to_ogf);
  const Files gx_of_b = converted(pictures, {"--display=none", "--batch", "B*.PCX", "3", "19", "0", "7"});
  ASSERT_EQ(ogf.size(), 6u);
  ASSERT_EQ(gx_of_b.size(), 3u);
  for (int round = 0; round < 4; ++round) {
    auto first = start_mavrok(dir.path(), to_ogf), second = start_mavrok(dir.path(), to_ogf);
    EXPECT_EQ(first->wait_exit(60000), 0);
    EXPECT_EQ(second->wait_exit(60000), 0);
    for (const auto& [name, bytes] : ogf) EXPECT_EQ(test_support::read_file(file(name)), bytes) << name;

    auto a = start_mavrok(dir.path(), {"--display=none", "--batch", "A*.PCX", "3", "19", "0", "6"});
    auto b = start_mavrok(dir.path(), {"--display=none", "--batch", "B*.PCX", "3", "19", "0", "7"});
    EXPECT_EQ(a->wait_exit(60000), 0);
    EXPECT_EQ(b->wait_exit(60000), 0);
    for (const auto& [name, bytes] : gx_of_b) EXPECT_EQ(test_support::read_file(file(name)), bytes) << name;
    for (const auto& [name, bytes] : ogf) EXPECT_EQ(test_support::read_file(file(name)), bytes) << name;
  }
  EXPECT_EQ(temporaries(dir.path()), Names{});
}

// Two runs printing into one directory at once: every page gets a name of its own and is whole.
TEST_F(Faults, TwoRunsPrintingAtOnceKeepEveryPage) {
  put_pcx("A.PCX", 0, 320, 200);
  const std::vector<std::string> args = {"--display=none", "--keys=P,P,P,P,P,Esc", "A.PCX", "3", "19", "0"};
  for (int round = 0; round < 3; ++round) {
    auto first = start_mavrok(dir.path(), args), second = start_mavrok(dir.path(), args);
    EXPECT_EQ(first->wait_exit(60000), 0);
    EXPECT_EQ(second->wait_exit(60000), 0);
  }
  Names pages;
  for (const std::string& name : files()) {
    if (!name.starts_with("PRINT")) continue;
    pages.push_back(name);
    EXPECT_TRUE(host::read_png(file(name))) << name;
  }
  EXPECT_EQ(pages.size(), 30u);
  EXPECT_EQ(temporaries(dir.path()), Names{});
}

// A small file system of its own, mounted over a directory (needs root); unmounted with the
// object.
class Tmpfs {
 public:
  Tmpfs(const fs::path& at, size_t bytes) : at_(at) {
    const std::string size = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted() const { return mounted_; }
  bool make_read_only() const {
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }
  // Takes every free block, so that the next byte written finds the disk full.
  void fill() const {
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::vector<char> block(4096, 'f');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {}
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

platform::Frame modern_picture() {
  platform::Frame frame = platform::Frame::blank(64, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) frame.set(x, y, platform::Rgb{uint8_t(x * 4), uint8_t(y * 6), 128});
  }
  return frame;
}

struct DiskCase {
  const char* what;
  std::vector<std::string> args;
};

// A full disk or a read-only directory: every save fails, and says so in the exit status, and
// not one file is made, cut short or changed. Writers of the DOS program and the host alike.
TEST_F(Faults, AFullDiskOrAReadOnlyDirectoryChangesNoFile) {
  const DiskCase cases[] = {
      {"a batch conversion", {"--display=none", "--batch", "*.PCX", "3", "19", "0", "6"}},
      {"--png", {"--display=none", "--batch", "--png=png", "*.PCX", "3", "19"}},
      {"--screenshots", {"--display=none", "--screenshots=shots", "--keys=Enter", "*.PCX", "3", "19", "0"}},
      {"P", {"--display=none", "--keys=P,p,Esc", "A.PCX", "3", "19", "0"}},
      {"--to-png", {"--to-png=out", "A.PCX", "B.PCX", "M.png"}},
      {"--thumbnail", {"--thumbnail=32", "A.PCX", "B.OGF"}},
      {"--make", {"--make=3", "--mode=19", "M.png"}},
  };
  const Bytes old_ogf = {'o', 'l', 'd'};
  for (const bool read_only : {false, true}) {
    for (const DiskCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (read_only ? " in a read-only directory" : " on a full disk"));
      test_support::TempDir dir;
      Tmpfs disk(dir.path(), 256 * 1024);
      if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs (not root?)";
      test_support::write_file(dir / "A.PCX", test_support::pcx_8bit(test_support::test_picture_8bit(64, 40, 0)));
      test_support::write_file(dir / "B.PCX", test_support::pcx_8bit(test_support::test_picture_8bit(64, 40, 9)));
      test_support::write_file(dir / "B.OGF", old_ogf);
      test_support::write_file(dir / "PRINT001.PNG", old_ogf);
      ASSERT_TRUE(host::write_png(dir / "M.png", modern_picture()));
      if (read_only) {
        ASSERT_TRUE(disk.make_read_only());
      } else {
        disk.fill();
      }
      const Listing before = listing(dir.path());
      const auto r = test_support::run_mavrok(c.args, dir.path());
      EXPECT_FALSE(r.timed_out);
      EXPECT_GE(r.exit_code, 0) << "ended by a signal";
      EXPECT_NE(r.exit_code, 0) << "a write that failed reported as success: " << r.err;
      EXPECT_EQ(listing(dir.path()), before);
      EXPECT_EQ(temporaries(dir.path()), Names{});
    }
  }
}

// A picture that grows, shrinks, is cut to nothing or replaced while the viewer goes back and
// forth over it: every key wait comes, and the run ends as usual.
TEST_F(Faults, AFileChangingWhileShownNeverBreaksTheRun) {
  put_pcx("A.PCX", 0, 320, 200);
  put_pcx("B.PCX", 40, 320, 200);
  const Bytes whole = test_support::read_file(file("A.PCX"));
  const Bytes other = test_support::pcx_8bit(test_support::test_picture_8bit(100, 60, 7));
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (unsigned step = 0; !stop; ++step) {
      std::error_code ec;
      switch (step % 5) {
        case 0: test_support::write_file(file("A.PCX"), whole); break;  // cut to nothing, then grows
        case 1: fs::resize_file(file("A.PCX"), whole.size() / 3, ec); break;
        case 2: fs::resize_file(file("A.PCX"), whole.size() * 2, ec); break;  // grows past its end
        case 3:
          test_support::write_file(file("new"), other);
          fs::rename(file("new"), file("A.PCX"), ec);
          break;
        case 4: fs::resize_file(file("A.PCX"), 0, ec); break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));  // the pace of the changes
    }
  });
  std::string keys = "Enter";
  for (int i = 0; i < 60; ++i) keys += ",Backspace,Enter";
  const auto r = mavrok({"--display=none", "--screenshots=shots", "--keys=" + keys, "*.PCX", "3", "19", "0"});
  stop = true;
  changer.join();
  EXPECT_FALSE(r.timed_out);
  EXPECT_GE(r.exit_code, 0) << "ended by a signal: " << r.err;
  EXPECT_GE(shots().size(), 121u) << "a screenshot at every key wait";
}

// More matching files than the list holds: the first 4096 in directory order are shown, in that
// order.
TEST_F(Faults, APatternMatchingFiveThousandFilesKeepsTheFirst4096InOrder) {
  const Bytes pcx = test_support::pcx_8bit(test_support::test_picture_8bit(8, 8, 0));
  std::vector<int> numbers(5000);
  for (int i = 0; i < 5000; ++i) numbers[size_t(i)] = i;
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(5));  // made in no particular order
  auto name_of = [](int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.PCX", i);
    return std::string(name);
  };
  for (int i : numbers) test_support::write_file(file(name_of(i)), pcx);
  const auto r =
      mavrok({"--display=none", "--batch", "*.PCX", "3", "19"}, {.timeout_s = 300, .errors_on_terminal = true});
  EXPECT_EQ(r.exit_code, 0);
  // The progress line names each picture: "Bild N/4096: NAME".
  std::vector<std::string> shown;
  for (size_t at = 0; (at = r.err.find("Bild ", at)) != std::string::npos; ++at) {
    const size_t colon = r.err.find(": ", at), end = r.err.find_first_of("\r\x1b\n", colon + 2);
    if (colon == std::string::npos || end == std::string::npos) break;
    EXPECT_EQ(r.err.substr(at + 5, colon - at - 5), std::to_string(shown.size() + 1) + "/4096");
    shown.push_back(r.err.substr(colon + 2, end - colon - 2));
  }
  ASSERT_EQ(shown.size(), 4096u);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(shown[size_t(i)], name_of(i));
}

// Names with spaces, shell metacharacters, leading dashes, newlines and bytes beyond ASCII: found
// by the pattern and named directly, shown and converted, none of them interpreted.
TEST_F(Faults, NamesAShellWouldInterpretAreTakenAsTheyStand) {
  const Names names = {"a b.pcx",
                       "-x.pcx",
                       "--y.pcx",
                       "$(touch PWNED).pcx",
                       "`touch PWNED`.pcx",
                       "a;b&c|d.pcx",
                       "\xc3\xa9t\xc3\xa9.pcx",
                       "new\nline.pcx",
                       "'q\"\\.pcx",
                       "*.pcx",
                       "<x>.pcx"};
  for (size_t i = 0; i < names.size(); ++i) put_pcx(names[i], int(i) * 10);
  const auto all = mavrok({"--display=none", "--batch", "--png=png", "*.PCX", "3", "19", "0", "6"});
  EXPECT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(test_support::list_dir(file("png")).size(), names.size());
  Names ogf;
  for (const std::string& name : files()) {
    if (name.ends_with(".OGF") || name.ends_with(".ogf")) ogf.push_back(name);
  }
  EXPECT_EQ(ogf.size(), names.size()) << all.err;
  for (const std::string& name : names) {
    if (name.find_first_of("*\\") != std::string::npos) continue;  // as a word, a pattern or a path
    const auto one = mavrok({"--display=none", "--batch", "--png=one", "--", name, "3", "19"});
    EXPECT_EQ(one.exit_code, 0) << name << ": " << one.err;
  }
  EXPECT_EQ(test_support::list_dir(file("one")).size(), names.size() - 2);
  EXPECT_FALSE(fs::exists(file("PWNED")));
  std::istringstream lines(all.err);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line.starts_with("mavrok: ")) << line;
}

}  // namespace
}  // namespace e2e
