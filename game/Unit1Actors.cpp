// The actors of a game: the enemy with its level schedule and bullet patterns, the two bullet
// classes and the player.
#include <array>
#include <cmath>

#include "game/Unit1.h"
#include "input/Quorex.h"
#include "platform/System.h"

namespace {

constexpr long double PiExtended = 3.14159265358979323846264338327950288L;

// Image-list positions of the four pictures.
constexpr int EnemyImage = 0;
constexpr int PlayerImage = 1;
constexpr int BulletImage = 2;
constexpr int BulletExImage = 3;

// cos(i / 256 * 2 * pi) with the argument in extended precision, kept as doubles: every
// direction in the game comes from this one table, so bullets of the same angle fly alike.
const std::array<double, 256> AngleTable = [] {
  std::array<double, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const long double argument = static_cast<long double>(i) / 256 * 2 * PiExtended;
    table[i] = static_cast<double>(std::cos(argument));
  }
  return table;
}();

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
  const long double dy = 69.0L - static_cast<long double>(PlayerSprite->Y);
  const long double dx = 229.0L - static_cast<long double>(PlayerSprite->X);
  const long double phi = std::atan2(dy, dx);
  const std::int32_t aim = RoundHalfAway(static_cast<float>(phi / PiExtended * 128 - 80));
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

TBullet::TBullet(double vx, double vy) : TBullet(vx, vy, BulletImage) {}

TBullet::TBullet(double vx, double vy, int imageIndex) : TImageSprite(EnemySprite) {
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
  if (worldX < -30 || worldX > 500 || worldY < -30 || worldY > 610) Kill();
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
  if (X < 4) X = 4.0;
  if (X > 470) X = 470.0;
  if (Y < 4) Y = 4.0;
  if (Y > 574) Y = 574.0;
  TestHits();
}

void TPlayer::HitBy(TSprite* /*other*/, bool& stop) {
  // Bullet or enemy alike: the first touch ends the game.
  Kill();
  stop = true;
  EnemySprite->Kill();
  Form1->EndGame();
}
