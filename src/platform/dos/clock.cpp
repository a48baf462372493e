/*
 * Splits a count of hundredths into clock fields, and serves the host's local time and real
 * sleeping.
 */
#include "platform/dos/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

TimeOfDay TimeOfDay::from_hundredths(uint32_t h) {
  // Wraps at midnight, so the hour stays below 24: 8640000 becomes 0:00:00.00.
  h %= 24u * 3600u * 100u;
  TimeOfDay t;
  t.hundredths = uint8_t(h % 100);
  h /= 100;
  t.second = uint8_t(h % 60);
  h /= 60;
  t.minute = uint8_t(h % 60);
  t.hour = uint8_t(h / 60);
  return t;
}

TimeOfDay SystemClock::now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  // Taken from the same reading as the seconds, so both agree; 987 ms gives 98 hundredths.
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return {uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec), uint8_t(ms / 10)};
}

void SystemClock::sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
