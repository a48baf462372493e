#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/browse/folder.h"

namespace host::browse {

// Which files of the listing are pictures, found on a thread of its own by recognition (which
// reads only a header or a few blocks): the grid and the position leave out what is not.
class Census {
 public:
  enum class Kind : uint8_t { Unknown, Picture, NotPicture };

  // `done` is called on the census's thread once every file is known.
  Census(std::vector<Entry> entries, std::function<void()> done);
  ~Census();
  Census(const Census&) = delete;
  Census& operator=(const Census&) = delete;

  std::vector<Kind> kinds() const;
  bool complete() const;

 private:
  void work(std::stop_token stop);

  const std::vector<Entry> entries_;
  std::function<void()> done_;
  mutable std::mutex mutex_;
  std::vector<Kind> kinds_;
  bool complete_ = false;
  std::jthread worker_;
};

}  // namespace host::browse
