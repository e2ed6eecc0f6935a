#pragma once
// The headless main window for tests of the actors: one window for the whole test program,
// a fresh game for every test.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "SimHarness.h"
#include "WorkingFolder.h"
#include "game/Unit1.h"

namespace gametest {

inline sim::THeadlessGame* Game = nullptr;

// Runs the window in an empty working folder, so that no "Lank.dat" of another run is read.
class TGameEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    FFolder = std::make_unique<TWorkingFolder>("zelvrand-game");
    Game = new sim::THeadlessGame(sim::TGameOptions{});
  }
  void TearDown() override {
    delete Game;
    Game = nullptr;
    FFolder.reset();
  }

 private:
  std::unique_ptr<TWorkingFolder> FFolder;
};

inline ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TGameEnvironment);

// The generator as its definition gives it, kept apart from the game's own.
struct TLcg {
  std::uint32_t Seed;
  std::int32_t Next(std::int32_t n) {
    Seed = Seed * 0x08088405u + 1u;
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(Seed) * n) >> 32);
  }
};

// cos and sin of a 256-step angle, straight from the standard library.
inline double Cos256(std::int32_t angle) {
  return std::cos(2.0 * std::numbers::pi * (angle & 0xFF) / 256.0);
}
inline double Sin256(std::int32_t angle) {
  return std::sin(2.0 * std::numbers::pi * (angle & 0xFF) / 256.0);
}

inline std::vector<TBullet*> Bullets(TSprite& parent) {
  std::vector<TBullet*> bullets;
  for (TSprite* child = parent.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* bullet = dynamic_cast<TBullet*>(child)) bullets.push_back(bullet);
  }
  return bullets;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Game, nullptr);
    EndRunningGame();
    Game->HoldKeys({});
    Game->Messages.clear();
    HighScore = 0;
  }
  void TearDown() override { EndRunningGame(); }

  // Leaves a running game without its result boxes and frees its sprites.
  static void EndRunningGame() {
    if (Playing) {
      EnemySprite->Kill();
      PlayerSprite->Kill();
      Playing = false;
    }
    Form1->DXSpriteEngine->Dead();
  }

  // A game as a tick starts it, then set to begin at `level` as the enemy would reach it.
  static TEnemy& StartAtLevel(int level) {
    Playing = true;
    Form1->StartGame();
    Level = static_cast<std::uint8_t>(level - 1);
    EnemySprite->NextLevel();
    return *EnemySprite;
  }

  // The root's children: the enemy and the player while a game runs.
  static int RootCount() { return Form1->DXSpriteEngine->Engine().Count(); }
};

}  // namespace gametest
