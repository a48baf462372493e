#pragma once
#include <cstdint>

namespace platform {

struct TimeOfDay {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
  uint32_t total_hundredths() const { return ((hour * 60u + minute) * 60u + second) * 100u + hundredths; }
  static TimeOfDay from_hundredths(uint32_t h);
};

// The PC's time of day. Injectable, so that tests of waits run without sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay now() = 0;
  virtual void sleep_ms(int ms) = 0;
};

// The host's local time of day.
class SystemClock : public Clock {
 public:
  TimeOfDay now() override;
  void sleep_ms(int ms) override;
};

// A clock that moves only when told to, or when someone sleeps on it.
class ManualClock : public Clock {
 public:
  explicit ManualClock(TimeOfDay start = {}) : ms_(start.total_hundredths() * 10u) {}
  TimeOfDay now() override { return TimeOfDay::from_hundredths(uint32_t(ms_ / 10u)); }
  void sleep_ms(int ms) override { advance_ms(ms); }
  void advance_ms(int ms) { ms_ = (ms_ + uint64_t(ms > 0 ? ms : 0)) % kDayMs; }
  void set(TimeOfDay t) { ms_ = t.total_hundredths() * 10u; }

 private:
  static constexpr uint64_t kDayMs = 24ull * 3600 * 1000;
  uint64_t ms_;  // since midnight
};

}  // namespace platform
