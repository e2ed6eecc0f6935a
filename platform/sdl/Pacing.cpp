/*
 * Waits for frame deadlines and judges present intervals, with the steady clock as the default
 * time source shared by the process.
 */
#include "platform/sdl/Pacing.h"

#include <chrono>
#include <thread>

namespace {

class TSteadyClock final : public TPacingClock {
 public:
  std::int64_t Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepUntil(std::int64_t time) override {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(time)));
  }
};

}  // namespace

TPacingClock& SteadyPacingClock() {
  static TSteadyClock clock;
  return clock;
}

void TFramePacer::Wait() {
  const std::int64_t now = FClock->Now();
  if (!FStarted) {
    FStarted = true;
    FBase = now;
    FCount = 0;
    return;
  }
  // With a period of 16666667 ns and FCount 2 the deadline is FBase + 50000001; multiplying from
  // the base keeps wake-up errors from adding up.
  const std::int64_t deadline = FBase + (FCount + 1) * FPeriod;
  if (now >= deadline) {
    // Late: present at once and count from here; a slow frame is never made up for.
    FBase = now;
    FCount = 0;
    return;
  }
  if (deadline - now > FSpin) FClock->SleepUntil(deadline - FSpin);
  while (FClock->Now() < deadline) {
  }
  ++FCount;
}

bool TVsyncProbe::Add(std::int64_t intervalNs) {
  if (Done()) return false;
  FSum += intervalNs;
  ++FFrames;
  // At that period the limit is 12500000 ns, so a mean of exactly 12.5 ms still counts as waiting.
  return Done() && FSum / Frames < FPeriod * 3 / 4;
}
