#include "host/browse/census.h"

#include "mavrok/mavrok.hpp"

namespace host::browse {

Census::Census(std::vector<std::filesystem::path> paths, std::function<void()> done)
    : paths_(std::move(paths)),
      done_(std::move(done)),
      kinds_(paths_.size(), Kind::Unknown),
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
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (stop.stop_requested()) return;
    const bool placed = mavrok::recognise_file(paths_[i].string()).placed;
    std::lock_guard lock(mutex_);
    kinds_[i] = placed ? Kind::Picture : Kind::NotPicture;
  }
  {
    std::lock_guard lock(mutex_);
    complete_ = true;
  }
  if (done_) done_();
}

}  // namespace host::browse
