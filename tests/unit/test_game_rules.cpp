// The game's arithmetic: rounding of 32-bit floats, the 256-step angle table, the aim of the
// aimed ring, the random generator and the rounding to even of the run-time library.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

#include "game/Unit1.h"
#include "platform/System.h"

namespace {

TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
  struct TCase {
    float In;
    std::int32_t Out;
  };
  const TCase cases[] = {
      {2.5f, 3},         {-2.5f, -3},     {-1.0f, -1},      {26.67f, 27},      {0.0f, 0},
      {0.5f, 1},         {-0.5f, -1},     {0.49999997f, 0}, {-0.49999997f, 0}, {1.4999999f, 1},
      {-1.4999999f, -1}, {2.4999998f, 2}, {127.5f, 128},    {-143.5f, -144},
  };
  for (const TCase& c : cases) EXPECT_EQ(RoundHalfAway(c.In), c.Out) << "for " << c.In;
}

TEST(RoundHalfAway, SeesTheFloatNotTheDouble) {
  // 160 / 64 is exactly 2.5 in any precision; 160 / 7 in float is 22.857143 and rounds to 23.
  EXPECT_EQ(RoundHalfAway(static_cast<float>(160.0 / 64)), 3);
  EXPECT_EQ(RoundHalfAway(static_cast<float>(160.0 / 7)), 23);
  // A double just below a half would round down, but as a float it is the half itself.
  const double justBelow = std::nextafter(2.5, 0.0);
  EXPECT_EQ(static_cast<float>(justBelow), 2.5f);
  EXPECT_EQ(RoundHalfAway(static_cast<float>(justBelow)), 3);
}

TEST(AngleTable, GivesCosineAndSineOfQuarterTurns) {
  EXPECT_EQ(AngleCos(0), 1.0);
  EXPECT_EQ(AngleCos(128), -1.0);
  EXPECT_NEAR(AngleCos(64), 0.0, 1e-15);
  EXPECT_NEAR(AngleCos(192), 0.0, 1e-15);
  // Bullets fly opposite to their angle: sine 1 at 64 (up), -1 at 192 (down).
  EXPECT_EQ(AngleSin(64), 1.0);
  EXPECT_EQ(AngleSin(192), -1.0);
  EXPECT_NEAR(AngleSin(0), 0.0, 1e-15);
}

TEST(AngleTable, IsTheExtendedCosineRoundedOnceToDouble) {
  // The argument is formed and the cosine taken in 80-bit extended precision; only the result
  // is rounded to double. Plain double arithmetic changes 155 of the 256 entries by up to
  // 6e-16, and every bullet of those angles would fly differently. The reference is the C
  // library's extended cosine: GNU's is rounded correctly, MinGW-w64's (the x87 fcos) is off
  // near a quarter turn, so the table is checked where GNU's library is.
#if LDBL_MANT_DIG == 64 && defined(__GLIBC__)
  constexpr long double pi = 3.14159265358979323846264338327950288L;
  for (int a = 0; a < 256; ++a) {
    const long double argument = static_cast<long double>(a) / 256 * 2 * pi;
    EXPECT_EQ(AngleCos(a), static_cast<double>(std::cos(argument))) << "angle " << a;
  }
#else
  GTEST_SKIP() << "long double is not the 80-bit extended format here, or its cosine is not "
                  "rounded correctly";
#endif
}

TEST(AngleTable, TakesOnlyTheLowEightBits) {
  const std::int32_t angles[] = {-1,
                                 -64,
                                 -144,
                                 -256,
                                 256,
                                 300,
                                 511,
                                 65535 + 17,
                                 1 << 30,
                                 std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()};
  for (std::int32_t a : angles) {
    const std::int32_t low = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) & 0xFF);
    EXPECT_EQ(AngleCos(a), AngleCos(low)) << "angle " << a;
    EXPECT_EQ(AngleSin(a), AngleSin(low)) << "angle " << a;
  }
}

TEST(AngleTable, SineIsTheCosineAQuarterTurnBack) {
  for (int a = 0; a < 256; ++a) EXPECT_EQ(AngleSin(a), AngleCos(a + 192)) << "angle " << a;
}

// ---------------------------------------------------------------------------------------------
// The aim of the aimed ring, at every position the player can take: whole numbers within its
// limits.

constexpr int PlayerLeft = 4, PlayerRight = 470, PlayerTop = 4, PlayerBottom = 574;

template <class F>
void ForEveryPlayerPosition(F visit) {
  for (int y = PlayerTop; y <= PlayerBottom; ++y) {
    for (int x = PlayerLeft; x <= PlayerRight; ++x) visit(x, y);
  }
}

// How far v is from the nearest value where RoundHalfAway(float(v)) changes: the midpoint
// between a half and the float next to it toward zero, from where on the float is the half.
double DistanceToAimStep(double v) {
  const double size = std::fabs(v);
  double nearest = std::numeric_limits<double>::infinity();
  for (double half = std::floor(size - 0.5) + 0.5; half <= size + 1; half += 1) {
    if (half <= 0) continue;
    const float h = static_cast<float>(half);
    const double step = (static_cast<double>(h) + std::nextafter(h, 0.0f)) / 2;
    nearest = std::min(nearest, std::fabs(size - step));
  }
  return nearest;
}

TEST(AimAngle, FindsThePlayersDirection) {
  struct TCase {
    double X, Y;
    double Angle;
  };
  const TCase cases[] = {
      {229, 500, -144},  // straight below the aiming point: -pi / 2
      {4, 69, -80},      // level with it on the left: 0
      {454, 69, 48},     // level with it on the right: pi
      {4, 294, -112},    // down-left at 45 degrees: -pi / 4
  };
  for (const TCase& c : cases) EXPECT_EQ(AimAngle(c.X, c.Y), c.Angle) << c.X << ", " << c.Y;
}

TEST(AimAngle, GivesTheExtendedPrecisionAimAtEveryPosition) {
#if LDBL_MANT_DIG == 64
  // The aim as it is formed in 80-bit extended precision.
  constexpr long double pi = 3.14159265358979323846264338327950288L;
  int positions = 0, differences = 0;
  ForEveryPlayerPosition([&](int x, int y) {
    ++positions;
    const long double phi = std::atan2(69.0L - y, 229.0L - x);
    const std::int32_t extended = RoundHalfAway(static_cast<float>(phi / pi * 128 - 80));
    const std::int32_t aim = RoundHalfAway(static_cast<float>(AimAngle(x, y)));
    if (aim != extended && differences++ < 10) {
      ADD_FAILURE() << "at " << x << ", " << y << ": " << aim << " instead of " << extended;
    }
  });
  EXPECT_EQ(positions, 467 * 571);
  EXPECT_EQ(differences, 0);
#else
  GTEST_SKIP() << "long double is not the 80-bit extended format here, or its cosine is not "
                  "rounded correctly";
#endif
}

TEST(AimAngle, StaysFarFromEveryRoundingStep) {
  // So far that no accurate atan2, nor another rounding of the last steps, can change an aim.
  double closest = std::numeric_limits<double>::infinity();
  int closestX = 0, closestY = 0;
  ForEveryPlayerPosition([&](int x, int y) {
    const double distance = DistanceToAimStep(AimAngle(x, y));
    if (distance >= closest) return;
    closest = distance;
    closestX = x;
    closestY = y;
  });
  RecordProperty("closest", testing::PrintToString(closest));
  EXPECT_GT(closest, 1e-9) << "at " << closestX << ", " << closestY;
  std::printf("closest to a rounding step: %.3g, at %d, %d\n", closest, closestX, closestY);
}

TEST(AimAngle, StepDistanceFindsTheStepsBesideAHalf) {
  // Floats near 2.5 are 2^-22 apart: from half that below 2.5 on, the float is 2.5 itself and
  // rounds to 3. The steps lie alike on either side of zero.
  const double step = 2.5 - std::ldexp(1.0, -23);
  EXPECT_EQ(RoundHalfAway(static_cast<float>(std::nextafter(step, 3.0))), 3);
  EXPECT_EQ(RoundHalfAway(static_cast<float>(std::nextafter(step, 0.0))), 2);
  EXPECT_EQ(RoundHalfAway(static_cast<float>(-std::nextafter(step, 3.0))), -3);
  EXPECT_EQ(DistanceToAimStep(step), 0.0);
  EXPECT_EQ(DistanceToAimStep(-step), 0.0);
  EXPECT_NEAR(DistanceToAimStep(step - 1e-6), 1e-6, 1e-15);
  EXPECT_EQ(DistanceToAimStep(2.0), 0.5 - std::ldexp(1.0, -23));
  // From 128 on floats are 2^-16 apart.
  EXPECT_EQ(DistanceToAimStep(-144.0), 0.5 - std::ldexp(1.0, -17));
}

TEST(Random, FollowsTheGeneratorsSequence) {
  // Worked out by hand from seed 0: RandSeed := RandSeed * 0x08088405 + 1, then
  // (RandSeed * N) >> 32.
  struct TDraw {
    std::int32_t N;
    std::uint32_t Seed;
    std::int32_t Result;
  };
  const TDraw draws[] = {
      {100, 1u, 0},
      {100, 134775814u, 3},
      {21, 3698175007u, 18},
      {2, 870078620u, 0},
      {7, 1172187917u, 1},
      {1000000, 2884733762u, 671654},
      {2147483647, 1368768587u, 684384293},
  };
  RandSeed = 0;
  for (const TDraw& d : draws) {
    EXPECT_EQ(Random(d.N), d.Result);
    EXPECT_EQ(RandSeed, d.Seed);
  }
}

TEST(Random, StaysBelowItsBound) {
  RandSeed = 12345;
  for (int i = 0; i < 10000; ++i) {
    const std::int32_t r = Random(21);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 21);
  }
  RandSeed = 0xFFFFFFFFu;
  EXPECT_EQ(Random(1), 0);
}

// The seed is the time of day in UTC, in milliseconds since midnight: it lies between the
// clock read just before and just after, which no constant seed, no other unit and no local
// time away from UTC would.
TEST(Random, RandomizeSeedsFromTheTimeOfDay) {
  constexpr std::int64_t day = 24LL * 60 * 60 * 1000;
  const auto msToday = [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % day;
  };
  const std::int64_t before = msToday();
  RandSeed = 0xFFFFFFFFu;
  Randomize();
  const std::int64_t after = msToday();
  const std::int64_t seed = RandSeed;
  if (before <= after) {
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, after);
  } else {  // midnight came in between
    EXPECT_TRUE(seed >= before || seed <= after) << seed;
  }
}

TEST(Round, SendsHalvesToTheEvenNeighbour) {
  struct TCase {
    double In;
    std::int64_t Out;
  };
  const TCase cases[] = {{19.5, 20}, {18.5, 18}, {127.5, 128}, {2.5, 2},   {3.5, 4},
                         {0.5, 0},   {-0.5, 0},  {-2.5, -2},   {-3.5, -4}, {2.4, 2},
                         {2.6, 3},   {-2.6, -3}, {20.0, 20}};
  for (const TCase& c : cases) EXPECT_EQ(Round(c.In), c.Out) << "for " << c.In;
}

}  // namespace
