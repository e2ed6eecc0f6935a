#pragma once
// Pacing presents to the display's refresh where the renderer does not wait for the vertical
// blank itself, and finding out whether it does. Plain arithmetic on a clock that is handed in,
// so that tests can run it on a clock of their own.
#include <cstdint>

// A monotonic clock in nanoseconds and a sleep on it.
class TPacingClock {
 public:
  virtual ~TPacingClock() = default;
  virtual std::int64_t Now() = 0;
  // Sleeps until about `time`; it may wake late (by milliseconds, on a busy machine).
  virtual void SleepUntil(std::int64_t time) = 0;
};

// The standard library's steady clock.
TPacingClock& SteadyPacingClock();

// Paces presents to the display's refresh from an absolute deadline, base + n * period in
// integer nanoseconds, so that nothing drifts; a late frame starts a new base instead of
// catching up.
class TFramePacer {
 public:
  explicit TFramePacer(std::int64_t periodNs, TPacingClock& clock = SteadyPacingClock())
      : FPeriod(periodNs), FClock(&clock) {}
  // Returns at once the first time (and after Reset or a late frame, starting a new base);
  // otherwise waits for the next deadline: sleeps until SpinNs before it, then waits out the
  // rest on the clock.
  void Wait();
  // Forgets the base (after a pause), so the next frame goes at once.
  void Reset() { FStarted = false; }
  std::int64_t Period() const { return FPeriod; }
  // How long before the deadline sleeping stops (SpinNs unless set; 0 sleeps all the way).
  void SetSpinNs(std::int64_t spinNs) { FSpin = spinNs; }

  // Sleeping wakes late, waiting out the last stretch on the clock does not; sleeping stops
  // this long before the deadline. On a quiet machine a sleep wakes some 50 to 100 us late, so
  // a tenth of a millisecond keeps most frames on time; a busy one wakes it milliseconds late
  // now and then, which no spin window of a fraction of a millisecond would hide. A third of a
  // millisecond cost half again to twice as much CPU at the title, for some 0.05 ms off the
  // 99th percentile on a quiet machine only.
  static constexpr std::int64_t SpinNs = 100000;

 private:
  std::int64_t FPeriod;
  TPacingClock* FClock;
  std::int64_t FSpin = SpinNs;
  std::int64_t FBase = 0;
  std::int64_t FCount = 0;
  bool FStarted = false;
};

// Judges from the first presents whether a renderer that claims to wait for the vertical blank
// really does: some return from every present at once while claiming it.
class TVsyncProbe {
 public:
  // The presents that decide.
  static constexpr int Frames = 30;
  explicit TVsyncProbe(std::int64_t periodNs) : FPeriod(periodNs) {}
  // Starts over (for a new renderer).
  void Restart() {
    FFrames = 0;
    FSum = 0;
  }
  // Takes one present-to-present interval. True once, for the interval that completes the probe
  // with a mean below three quarters of the refresh period: the presents do not wait.
  [[nodiscard]] bool Add(std::int64_t intervalNs);
  bool Done() const { return FFrames == Frames; }

 private:
  std::int64_t FPeriod;
  int FFrames = 0;
  std::int64_t FSum = 0;
};
