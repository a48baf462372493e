#pragma once
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "host/browse/loaded_picture.h"

namespace host::browse {

// The browser's pictures: the one shown and its neighbours, loaded ahead on a thread of their
// own so that the next picture is ready when asked for. Only the pictures last wanted are kept.
class PictureStore {
 public:
  PictureStore(std::vector<Entry> entries, mavrok::RenderOptions options);
  ~PictureStore();
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;

  // Entry i, loaded ahead or now (waiting for a load ahead of it that has begun).
  std::shared_ptr<const LoadedPicture> get(size_t i);
  // Loads these ahead, in order; the others are let go (but the last one got).
  void load_ahead(const std::vector<size_t>& wanted);
  // Entry i is read again at the next get.
  void forget(size_t i);

 private:
  void work(std::stop_token stop);

  const std::vector<Entry> entries_;
  const mavrok::RenderOptions options_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<size_t, std::shared_ptr<const LoadedPicture>> ready_;
  std::vector<size_t> wanted_;
  std::set<size_t> loading_;
  std::set<size_t> forgotten_;  // forgotten while being loaded: that load is not kept
  size_t last_got_ = SIZE_MAX;
  std::jthread worker_;
};

}  // namespace host::browse
