/*
 * Runs jobs on threads that are started on demand. Submitters, waiters and workers share one mutex
 * and one condition variable, so a change to the queue or the counts wakes them all and each
 * checks its own condition again.
 */
#include "host/pool/worker_pool.h"

#include <algorithm>

namespace host {

WorkerPool::WorkerPool(size_t threads, size_t max_waiting)
    : max_threads_(std::max<size_t>(1, threads)), max_waiting_(std::max<size_t>(1, max_waiting)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  threads_.clear();  // joins, after the threads have run what was waiting
}

void WorkerPool::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.size() < max_waiting_; });
  waiting_.push_back(std::move(job));
  // With one idle thread and two waiting jobs a second thread starts, since 1 < 2.
  if (idle_ < waiting_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  lock.unlock();
  changed_.notify_all();
}

void WorkerPool::wait() {
  std::unique_lock lock(mutex_);
  // A job leaves the queue before it runs, so an empty queue alone does not mean that the work is
  // done.
  changed_.wait(lock, [&] { return waiting_.empty() && running_ == 0; });
}

size_t WorkerPool::spare_cores() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(1, cores - 1);
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    changed_.wait(lock, [&] { return !waiting_.empty() || ending_; });
    --idle_;
    if (waiting_.empty()) return;  // ending, and nothing left
    std::function<void()> job = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    changed_.notify_all();  // a place in the queue is free
    // Runs without the mutex, so other threads can submit and take jobs meanwhile.
    job();
    lock.lock();
    --running_;
    changed_.notify_all();
  }
}

}  // namespace host
