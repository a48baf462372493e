/*
 * Exercises the emulated DOS over a real host directory: tests put files into dir_, make calls
 * through the dos:: wrappers or int21 with raw registers, then check results, the extended error
 * and the host files. File data passes through emulated memory, where put_data places it and
 * get_data fetches it. A created file grows in a temporary one and takes its name only when the
 * save ends complete, at the close, at program end or when the machine goes. Open handles, the
 * transfer area and overrides such as free space or memory top last within a test, so closes and
 * resets matter to the steps after them.
 */
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "dos_fixture.h"

namespace platform::testing {
namespace {

namespace error = dos::error;

// i * 7 alone would repeat every 256 bytes and hide a read from a wrong block. The i / 251 term
// shifts the pattern: byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF = 1.
Bytes counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + i / 251);
  return b;
}

// Bytes first to last (exclusive) of counting(n).
Bytes counting_part(size_t n, size_t first, size_t last) {
  Bytes all = counting(n);
  return Bytes(all.begin() + long(first), all.begin() + long(last));
}

// Takes the registers by value and returns what the call left in them, so a caller's own set
// changes only if it assigns the result.
Regs call(Machine& pc, Regs r) {
  pc.int21(r);
  return r;
}

// --- Files -------------------------------------------------------------------------------

TEST_F(DosTest, ReadsShortNearTheEndAndNothingAtTheEnd) {
  dir_.put("BILD.PCX", counting(1000));
  auto h = dos::open_read(pc(), "BILD.PCX");
  ASSERT_TRUE(h);
  EXPECT_GE(*h, Dos::kFirstFileHandle);
  FarPtr buf{DataArea::kSegment, 0x4000};
  EXPECT_EQ(dos::read(pc(), *h, buf, 600), 600);
  // 1000 - 600 = 400 bytes remain. A short read is a success with a smaller count, not an error.
  EXPECT_EQ(dos::read(pc(), *h, buf, 600), 400);
  EXPECT_EQ(get_data(buf, 400), counting_part(1000, 600, 1000));
  EXPECT_EQ(dos::read(pc(), *h, buf, 600), 0);
  // At the end even the largest count has to give 0, with no wrap in the position arithmetic.
  EXPECT_EQ(dos::read(pc(), *h, buf, 0xFFFF), 0);
  EXPECT_TRUE(dos::close(pc(), *h));
}

TEST_F(DosTest, NamesAreCaseInsensitiveAndCreateReplacesTheHostFile) {
  dir_.put("bild.ogf", "old");
  auto h = dos::open_read(pc(), "Bild.OGF");
  ASSERT_TRUE(h);
  dos::close(pc(), *h);
  h = dos::create(pc(), "BILD.OGF");
  ASSERT_TRUE(h);
  FarPtr data = put_data({'n', 'e', 'w', '!'});
  EXPECT_EQ(dos::write(pc(), *h, data, 4), 4);
  EXPECT_TRUE(dos::close(pc(), *h));
  // The replaced file keeps the spelling it has on the host, and no second file in capitals
  // appears beside it.
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"bild.ogf"});
  EXPECT_EQ(dir_.text("bild.ogf"), "new!");

  h = dos::create(pc(), "neu.pcx");  // a new file gets its DOS name in capitals
  ASSERT_TRUE(h);
  EXPECT_EQ(dos::write(pc(), *h, data, 1), 1);
  dos::close(pc(), *h);
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"NEU.PCX", "bild.ogf"}));
}

TEST_F(DosTest, SeeksWithThirtyTwoBitPositions) {
  dir_.put("BIG.SCN", counting(200000));
  auto h = dos::open_read(pc(), "BIG.SCN");
  ASSERT_TRUE(h);
  EXPECT_EQ(dos::seek(pc(), *h, dos::kSeekEnd, 0), 200000u);
  EXPECT_EQ(dos::seek(pc(), *h, dos::kSeekEnd, -769), 200000u - 769);
  EXPECT_EQ(dos::seek(pc(), *h, dos::kSeekSet, 0x12345), 0x12345u);
  EXPECT_EQ(dos::seek(pc(), *h, dos::kSeekCur, -5), 0x12340u);
  FarPtr buf{DataArea::kSegment, 0x4000};
  ASSERT_EQ(dos::read(pc(), *h, buf, 16), 16);
  EXPECT_EQ(get_data(buf, 16), counting_part(200000, 0x12340, 0x12350));
  EXPECT_EQ(dos::seek(pc(), *h, dos::kSeekCur, 0), 0x12350u);

  // A negative result would be a position before byte 0 and is refused, unlike a position past the
  // end further down.
  EXPECT_FALSE(dos::seek(pc(), *h, dos::kSeekSet, -1));  // before the start
  EXPECT_EQ(dos::extended_error(pc()), error::kSeekError);
  // Origins are 0 to 2, so 3 is reported as an invalid function and not as a seek error.
  EXPECT_FALSE(dos::seek(pc(), *h, 3, 0));
  EXPECT_EQ(dos::extended_error(pc()), error::kInvalidFunction);
  EXPECT_EQ(dos::seek(pc(), *h, dos::kSeekEnd, 100), 200100u);  // beyond the end is allowed
  EXPECT_EQ(dos::read(pc(), *h, buf, 16), 0);

  Regs r;  // the register form: CX:DX in, DX:AX out
  // CX:DX = 0xFFFFFFFE is -2 as a signed 32-bit offset, counted from the end: 200000 - 2 = 199998.
  r.ah = 0x42, r.al = 2, r.bx = *h, r.cx = 0xFFFF, r.dx = 0xFFFE;
  r = call(pc(), r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ((uint32_t(r.dx) << 16) | r.ax, 199998u);
}

TEST_F(DosTest, WriteOfZeroBytesCutsTheFileAtThePosition) {
  auto h = dos::create(pc(), "CUT.DAT");
  ASSERT_TRUE(h);
  EXPECT_EQ(dos::write(pc(), *h, put_data(counting(300)), 300), 300);
  ASSERT_EQ(dos::seek(pc(), *h, dos::kSeekSet, 100), 100u);
  // In DOS a write of no bytes sets the file's length to the current position. Bytes 100 to 299
  // go, and the first 100 stay as written.
  EXPECT_EQ(dos::write(pc(), *h, put_data({}), 0), 0);
  dos::close(pc(), *h);
  EXPECT_EQ(dir_.get("CUT.DAT"), counting_part(300, 0, 100));
}

// Stands in for the adapter over the 64 KB at A0000 and counts how writes arrive. write_block
// copies on its own without going through write, so the two counters stay separate.
class CountingDevice : public MemoryDevice {
 public:
  uint8_t read(uint32_t addr) override { return bytes[addr - 0xA0000]; }
  void write(uint32_t addr, uint8_t value) override {
    ++byte_writes;
    bytes[addr - 0xA0000] = value;
  }
  void write_block(uint32_t addr, std::span<const uint8_t> src) override {
    ++block_writes;
    std::copy(src.begin(), src.end(), bytes.begin() + (addr - 0xA0000));
  }
  Bytes bytes = Bytes(0x10000);
  int byte_writes = 0, block_writes = 0;
};

TEST_F(DosTest, ReadIntoVideoMemoryReachesTheAdapterInBlocks) {
  dir_.put("SCREEN.SCN", counting(64000));
  Regs mode;
  mode.ax = 0x13;
  // Mode 0x13 opens the A000 window with one byte per pixel, so the 64000 bytes of a 320 x 200
  // picture can be read back as they were written.
  pc().int10(mode);
  auto vga = dos::open_read(pc(), "SCREEN.SCN");
  ASSERT_TRUE(vga);
  EXPECT_EQ(dos::read(pc(), *vga, {0xA000, 0}, 64000), 64000);
  dos::close(pc(), *vga);
  Bytes shown(64000);
  pc().memory().read(0xA000, 0, shown);
  EXPECT_EQ(shown, counting(64000));

  CountingDevice device;
  // From here on the device takes the adapter's place in the memory map.
  pc().memory().map(0xA0000, 0xAFFFF, &device);
  auto h = dos::open_read(pc(), "SCREEN.SCN");
  ASSERT_TRUE(h);
  EXPECT_EQ(dos::read(pc(), *h, {0xA000, 0}, 64000), 64000);
  EXPECT_EQ(Bytes(device.bytes.begin(), device.bytes.begin() + 64000), counting(64000));
  EXPECT_EQ(device.byte_writes, 0);
  // The read crosses one page boundary: 32768 bytes in the first page and 31232 in the second.
  EXPECT_LE(device.block_writes, 2);  // one per 32 KB page
  dos::close(pc(), *h);

  // An offset near the segment's end wraps to its start, as the 8086 does.
  h = dos::open_read(pc(), "SCREEN.SCN");
  // 16 bytes fill 0xFFF0 to 0xFFFF and the other 16 continue at offset 0 of the same segment.
  EXPECT_EQ(dos::read(pc(), *h, {0xA000, 0xFFF0}, 32), 32);
  EXPECT_EQ(Bytes(device.bytes.begin() + 0xFFF0, device.bytes.end()), Bytes(counting(16)));
  EXPECT_EQ(Bytes(device.bytes.begin(), device.bytes.begin() + 16), counting_part(32, 16, 32));
  dos::close(pc(), *h);
  // The device is a local object, so it has to leave the map before the test returns and destroys
  // it.
  pc().memory().map(0xA0000, 0xAFFFF, nullptr);
}

struct FailCase {
  const char* what;
  uint8_t ah, al;
  uint16_t bx;
  uint16_t error;
};

TEST_F(DosTest, HandlesThatAreNotOpenAreRefused) {
  // 19 is the last slot of the handle table and merely not open; 20, 99 and 0xFFFF lie outside it.
  const FailCase cases[] = {
      {"close 99", 0x3E, 0, 99, error::kInvalidHandle},        {"close 19", 0x3E, 0, 19, error::kInvalidHandle},
      {"read 7", 0x3F, 0, 7, error::kInvalidHandle},           {"write 20", 0x40, 0, 20, error::kInvalidHandle},
      {"seek 0xFFFF", 0x42, 0, 0xFFFF, error::kInvalidHandle}, {"function 0x77", 0x77, 0, 0, error::kInvalidFunction},
  };
  for (const FailCase& c : cases) {
    Regs r;
    // A count of 1 makes the read and the write real transfers; with 0 the write would ask for a
    // truncation.
    r.ah = c.ah, r.al = c.al, r.bx = c.bx, r.cx = 1;
    r = call(pc(), r);
    EXPECT_TRUE(r.carry) << c.what;
    EXPECT_EQ(r.ax, c.error) << c.what;
    EXPECT_EQ(dos::extended_error(pc()), c.error) << c.what;
  }
  dir_.put("A.PCX", "a");
  auto h = dos::open_read(pc(), "A.PCX");
  ASSERT_TRUE(h);
  EXPECT_TRUE(dos::close(pc(), *h));
  EXPECT_FALSE(dos::close(pc(), *h));  // closed twice
  EXPECT_EQ(dos::extended_error(pc()), error::kInvalidHandle);
  // The standard devices are open: writes vanish, reads find nothing.
  EXPECT_EQ(dos::write(pc(), 1, put_data({'x'}), 1), 1);
  EXPECT_EQ(dos::read(pc(), 0, {DataArea::kSegment, 0x4000}, 10), 0);
}

TEST_F(DosTest, OpenAndCreateReportMissingNamesAndBadArguments) {
  dir_.put("SUB/A.PCX", "a");
  dir_.put("RO.PCX", "r");
  std::filesystem::permissions(dir_.path() / "RO.PCX", std::filesystem::perms::owner_read);
  struct Case {
    const char* name;
    uint8_t access;
    // The error expected from each call; 0 for create means that it has to succeed.
    uint16_t open_error, create_error;
  };
  const Case cases[] = {
      {"NONE.PCX", 0, error::kFileNotFound, 0},
      {"SUB\\NONE.PCX", 0, error::kFileNotFound, 0},
      {"NODIR\\A.PCX", 0, error::kPathNotFound, error::kPathNotFound},
      {"D:A.PCX", 0, error::kInvalidDrive, error::kInvalidDrive},
      {"SUB", 0, error::kAccessDenied, error::kAccessDenied},  // a directory
      {"SUB\\A.PCX", 3, error::kInvalidAccess, 0},
      {"RO.PCX", 1, error::kAccessDenied, error::kAccessDenied},
      {"BAD+NAME.PCX", 0, error::kFileNotFound, error::kPathNotFound},
      {"A*.PCX", 0, error::kFileNotFound, error::kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(dos::open(pc(), c.name, c.access)) << c.name;
    EXPECT_EQ(dos::extended_error(pc()), c.open_error) << c.name;
    std::optional<uint16_t> h = dos::create(pc(), c.name);
    EXPECT_EQ(h.has_value(), c.create_error == 0) << c.name;
    // Nothing was written, so closing leaves the directory as it was, and a successful create
    // cannot make a name exist for a later case.
    if (h) dos::close(pc(), *h);
    if (!h) { EXPECT_EQ(dos::extended_error(pc()), c.create_error) << c.name; }
  }
  EXPECT_TRUE(dos::open(pc(), "sub/a.pcx", 0));
  // Only the handle opened just above is left, so none of the failed calls kept a slot.
  EXPECT_EQ(dos().open_files(), 1);
}

TEST_F(DosTest, AccessModesAreKeptPerHandle) {
  dir_.put("A.PCX", "abc");
  FarPtr buf = put_data({'x', 'y'});
  auto reader = dos::open(pc(), "A.PCX", dos::kAccessRead);
  auto writer = dos::open(pc(), "A.PCX", dos::kAccessWrite);
  auto both = dos::open(pc(), "A.PCX", dos::kAccessReadWrite | 0x40);  // sharing bits are accepted
  ASSERT_TRUE(reader && writer && both);
  EXPECT_FALSE(dos::write(pc(), *reader, buf, 2));
  EXPECT_EQ(dos::extended_error(pc()), error::kAccessDenied);
  EXPECT_FALSE(dos::read(pc(), *writer, buf, 2));
  EXPECT_EQ(dos::extended_error(pc()), error::kAccessDenied);
  // Opening for writing does not truncate: two bytes over "abc" leave "xyc".
  EXPECT_EQ(dos::write(pc(), *writer, buf, 2), 2);  // in place: opening is no replace
  // The third handle sees the new bytes while the writer is still open, so no data waits for a
  // close.
  EXPECT_EQ(dos::read(pc(), *both, buf, 3), 3);
  EXPECT_EQ(get_data(buf, 3), (Bytes{'x', 'y', 'c'}));
  for (uint16_t h : {*reader, *writer, *both}) dos::close(pc(), h);
  EXPECT_EQ(dir_.text("A.PCX"), "xyc");
}

TEST_F(DosTest, AtMostTwentyHandlesIncludingTheStandardDevices) {
  dir_.put("A.PCX", "a");
  // Each open has to return the lowest free handle, and the loop goes on until the last slot is
  // taken.
  for (int i = Dos::kFirstFileHandle; i < Dos::kHandles; ++i) EXPECT_EQ(dos::open_read(pc(), "A.PCX"), i);
  EXPECT_FALSE(dos::open_read(pc(), "A.PCX"));
  EXPECT_EQ(dos::extended_error(pc()), error::kTooManyOpenFiles);
  // Create draws on the same table and fails just as open does.
  EXPECT_FALSE(dos::create(pc(), "B.PCX"));
  // Handle 9 becomes a gap in the middle of the table, and the next open has to fill it.
  dos::close(pc(), 9);
  EXPECT_EQ(dos::open_read(pc(), "A.PCX"), 9);
}

TEST_F(DosTest, PathsInMemoryAreBoundedAndWrapInTheirSegment) {
  dir_.put("AB.PCX", "ab");
  // The name starts two bytes before the segment's end and continues at offset 0. Only a reader
  // whose offset wraps at 16 bits sees "AB.PCX".
  pc().memory().write(0x2000, 0xFFFE, Bytes{'A', 'B'});
  pc().memory().write(0x2000, 0x0000, Bytes{'.', 'P', 'C', 'X', 0});
  Regs r;
  r.ah = 0x3D, r.ds = 0x2000, r.dx = 0xFFFE;
  r = call(pc(), r);
  EXPECT_FALSE(r.carry);
  // A scan for the zero byte that wrapped around the segment without a limit would not end here.
  pc().memory().fill(0x3000, 0, 'A', 0x10000);  // no terminator anywhere in the segment
  r = {};
  r.ah = 0x3D, r.ds = 0x3000, r.dx = 0;
  EXPECT_EQ(call(pc(), r).ax, error::kPathNotFound);
}

// --- Saves without loss --------------------------------------------------------------------

enum class Ending { Complete, FailedWrite, DiskFull, Empty, CutToEmpty, ProgramExit, MachineGone };

struct SaveCase {
  const char* what;
  Ending ending;
  std::optional<Dos::SaveOutcome> outcome;  // nullopt: the machine went before it could tell
};

// A create leaves the whole new file or nothing new: an existing file keeps its old contents
// and a new name stays absent unless the new contents are complete.
TEST_F(DosTest, ACreatedFileIsPutInPlaceOnlyWhenComplete) {
  using Outcome = Dos::SaveOutcome;
  const SaveCase cases[] = {
      {"complete", Ending::Complete, Outcome::Written},     {"failed write", Ending::FailedWrite, Outcome::Failed},
      {"disk full", Ending::DiskFull, Outcome::Failed},     {"nothing written", Ending::Empty, Outcome::Empty},
      {"cut to empty", Ending::CutToEmpty, Outcome::Empty}, {"ended by 4Ch", Ending::ProgramExit, Outcome::Written},
      {"DOS shut down", Ending::MachineGone, std::nullopt},
  };
  // The old file is longer than the new one, 5000 against 3000 bytes, so old data left behind the
  // new would show in the comparison.
  const Bytes old_bytes = counting(5000), new_bytes(3000, 0x5A);
  for (const bool existing : {true, false}) {
    for (const SaveCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (existing ? ", onto an existing file" : ", a new file"));
      std::filesystem::remove(dir_.path() / "pic.gx1");
      if (existing) dir_.put("pic.gx1", old_bytes);
      const std::vector<std::string> before = dir_.names();
      // Drops the report of the previous case, so that the outcome checked below can only come
      // from this save.
      dos().forget_last_save();
      auto h = dos::create(pc(), "PIC.GX1");
      ASSERT_TRUE(h);
      // While the save runs, a search shows an existing file under its name, but neither a new
      // name nor the temporary file.
      EXPECT_EQ(search("*.*"), existing ? std::vector<std::string>{"PIC.GX1"} : std::vector<std::string>{});
      FarPtr data = put_data(new_bytes);
      switch (c.ending) {
        case Ending::Complete:
        case Ending::ProgramExit:
        case Ending::MachineGone:
          EXPECT_EQ(dos::write(pc(), *h, data, 1000), 1000);
          EXPECT_EQ(dos::write(pc(), *h, data + 1000, 2000), 2000);
          break;
        case Ending::FailedWrite:
          EXPECT_EQ(dos::write(pc(), *h, data, 1000), 1000);
          // Only one write fails and the next succeeds again, yet the save as a whole has to count
          // as failed: the new file has a gap that the program may not have noticed.
          dos().fail_next_write();
          EXPECT_FALSE(dos::write(pc(), *h, data, 1000));
          EXPECT_EQ(dos::extended_error(pc()), error::kWriteFault);
          EXPECT_EQ(dos::write(pc(), *h, data, 1000), 1000);
          break;
        case Ending::DiskFull:
          // With 1500 bytes free the three writes give 1000, 500 and 0. DOS tells of a full disk
          // by the short count alone, so a program that checks only carry misses it, and the old
          // file has to survive that too.
          dos().set_disk_free_bytes(1500);
          EXPECT_EQ(dos::write(pc(), *h, data, 1000), 1000);
          EXPECT_EQ(dos::write(pc(), *h, data, 1000), 500);  // short, without carry
          EXPECT_EQ(dos::write(pc(), *h, data, 1000), 0);
          dos().set_disk_free_bytes(std::nullopt);
          break;
        case Ending::Empty: break;
        case Ending::CutToEmpty:
          EXPECT_EQ(dos::write(pc(), *h, data, 1000), 1000);
          // Going back to the start and writing no bytes cuts the file to nothing, which then has
          // to count the same as a file never written to.
          dos::seek(pc(), *h, dos::kSeekSet, 0);
          EXPECT_EQ(dos::write(pc(), *h, data, 0), 0);
          break;
      }
      if (c.ending == Ending::ProgramExit) {
        // The handle is still open here: ending the program has to finish the save itself.
        EXPECT_THROW(dos::exit(pc(), 0), ProgramExit);
      } else if (c.ending == Ending::MachineGone) {
        // The old machine is destroyed before the new one is built, and that has to finish the
        // save. The new machine's DOS knows nothing of it, so this case expects no outcome.
        pc_.reset();
        MachineOptions o;
        o.dos_root = dir_.path();
        pc_ = std::make_unique<Machine>(o);
      } else {
        EXPECT_TRUE(dos::close(pc(), *h)) << "the program heard of a failed write when it happened";
      }
      const bool replaced =
          c.ending == Ending::Complete || c.ending == Ending::ProgramExit || c.ending == Ending::MachineGone;
      if (replaced) {
        // The names are compared as a whole list, so a leftover temporary file fails the test as
        // well.
        EXPECT_EQ(dir_.names(), std::vector<std::string>{existing ? "pic.gx1" : "PIC.GX1"});
        EXPECT_EQ(dir_.get(existing ? "pic.gx1" : "PIC.GX1"), new_bytes);
        // A new file is named in capitals, which the removal of "pic.gx1" at the top of the loop
        // misses on a case-sensitive host. With the existing file there is no such name, and
        // remove does nothing.
        std::filesystem::remove(dir_.path() / "PIC.GX1");
      } else {
        EXPECT_EQ(dir_.names(), before);
        if (existing) { EXPECT_EQ(dir_.get("pic.gx1"), old_bytes); }
      }
      if (c.outcome) {
        ASSERT_TRUE(dos().last_save());
        EXPECT_EQ(dos().last_save()->outcome, *c.outcome);
        EXPECT_EQ(dos().last_save()->target.filename(), existing ? "pic.gx1" : "PIC.GX1");
      }
      EXPECT_EQ(dos().open_files(), 0);
    }
  }
}

// While a file is being created DOS finds it by name with what has been written so far, through
// a second handle too; after the close the name stands for the whole file.
TEST_F(DosTest, AFileBeingCreatedOpensByNameWithItsNewContents) {
  const Bytes new_bytes(300, 0x5A);
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "onto an existing file" : "a new file");
    std::filesystem::remove(dir_.path() / "PIC.GX1");
    if (existing) dir_.put("PIC.GX1", "old contents");
    auto h = dos::create(pc(), "pic.gx1");
    ASSERT_TRUE(h);
    EXPECT_EQ(dos::write(pc(), *h, put_data(new_bytes), 300), 300);
    // In the second round no file of this name is on the host yet; DOS has to find it among its
    // running saves.
    EXPECT_TRUE(dos::file_exists(pc(), "PIC.GX1"));
    auto second = dos::open_read(pc(), "PIC.GX1");
    ASSERT_TRUE(second);
    FarPtr buf{DataArea::kSegment, 0x4000};
    // The second handle has its own position and starts at 0, so it gets all 300 bytes although
    // the first stands at the end.
    EXPECT_EQ(dos::read(pc(), *second, buf, 1000), 300);
    EXPECT_TRUE(dos::close(pc(), *h));
    // The handle stays valid when the file takes its final name, and its position is still 300,
    // the end.
    EXPECT_EQ(dos::read(pc(), *second, buf, 1000), 0);
    EXPECT_TRUE(dos::close(pc(), *second));
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"PIC.GX1"});
    EXPECT_EQ(dir_.get("PIC.GX1"), new_bytes);
  }
}

// A run killed while saving leaves its temporary file; the next create in that directory removes
// it once it has lain there some minutes, unlocked, and its writer is gone. Everything else stays:
// a save in progress (a live process, or one whose lock is held, as by a process in another PID
// namespace or on another host), a fresh file, and a user's file that only looks like one.
TEST_F(DosTest, OnlyTemporaryFilesOfKilledRunsAreRemovedAndNoneIsShown) {
  // The child ends at once and is reaped below, so its ID belongs to a process that is gone; not
  // reaped, it would still exist as a zombie. _exit keeps the child from running the test
  // program's own exit handlers.
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  // Only "left" meets every condition for removal. Each of the others misses one: "fresh" is too
  // young, "locked" is held, the writer of "of_live" is the parent process, and "look_alike"
  // merely begins like a temporary name.
  const std::string left = dos::temporary_name(ended, 1), fresh = dos::temporary_name(ended, 2),
                    locked = dos::temporary_name(ended, 3), of_live = dos::temporary_name(::getppid(), 4),
                    look_alike = ".~mavrok-4000000-notes";
  for (const std::string& name : {left, fresh, locked, of_live, look_alike}) dir_.put(name, "in progress");
  // An hour is well past the age limit. "fresh" is left out of the loop and keeps the time of its
  // creation.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : {left, locked, of_live, look_alike})
    std::filesystem::last_write_time(dir_.path() / name, old);
  const int holder = ::open((dir_.path() / locked).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A flock lock belongs to the open file and not to the process, so this one holds against
  // another open of the same file even within this process.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  dir_.put("A.PCX", "a");
  EXPECT_EQ(search("*.*"), std::vector<std::string>{"A.PCX"});
  // Asking for hidden and system files must not bring temporary files into the listing either.
  EXPECT_EQ(search("*.*", dos::attr::kHidden | dos::attr::kSystem), std::vector<std::string>{"A.PCX"});
  EXPECT_FALSE(dos::open_read(pc(), left));
  // This create is what triggers the cleaning up; the searches before it remove nothing that the
  // test relies on.
  auto h = dos::create(pc(), "B.PCX");
  ASSERT_TRUE(h);
  EXPECT_EQ(dos::write(pc(), *h, put_data({1}), 1), 1);
  EXPECT_TRUE(dos::close(pc(), *h));
  ::close(holder);
  std::vector<std::string> kept = {fresh, locked, of_live, look_alike, "A.PCX", "B.PCX"};
  // names() gives its list in sorted order, so the expected one is sorted too.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(dir_.names(), kept);
}

// While a file is written, its temporary file is locked and only its owner's to open; the new
// file then gets the mode any new file gets.
TEST_F(DosTest, ATemporaryFileIsPrivateAndLockedWhileItIsWritten) {
  auto h = dos::create(pc(), "NEW.PCX");
  ASSERT_TRUE(h);
  const std::vector<std::string> names = dir_.names();
  // Before the close only the temporary file exists, which is how the test learns its name.
  ASSERT_EQ(names.size(), 1u);
  const std::filesystem::path temporary = dir_.path() / names[0];
  struct stat st {};
  ASSERT_EQ(::stat(temporary.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const int other = ::open(temporary.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A second open has its own claim to the lock and can be refused within the same process.
  // LOCK_NB makes flock fail at once; without it the test would hang here.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(dos::write(pc(), *h, put_data({1}), 1), 1);
  EXPECT_TRUE(dos::close(pc(), *h));
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the lock goes with the save";
  ::close(other);
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(::stat((dir_.path() / "NEW.PCX").c_str(), &st), 0);
  // With a mask of 022 the new file ends up as 0644, no longer with the 0600 of its temporary
  // file.
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// A create replaces the directory entry of its name: a replaced file keeps its permissions, and a
// symbolic link (found by its name in any case) gives way to the new file, whatever it points to.
// As a DOS with long names: a file created under the alias of a long name with another extension
// takes the long base; its DOS name is the alias the program asked for.
TEST_F(DosTest, ACreateUnderTheAliasOfALongNameTakesTheLongBase) {
  dir_.put("holiday photo 1995.pcx", "picture");
  dir_.put("holiday photo 2000.ogf", "other");
  dir_.put("holiday photo 2000.pcx", "picture 2");
  dir_.put("Summer Day.PCX", "picture 3");
  // The ASSERT inside leaves only this lambda, so a failed create is reported and the test goes on
  // to its next step.
  const auto save = [&](const char* name, const std::string& text) {
    auto h = dos::create(pc(), name);
    ASSERT_TRUE(h) << name;
    EXPECT_EQ(dos::write(pc(), *h, put_data(Bytes(text.begin(), text.end())), uint16_t(text.size())), text.size());
    EXPECT_TRUE(dos::close(pc(), *h)) << name;
  };
  // Numbers go by long base and not by file: both "holiday photo 2000" files are HOLIDA~2 and
  // differ in their extension.
  ASSERT_EQ(search("*.*"), (std::vector<std::string>{"HOLIDA~1.PCX", "HOLIDA~2.OGF", "HOLIDA~2.PCX", "SUMMER~1.PCX"}));
  // HOLIDA~1 stands for the base "holiday photo 1995", so the new file joins that base, although
  // another holiday .ogf already exists under ~2.
  save("HOLIDA~1.OGF", "new");
  EXPECT_EQ(dir_.text("holiday photo 1995.ogf"), "new");
  EXPECT_EQ(dir_.text("holiday photo 2000.ogf"), "other") << "a file of another base is never taken";
  EXPECT_EQ(search("HOLIDA~1.*"), (std::vector<std::string>{"HOLIDA~1.OGF", "HOLIDA~1.PCX"}));
  save("HOLIDA~1.OGF", "again");  // the same name again replaces that file
  save("HOLIDA~2.OGF", "2000");
  save("SUMMER~1.OGF", "summer");  // in the long name's capitals
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"Summer Day.OGF", "Summer Day.PCX", "holiday photo 1995.ogf",
                                                     "holiday photo 1995.pcx", "holiday photo 2000.ogf",
                                                     "holiday photo 2000.pcx"}));
  EXPECT_EQ(dir_.text("holiday photo 1995.ogf"), "again");
  EXPECT_EQ(dir_.text("holiday photo 2000.ogf"), "2000");
  // A long name that DOS would cut to an 8.3 name is no name of that file.
  dir_.put("verylongname.pcx", "picture 4");
  // "verylongname" cut to eight letters is VERYLONG, the name of this other file. The save under
  // the alias must not hit it.
  dir_.put("VERYLONG.OGF", "keep");
  save("VERYLO~1.OGF", "long");
  EXPECT_EQ(dir_.text("verylongname.ogf"), "long");
  EXPECT_EQ(dir_.text("VERYLONG.OGF"), "keep");
  // Short names as they were: a new file in capitals.
  save("HOLIDA~9.OGF", "x");
  // No long name has the alias HOLIDA~9, so the name is taken literally.
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "HOLIDA~9.OGF"));
}

// A long name whose file is a link: the link is replaced, its target is left alone.
TEST_F(DosTest, ALongNameOfACreateIsNeverFollowed) {
  dir_.put("holiday photo.pcx", "picture");
  dir_.put("elsewhere", "keep");
  std::filesystem::create_symlink("elsewhere", dir_.path() / "holiday photo.ogf");
  dos::HostDirectories& dirs = dos().directories();
  // Shows that the alias leads to the long base. With the extension OGF, the create below
  // therefore arrives at the name that the link holds.
  ASSERT_EQ(dirs.new_host_name(dir_.path(), "HOLIDA~1.GX1"), "holiday photo.gx1");
  auto h = dos::create(pc(), "HOLIDA~1.OGF");
  ASSERT_TRUE(h);
  EXPECT_EQ(dos::write(pc(), *h, put_data({'n'}), 1), 1);
  EXPECT_TRUE(dos::close(pc(), *h));
  // symlink_status looks at the entry itself; status would follow a link and report a regular file
  // even if the link were still there.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_.path() / "holiday photo.ogf")));
  EXPECT_EQ(dir_.text("elsewhere"), "keep");
}

TEST_F(DosTest, ACreateReplacesFilesKeepingTheirPermissionsAndLinksLeavingTheirTargets) {
  dir_.put("real.pcx", "old");
  std::filesystem::permissions(dir_.path() / "real.pcx", std::filesystem::perms(0640));
  std::filesystem::create_symlink("real.pcx", dir_.path() / "link.pcx");
  // A create that followed this link would bring nowhere.pcx into being, which is checked below.
  std::filesystem::create_symlink("nowhere.pcx", dir_.path() / "DANGLING.PCX");
  std::filesystem::create_directory(dir_.path() / "sub");
  // A link to a directory is replaced like any other link, while a real directory makes a create
  // fail.
  std::filesystem::create_symlink("sub", dir_.path() / "TODIR.PCX");
  const auto save = [&](const char* name) {
    auto h = dos::create(pc(), name);
    ASSERT_TRUE(h) << name;
    EXPECT_EQ(dos::write(pc(), *h, put_data({'n', 'e', 'w'}), 3), 3);
    EXPECT_TRUE(dos::close(pc(), *h)) << name;
  };
  for (const char* name : {"LINK.PCX", "DANGLING.PCX", "TODIR.PCX"}) save(name);
  for (const char* name : {"link.pcx", "DANGLING.PCX", "TODIR.PCX"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_.path() / name))) << name;
    EXPECT_EQ(dir_.text(name), "new") << name;
  }
  // The link pointed here, so "new" would mean that the write went through it.
  EXPECT_EQ(dir_.text("real.pcx"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "nowhere.pcx"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "sub"));
  save("REAL.PCX");
  EXPECT_EQ(dir_.text("real.pcx"), "new");
  // The temporary file is private, so the old file's mode has to be carried over to the new one.
  EXPECT_EQ(std::filesystem::status(dir_.path() / "real.pcx").permissions(), std::filesystem::perms(0640));
}

// --- Directory search -------------------------------------------------------------------

TEST_F(DosTest, SearchYieldsPlainFilesInOrderOfTheirDosNames) {
  for (const char* n : {"b.pcx", "A.PCX", "C.GX1", "verylongname.pcx", ".hidden.pcx", "zz.pcx"}) dir_.put(n, "x");
  std::filesystem::create_directory(dir_.path() / "DIR.PCX");
  // Attribute 0 leaves out the directory and the dot file, which counts as hidden. The long name
  // appears under its alias and is sorted by it.
  EXPECT_EQ(search("*.PCX"), (std::vector<std::string>{"A.PCX", "B.PCX", "VERYLO~1.PCX", "ZZ.PCX"}));
  EXPECT_EQ(search("*.*"), (std::vector<std::string>{"A.PCX", "B.PCX", "C.GX1", "VERYLO~1.PCX", "ZZ.PCX"}));
  // The attributes add to the plain files and do not replace them.
  EXPECT_EQ(search("*.PCX", dos::attr::kHidden | dos::attr::kDirectory),
            (std::vector<std::string>{"A.PCX", "B.PCX", "DIR.PCX", "HIDDEN~1.PCX", "VERYLO~1.PCX", "ZZ.PCX"}));
  // A pattern without a dot matches only names without an extension, and there are none here.
  EXPECT_EQ(search("*"), std::vector<std::string>{});
  EXPECT_EQ(search("b.PCX"), std::vector<std::string>{"B.PCX"});
  EXPECT_EQ(search("verylongname.pcx"), std::vector<std::string>{"VERYLO~1.PCX"});  // the host name, as it stands

  EXPECT_FALSE(dos::find_first(pc(), "*.XYZ"));
  EXPECT_EQ(dos::extended_error(pc()), error::kNoMoreFiles);
  // A search that found nothing leaves nothing to continue, so find-next reports the same error.
  EXPECT_FALSE(dos::find_next(pc()));
  EXPECT_EQ(dos::extended_error(pc()), error::kNoMoreFiles);

  // Every name a search yields opens the file it stands for.
  for (const std::string& n : search("*.*")) EXPECT_TRUE(dos::file_exists(pc(), n)) << n;
}

TEST_F(DosTest, SearchAliasesOpenTheirFiles) {
  dir_.put("Bild.pcx", "first");
  dir_.put("bild.pcx", "second");
  dir_.put("Urlaubsbild 1999.pcx", "third");
  std::vector<std::string> names = search("*.PCX");
  // Two host names that differ only in case would share one DOS name, so the second gets a
  // numbered alias. This is an ASSERT because the contents are compared in the order of the names.
  ASSERT_EQ(names, (std::vector<std::string>{"BILD.PCX", "BILD~1.PCX", "URLAUB~1.PCX"}));
  FarPtr buf{DataArea::kSegment, 0x4000};
  std::vector<std::string> contents;
  for (const std::string& n : names) {
    auto h = dos::open_read(pc(), n);
    ASSERT_TRUE(h) << n;
    // A failed read becomes an empty text, which the final comparison reports.
    uint16_t got = dos::read(pc(), *h, buf, 100).value_or(0);
    Bytes b = get_data(buf, got);
    contents.emplace_back(b.begin(), b.end());
    dos::close(pc(), *h);
  }
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(DosTest, SearchPatternsWithDirectoriesAndDrivesYieldBareNames) {
  dir_.put("Bilder/Alt/ONE.PCX", "1");
  dir_.put("Bilder/two.pcx", "2");
  dir_.put("three.pcx", "3");
  const std::string abs = dir_.path().string();
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
    uint16_t error;
  };
  // The names come back without drive or directory. Only C: is accepted as a drive, either slash
  // separates directories, and a pattern that ends in a separator counts as a path that is not
  // found.
  const Case cases[] = {
      {"BILDER\\*.PCX", {"TWO.PCX"}, 0},          {"C:BILDER\\ALT\\*.*", {"ONE.PCX"}, 0},
      {"c:bilder/alt/../*.pcx", {"TWO.PCX"}, 0},  {"C:" + abs + "\\BILDER\\*.PCX", {"TWO.PCX"}, 0},
      {abs + "/*.PCX", {"THREE.PCX"}, 0},         {"A:*.PCX", {}, error::kInvalidDrive},
      {"NOPE\\*.PCX", {}, error::kPathNotFound},  {"BILDER\\", {}, error::kPathNotFound},
      {"BILDER\\*.GX1", {}, error::kNoMoreFiles},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search(c.pattern), c.names) << c.pattern;
    // An error of 0 means that the code is not checked, since those searches did find files.
    if (c.error) { EXPECT_EQ(dos::extended_error(pc()), c.error) << c.pattern; }
  }
}

TEST_F(DosTest, FoundEntriesFillTheTransferAreaAsDosLaysItOut) {
  dir_.put("BILD.PCX", counting(70000));
  struct tm tm {};
  // The struct tm counts years from 1900 and months from 0, so month 5 is June.
  tm.tm_year = 1994 - 1900, tm.tm_mon = 5, tm.tm_mday = 17, tm.tm_hour = 13, tm.tm_min = 45, tm.tm_sec = 31;
  // -1 lets mktime work out daylight saving time itself, so the local hour stays 13 in any time
  // zone.
  tm.tm_isdst = -1;
  std::filesystem::path file = dir_.path() / "BILD.PCX";
  struct timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  FarPtr dta{0x2000, 0x0100};
  dos::set_dta(pc(), dta);
  EXPECT_EQ(dos::get_dta(pc()), dta);
  // A known filler shows whether the search writes beyond its record.
  pc().memory().fill(dta.seg, dta.off, 0xEE, 64);
  ASSERT_EQ(dos::find_first(pc(), "bild.*"), "BILD.PCX");
  Memory& m = pc().memory();
  EXPECT_EQ(m.read8(dta.seg, dta.off + dos::dta::kAttribute), dos::attr::kArchive);
  // The time is packed as hours, minutes and half seconds in 5, 6 and 5 bits: second 31 is stored
  // as 31 / 2 = 15.
  EXPECT_EQ(m.read16(dta.seg, dta.off + dos::dta::kTime), (13 << 11) | (45 << 5) | 15);
  // The year counts from 1980, so 1994 is 14, and the month counts from 1.
  EXPECT_EQ(m.read16(dta.seg, dta.off + dos::dta::kDate), (14 << 9) | (6 << 5) | 17);
  // The size is two words, low word first: 70000 is 0x1170 and then 1.
  EXPECT_EQ(m.read16(dta.seg, dta.off + dos::dta::kSize) | (m.read16(dta.seg, dta.off + dos::dta::kSize + 2) << 16),
            70000);
  Bytes name = get_data({dta.seg, uint16_t(dta.off + dos::dta::kName)}, 13);
  EXPECT_EQ(name, (Bytes{'B', 'I', 'L', 'D', '.', 'P', 'C', 'X', 0, 0, 0, 0, 0}));
  EXPECT_EQ(m.read8(dta.seg, dta.off + dos::dta::kBytes), 0xEE);  // nothing beyond the 43 bytes

  // Find-next follows the state kept in whichever transfer area it is handed.
  dir_.put("BILD.GX1", "x");
  ASSERT_EQ(dos::find_first(pc(), "BILD.*"), "BILD.GX1");
  // The whole record is copied before the transfer area moves. Find-next fails at the empty new
  // area and goes on once it is handed this copy.
  Bytes state = get_data(dta, dos::dta::kBytes);
  dos::set_dta(pc(), {0x2000, 0x0800});
  EXPECT_FALSE(dos::find_next(pc()));  // a transfer area that holds no search
  put_data(state, 0x9000);
  dos::set_dta(pc(), {DataArea::kSegment, 0x9000});
  EXPECT_EQ(dos::find_next(pc()), "BILD.PCX");
  // The search state is the first 21 bytes of the record; the fields for the found file follow it.
  pc().memory().fill(DataArea::kSegment, 0x9000, 0xFF, 21);  // garbage state ends the search quietly
  EXPECT_FALSE(dos::find_next(pc()));
}

// --- Memory -----------------------------------------------------------------------------

TEST_F(DosTest, ArenaAllocatesReleasesAndAnswersTheLargestBlock) {
  auto a = dos::allocate(pc(), 0x0FFF);
  auto b = dos::allocate(pc(), 0x1000);
  ASSERT_TRUE(a && b);
  EXPECT_GE(*a, Dos::kArenaStart);
  // The comparison allows for a gap, since a control block sits between two blocks.
  EXPECT_GE(*b, *a + 0x0FFF);  // blocks do not overlap
  EXPECT_TRUE(dos::release(pc(), *a));
  EXPECT_FALSE(dos::release(pc(), *a));  // already free
  EXPECT_EQ(dos::extended_error(pc()), error::kInvalidBlock);
  EXPECT_FALSE(dos::release(pc(), 0x1234));  // no block there
  EXPECT_EQ(dos::extended_error(pc()), error::kInvalidBlock);
  EXPECT_TRUE(dos::release(pc(), *b));

  // Both blocks were released above, so the arena is empty and the figures that follow depend only
  // on its new size.
  dos().set_memory_top(Dos::kArenaStart + 0x0900);
  uint16_t largest = 0;
  EXPECT_FALSE(dos::allocate(pc(), 0x0FFF, &largest));
  EXPECT_EQ(dos::extended_error(pc()), error::kInsufficientMemory);
  EXPECT_EQ(largest, 0x08FF);  // one paragraph goes to the block's control block
  // The size offered after a failure has to be obtainable exactly; taking it leaves nothing, not
  // even one paragraph.
  auto c = dos::allocate(pc(), largest);
  ASSERT_TRUE(c);
  EXPECT_FALSE(dos::allocate(pc(), 1, &largest));
  EXPECT_EQ(largest, 0);
  dos::release(pc(), *c);
  dos().set_memory_top(Dos::kMemoryTop);
  // 0x8000 paragraphs are 512 KB, which fit only because the full memory top is back.
  EXPECT_TRUE(dos::allocate(pc(), 0x8000));
}

TEST_F(DosTest, ArenaResizesInPlace) {
  auto a = dos::allocate(pc(), 0x100);
  auto b = dos::allocate(pc(), 0x100);
  ASSERT_TRUE(a && b);
  uint16_t largest = 0;
  EXPECT_FALSE(dos::resize(pc(), *a, 0x200, &largest));  // b is in the way
  // The answer is the size the block could have where it stands, here the one it already has.
  EXPECT_EQ(largest, 0x100);
  EXPECT_TRUE(dos::resize(pc(), *a, 0x80));
  // The paragraphs given up by shrinking are still free, so the block can grow back into them.
  EXPECT_TRUE(dos::resize(pc(), *a, 0x100));
  EXPECT_TRUE(dos::release(pc(), *b));
  // With the neighbour released, the block can grow over its space and beyond without moving.
  EXPECT_TRUE(dos::resize(pc(), *a, 0x4000));
  EXPECT_FALSE(dos::resize(pc(), 0x1234, 1));
  EXPECT_EQ(dos::extended_error(pc()), error::kInvalidBlock);
}

// --- Any registers, any memory ------------------------------------------------------------

// Random calls with random registers over names made of a few letters (no drive, no directory,
// so that nothing outside the test's directory can be named): DOS answers each with carry or a
// result and keeps its own books straight.
TEST_F(DosTest, RandomCallsKeepTheModelConsistent) {
  dir_.put("AB.C", counting(3000));
  dir_.put("long name.c", "x");
  // The fixed seed repeats the same calls in each run, so a failure can be traced.
  std::mt19937 rng(1234);
  const uint8_t functions[] = {0x06, 0x1A, 0x2C, 0x2F, 0x30, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                               0x42, 0x48, 0x49, 0x4A, 0x4E, 0x4F, 0x59, 0x00, 0x55, 0xFF};
  const char* names[] = {"AB.C", "ab.c", "LONGNA~1.C", "long name.c", "NEW", "*.*", "A?.C", "*", ".", ""};
  const char alphabet[] = "ABC.*?ab \x01";
  const uint16_t segments[] = {0x0800, 0x2000, 0xA000, 0xFFFF};
  std::vector<uint16_t> handles, blocks;
  auto pick = [&](const std::vector<uint16_t>& seen, uint16_t any) {
    // About one pick in three is arbitrary and the others reuse values DOS gave out. Those stay in
    // the list after they are closed or released, so stale ones are tried too.
    return seen.empty() || rng() % 3 == 0 ? any : seen[rng() % seen.size()];
  };
  for (int i = 0; i < 4000; ++i) {
    uint16_t seg = segments[rng() % 4];
    // Half of the offsets fall in the last eight bytes of the segment, so that names and buffers
    // wrap.
    uint16_t off = uint16_t(rng() % 2 ? rng() : 0xFFF8 + rng() % 8);
    std::string name = names[rng() % std::size(names)];
    if (rng() % 4 == 0) {
      name.clear();
      // The - 1 leaves out the string's own terminator, so the random part holds no zero byte.
      for (size_t k = rng() % 10; k > 0; --k) name.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    }
    // The loop runs one step past the name to write the terminator, and the cast makes the address
    // wrap within the segment.
    for (size_t k = 0; k <= name.size(); ++k) {
      pc().memory().write8(seg, uint16_t(off + k), k == name.size() ? 0 : uint8_t(name[k]));
    }
    Regs r;
    r.ah = functions[rng() % std::size(functions)];
    r.al = uint8_t(rng() % 4);
    r.bx = pick(handles, uint16_t(rng() % 3 ? rng() % 24 : rng()));
    r.cx = uint16_t(rng() % 2 ? rng() % 5000 : rng());
    r.dx = off, r.ds = seg, r.es = pick(blocks, uint16_t(rng()));
    // For an allocation BX is a size. Keeping it below 0x3000 paragraphs lets several of them
    // succeed before the memory is used up.
    if (r.ah == 0x48) r.bx = uint16_t(rng() % 0x3000);
    // CX holds attributes for these two functions. The mask keeps read-only, hidden, system and
    // archive, and leaves out the volume label and directory bits.
    if (r.ah == 0x3C || r.ah == 0x4E) r.cx &= 0x27;
    // The call overwrites AH with its result, so the function number is saved first.
    const uint8_t function = r.ah;
    pc().int21(r);
    if (r.carry) {
      EXPECT_NE(r.ax, 0) << "function " << int(function);
    } else if (function == 0x3C || function == 0x3D) {
      handles.push_back(r.ax);
    } else if (function == 0x48) {
      blocks.push_back(r.ax);
    }
    // Checked after each call, so a slot that leaks shows at the step that caused it.
    ASSERT_LE(dos().open_files(), Dos::kHandles - Dos::kFirstFileHandle);
  }
  // Files still open from the random calls are closed here, which has to finish or drop each
  // running save.
  EXPECT_THROW(dos::exit(pc(), 0), ProgramExit);
  EXPECT_EQ(dos().open_files(), 0);
  for (const std::string& n : dir_.names()) EXPECT_FALSE(n.starts_with(".~")) << n;  // every replace ended
}

// --- Clock, console, program end ----------------------------------------------------------

TEST_F(DosTest, TimeOfDayComesFromTheMachineClock) {
  clock_->set({13, 5, 42, 37});
  TimeOfDay t = dos::time_of_day(pc());
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 42);
  EXPECT_EQ(t.hundredths, 37);
}

TEST_F(DosTest, DirectConsoleInputDoesNotWait) {
  EXPECT_FALSE(dos::console_input(pc()));
  Regs r;
  r.ah = 0x06, r.dl = 0xFF;
  // An empty buffer is told by the zero flag, with AL = 0. DL = 0xFF is what asks for input; other
  // values would be printed.
  r = call(pc(), r);
  EXPECT_TRUE(r.zero);
  EXPECT_EQ(r.al, 0);
  pc().keyboard().push_char('C');
  pc().keyboard().push_extended(scan::kPgDn);
  EXPECT_EQ(dos::console_input(pc()), 'C');
  // An extended key arrives as 0 and then its scan code. This 0 is a character that was read,
  // different from the empty result that means no key.
  EXPECT_EQ(dos::console_input(pc()), 0);
  EXPECT_EQ(dos::console_input(pc()), scan::kPgDn);
  EXPECT_FALSE(dos::console_input(pc()));
}

TEST_F(DosTest, EndOfProgramThrowsWithItsCodeAndClosesFiles) {
  dir_.put("A.PCX", "a");
  ASSERT_TRUE(dos::open_read(pc(), "A.PCX"));
  Regs r;
  r.ah = 0x4C, r.al = 3;
  // The exception is caught by hand because its code is checked, and FAIL catches a call that
  // returns.
  try {
    pc().int21(r);
    FAIL() << "4Ch returned";
  } catch (const ProgramExit& e) { EXPECT_EQ(e.code, 3); }
  EXPECT_EQ(dos().open_files(), 0);
  // The low byte is the major version and the high byte the minor one, so only the former is
  // compared.
  EXPECT_EQ(dos::version(pc()) & 0xFF, 5);
}

}  // namespace
}  // namespace platform::testing
