// Bullets in flight and at the margins, and the player: speeds, limits, hits and the end of a
// game.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/Unit1.h"
#include "input/Quorex.h"
#include "platform/DirectInput.h"

namespace gametest {
namespace {

using Bullet = GameTest;

TEST_F(Bullet, FliesAgainstItsVelocityEveryFrame) {
  StartAtLevel(1);
  auto* bullet = new TBullet(0.75, -1.25);
  EXPECT_EQ(bullet->Parent(), EnemySprite);
  EXPECT_EQ(bullet->Image, &Form1->DXImageList->Items[2]);
  EXPECT_EQ(bullet->BoundsRect(), (TRect{230, 70, 233, 73}));
  for (int frame = 1; frame <= 4; ++frame) {
    bullet->Advance(16);
    EXPECT_EQ(bullet->X, -0.75 * frame);
    EXPECT_EQ(bullet->Y, 1.25 * frame);
  }
  auto* ex = new TBulletEx(1, 2);
  EXPECT_EQ(ex->Image, &Form1->DXImageList->Items[3]);
  EXPECT_EQ(ex->VX, 1.0);
  EXPECT_EQ(ex->VY, 2.0);
}

TEST_F(Bullet, LeavesOnlyStrictlyBeyondTheMargins) {
  struct TCase {
    double WorldX, WorldY;
    bool Removed;
  };
  const TCase cases[] = {
      {-30, 300, false}, {-30.000001, 300, true}, {500, 300, false},     {500.000001, 300, true},
      {240, -30, false}, {240, -30.000001, true}, {240, 610, false},     {240, 610.000001, true},
      {-30, -30, false}, {500, 610, false},       {-29.5, 609.5, false}, {-31, 611, true},
  };
  StartAtLevel(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.WorldX << ", " << c.WorldY);
    // One step of (-1, +1) per frame lands the bullet on the world position under test.
    auto* bullet = new TBullet(-1, 1);
    bullet->X = c.WorldX - 230 - 1;
    bullet->Y = c.WorldY - 70 + 1;
    bullet->Advance(16);
    ASSERT_NEAR(bullet->WorldX(), c.WorldX, 1e-9);
    ASSERT_NEAR(bullet->WorldY(), c.WorldY, 1e-9);
    EXPECT_EQ(bullet->Deaded(), c.Removed);
  }
}

TEST_F(Bullet, ABulletAtAngleZeroLeavesOnTheFrameItPassesMinusThirty) {
  StartAtLevel(1);
  auto* bullet = new TBullet(AngleCos(0) * 10 / 5, AngleSin(0) * 10 / 5);
  bullet->Advance(16);
  EXPECT_EQ(bullet->WorldX(), 228.0);
  // 230 - 2k first drops below -30 at k = 131; at k = 130 it is exactly -30 and stays.
  int frame = 1;
  while (!bullet->Deaded() && frame < 1000) {
    bullet->Advance(16);
    ++frame;
  }
  EXPECT_EQ(frame, 131);
  EXPECT_EQ(bullet->WorldX(), -32.0);
}

TEST_F(Bullet, IsFreedByTheRemovalPassOfTheFrameItLeaves) {
  Game->HoldKeys({DIK_SPACE});
  Game->Tick();
  ASSERT_TRUE(Playing);
  Game->HoldKeys({});
  EnemySprite->FrameCount = 2;  // no pattern due in the next frames
  auto* leaving = new TBullet(1, 0);
  leaving->X = -259;  // world X -29 now, -30 after one step, -31 after two
  Game->Tick();
  ASSERT_EQ(EnemySprite->Count(), 1);
  EXPECT_FALSE(leaving->Deaded());
  Game->Tick();
  EXPECT_EQ(EnemySprite->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Player

using Player = GameTest;

// Reads the held keys into the merged state and takes one player step.
void StepPlayer(const std::vector<std::uint8_t>& keys) {
  Game->HoldKeys(keys);
  Form1->QUOREX->Poll({2, 0});
  PlayerSprite->Advance(16);
}

TEST_F(Player, StartsBelowTheEnemyAndStandsStillWithoutInput) {
  StartAtLevel(1);
  EXPECT_EQ(PlayerSprite->Parent(), &Form1->DXSpriteEngine->Engine());
  EXPECT_EQ(PlayerSprite->Image, &Form1->DXImageList->Items[1]);
  StepPlayer({});
  EXPECT_EQ(PlayerSprite->X, 230.0);
  EXPECT_EQ(PlayerSprite->Y, 500.0);
  EXPECT_EQ(PlayerSprite->BoundsRect(), (TRect{230, 500, 235, 505}));
  EXPECT_EQ(PlayerSprite->Speed, 3);
}

TEST_F(Player, MovesThreePixelsOrOneWithButtonOne) {
  struct TCase {
    const char* What;
    std::vector<std::uint8_t> Keys;
    double DX, DY;
    int Speed;
  };
  const TCase cases[] = {
      {"right", {DIK_RIGHT}, 3, 0, 3},
      {"left", {DIK_LEFT}, -3, 0, 3},
      {"up", {DIK_UP}, 0, -3, 3},
      {"down", {DIK_DOWN}, 0, 3, 3},
      {"right with X", {DIK_RIGHT, DIK_X}, 1, 0, 1},
      {"up with Escape", {DIK_UP, DIK_ESCAPE}, 0, -1, 1},
      {"diagonal, no correction", {DIK_UP, DIK_RIGHT}, 3, -3, 3},
      {"keypad 7", {DIK_NUMPAD7}, -3, -3, 3},
      {"keypad 3 with X", {DIK_NUMPAD3, DIK_X}, 1, 1, 1},
      {"left and right cancel", {DIK_LEFT, DIK_RIGHT}, 0, 0, 3},
      {"button 1 alone", {DIK_X}, 0, 0, 1},
      {"button 0 does not move", {DIK_Z}, 0, 0, 3},
  };
  StartAtLevel(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    PlayerSprite->X = 100;
    PlayerSprite->Y = 300;
    StepPlayer(c.Keys);
    EXPECT_EQ(PlayerSprite->X, 100 + c.DX);
    EXPECT_EQ(PlayerSprite->Y, 300 + c.DY);
    EXPECT_EQ(PlayerSprite->Speed, c.Speed);
  }
}

TEST_F(Player, IsHeldInsideTheField) {
  struct TCase {
    double X, Y;
    std::vector<std::uint8_t> Keys;
    double ToX, ToY;
  };
  const TCase cases[] = {
      {5, 300, {DIK_LEFT}, 4, 300},       {469, 300, {DIK_RIGHT}, 470, 300},
      {100, 572, {DIK_DOWN}, 100, 574},   {100, 6, {DIK_UP}, 100, 4},
      {4, 4, {DIK_NUMPAD7}, 4, 4},        {470, 574, {DIK_NUMPAD3}, 470, 574},
      {7, 300, {DIK_LEFT}, 4, 300},       {467, 571, {DIK_NUMPAD3}, 470, 574},
      {5, 5, {DIK_NUMPAD7, DIK_X}, 4, 4},
  };
  StartAtLevel(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.X << ", " << c.Y);
    PlayerSprite->X = c.X;
    PlayerSprite->Y = c.Y;
    StepPlayer(c.Keys);
    EXPECT_EQ(PlayerSprite->X, c.ToX);
    EXPECT_EQ(PlayerSprite->Y, c.ToY);
  }
  // At the limits the box keeps 4 pixels from the left and top, 5 from the right and bottom.
  PlayerSprite->X = 470;
  PlayerSprite->Y = 574;
  EXPECT_EQ(PlayerSprite->BoundsRect(), (TRect{470, 574, 475, 579}));
}

TEST_F(Player, SharingAnEdgeWithTheEnemyIsNoHit) {
  StartAtLevel(1);
  // Enemy box (230, 70) to (233, 73).
  struct TCase {
    double X, Y;
  };
  for (const TCase c : {TCase{230, 73}, TCase{233, 70}, TCase{225, 70}, TCase{230, 65}}) {
    PlayerSprite->X = c.X;
    PlayerSprite->Y = c.Y;
    StepPlayer({});
    EXPECT_FALSE(PlayerSprite->Deaded()) << "at " << c.X << ", " << c.Y;
  }
  EXPECT_TRUE(Playing);
  EXPECT_TRUE(Game->Messages.empty());
  // One pixel further up, the boxes overlap.
  PlayerSprite->X = 230;
  PlayerSprite->Y = 74;
  StepPlayer({DIK_UP, DIK_X});
  EXPECT_EQ(PlayerSprite->Y, 73.0);
  EXPECT_FALSE(PlayerSprite->Deaded());
  StepPlayer({DIK_UP, DIK_X});
  EXPECT_TRUE(PlayerSprite->Deaded());
  EXPECT_TRUE(EnemySprite->Deaded());
  EXPECT_FALSE(Playing);
}

TEST_F(Player, TouchingTheEnemyEndsTheGameWithTheResultBoxes) {
  Game->HoldKeys({DIK_SPACE});
  Game->Tick();
  ASSERT_TRUE(Playing);
  HighScore = 3;
  // No pattern is due on the next frame, so the enemy is all there is to touch.
  EnemySprite->FrameCount = 2;
  PlayerSprite->X = 228;
  PlayerSprite->Y = 75;
  Game->HoldKeys({DIK_UP});
  Game->Tick();
  EXPECT_FALSE(Playing);
  EXPECT_EQ(Game->Messages, (std::vector<std::string>{"Result:1", "HighScore:3"}));
  EXPECT_EQ(HighScore, 3);
  EXPECT_EQ(RootCount(), 0) << "enemy and player freed in the frame of the hit";
  // The next tick is a title tick; with Up held and no button 0 nothing starts.
  Game->Tick();
  EXPECT_FALSE(Playing);
  EXPECT_EQ(RootCount(), 0);
}

TEST_F(Player, TwoBulletsInOneFrameEndTheGameOnce) {
  Game->HoldKeys({DIK_SPACE});
  Game->Tick();
  ASSERT_TRUE(Playing);
  Game->HoldKeys({});
  EnemySprite->FrameCount = 2;
  // Both boxes overlap the player's (230, 500) to (235, 505) after their step.
  for (double dx : {0.0, 2.0}) {
    auto* bullet = new TBullet(0, 0);
    bullet->X = dx;
    bullet->Y = 430 + dx;
  }
  ASSERT_EQ(EnemySprite->Count(), 2);
  Game->Tick();
  EXPECT_FALSE(Playing);
  EXPECT_EQ(Game->Messages, (std::vector<std::string>{"Result:1", "HighScore:0", "New Record!"}));
  EXPECT_EQ(HighScore, 1);
  EXPECT_EQ(RootCount(), 0);
}

// Whether any pixel of the rectangle differs from black.
bool AnyLit(const TDirectDrawSurface& surface, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!(surface.Pixel(x, y) == TRGB{0, 0, 0})) return true;
    }
  }
  return false;
}

TEST_F(Player, IsNotDrawnInTheFrameOfItsHit) {
  Game->HoldKeys({DIK_SPACE});
  Game->Tick();
  Game->HoldKeys({});
  EnemySprite->FrameCount = 2;
  Game->Tick();
  // The player's 13 by 13 picture is centred on its box: 4 pixels up and left of it.
  const TDirectDrawSurface& surface = Game->BackSurface();
  ASSERT_TRUE(AnyLit(surface, 226, 496, 239, 509)) << "the player is drawn in a normal frame";
  auto* bullet = new TBullet(0, 0);
  bullet->Y = 430;
  Game->Tick();
  ASSERT_FALSE(Playing);
  EXPECT_FALSE(AnyLit(surface, 0, 0, surface.Width(), surface.Height()))
      << "the frame of the hit shows nothing: the sprites are freed before the draw pass";
}

}  // namespace
}  // namespace gametest
