// The enemy: level parameters, the fire schedule of a level and its three bullet patterns.
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/Unit1.h"
#include "platform/System.h"

namespace gametest {
namespace {

using EnemyLevel = GameTest;

// One row holds what NextLevel must derive for the level it reaches. Level 0 stands last and is
// reached from 255, so it also checks that the spiral flags set by the row before are cleared
// again.
struct TLevelRow {
  int Level;  // the level NextLevel reaches
  int Period, HalfPeriod, Ways;
  int Step;  // low 8 bits of SpiralStep, -1 for no spiral
};

TEST_F(EnemyLevel, NextLevelDerivesTheLevelTable) {
  // The period is 40 less the level, as long as that is at least 7. HalfPeriod is half of it with
  // ties going to the even number: 39 / 2 = 19.5 gives 20, but 37 / 2 = 18.5 gives 18. Ways is the
  // level plus 5 in 8 bits, so 250 gives 255 and 251 gives 0.
  const TLevelRow rows[] = {
      {1, 39, 20, 6, -1},      {2, 38, 19, 7, -1},       {3, 37, 18, 8, -1},
      {10, 30, 15, 15, -1},    {11, 29, 14, 16, 17},     {14, 26, 13, 19, 16},
      {17, 23, 12, 22, 15},    {20, 20, 10, 25, 14},     {33, 7, 4, 38, 10},
      {34, 7, 4, 39, 10},      {40, 7, 4, 45, 8},        {41, 255, 128, 46, 7},
      {42, 254, 127, 47, 7},   {62, 234, 117, 67, 0},    {63, 233, 116, 68, 0},
      {65, 231, 116, 70, 255}, {97, 199, 100, 102, 245}, {250, 46, 23, 255, 194},
      {251, 45, 22, 0, 193},   {255, 41, 20, 4, 192},    {0, 40, 20, 5, -1},
  };
  TEnemy& enemy = StartAtLevel(1);
  for (const TLevelRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "level " << row.Level);
    // Marks that show which fields the new level leaves alone.
    enemy.SpiralStep = 0x1234;
    enemy.SpiralInterval = 77;
    enemy.SpiralAngle = 0x4321;
    enemy.FrameCount = 150;
    // NextLevel raises Level itself, so the row's predecessor is stored first. For the level 0
    // row, -1 becomes 255 in 8 bits, and the step wraps to 0.
    Level = static_cast<std::uint8_t>(row.Level - 1);
    enemy.NextLevel();
    EXPECT_EQ(Level, row.Level);
    EXPECT_EQ(enemy.Period, row.Period);
    EXPECT_EQ(enemy.HalfPeriod, row.HalfPeriod);
    EXPECT_EQ(enemy.Ways, row.Ways);
    EXPECT_EQ(enemy.FrameCount, 0);
    EXPECT_EQ(enemy.SpiralAngle, 0x4321);
    // Without a spiral the two flags are off and the marks in step and interval survive, which
    // shows that NextLevel did not write them. No row expects a step of 0x34, the mark's low byte,
    // so a stale step cannot pass for a derived one.
    if (row.Step < 0) {
      EXPECT_FALSE(enemy.SpiralOn);
      EXPECT_FALSE(enemy.VariedSpeed);
      EXPECT_EQ(enemy.SpiralStep, 0x1234);
      EXPECT_EQ(enemy.SpiralInterval, 77);
    } else {
      EXPECT_TRUE(enemy.SpiralOn);
      EXPECT_TRUE(enemy.VariedSpeed);
      EXPECT_EQ(enemy.SpiralStep & 0xFF, row.Step);
      EXPECT_EQ(enemy.SpiralInterval, 2);
    }
  }
}

TEST_F(EnemyLevel, StepsThroughEveryLevelOfAGame) {
  // Written as whole-number rules: the period falls by one per level, rests at 7 for levels
  // 33 to 40 and wraps to 255 at 41; the spiral step falls by one every three levels from 17.
  TEnemy& enemy = StartAtLevel(1);
  // The enemy starts at level 1, and the NextLevel at the end of the body prepares the following
  // pass. Pass 256 therefore checks the stored level 0, reached by the wrap from 255.
  for (int level = 1; level <= 256; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const int stored = level & 0xFF;
    ASSERT_EQ(Level, stored);
    const int period = stored <= 33 ? 40 - stored : stored <= 40 ? 7 : 296 - stored;
    // Half of an odd period is a tie and goes to the even neighbour. For 255 the whole part 127 is
    // odd, so 128 is expected; for 29 it is 14, which is even and stays.
    const int half = period % 2 == 0         ? period / 2
                     : (period / 2) % 2 == 0 ? period / 2
                                             : period / 2 + 1;
    EXPECT_EQ(enemy.Period, period);
    EXPECT_EQ(enemy.HalfPeriod, half);
    EXPECT_EQ(enemy.Ways, (stored + 5) & 0xFF);
    EXPECT_EQ(enemy.SpiralOn, stored > 10);
    if (stored > 10) {
      EXPECT_EQ(enemy.SpiralStep & 0xFF, (17 - (stored - 11) / 3) & 0xFF);
    }
    enemy.NextLevel();
  }
}

// Step 199 still belongs to the old level. The next one calls NextLevel, which resets FrameCount,
// so a level's frames are numbered 0 to 199 and frame 0 is the step that began it.
TEST_F(EnemyLevel, TheTwoHundredthStepBeginsTheNextLevel) {
  TEnemy& enemy = StartAtLevel(1);
  for (int step = 1; step < 200; ++step) enemy.Advance(16);
  EXPECT_EQ(Level, 1);
  EXPECT_EQ(enemy.FrameCount, 199);
  enemy.Advance(16);
  EXPECT_EQ(Level, 2);
  EXPECT_EQ(enemy.FrameCount, 0);
  EXPECT_EQ(enemy.Period, 38);
}

// What one level fires, frame by frame, told apart by the bullets each step adds and by the
// turn of the spiral.
struct TSchedule {
  std::set<int> Rings, Aimed, Spiral;
};

// Needs an enemy at frame 0 of its level, and stops at frame 199 so that the level does not change
// underneath it. No removal pass runs here, so the enemy's child count can only grow and its
// increase is what the step fired.
TSchedule RecordLevel(TEnemy& enemy) {
  TSchedule schedule;
  for (int frame = 1; frame < 200; ++frame) {
    const int before = enemy.Count();
    const std::uint16_t angle = enemy.SpiralAngle;
    enemy.Advance(16);
    EXPECT_EQ(enemy.FrameCount, frame);
    int added = enemy.Count() - before;
    // A spiral bullet may share its frame with a ring. It is recognised by the changed angle and
    // taken out of the count first, so that the rest can be compared with the sizes of the other
    // patterns. This needs a step other than 0, which the spiral levels recorded here have.
    if (enemy.SpiralAngle != angle) {
      schedule.Spiral.insert(frame);
      --added;
    }
    // An aimed ring has two bullets more than Ways, counted in 8 bits with 0 standing for 256. At
    // level 1, Ways is 6, so a ring adds 7 and an aimed ring 8. The two sizes differ for any Ways,
    // so one number tells them apart; both in one frame would match neither and fail.
    const int aimedCount = (enemy.Ways + 2) % 256 == 0 ? 256 : (enemy.Ways + 2) % 256;
    if (added == enemy.Ways + 1) {
      schedule.Rings.insert(frame);
    } else if (added == aimedCount) {
      schedule.Aimed.insert(frame);
    } else {
      EXPECT_EQ(added, 0) << "frame " << frame;
    }
  }
  return schedule;
}

// Covers the same frames, 1 to 199, as RecordLevel, so the sets can be compared directly.
std::set<int> FramesWhere(int remainder, int modulus) {
  std::set<int> frames;
  for (int frame = 1; frame < 200; ++frame) {
    if (frame % modulus == remainder) frames.insert(frame);
  }
  return frames;
}

// Rings come where the frame number leaves 1 when divided by Period, aimed rings where it leaves
// HalfPeriod + 1. With 39 and 20 that is 1, 40, 79 and 21, 60, 99.
TEST_F(EnemyLevel, LevelOneFiresItsRingsAndAimedRingsOnSchedule) {
  const TSchedule s = RecordLevel(StartAtLevel(1));
  EXPECT_EQ(s.Rings, (std::set<int>{1, 40, 79, 118, 157, 196}));
  EXPECT_EQ(s.Aimed, (std::set<int>{21, 60, 99, 138, 177}));
  EXPECT_TRUE(s.Spiral.empty());
}

TEST_F(EnemyLevel, LevelElevenAddsTheSpiralOnEveryEvenFrame) {
  const TSchedule s = RecordLevel(StartAtLevel(11));
  EXPECT_EQ(s.Rings, (std::set<int>{1, 30, 59, 88, 117, 146, 175}));
  EXPECT_EQ(s.Aimed, (std::set<int>{15, 44, 73, 102, 131, 160, 189}));
  EXPECT_EQ(s.Spiral, FramesWhere(0, 2));
  EXPECT_EQ(s.Spiral.size(), 99u);  // the 100th comes with frame 0 of the next level
}

// With Period 7 and HalfPeriod 4 the remainders are 1 and 5. The levels differ in Ways and spiral
// step, but not in their schedule.
TEST_F(EnemyLevel, LevelsThirtyThreeToFortyFireEverySevenFrames) {
  for (int level = 33; level <= 40; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    EndRunningGame();
    const TSchedule s = RecordLevel(StartAtLevel(level));
    EXPECT_EQ(s.Rings, FramesWhere(1, 7));
    EXPECT_EQ(s.Aimed, FramesWhere(5, 7));
    EXPECT_EQ(s.Spiral, FramesWhere(0, 2));
  }
}

TEST_F(EnemyLevel, LongPeriodsFireOneOrTwoRingsALevel) {
  struct TCase {
    int Level;
    std::set<int> Rings, Aimed;
  };
  // Level 97 has period 199, so its second ring would fall on frame 200, which the level does not
  // reach. Level 98 has period 198, and 198 + 1 = 199 just fits.
  const TCase cases[] = {
      {41, {1}, {129}},
      {97, {1}, {101}},
      {98, {1, 199}, {100}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.Level);
    EndRunningGame();
    const TSchedule s = RecordLevel(StartAtLevel(c.Level));
    EXPECT_EQ(s.Rings, c.Rings);
    EXPECT_EQ(s.Aimed, c.Aimed);
  }
}

TEST_F(EnemyLevel, AfterLevel255ComesLevelZeroWithoutSpiral) {
  TEnemy& enemy = StartAtLevel(255);
  for (int step = 0; step < 200; ++step) enemy.Advance(16);
  ASSERT_EQ(Level, 0);
  // The level-0 frame of the wrap itself still came from a spiral-less level.
  const TSchedule s = RecordLevel(enemy);
  EXPECT_EQ(s.Rings, (std::set<int>{1, 41, 81, 121, 161}));
  EXPECT_EQ(s.Aimed, (std::set<int>{21, 61, 101, 141, 181}));
  EXPECT_TRUE(s.Spiral.empty());
  // The last bullet was fired at frame 181 of level 0. It is a plain one again, although level 255
  // fired TBulletEx: the class follows the current level number.
  EXPECT_EQ(dynamic_cast<TBulletEx*>(Bullets(enemy).back()), nullptr);
}

// The step that raises the level still goes on to the fire checks, with FrameCount already 0.
// Frame 0 is even, so the spiral fires, while a ring needs remainder 1 and has to wait for the
// next step.
TEST_F(EnemyLevel, TheFrameThatBeginsALevelFiresOnlyTheSpiral) {
  TEnemy& enemy = StartAtLevel(10);
  for (int step = 1; step < 200; ++step) enemy.Advance(16);
  const int before = enemy.Count();
  enemy.Advance(16);
  ASSERT_EQ(Level, 11);
  ASSERT_EQ(enemy.Count(), before + 1);
  // A fresh enemy's spiral starts at angle 0 and turns before the first bullet, by 16 - 255
  // in 16 bits, which aims as 17.
  const TBullet* first = Bullets(enemy).back();
  EXPECT_EQ(enemy.SpiralAngle, 65297);
  EXPECT_EQ(enemy.SpiralAngle & 0xFF, 17);
  EXPECT_NEAR(first->VX, 2 * Cos256(17), 1e-12);
  EXPECT_NEAR(first->VY, 2 * Sin256(17), 1e-12);
}

// ---------------------------------------------------------------------------------------------
// The patterns

using EnemyPatterns = GameTest;

// The angle and speed a bullet was given, found back from its velocity.
struct TShot {
  int Angle;
  int Speed;
};

// Undoes the velocity formula, in which each component is the cosine or sine times speed / 5. The
// length times 5 gives the speed, so 1.4 per frame is speed 7; the angle is then found by trying
// all 256. Neighbouring angles differ far more than the 1e-9 tolerance at the speeds used here.
TShot ShotOf(const TBullet& bullet) {
  const double perFrame = std::hypot(bullet.VX, bullet.VY);
  const int speed = static_cast<int>(std::lround(perFrame * 5));
  for (int a = 0; a < 256; ++a) {
    if (std::abs(bullet.VX - Cos256(a) * speed / 5) < 1e-9 &&
        std::abs(bullet.VY - Sin256(a) * speed / 5) < 1e-9) {
      return {a, speed};
    }
  }
  ADD_FAILURE() << "no angle for velocity (" << bullet.VX << ", " << bullet.VY << ")";
  return {-1, speed};
}

// Bullets added by one call of a pattern.
template <class F>
std::vector<TBullet*> Fire(TEnemy& enemy, F pattern) {
  // New bullets are appended behind the enemy's older children, so those past the old size are the
  // ones the pattern made, in firing order. It would go wrong if a pattern also removed bullets.
  const std::size_t before = Bullets(enemy).size();
  pattern();
  std::vector<TBullet*> all = Bullets(enemy);
  return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
}

// Expects a fan of `count` bullets at start, start + gap, ... with one speed.
void ExpectFan(const std::vector<TBullet*>& bullets, int count, int start, int gap, int speed) {
  // Guards the indexing below. A failure here leaves this helper, but not the test that called it.
  ASSERT_EQ(static_cast<int>(bullets.size()), count);
  for (int i = 0; i < count; ++i) {
    const int angle = (start + gap * i) & 0xFF;
    EXPECT_NEAR(bullets[i]->VX, Cos256(angle) * speed / 5, 1e-12) << "bullet " << i;
    EXPECT_NEAR(bullets[i]->VY, Sin256(angle) * speed / 5, 1e-12) << "bullet " << i;
    // Positions are relative to the enemy, so 0, 0 means the bullet starts on it and has not moved
    // yet.
    EXPECT_EQ(bullets[i]->X, 0.0);
    EXPECT_EQ(bullets[i]->Y, 0.0);
  }
}

struct TFanCase {
  int Level;
  // The ring's gap is 160 / Ways rounded, the aimed ring's 160 / (Ways + 1). Where the count is 1
  // the gap has no effect in ExpectFan, since it is multiplied by index 0.
  int RingCount, RingGap;
  int AimedCount, AimedGap;
};

TEST_F(EnemyPatterns, RingsAndAimedRingsHaveTheirLevelsCountsAndGaps) {
  const TFanCase cases[] = {
      {1, 7, 27, 8, 23},    // 160 / 6 = 26.67, 160 / 7 = 22.86
      {58, 64, 3, 65, 3},   // 160 / 63 = 2.54, 160 / 64 = 2.5 rounds up
      {59, 65, 3, 66, 2},   // 160 / 64 = 2.5 rounds up, 160 / 65 = 2.46
      {250, 256, 1, 1, 1},  // 255 ways: a full ring, and an aimed ring of one
      {251, 1, 0, 2, 160},  // no ways: a single ring bullet, 160 / 1
  };
  for (const TFanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.Level);
    EndRunningGame();
    TEnemy& enemy = StartAtLevel(c.Level);
    // Straight below the aiming point the aim is -144, so the aimed ring starts where a
    // ring does: 102 to 122.
    PlayerSprite->X = 229;
    PlayerSprite->Y = 500;
    for (std::uint32_t seed : {1u, 99u, 123456789u}) {
      RandSeed = seed;
      // This generator repeats the enemy's draws from the same seed. Comparing the seeds after a
      // shot shows that the enemy drew as many numbers as expected, not just that the bullets look
      // right.
      TLcg lcg{seed};
      const int base = 102 + lcg.Next(21);
      int speed = 10;
      // The second draw is made only when the first gives 0, so a shot with varied speed uses one
      // or two draws for its speed.
      if (enemy.VariedSpeed && lcg.Next(2) == 0) speed = 7 + lcg.Next(7);
      ExpectFan(Fire(enemy, [&] { enemy.RingShot(); }), c.RingCount, base, c.RingGap, speed);
      EXPECT_EQ(RandSeed, lcg.Seed);

      speed = 10;
      if (enemy.VariedSpeed && lcg.Next(2) == 0) speed = 7 + lcg.Next(7);
      // An aimed ring draws its speed before its angle, the reverse of RingShot. Swapping the two
      // would change the bullets for the same seed. With aim -144, a draw of 0 gives -154, which
      // is 102 in 8 bits.
      const int start = (-144 + lcg.Next(21) - 10) & 0xFF;
      ExpectFan(Fire(enemy, [&] { enemy.AimedShot(); }), c.AimedCount, start, c.AimedGap, speed);
      EXPECT_EQ(RandSeed, lcg.Seed);
    }
  }
}

TEST_F(EnemyPatterns, AimedRingsCentreOnThePlayer) {
  struct TCase {
    double X, Y;
    int Aim;  // 256-step direction from the player to (229, 69), less 80
  };
  // Aim is the direction times 128 / pi, less 80. From (229, 500) the direction is -pi / 2, or -64
  // steps, giving -144. The 80 is about half the fan: eight bullets 23 apart span 161 steps.
  const TCase cases[] = {
      {229, 500, -144},  // below: -pi / 2
      {4, 69, -80},      // level with it on the left: 0
      {454, 69, 48},     // on the right: pi
      {4, 294, -112},    // down-left at 45 degrees: -pi / 4
  };
  TEnemy& enemy = StartAtLevel(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "player at " << c.X << ", " << c.Y);
    PlayerSprite->X = c.X;
    PlayerSprite->Y = c.Y;
    RandSeed = 2024;
    TLcg lcg{2024};
    const int start = (c.Aim + lcg.Next(21) - 10) & 0xFF;
    const std::vector<TBullet*> fan = Fire(enemy, [&] { enemy.AimedShot(); });
    ExpectFan(fan, 8, start, 23, 10);
    // Bullets fly against their angle: the middle of the fan, between its fourth and fifth
    // bullet, heads for the player give or take the random 10 steps.
    const double towardX = c.X - 229, towardY = c.Y - 69;
    // Both bullets have the same speed, so the sum of their velocities points midway between them,
    // at 3.5 * 23 = 80.5 steps from the start. The minus sign turns the angle into the direction
    // of flight.
    const double flightX = -(fan[3]->VX + fan[4]->VX), flightY = -(fan[3]->VY + fan[4]->VY);
    const double cosine = (towardX * flightX + towardY * flightY) /
                          (std::hypot(towardX, towardY) * std::hypot(flightX, flightY));
    // The middle is off by the half step left from 80.5 - 80 and by at most 10 random steps, so by
    // 10.5 at worst. The limit of 11 steps lies just above that.
    EXPECT_GT(cosine, std::cos(2 * std::numbers::pi * 11 / 256));
  }
}

TEST_F(EnemyPatterns, FixedSpeedBelowLevelElevenDrawsOnce) {
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    EndRunningGame();
    TEnemy& enemy = StartAtLevel(10);
    RandSeed = seed;
    TLcg lcg{seed};
    // At level 10 the angle is the only draw of a shot. A stray draw for the speed would leave
    // RandSeed different from the generator's, even if the speed came out as 10.
    lcg.Next(21);
    for (TBullet* bullet : Fire(enemy, [&] { enemy.RingShot(); })) {
      EXPECT_EQ(ShotOf(*bullet).Speed, 10);
    }
    EXPECT_EQ(RandSeed, lcg.Seed);
    lcg.Next(21);
    for (TBullet* bullet : Fire(enemy, [&] { enemy.AimedShot(); })) {
      EXPECT_EQ(ShotOf(*bullet).Speed, 10);
    }
    EXPECT_EQ(RandSeed, lcg.Seed);
  }
}

TEST_F(EnemyPatterns, VariedSpeedsComeFourInSevenAtTen) {
  TEnemy* enemy = &StartAtLevel(11);
  int counts[14] = {};
  const int shots = 7000;
  for (int seed = 0; seed < shots; ++seed) {
    // Multiplying by an odd number in 32 bits keeps the seeds distinct while spreading them out,
    // and the run gives the same counts each time.
    RandSeed = static_cast<std::uint32_t>(seed) * 2654435761u;
    const std::vector<TBullet*> fan = Fire(*enemy, [&] { enemy->RingShot(); });
    const int speed = ShotOf(*fan.front()).Speed;
    // These limits must stop the test before the speed is used as an index, as counts ends at 13.
    ASSERT_GE(speed, 7);
    ASSERT_LE(speed, 13);
    for (TBullet* bullet : fan) {
      ASSERT_NEAR(std::hypot(bullet->VX, bullet->VY), speed / 5.0, 1e-12);
    }
    ++counts[speed];
    // Fired bullets stay with the enemy, and Fire walks the whole list twice per shot. Starting
    // over after 50 rings of 17 keeps it at 850 bullets or fewer.
    if (seed % 50 == 49) {
      EndRunningGame();
      enemy = &StartAtLevel(11);
    }
  }
  // Half the shots take 10 directly, and one in seven of the others draws it as well: 1/2 + 1/14 =
  // 4/7, or 4000 of 7000. Each other speed has 1/14, or 500.
  EXPECT_NEAR(counts[10], shots * 4 / 7, shots / 50);
  for (int speed : {7, 8, 9, 11, 12, 13}) EXPECT_NEAR(counts[speed], shots / 14, shots / 70);
}

TEST_F(EnemyPatterns, SpeedsSevenAndThirteenMoveOnePointFourAndTwoPointSix) {
  TEnemy& enemy = StartAtLevel(11);
  bool seen7 = false, seen13 = false;
  for (std::uint32_t seed = 1; !(seen7 && seen13) && seed < 1000; ++seed) {
    RandSeed = seed;
    const std::vector<TBullet*> fan = Fire(enemy, [&] { enemy.RingShot(); });
    const double perFrame = std::hypot(fan[0]->VX, fan[0]->VY);
    const int speed = ShotOf(*fan[0]).Speed;
    if (speed == 7) {
      seen7 = true;
      EXPECT_NEAR(perFrame, 1.4, 1e-12);
    }
    if (speed == 13) {
      seen13 = true;
      EXPECT_NEAR(perFrame, 2.6, 1e-12);
    }
  }
  // Without this the test would pass if neither speed turned up within the 999 seeds.
  EXPECT_TRUE(seen7 && seen13);
}

TEST_F(EnemyPatterns, TheSpiralTurnsBySpiralStepInSixteenBits) {
  TEnemy& enemy = StartAtLevel(11);
  const std::uint32_t seed = RandSeed;
  ASSERT_EQ(enemy.SpiralStep, 65297);  // 16 - 255
  int expected = 0;
  for (int i = 0; i < 20; ++i) {
    const std::vector<TBullet*> shot = Fire(enemy, [&] { enemy.SpiralShot(); });
    ASSERT_EQ(shot.size(), 1u);
    // Left unwrapped, it reaches 272 at the sixteenth shot; the cosine and sine repeat after 256
    // steps, so it aims as 16 does.
    expected += 17;
    EXPECT_EQ(enemy.SpiralAngle, (65297 * (i + 1)) & 0xFFFF);
    EXPECT_EQ(enemy.SpiralAngle & 0xFF, expected & 0xFF);
    EXPECT_NEAR(shot[0]->VX, 2 * Cos256(expected), 1e-12);
    EXPECT_NEAR(shot[0]->VY, 2 * Sin256(expected), 1e-12);
  }
  EXPECT_EQ(RandSeed, seed) << "the spiral draws nothing";

  // The angle wraps in 16 bits and only its low 8 bits aim.
  enemy.SpiralAngle = 65530;
  const std::vector<TBullet*> wrapped = Fire(enemy, [&] { enemy.SpiralShot(); });
  EXPECT_EQ(enemy.SpiralAngle, (65530 + 65297) & 0xFFFF);
  // The low byte of 65530 is 250, and 250 + 17 = 267 wraps to 11.
  EXPECT_EQ(enemy.SpiralAngle & 0xFF, 11);
  EXPECT_NEAR(wrapped[0]->VX, 2 * Cos256(11), 1e-12);

  // Levels 62 to 64 have step 0: every spiral bullet flies the same way; from 65 the stream
  // turns back one step per bullet.
  Level = 61;
  enemy.NextLevel();
  enemy.SpiralAngle = 40;
  Fire(enemy, [&] { enemy.SpiralShot(); });
  EXPECT_EQ(enemy.SpiralAngle & 0xFF, 40);
  Level = 64;
  enemy.NextLevel();
  // NextLevel keeps the angle, so this shot goes on from low byte 40. A step with low byte 255
  // acts as -1 and gives 39.
  Fire(enemy, [&] { enemy.SpiralShot(); });
  EXPECT_EQ(enemy.SpiralAngle & 0xFF, 39);
}

TEST_F(EnemyPatterns, BulletClassFollowsTheLevelAtEachShot) {
  struct TCase {
    int Level;
    bool Ex;
  };
  // TBulletEx begins at level 20. The patterns are called directly, so the result does not depend
  // on the fire schedule.
  const TCase cases[] = {{19, false}, {20, true}, {255, true}, {0, false}, {10, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.Level);
    EndRunningGame();
    TEnemy& enemy = StartAtLevel(c.Level);
    std::vector<TBullet*> fired = Fire(enemy, [&] {
      enemy.RingShot();
      enemy.AimedShot();
      enemy.SpiralShot();
    });
    ASSERT_FALSE(fired.empty());
    TPictureCollectionItem* picture = &Form1->DXImageList->Items[c.Ex ? 3 : 2];
    for (TBullet* bullet : fired) {
      EXPECT_EQ(dynamic_cast<TBulletEx*>(bullet) != nullptr, c.Ex);
      EXPECT_EQ(bullet->Image, picture);
      EXPECT_EQ(bullet->Width, 3);
      EXPECT_EQ(bullet->Height, 3);
      EXPECT_EQ(bullet->Parent(), &enemy);
    }
  }
}

TEST_F(EnemyPatterns, ABulletFiredInAFrameHasMovedOnceWhenItIsDrawn) {
  Game->HoldKeys({0x39});  // Space starts a game
  Game->Tick();
  ASSERT_TRUE(Playing);
  Game->HoldKeys({});
  // The starting tick runs no move pass, so this one is frame 1 and fires the first ring. The same
  // pass then reaches the new bullets and moves them once.
  Game->Tick();
  const std::vector<TBullet*> ring = Bullets(*EnemySprite);
  ASSERT_EQ(ring.size(), 7u);
  for (TBullet* bullet : ring) {
    // Exact comparison holds because the single step subtracts the velocity from 0, which rounds
    // nothing.
    EXPECT_EQ(bullet->X, -bullet->VX);
    EXPECT_EQ(bullet->Y, -bullet->VY);
    EXPECT_EQ(bullet->WorldX(), 230 - bullet->VX);
    EXPECT_EQ(bullet->WorldY(), 70 - bullet->VY);
  }
}

TEST_F(EnemyPatterns, TheEnemySitsAtItsPlaceWithItsBox) {
  TEnemy& enemy = StartAtLevel(1);
  EXPECT_EQ(enemy.X, 230.0);
  EXPECT_EQ(enemy.Y, 70.0);
  EXPECT_EQ(enemy.BoundsRect(), (TRect{230, 70, 233, 73}));
  EXPECT_EQ(enemy.Image, &Form1->DXImageList->Items[0]);
  EXPECT_EQ(enemy.Parent(), &Form1->DXSpriteEngine->Engine());
  // Fifty steps take in rings and aimed rings as well, so neither firing nor stepping may shift
  // the enemy.
  for (int step = 0; step < 50; ++step) enemy.Advance(16);
  EXPECT_EQ(enemy.X, 230.0);
  EXPECT_EQ(enemy.Y, 70.0);
}

}  // namespace
}  // namespace gametest
