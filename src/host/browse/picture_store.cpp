/*
 * Keeps decoded pictures by entry index, filled both by the callers of get and by one worker
 * thread, under one mutex that is let go while a file is loaded. An index in loading_ marks a load
 * under way, so that the two sides do not load the same entry at once, and changed_ wakes those
 * who wait for it to end. load_ahead sets the list the worker picks from and trims ready_.
 */
#include "host/browse/picture_store.h"

#include <algorithm>

namespace host::browse {

PictureStore::PictureStore(std::vector<Entry> entries, mavrok::RenderOptions options)
    : entries_(std::move(entries)), options_(std::move(options)), worker_([this](std::stop_token s) { work(s); }) {}

// worker_ is the last member, so its destructor joins the thread before the data it uses goes; a
// load under way is finished first.
PictureStore::~PictureStore() {
  worker_.request_stop();
  changed_.notify_all();
}

std::shared_ptr<const LoadedPicture> PictureStore::get(size_t i) {
  std::unique_lock lock(mutex_);
  // Set before the wait, so that the worker keeps a load of i it has begun even when load_ahead
  // has dropped i from wanted_ meanwhile.
  last_got_ = i;
  changed_.wait(lock, [&] { return !loading_.count(i); });
  if (auto it = ready_.find(i); it != ready_.end()) return it->second;
  loading_.insert(i);
  lock.unlock();
  std::shared_ptr<const LoadedPicture> loaded = load_picture(entries_.at(i), options_);
  lock.lock();
  loading_.erase(i);
  forgotten_.erase(i);
  ready_[i] = loaded;
  changed_.notify_all();
  return loaded;
}

void PictureStore::load_ahead(const std::vector<size_t>& wanted) {
  std::lock_guard lock(mutex_);
  wanted_.clear();
  for (size_t i : wanted)
    if (i < entries_.size()) wanted_.push_back(i);
  // With 4 got last and 5 and 3 wanted, 3, 4 and 5 stay. A dropped picture lives on while a caller
  // holds its pointer.
  std::erase_if(ready_, [&](const auto& item) {
    return item.first != last_got_ && std::find(wanted_.begin(), wanted_.end(), item.first) == wanted_.end();
  });
  changed_.notify_all();
}

void PictureStore::forget(size_t i) {
  std::lock_guard lock(mutex_);
  ready_.erase(i);
  if (loading_.count(i)) forgotten_.insert(i);
}

void PictureStore::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    const auto next = std::find_if(wanted_.begin(), wanted_.end(),
                                   [&](size_t i) { return !ready_.count(i) && !loading_.count(i); });
    if (next == wanted_.end()) {
      changed_.wait(lock, stop, [&] {
        return std::any_of(wanted_.begin(), wanted_.end(), [&](size_t i) { return !ready_.count(i) && !loading_.count(i); });
      });
      continue;
    }
    // Copied, as load_ahead may refill wanted_ once the lock is released, which ends the iterator.
    const size_t i = *next;
    loading_.insert(i);
    lock.unlock();
    std::shared_ptr<const LoadedPicture> loaded = load_picture(entries_[i], options_);
    lock.lock();
    loading_.erase(i);
    // erase answers 1 for an entry forgotten during the load: the result is dropped, and if i is
    // still wanted the next round loads it afresh.
    const bool keep = !forgotten_.erase(i) &&
                      (i == last_got_ || std::find(wanted_.begin(), wanted_.end(), i) != wanted_.end());
    if (keep) ready_[i] = std::move(loaded);
    changed_.notify_all();
  }
}

}  // namespace host::browse
