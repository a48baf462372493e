/*
 * Each test gets its own host directory and a machine whose DOS root is that directory, so a file
 * can be set up from the host side and checked through DOS, or the other way round. Byte buffers
 * pass to DOS through the program's data segment, with put_data and get_data. The directory is
 * declared before the machine, so the machine goes first and can still finish its open files.
 */
#pragma once
// A fresh temporary host directory for the DOS tests, removed afterwards, and a modelled PC
// whose DOS works in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/calls.h"
#include "platform/dos/dos.h"
#include "platform/machine.h"

namespace platform::testing {

using Bytes = std::vector<uint8_t>;

class HostDir {
 public:
  // Must run inside a test, whose name goes into the path along with the process id. A slash in a
  // test name would create a subdirectory, hence the replacement.
  HostDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string("mavrok-dos-") + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~HostDir() {
    // The error code overloads keep the destructor from throwing.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  void put(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void put(const std::string& name, const std::string& text) const { put(name, Bytes(text.begin(), text.end())); }
  // A missing file reads as empty.
  Bytes get(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::string text(const std::string& name) const {
    Bytes b = get(name);
    return std::string(b.begin(), b.end());
  }
  // The host names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
};

class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    MachineOptions o;
    o.dos_root = dir_.path();
    o.clock = clock_;
    pc_ = std::make_unique<Machine>(o);
  }
  Machine& pc() { return *pc_; }
  Dos& dos() { return pc_->dos(); }

  // Every name a search for the pattern yields, in order.
  std::vector<std::string> search(std::string_view pattern, uint16_t attributes = 0) {
    std::vector<std::string> out;
    // The search state lives in the transfer area, so two searches cannot be interleaved here.
    for (auto n = dos::find_first(pc(), pattern, attributes); n; n = dos::find_next(pc())) out.push_back(*n);
    return out;
  }

  // Bytes in the program's data segment, handed to DOS by address.
  FarPtr put_data(const Bytes& bytes, uint16_t at = 0x8000) {
    // A later call at the same offset overwrites the earlier data.
    pc().memory().write(DataArea::kSegment, at, bytes);
    return {DataArea::kSegment, at};
  }
  Bytes get_data(FarPtr p, size_t n) {
    Bytes out(n);
    pc().memory().read(p.seg, p.off, out);
    return out;
  }

  HostDir dir_;
  // Shared with the machine, so a test can change the time while it runs.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::unique_ptr<Machine> pc_;
};

}  // namespace platform::testing
