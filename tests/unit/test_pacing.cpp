// Our own frame pacing, on a clock of the test's: presents land on base + n * period without
// drift, a late frame is never made up for, and a renderer that claims to wait for the vertical
// blank is caught when its presents come back too fast.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/Pacing.h"

namespace {

constexpr std::int64_t Period = 16666667;  // 60 Hz

// Time moves only when the code under test looks at it (a little each time, as spinning on a
// real clock takes time) or sleeps, and a sleep may be set to wake late.
class TFakeClock final : public TPacingClock {
 public:
  std::int64_t Now() override {
    const std::int64_t now = Time;
    Time += Step;
    return now;
  }
  void SleepUntil(std::int64_t time) override {
    Sleeps.push_back(time);
    if (time > Time) Time = time;
    Time += Oversleep;
  }

  std::int64_t Time = 1000000000;
  std::int64_t Step = 1000;  // what one look at the clock costs
  std::int64_t Oversleep = 0;
  std::vector<std::int64_t> Sleeps;
};

TEST(FramePacer, FirstFrameGoesAtOnceAndTheNextOnesOnTheGridWithoutDrift) {
  TFakeClock clock;
  TFramePacer pacer(Period, clock);
  const std::int64_t base = clock.Time;
  pacer.Wait();
  EXPECT_TRUE(clock.Sleeps.empty()) << "the first frame does not wait";
  for (int n = 1; n <= 1000; ++n) {
    clock.Time += 2000000;  // the frame's own work: 2 ms
    pacer.Wait();
    const std::int64_t deadline = base + n * Period;
    ASSERT_GE(clock.Time, deadline) << "frame " << n << " went early";
    // Done within a look or two at the clock of the deadline: no error builds up.
    ASSERT_LT(clock.Time, deadline + 3 * clock.Step) << "frame " << n << " drifted";
    ASSERT_EQ(clock.Sleeps.back(), deadline - TFramePacer::SpinNs)
        << "frame " << n << ": sleeps until shortly before the deadline";
  }
  EXPECT_EQ(clock.Sleeps.size(), 1000u);
}

TEST(FramePacer, SpinWindowSetsWhereSleepingStops) {
  for (const std::int64_t spin : {std::int64_t{0}, std::int64_t{100000}, std::int64_t{2000000}}) {
    TFakeClock clock;
    TFramePacer pacer(Period, clock);
    pacer.SetSpinNs(spin);
    const std::int64_t base = clock.Time;
    pacer.Wait();
    clock.Time += 1000000;
    pacer.Wait();
    ASSERT_EQ(clock.Sleeps.size(), 1u) << spin;
    EXPECT_EQ(clock.Sleeps[0], base + Period - spin) << spin;
    EXPECT_GE(clock.Time, base + Period) << spin;
    EXPECT_LT(clock.Time, base + Period + 3 * clock.Step) << spin;
  }
}

TEST(FramePacer, ShortWaitIsSpunOutWithoutSleeping) {
  TFakeClock clock;
  TFramePacer pacer(Period, clock);
  const std::int64_t base = clock.Time;
  pacer.Wait();
  clock.Time = base + Period - TFramePacer::SpinNs / 2;  // the frame took nearly all of it
  pacer.Wait();
  EXPECT_TRUE(clock.Sleeps.empty());
  EXPECT_GE(clock.Time, base + Period);
}

TEST(FramePacer, SleepThatWakesLateKeepsTheGrid) {
  TFakeClock clock;
  clock.Oversleep = 1000000;  // 1 ms past the moment asked for: past the deadline too
  TFramePacer pacer(Period, clock);
  const std::int64_t base = clock.Time;
  pacer.Wait();
  pacer.Wait();
  EXPECT_GE(clock.Time, base + Period);
  clock.Oversleep = 0;
  pacer.Wait();
  EXPECT_GE(clock.Time, base + 2 * Period) << "the next deadline is still on the grid";
  EXPECT_LT(clock.Time, base + 2 * Period + 3 * clock.Step);
}

TEST(FramePacer, LateFrameGoesAtOnceAndCountsFromThereWithoutCatchingUp) {
  TFakeClock clock;
  TFramePacer pacer(Period, clock);
  pacer.Wait();
  clock.Time += 3 * Period + 12345;  // a slow frame: three refreshes and a bit
  const std::int64_t late = clock.Time;
  pacer.Wait();
  EXPECT_TRUE(clock.Sleeps.empty()) << "a late frame does not wait";
  EXPECT_LT(clock.Time, late + 3 * clock.Step);
  // The next one waits a whole period from the late frame: the missed ones are not made up.
  pacer.Wait();
  EXPECT_GE(clock.Time, late + Period);
  EXPECT_LT(clock.Time, late + Period + 3 * clock.Step);
}

TEST(FramePacer, ResetMakesTheNextFrameGoAtOnce) {
  TFakeClock clock;
  TFramePacer pacer(Period, clock);
  pacer.Wait();
  pacer.Wait();
  const std::size_t sleeps = clock.Sleeps.size();
  pacer.Reset();
  const std::int64_t before = clock.Time;
  pacer.Wait();
  EXPECT_EQ(clock.Sleeps.size(), sleeps);
  EXPECT_LT(clock.Time, before + 3 * clock.Step);
}

// Feeds the probe `count` intervals of `interval` nanoseconds; the number of the interval on
// which it said "does not wait", or 0.
int FeedProbe(TVsyncProbe& probe, std::int64_t interval, int count) {
  int said = 0;
  for (int i = 1; i <= count; ++i)
    if (probe.Add(interval)) {
      EXPECT_EQ(said, 0) << "said twice";
      said = i;
    }
  return said;
}

TEST(VsyncProbe, PresentsThatReturnAtOnceAreCaughtAfterTheProbeFrames) {
  TVsyncProbe probe(Period);
  EXPECT_EQ(FeedProbe(probe, 400000, 100), TVsyncProbe::Frames);
  EXPECT_TRUE(probe.Done());
}

TEST(VsyncProbe, PresentsThatWaitForTheRefreshAreTrusted) {
  struct TCase {
    const char* What;
    std::int64_t Interval;
  };
  const TCase cases[] = {
      {"the refresh itself", Period},
      {"a little under it", Period - 500000},
      {"three quarters of it: not below", Period * 3 / 4},
      {"a slow machine's", 2 * Period},
  };
  for (const TCase& c : cases) {
    TVsyncProbe probe(Period);
    EXPECT_EQ(FeedProbe(probe, c.Interval, 100), 0) << c.What;
    EXPECT_TRUE(probe.Done()) << c.What;
  }
}

TEST(VsyncProbe, JudgesTheMeanOfTheProbeFramesAndForgetsThemOnRestart) {
  TVsyncProbe probe(Period);
  // Half the presents wait a whole refresh, half come back at once: a mean of half a period.
  for (int i = 0; i < TVsyncProbe::Frames - 1; ++i) EXPECT_FALSE(probe.Add(i % 2 ? Period : 0));
  EXPECT_FALSE(probe.Done());
  EXPECT_TRUE(probe.Add(0));
  // A new renderer is judged anew, on its own presents only.
  probe.Restart();
  EXPECT_FALSE(probe.Done());
  EXPECT_EQ(FeedProbe(probe, Period, TVsyncProbe::Frames), 0);
}

}  // namespace
