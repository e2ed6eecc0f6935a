// The actors of a game: the enemy with its level schedule and bullet patterns, the two bullet
// classes and the player.
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "game/Unit1.h"
#include "input/Quorex.h"
#include "platform/System.h"

namespace {

// Doubles are computed as doubles: no wider intermediate results (as x87 arithmetic would
// give), so every build plays the same game.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not be evaluated in wider precision");

// Image-list positions of the four pictures.
constexpr int EnemyImage = 0;
constexpr int PlayerImage = 1;
constexpr int BulletImage = 2;
constexpr int BulletExImage = 3;

// Where the player may stand: on the 480 by 584 field its 5 by 5 box stays 4 pixels from the
// left and top edges and at least 5 from the right and bottom ones (box corner at most 475,
// 579). Positions are whole numbers, so these are exact.
constexpr double PlayerMinX = 4.0;
constexpr double PlayerMaxX = 470.0;
constexpr double PlayerMinY = 4.0;
constexpr double PlayerMaxY = 574.0;

// A bullet whose world position is past one of these has left the field for good and removes
// itself: 30 pixels beyond the left and top edges, 20 beyond the right and 26 beyond the bottom.
// A bullet exactly on a margin stays.
constexpr double BulletMinX = -30.0;
constexpr double BulletMaxX = 500.0;
constexpr double BulletMinY = -30.0;
constexpr double BulletMaxY = 610.0;

// cos(i / 256 * 2 * pi), with the argument formed and the cosine taken in 80-bit extended
// precision and rounded once to double: every direction in the game comes from this one table,
// so bullets of the same angle fly alike. Written out exactly, because the same computation in
// double (or in a compiler's long double that is not the 80-bit format) gives 155 of the 256
// entries differently, by up to 6e-16, and the bullets would fly differently.
// test_game_rules recomputes the table where long double is the 80-bit format.
// clang-format off
constexpr std::array<double, 256> AngleTable = {
    // 0 to 15
    0x1p+0,                 0x1.ffd886084cd0dp-1,   0x1.ff621e3796d7ep-1,   0x1.fe9cdad01883ap-1,
    0x1.fd88da3d12526p-1,   0x1.fc26470e19fd3p-1,   0x1.fa7557f08a517p-1,   0x1.f8764fa714ba9p-1,
    0x1.f6297cff75cbp-1,    0x1.f38f3ac64e589p-1,   0x1.f0a7efb9230d7p-1,   0x1.ed740e7684963p-1,
    0x1.e9f4156c62ddap-1,   0x1.e6288ec48e112p-1,   0x1.e212104f686e5p-1,   0x1.ddb13b6ccc23cp-1,
    // 16 to 31
    0x1.d906bcf328d46p-1,   0x1.d4134d14dc93ap-1,   0x1.ced7af43cc773p-1,   0x1.c954b213411f5p-1,
    0x1.c38b2f180bdb1p-1,   0x1.bd7c0ac6f952ap-1,   0x1.b728345196e3ep-1,   0x1.b090a581502p-1,
    0x1.a9b66290ea1a3p-1,   0x1.a29a7a0462782p-1,   0x1.9b3e047f38741p-1,   0x1.93a22499263fbp-1,
    0x1.8bc806b151741p-1,   0x1.83b0e0bff976ep-1,   0x1.7b5df226aafafp-1,   0x1.72d0837efff96p-1,
    // 32 to 47
    0x1.6a09e667f3bcdp-1,   0x1.610b7551d2cdfp-1,   0x1.57d69348cecap-1,    0x1.4e6cabbe3e5e9p-1,
    0x1.44cf325091dd6p-1,   0x1.3affa292050b9p-1,   0x1.30ff7fce17035p-1,   0x1.26d054cdd12dfp-1,
    0x1.1c73b39ae68c8p-1,   0x1.11eb3541b4b23p-1,   0x1.073879922ffeep-1,   0x1.f8ba4dbf89abap-2,
    0x1.e2b5d3806f63bp-2,   0x1.cc66e9931c45ep-2,   0x1.b5d1009e15ccp-2,    0x1.9ef7943a8ed8ap-2,
    // 48 to 63
    0x1.87de2a6aea963p-2,   0x1.7088530fa459fp-2,   0x1.58f9a75ab1fddp-2,   0x1.4135c94176601p-2,
    0x1.294062ed59f06p-2,   0x1.111d262b1f677p-2,   0x1.f19f97b215f1bp-3,   0x1.c0b826a7e4f63p-3,
    0x1.8f8b83c69a60bp-3,   0x1.5e214448b3fc6p-3,   0x1.2c8106e8e613ap-3,   0x1.f564e56a9730ep-4,
    0x1.917a6bc29b42cp-4,   0x1.2d52092ce19f6p-4,   0x1.91f65f10dd814p-5,   0x1.92155f7a3667ep-6,
    // 64 to 79
    -0x1.d9cceba3f91f2p-66, -0x1.92155f7a3667ep-6,  -0x1.91f65f10dd814p-5,  -0x1.2d52092ce19f6p-4,
    -0x1.917a6bc29b42cp-4,  -0x1.f564e56a9730ep-4,  -0x1.2c8106e8e613ap-3,  -0x1.5e214448b3fc6p-3,
    -0x1.8f8b83c69a60bp-3,  -0x1.c0b826a7e4f63p-3,  -0x1.f19f97b215f1bp-3,  -0x1.111d262b1f677p-2,
    -0x1.294062ed59f06p-2,  -0x1.4135c94176601p-2,  -0x1.58f9a75ab1fddp-2,  -0x1.7088530fa459fp-2,
    // 80 to 95
    -0x1.87de2a6aea963p-2,  -0x1.9ef7943a8ed8ap-2,  -0x1.b5d1009e15ccp-2,   -0x1.cc66e9931c45ep-2,
    -0x1.e2b5d3806f63bp-2,  -0x1.f8ba4dbf89abap-2,  -0x1.073879922ffeep-1,  -0x1.11eb3541b4b23p-1,
    -0x1.1c73b39ae68c8p-1,  -0x1.26d054cdd12dfp-1,  -0x1.30ff7fce17035p-1,  -0x1.3affa292050b9p-1,
    -0x1.44cf325091dd6p-1,  -0x1.4e6cabbe3e5e9p-1,  -0x1.57d69348cecap-1,   -0x1.610b7551d2cdfp-1,
    // 96 to 111
    -0x1.6a09e667f3bcdp-1,  -0x1.72d0837efff96p-1,  -0x1.7b5df226aafafp-1,  -0x1.83b0e0bff976ep-1,
    -0x1.8bc806b151741p-1,  -0x1.93a22499263fbp-1,  -0x1.9b3e047f38741p-1,  -0x1.a29a7a0462782p-1,
    -0x1.a9b66290ea1a3p-1,  -0x1.b090a581502p-1,    -0x1.b728345196e3ep-1,  -0x1.bd7c0ac6f952ap-1,
    -0x1.c38b2f180bdb1p-1,  -0x1.c954b213411f5p-1,  -0x1.ced7af43cc773p-1,  -0x1.d4134d14dc93ap-1,
    // 112 to 127
    -0x1.d906bcf328d46p-1,  -0x1.ddb13b6ccc23cp-1,  -0x1.e212104f686e5p-1,  -0x1.e6288ec48e112p-1,
    -0x1.e9f4156c62ddap-1,  -0x1.ed740e7684963p-1,  -0x1.f0a7efb9230d7p-1,  -0x1.f38f3ac64e589p-1,
    -0x1.f6297cff75cbp-1,   -0x1.f8764fa714ba9p-1,  -0x1.fa7557f08a517p-1,  -0x1.fc26470e19fd3p-1,
    -0x1.fd88da3d12526p-1,  -0x1.fe9cdad01883ap-1,  -0x1.ff621e3796d7ep-1,  -0x1.ffd886084cd0dp-1,
    // 128 to 143
    -0x1p+0,                -0x1.ffd886084cd0dp-1,  -0x1.ff621e3796d7ep-1,  -0x1.fe9cdad01883ap-1,
    -0x1.fd88da3d12526p-1,  -0x1.fc26470e19fd3p-1,  -0x1.fa7557f08a517p-1,  -0x1.f8764fa714ba9p-1,
    -0x1.f6297cff75cbp-1,   -0x1.f38f3ac64e589p-1,  -0x1.f0a7efb9230d7p-1,  -0x1.ed740e7684963p-1,
    -0x1.e9f4156c62ddap-1,  -0x1.e6288ec48e112p-1,  -0x1.e212104f686e5p-1,  -0x1.ddb13b6ccc23cp-1,
    // 144 to 159
    -0x1.d906bcf328d46p-1,  -0x1.d4134d14dc93ap-1,  -0x1.ced7af43cc773p-1,  -0x1.c954b213411f5p-1,
    -0x1.c38b2f180bdb1p-1,  -0x1.bd7c0ac6f952ap-1,  -0x1.b728345196e3ep-1,  -0x1.b090a581502p-1,
    -0x1.a9b66290ea1a3p-1,  -0x1.a29a7a0462782p-1,  -0x1.9b3e047f38741p-1,  -0x1.93a22499263fbp-1,
    -0x1.8bc806b151741p-1,  -0x1.83b0e0bff976ep-1,  -0x1.7b5df226aafafp-1,  -0x1.72d0837efff96p-1,
    // 160 to 175
    -0x1.6a09e667f3bcdp-1,  -0x1.610b7551d2cdfp-1,  -0x1.57d69348cecap-1,   -0x1.4e6cabbe3e5e9p-1,
    -0x1.44cf325091dd6p-1,  -0x1.3affa292050b9p-1,  -0x1.30ff7fce17035p-1,  -0x1.26d054cdd12dfp-1,
    -0x1.1c73b39ae68c8p-1,  -0x1.11eb3541b4b23p-1,  -0x1.073879922ffeep-1,  -0x1.f8ba4dbf89abap-2,
    -0x1.e2b5d3806f63bp-2,  -0x1.cc66e9931c45ep-2,  -0x1.b5d1009e15ccp-2,   -0x1.9ef7943a8ed8ap-2,
    // 176 to 191
    -0x1.87de2a6aea963p-2,  -0x1.7088530fa459fp-2,  -0x1.58f9a75ab1fddp-2,  -0x1.4135c94176601p-2,
    -0x1.294062ed59f06p-2,  -0x1.111d262b1f677p-2,  -0x1.f19f97b215f1bp-3,  -0x1.c0b826a7e4f63p-3,
    -0x1.8f8b83c69a60bp-3,  -0x1.5e214448b3fc6p-3,  -0x1.2c8106e8e613ap-3,  -0x1.f564e56a9730ep-4,
    -0x1.917a6bc29b42cp-4,  -0x1.2d52092ce19f6p-4,  -0x1.91f65f10dd814p-5,  -0x1.92155f7a3667ep-6,
    // 192 to 207
    0x1.b1acd85d7d6bbp-63,  0x1.92155f7a3667ep-6,   0x1.91f65f10dd814p-5,   0x1.2d52092ce19f6p-4,
    0x1.917a6bc29b42cp-4,   0x1.f564e56a9730ep-4,   0x1.2c8106e8e613ap-3,   0x1.5e214448b3fc6p-3,
    0x1.8f8b83c69a60bp-3,   0x1.c0b826a7e4f63p-3,   0x1.f19f97b215f1bp-3,   0x1.111d262b1f677p-2,
    0x1.294062ed59f06p-2,   0x1.4135c94176601p-2,   0x1.58f9a75ab1fddp-2,   0x1.7088530fa459fp-2,
    // 208 to 223
    0x1.87de2a6aea963p-2,   0x1.9ef7943a8ed8ap-2,   0x1.b5d1009e15ccp-2,    0x1.cc66e9931c45ep-2,
    0x1.e2b5d3806f63bp-2,   0x1.f8ba4dbf89abap-2,   0x1.073879922ffeep-1,   0x1.11eb3541b4b23p-1,
    0x1.1c73b39ae68c8p-1,   0x1.26d054cdd12dfp-1,   0x1.30ff7fce17035p-1,   0x1.3affa292050b9p-1,
    0x1.44cf325091dd6p-1,   0x1.4e6cabbe3e5e9p-1,   0x1.57d69348cecap-1,    0x1.610b7551d2cdfp-1,
    // 224 to 239
    0x1.6a09e667f3bcdp-1,   0x1.72d0837efff96p-1,   0x1.7b5df226aafafp-1,   0x1.83b0e0bff976ep-1,
    0x1.8bc806b151741p-1,   0x1.93a22499263fbp-1,   0x1.9b3e047f38741p-1,   0x1.a29a7a0462782p-1,
    0x1.a9b66290ea1a3p-1,   0x1.b090a581502p-1,     0x1.b728345196e3ep-1,   0x1.bd7c0ac6f952ap-1,
    0x1.c38b2f180bdb1p-1,   0x1.c954b213411f5p-1,   0x1.ced7af43cc773p-1,   0x1.d4134d14dc93ap-1,
    // 240 to 255
    0x1.d906bcf328d46p-1,   0x1.ddb13b6ccc23cp-1,   0x1.e212104f686e5p-1,   0x1.e6288ec48e112p-1,
    0x1.e9f4156c62ddap-1,   0x1.ed740e7684963p-1,   0x1.f0a7efb9230d7p-1,   0x1.f38f3ac64e589p-1,
    0x1.f6297cff75cbp-1,    0x1.f8764fa714ba9p-1,   0x1.fa7557f08a517p-1,   0x1.fc26470e19fd3p-1,
    0x1.fd88da3d12526p-1,   0x1.fe9cdad01883ap-1,   0x1.ff621e3796d7ep-1,   0x1.ffd886084cd0dp-1,
};
// clang-format on

TPictureCollectionItem* Picture(int index) {
  return &Form1->DXImageList->Items[index];
}

// Below level 20 the patterns fire the plain bullet, from 20 on the second picture; the level
// is looked at on every shot, so a wrapped level goes back to the plain one.
void FireBullet(double vx, double vy) {
  if (Level < 20) {
    new TBullet(vx, vy);
  } else {
    new TBulletEx(vx, vy);
  }
}

// A ring or aimed-ring bullet of angle a and speed s: the product with the table value comes
// before the division, as a later division would round differently.
void FireAtSpeed(std::int32_t angle, std::uint8_t speed) {
  FireBullet(AngleCos(angle) * speed / 5, AngleSin(angle) * speed / 5);
}

// 10, or with varied speeds on a one-in-two chance of 7 to 13 (two draws then).
std::uint8_t ChooseSpeed(bool variedSpeed) {
  std::uint8_t speed = 10;
  if (variedSpeed && Random(2) == 0) speed = static_cast<std::uint8_t>(7 + Random(7));
  return speed;
}

}  // namespace

std::int32_t RoundHalfAway(float x) {
  // The float widened to double makes the sum with 0.5 exact for every value the game passes.
  const double wide = x;
  if (x < 0) return static_cast<std::int32_t>(std::trunc(wide - 0.5));
  return static_cast<std::int32_t>(std::trunc(wide + 0.5));
}

// The aim is taken toward (229, 69), not at the enemy's position (230, 70): seen from the
// player's position (the corner of its box), that point lies where the centre of the enemy's
// 3 by 3 box (231.5, 71.5) lies from the centre of the player's 5 by 5 box, so the fan is aimed
// from box centre to box centre. Another point would turn the aims.
//
// Computed in double, this gives the aims that the same computation gives in 80-bit extended
// precision, at every position the player can take (whole numbers, X 4 to 470, Y 4 to 574),
// and it gives them with any accurate atan2:
// - test_game_rules compares the rounded aims with the extended ones at all 266,657
//   positions, where long double is the 80-bit format.
// - An aim changes only where the float of the value crosses a half (from half a float unit
//   below each half on, the float is the half itself). At every position the value stays at
//   least 3.9e-6 from every such step (at 116, 373; test_game_rules checks more than 1e-9 on
//   every build). An atan2 within a thousand units in the last place (libraries are within a
//   few) moves the value by less than 2e-11, and rounding or fusing the last three steps
//   otherwise by less than 1e-13: far too little to reach a step, so the aims stay the same.
double AimAngle(double playerX, double playerY) {
  const double phi = std::atan2(69.0 - playerY, 229.0 - playerX);
  return phi / std::numbers::pi * 128 - 80;
}

double AngleCos(std::int32_t angle) {
  return AngleTable[static_cast<std::uint32_t>(angle) & 0xFF];
}

double AngleSin(std::int32_t angle) {
  // A quarter turn back on the cosine table; unsigned so that any angle wraps cleanly.
  return AngleTable[(static_cast<std::uint32_t>(angle) + 192u) & 0xFF];
}

// ---------------------------------------------------------------------------------------------
// Enemy

TEnemy::TEnemy(TSprite* parent) : TImageSprite(parent) {
  X = 230.0;
  Y = 70.0;
  Image = Picture(EnemyImage);
  Width = 3;
  Height = 3;
}

void TEnemy::NextLevel() {
  Level = static_cast<std::uint8_t>(Level + 1);
  VariedSpeed = false;
  SpiralOn = false;
  if (Level > 10) {
    VariedSpeed = true;
    SpiralOn = true;
    SpiralInterval = 2;
    const std::int32_t fromFifteen = static_cast<std::int32_t>(Level) - 15;
    const std::int32_t r = RoundHalfAway(static_cast<float>(fromFifteen / 3.0));
    // Only the low 8 bits of r take part; the step itself wraps in 16 bits (16 - 255 at the
    // first spiral levels still turns by 17).
    SpiralStep = static_cast<std::uint16_t>(16 - static_cast<std::uint8_t>(r));
  }
  Period = static_cast<std::uint8_t>(40 - Level);
  if (Period < 7) Period = 7;
  HalfPeriod = static_cast<std::uint8_t>(Round(Period / 2.0));
  Ways = static_cast<std::uint8_t>(Level + 5);
  FrameCount = 0;
}

void TEnemy::Advance(std::int32_t /*lagCount*/) {
  FrameCount = static_cast<std::uint16_t>(FrameCount + 1);
  if (FrameCount == 200) NextLevel();
  if (FrameCount % Period == 1) RingShot();
  // HalfPeriod + 1 is taken as int: a half period of 255 would otherwise never match.
  if (FrameCount % Period == HalfPeriod + 1) AimedShot();
  // SpiralInterval is only set once the spiral is on; it is 0 on a fresh enemy.
  if (SpiralOn && FrameCount % SpiralInterval == 0) SpiralShot();
}

void TEnemy::RingShot() {
  const std::uint8_t base = static_cast<std::uint8_t>(102 + Random(21));
  const std::uint8_t speed = ChooseSpeed(VariedSpeed);
  // With no ways (level 251) the ring is a single bullet at the base angle, so the gap is
  // never used and 160 is not divided by zero.
  std::uint8_t gap = 0;
  if (Ways != 0) gap = static_cast<std::uint8_t>(RoundHalfAway(static_cast<float>(160.0 / Ways)));
  const std::int32_t count = Ways + 1;
  for (std::int32_t i = 0; i < count; ++i) FireAtSpeed(base + gap * i, speed);
}

void TEnemy::AimedShot() {
  const std::uint8_t speed = ChooseSpeed(VariedSpeed);
  const std::int32_t aim =
      RoundHalfAway(static_cast<float>(AimAngle(PlayerSprite->X, PlayerSprite->Y)));
  const std::uint8_t start = static_cast<std::uint8_t>(aim + Random(21) - 10);
  const std::int32_t divisor = Ways + 1;  // 256 at Ways 255, never 0
  const std::uint8_t gap =
      static_cast<std::uint8_t>(RoundHalfAway(static_cast<float>(160.0 / divisor)));
  // The count is 8 bits wide: Ways 255 gives one bullet; 0 would stand for a full 256.
  const std::uint8_t wrapped = static_cast<std::uint8_t>(Ways + 2);
  const std::int32_t count = wrapped == 0 ? 256 : wrapped;
  for (std::int32_t i = 0; i < count; ++i) FireAtSpeed(start + gap * i, speed);
}

void TEnemy::SpiralShot() {
  SpiralAngle = static_cast<std::uint16_t>(SpiralAngle + SpiralStep);
  FireBullet(AngleCos(SpiralAngle) * 2, AngleSin(SpiralAngle) * 2);
}

// ---------------------------------------------------------------------------------------------
// Bullets

// A bullet fills two cache lines of the sprites' memory: the move and draw passes over a few
// thousand of them read two lines each, and a field more would make it three.
static_assert(sizeof(TBullet) <= 128 && sizeof(TBulletEx) == sizeof(TBullet));

TBullet::TBullet(double vx, double vy) : TBullet(vx, vy, BulletImage) {}

TBullet::TBullet(double vx, double vy, int imageIndex) : TImageSprite(EnemySprite) {
  // Bullets show their picture and nothing else, so the draw pass draws them in runs.
  static const bool drawnInRuns =
      (PaintsItsPicture(typeid(TBullet)), PaintsItsPicture(typeid(TBulletEx)), true);
  static_cast<void>(drawnInRuns);
  VX = vx;
  VY = vy;
  Image = Picture(imageIndex);
  Width = 3;
  Height = 3;
}

void TBullet::Advance(std::int32_t /*lagCount*/) {
  X -= VX;
  Y -= VY;
  // The margins are tested on the exact world position, not on the truncated box.
  const double worldX = WorldX();
  const double worldY = WorldY();
  if (worldX < BulletMinX || worldX > BulletMaxX || worldY < BulletMinY || worldY > BulletMaxY)
    Kill();
}

TBulletEx::TBulletEx(double vx, double vy) : TBullet(vx, vy, BulletExImage) {}

// ---------------------------------------------------------------------------------------------
// Player

TPlayer::TPlayer(TSprite* parent) : TImageSprite(parent) {
  X = 230.0;
  Y = 500.0;
  Image = Picture(PlayerImage);
  Width = 5;
  Height = 5;
}

void TPlayer::Advance(std::int32_t /*lagCount*/) {
  TQUOREX& input = *Form1->QUOREX;
  Speed = input.ButtonDown(1) ? 1 : 3;
  // The directions are read once per axis, Y first; the state does not change in between.
  TInputDirections directions{};
  input.GetDirection(directions);
  Y += directions.Y * Speed;
  input.GetDirection(directions);
  X += directions.X * Speed;
  if (X < PlayerMinX) X = PlayerMinX;
  if (X > PlayerMaxX) X = PlayerMaxX;
  if (Y < PlayerMinY) Y = PlayerMinY;
  if (Y > PlayerMaxY) Y = PlayerMaxY;
  TestHits();
}

void TPlayer::HitBy(TSprite* /*other*/, bool& stop) {
  // Bullet or enemy alike: the first touch ends the game.
  Kill();
  stop = true;
  EnemySprite->Kill();
  Form1->EndGame();
}
