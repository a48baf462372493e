#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/browse/loaded_picture.h"
#include "host/pool/worker_pool.h"

namespace host::browse {

// Thumbnails for the grid, made on every core: those asked for, in the order asked, each
// reported through `made` (called on a worker's thread) once it is there.
class ThumbnailStore {
 public:
  struct Made {
    std::optional<Thumbnail> thumbnail;  // none: the file shows nothing
    std::string why;                     // then why not
    uint64_t id = 0;
  };

  ThumbnailStore(std::vector<Entry> entries, mavrok::RenderOptions options, int size,
                 std::function<void()> made, size_t threads = 0);
  ~ThumbnailStore();  // ends at once: the jobs not begun are dropped
  ThumbnailStore(const ThumbnailStore&) = delete;
  ThumbnailStore& operator=(const ThumbnailStore&) = delete;

  // Makes these (those not made or being made), dropping jobs not begun for any others.
  void want(const std::vector<size_t>& indices);
  // The thumbnail once made; nullptr until then.
  std::shared_ptr<const Made> get(size_t i) const;
  // Entry i is made again when next wanted.
  void forget(size_t i);
  size_t made_count() const;

 private:
  void make(size_t i);

  const std::vector<Entry> entries_;
  const mavrok::RenderOptions options_;
  const int size_;
  std::function<void()> made_;
  mutable std::mutex mutex_;
  std::map<size_t, std::shared_ptr<const Made>> done_;
  std::set<size_t> wanted_, queued_;
  std::atomic<bool> ending_{false};
  std::unique_ptr<WorkerPool> pool_;  // last: its threads end before the rest goes
};

}  // namespace host::browse
