#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

// Up to `threads` threads that take jobs in the order they were given, each started when a job
// finds no thread free (a run of one job starts one). At most `max_waiting` jobs wait for a
// thread: submit blocks while that many do, so the memory the jobs hold stays bounded however
// many are given.
class WorkerPool {
 public:
  WorkerPool(size_t threads, size_t max_waiting);
  ~WorkerPool();  // runs every job given, then ends the threads
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);
  void wait();  // until every job given so far has run

  // The threads for work beside the calling thread on this machine: one a core but the caller's.
  static size_t spare_cores();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  size_t max_threads_;
  size_t max_waiting_;
  size_t running_ = 0;
  size_t idle_ = 0;
  bool ending_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace host
