/*
 * Recognises a folder's entries one by one on a thread of its own, while other threads read the
 * results so far through a copy made under the mutex. A stop request is honoured between files,
 * and then neither complete_ nor done_ follows.
 */
#include "host/browse/census.h"

#include "host/browse/loaded_picture.h"

namespace host::browse {

// worker_ is declared last, so the thread starts with every other member built and is joined
// before they go.
Census::Census(std::vector<Entry> entries, std::function<void()> done)
    : entries_(std::move(entries)),
      done_(std::move(done)),
      kinds_(entries_.size(), Kind::Unknown),
      worker_([this](std::stop_token s) { work(s); }) {}

Census::~Census() { worker_.request_stop(); }

std::vector<Census::Kind> Census::kinds() const {
  std::lock_guard lock(mutex_);
  return kinds_;
}

bool Census::complete() const {
  std::lock_guard lock(mutex_);
  return complete_;
}

void Census::work(std::stop_token stop) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (stop.stop_requested()) return;
    // Recognition reads the file outside the lock, so kinds() never waits for the disk.
    const bool placed = recognise_entry(entries_[i]).placed;
    std::lock_guard lock(mutex_);
    kinds_[i] = placed ? Kind::Picture : Kind::NotPicture;
  }
  {
    std::lock_guard lock(mutex_);
    complete_ = true;
  }
  // Called with the lock released, so it may itself call kinds() or complete().
  if (done_) done_();
}

}  // namespace host::browse
