/*
 * Turns lists of wanted entries into jobs on a worker pool and keeps the results by index. want
 * replaces the wanted set and submits what is neither done nor queued; each job looks at that set
 * again when it starts, which is how jobs no longer wanted fall away. One mutex guards the three
 * sets of indices, but is not held while a thumbnail is made.
 */
#include "host/browse/thumbnail_store.h"

#include <thread>

namespace host::browse {

namespace {

uint64_t next_id() {
  static std::atomic<uint64_t> last{uint64_t(1) << 62};  // apart from the pictures' numbers
  return ++last;
}

}  // namespace

ThumbnailStore::ThumbnailStore(std::vector<Entry> entries, mavrok::RenderOptions options, int size,
                               std::function<void()> made, size_t threads)
    : entries_(std::move(entries)),
      options_(std::move(options)),
      size_(size),
      made_(std::move(made)),
      pool_(std::make_unique<WorkerPool>(threads ? threads : std::max(1u, std::thread::hardware_concurrency()),
                                         SIZE_MAX)) {}

ThumbnailStore::~ThumbnailStore() {
  // Set before the pool goes, so that a job starting from now on returns without making anything.
  ending_ = true;
  pool_.reset();
}

void ThumbnailStore::want(const std::vector<size_t>& indices) {
  std::vector<size_t> fresh;
  {
    std::lock_guard lock(mutex_);
    wanted_.clear();
    for (size_t i : indices) {
      if (i >= entries_.size()) continue;
      wanted_.insert(i);
      // queued_ holds an index from here until its job ends, so asking for 3 twice, or again while
      // it is being made, submits one job.
      if (!done_.count(i) && queued_.insert(i).second) fresh.push_back(i);
    }
  }
  for (size_t i : fresh) pool_->submit([this, i] { make(i); });
}

void ThumbnailStore::make(size_t i) {
  {
    std::lock_guard lock(mutex_);
    if (ending_ || !wanted_.count(i)) {
      // Without this a later want would take the entry for queued and not submit it again.
      queued_.erase(i);
      return;
    }
  }
  auto made = std::make_shared<Made>();
  made->thumbnail = make_thumbnail(entries_[i], size_, options_, &made->why);
  made->id = next_id();
  {
    std::lock_guard lock(mutex_);
    queued_.erase(i);
    done_[i] = std::move(made);
  }
  // Called with the mutex free, so that the callback can call get, which locks it.
  if (!ending_ && made_) made_();
}

std::shared_ptr<const ThumbnailStore::Made> ThumbnailStore::get(size_t i) const {
  std::lock_guard lock(mutex_);
  const auto it = done_.find(i);
  return it == done_.end() ? nullptr : it->second;
}

void ThumbnailStore::forget(size_t i) {
  std::lock_guard lock(mutex_);
  done_.erase(i);
}

size_t ThumbnailStore::made_count() const {
  std::lock_guard lock(mutex_);
  return done_.size();
}

}  // namespace host::browse
