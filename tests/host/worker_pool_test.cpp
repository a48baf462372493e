/*
 * Checks that queued jobs run in order, that a full queue holds the submitter back, and that
 * screens recorded through a pool end up in the right PNG files. The first two tests drive the
 * pool directly. The last two pass its address to a recorder, so the pool is declared first and
 * outlives the recorder.
 */
#include "host/pool/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sstream>

#include "host/run/headless.h"
#include "host/png/png.h"
#include "platform/machine.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, RunsEveryJobInTheOrderGivenAndWaitsForThem) {
  std::vector<int> order;
  std::mutex mutex;
  // One thread makes the order predictable. Fifty jobs against a queue of four also make submit
  // wait for room along the way.
  host::WorkerPool one(1, 4);
  for (int i = 0; i < 50; ++i) {
    one.submit([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
  }
  one.wait();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[size_t(i)], i);

  std::atomic<int> done{0};
  {
    host::WorkerPool many(8, 8);
    for (int i = 0; i < 500; ++i) many.submit([&] { ++done; });
  }  // the destructor runs what is left
  EXPECT_EQ(done, 500);
}

TEST(WorkerPool, SubmitWaitsWhileTheQueueIsFull) {
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  host::WorkerPool pool(1, 2);
  pool.submit([open] { open.wait(); });  // keeps the only thread
  pool.submit([] {});
  // If the thread has not yet taken the gate job, this call waits until it does, so the queue is
  // certainly full afterwards.
  pool.submit([] {});  // two waiting: the queue is full
  // This submit has to block, so it runs on its own thread and leaves the test free to open the
  // gate.
  auto third = std::async(std::launch::async, [&] { pool.submit([] {}); });
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);
  gate.set_value();
  EXPECT_EQ(third.wait_for(10s), std::future_status::ready);
  pool.wait();
}

// Text screens that differ in their first character.
void put_char(platform::Machine& pc, char c) { pc.memory().write8(0xB800, 0, uint8_t(c)); }

TEST(HostRecording, WithAPoolTheFilesComeOutAsWithoutOne) {
  test_support::TempDir dir;
  platform::Machine pc(platform::Profile::Vga);
  host::HeadlessHost display;
  frontend::TextOut warnings;
  host::WorkerPool pool(3, 3);
  std::vector<platform::Frame> shown;
  {
    host::RecordingHost recorder(display, std::nullopt, dir.path(), warnings, &pool);
    for (char c = 'A'; c <= 'L'; ++c) {
      put_char(pc, c);
      // Kept in letter order, so 'C' is found later at index 'C' - 'A' = 2.
      shown.push_back(pc.scanout());
      recorder.picture_shown(pc, std::string(1, c) + ".PCX", std::string(1, c) + ".PCX");
    }
    put_char(pc, 'Z');  // the same name again: the later screen wins
    recorder.picture_shown(pc, "A.PCX", "A.PCX");
    shown[0] = pc.scanout();
  }
  // The recorder is gone by now, so its destructor must have seen the queued writes through before
  // the files are read.
  for (char c = 'A'; c <= 'L'; ++c) {
    EXPECT_EQ(host::read_png(dir / (std::string(1, c) + ".png")), shown[size_t(c - 'A')]) << c;
  }
  EXPECT_EQ(warnings.text(), "");
}

TEST(HostRecording, WithAPoolAFileThatCannotBeCreatedWarnsAtOnceAndAFailedWriteAtTheEnd) {
  test_support::TempDir dir;
  platform::Machine pc(platform::Profile::Vga);
  host::HeadlessHost display;
  host::WorkerPool pool(2, 2);
  frontend::TextOut missing;
  host::RecordingHost no_directory(display, dir / "missing", std::nullopt, missing, &pool);
  no_directory.key_wait_started(pc);
  // Checked without calling finish(), which shows that this warning does not wait for the pool.
  EXPECT_EQ(missing.text(), "mavrok: cannot write " + (dir / "missing" / "0001.png").string() + "\n");

  // A name the writer finds taken by a directory, which it never replaces.
  std::filesystem::create_directories(dir / "shots" / "0001.png");
  frontend::TextOut full;
  host::RecordingHost full_device(display, dir / "shots", std::nullopt, full, &pool);
  full_device.key_wait_started(pc);
  full_device.finish();
  EXPECT_EQ(full.text(), "mavrok: cannot write " + (dir / "shots" / "0001.png").string() + "\n");
}

}  // namespace
