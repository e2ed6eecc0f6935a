// The frame tick of the real main window, headless: the title screen, the start of a game with
// the actors' pictures at their pixels, clipping at the edge, and the end of a game with its
// result boxes and the nested ticks behind them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <ostream>

#include <filesystem>
#include <fstream>

#include "SimHarness.h"
#include "WorkingFolder.h"
#include "game/Unit1.h"
#include "input/Quorex.h"
#include "platform/DIB.h"
#include "platform/Events.h"
#include "platform/Resources.h"

namespace {

constexpr TRGB Black{0, 0, 0};
constexpr TRGB White{255, 255, 255};

// The bounding box of every pixel that is not black.
TRect LitBounds(const TDirectDrawSurface& s) {
  TRect r{s.Width(), s.Height(), -1, -1};
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (!(s.Pixel(x, y) == Black)) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

TDIB Picture(const char* file) {
  TDIB dib;
  dib.LoadFromBytes(FindResource(file));
  return dib;
}

TRGB ColourOf(const TDIB& dib, int x, int y) {
  return {dib.Red(x, y), dib.Green(x, y), dib.Blue(x, y)};
}

// Pixels of the picture drawn with its top-left at (left, top): transparent ones show black.
// Pixels inside any of `covered` (pictures drawn on top) are not compared.
void ExpectPictureAt(const TDirectDrawSurface& s, const TDIB& dib, TRGB transparent, int left,
                     int top, const std::vector<TRect>& covered = {}) {
  int compared = 0;
  for (int y = 0; y < dib.Height(); ++y)
    for (int x = 0; x < dib.Width(); ++x) {
      const int sx = left + x, sy = top + y;
      bool hidden = false;
      for (const TRect& c : covered)
        hidden = hidden || (sx >= c.Left && sx < c.Right && sy >= c.Top && sy < c.Bottom);
      if (hidden) continue;
      const TRGB want = ColourOf(dib, x, y) == transparent ? Black : ColourOf(dib, x, y);
      const TRGB got = s.Pixel(sx, sy);
      ASSERT_EQ(got, want) << "pixel (" << sx << ", " << sy << ")";
      ++compared;
    }
  EXPECT_GT(compared, dib.Width() * dib.Height() / 2);
}

// Each game runs in a fresh folder holding a best level of 0, so no file box interferes.
struct InFreshFolder {
  InFreshFolder() {
    std::ofstream("Lank.dat", std::ios::binary) << "0\r\n";
    // The game's state is the program's globals; every test starts from a fresh program's.
    Playing = false;
    Level = 0;
    HighScore = 0;
    EnemySprite = nullptr;
    PlayerSprite = nullptr;
  }
  TWorkingFolder folder{"zelvrand-frame"};
};

class FrameLoop : public ::testing::Test {
 protected:
  FrameLoop() : game(sim::TGameOptions{.Seed = 12345}) { game.Messages.clear(); }
  InFreshFolder fresh;
  sim::THeadlessGame game;
};

// The headless game's ticks come through the application's message loop, as the program's do:
// what waits in the queue is handled first, then the frame timer ticks.
TEST_F(FrameLoop, ATickComesAfterTheEventsWaitingBeforeIt) {
  game.HoldKeys({DIK_Z});
  ASSERT_TRUE(PostQuitRequest());
  game.Tick();
  EXPECT_TRUE(Application->Terminated()) << "the quit request was not taken";
  EXPECT_TRUE(Playing) << "no tick ran after it";
}

TEST_F(FrameLoop, TitleFrameIsBlackWithTheTextCellAt200_300) {
  game.Tick();
  EXPECT_FALSE(Playing);
  const TDirectDrawSurface& s = game.BackSurface();
  EXPECT_EQ(s.Width(), 480);
  EXPECT_EQ(s.Height(), 584);
  const TRect lit = LitBounds(s);
  EXPECT_EQ(lit.Left, 200);
  EXPECT_EQ(lit.Top, 300);
  // The opaque cell: white at its corner, black text inside, one text line high (40 pixel
  // characters at 96 dpi make a line of more than 40 pixels).
  EXPECT_EQ(s.Pixel(200, 300), White);
  EXPECT_EQ(s.Pixel(lit.Right - 1, lit.Bottom - 1), White);
  EXPECT_GT(lit.Bottom - lit.Top, 40);
  EXPECT_LT(lit.Bottom - lit.Top, 70);
  EXPECT_GT(lit.Right - lit.Left, 120);
  int blackInside = 0;
  for (int y = lit.Top; y < lit.Bottom; ++y)
    for (int x = lit.Left; x < lit.Right; ++x) blackInside += s.Pixel(x, y) == Black;
  EXPECT_GT(blackInside, 200) << "the letters are black on the white cell";
  EXPECT_EQ(Form1->DXDraw->Cursor(), TCursor::crDefault);
}

TEST_F(FrameLoop, ButtonZeroStartsAGameWhoseFirstFrameIsStillTheTitle) {
  game.HoldKeys({DIK_Z});
  game.Tick();
  EXPECT_TRUE(Playing);
  EXPECT_EQ(Level, 1);
  EXPECT_EQ(Form1->DXDraw->Cursor(), TCursor::crNone);
  EXPECT_EQ(EnemySprite->FrameCount, 0) << "the starting tick runs no move pass";
  EXPECT_EQ(LitBounds(game.BackSurface()).Left, 200) << "only the title on the starting tick";
  EXPECT_EQ(game.BackSurface().Pixel(232, 72), Black);
  // Root children: the enemy, then the player.
  TSprite& root = Form1->DXSpriteEngine->Engine();
  ASSERT_EQ(root.Count(), 2);
  EXPECT_EQ(root.FirstChild(), EnemySprite);
  EXPECT_EQ(root.FirstChild()->NextSibling(), PlayerSprite);
}

TEST_F(FrameLoop, SpaceAlsoStartsAGameAndNothingElseDoes) {
  game.HoldKeys({DIK_X, DIK_RETURN, DIK_UP, DIK_1});
  for (int i = 0; i < 3; ++i) game.Tick();
  EXPECT_FALSE(Playing);
  game.HoldKeys({DIK_SPACE});
  game.Tick();
  EXPECT_TRUE(Playing);
}

TEST_F(FrameLoop, NextFrameShowsEnemyAndPlayerPicturesAtTheirPixels) {
  game.HoldKeys({DIK_Z});
  game.Tick();
  game.HoldKeys({});
  game.Tick();  // the first game step: a ring fired, each bullet already moved once
  const TDirectDrawSurface& s = game.BackSurface();
  std::vector<TRect> bullets;
  for (TSprite* b = EnemySprite->FirstChild(); b != nullptr; b = b->NextSibling()) {
    const TRect box = b->BoundsRect();
    bullets.push_back({box.Left - 3, box.Top - 3, box.Left + 6, box.Top + 6});
  }
  ASSERT_EQ(bullets.size(), 7u);
  EXPECT_EQ(s.Pixel(200, 300), Black) << "the title is gone";
  ExpectPictureAt(s, Picture("Enemy.bmp"), White, 222, 62, bullets);
  ExpectPictureAt(s, Picture("Player.bmp"), Black, 226, 496);
  // Nothing else is drawn outside the pictures.
  TRect all = LitBounds(s);
  EXPECT_GE(all.Top, 0);
  EXPECT_LE(all.Bottom, 509);
  EXPECT_EQ(s.Pixel(225, 496), Black);
}

TEST_F(FrameLoop, ASpriteAtTheEdgeShowsOnlyItsPartInsideTheField) {
  game.HoldKeys({DIK_Z});
  game.Tick();
  game.Tick();
  TSprite* bullet = EnemySprite->FirstChild();
  ASSERT_NE(bullet, nullptr);
  const TDIB dib = Picture("Bullet.bmp");
  struct Case {
    double worldX, worldY;
    int pictureLeft, pictureTop;
    bool drawn;
  };
  // Boxes truncate toward zero: world -2.7 gives box left -2 and picture left -5. A sprite is
  // drawn only while its box overlaps the field, even if its larger picture would reach in.
  const Case cases[] = {{-2.7, 300, -5, 297, true}, {476, 300, 473, 297, true},
                        {100, -1.5, 97, -4, true},  {100, 580.9, 97, 577, true},
                        {100, -3.0, 97, -6, false}, {480.0, 300, 477, 297, false}};
  for (const Case& c : cases) {
    for (TSprite* b = EnemySprite->FirstChild(); b != nullptr; b = b->NextSibling())
      b->Visible = false;
    PlayerSprite->Visible = false;
    EnemySprite->Visible = false;
    bullet->Visible = true;
    bullet->X = c.worldX - EnemySprite->X;
    bullet->Y = c.worldY - EnemySprite->Y;
    Form1->DXDraw->Surface()->Fill(0);
    Form1->DXSpriteEngine->Draw();
    const TDirectDrawSurface& s = game.BackSurface();
    int shown = 0;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        const int sx = c.pictureLeft + x, sy = c.pictureTop + y;
        if (sx < 0 || sy < 0 || sx >= 480 || sy >= 584) continue;
        EXPECT_EQ(s.Pixel(sx, sy), c.drawn ? ColourOf(dib, x, y) : Black) << sx << "," << sy;
        ++shown;
      }
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 81);
    const TRect lit = LitBounds(s);
    if (c.drawn) {
      EXPECT_GE(lit.Left, std::max(0, c.pictureLeft));
      EXPECT_LE(lit.Right, std::min(480, c.pictureLeft + 9));
    } else {
      EXPECT_EQ(lit.Right, -1) << "nothing drawn";
    }
  }
}

struct EndCase {
  std::uint8_t level, highScore;
  std::vector<std::string> boxes;
  std::uint8_t highScoreAfter;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << "level " << int{c.level} << ", best before " << int{c.highScore} << ", best after "
      << int{c.highScoreAfter};
}

class EndGameBoxes : public FrameLoop, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndGameBoxes, ReportLevelAndBestAndRaiseTheBestOnlyAfterTheThirdBox) {
  const EndCase& c = GetParam();
  game.HoldKeys({DIK_Z});
  game.Tick();
  Level = c.level;
  HighScore = c.highScore;
  std::vector<std::uint8_t> bestWhileOpen;
  game.OnMessage = [&](const std::string&) {
    bestWhileOpen.push_back(HighScore);
    EXPECT_FALSE(Playing);
    EXPECT_EQ(Form1->DXDraw->Cursor(), TCursor::crDefault);
  };
  Form1->EndGame();
  EXPECT_EQ(game.Messages, c.boxes);
  for (std::uint8_t best : bestWhileOpen) EXPECT_EQ(best, c.highScore);
  EXPECT_EQ(HighScore, c.highScoreAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Results, EndGameBoxes,
    ::testing::Values(EndCase{7, 3, {"Result:7", "HighScore:3", "New Record!"}, 7},
                      EndCase{7, 7, {"Result:7", "HighScore:7"}, 7},
                      EndCase{2, 40, {"Result:2", "HighScore:40"}, 40},
                      EndCase{0, 0, {"Result:0", "HighScore:0"}, 0},
                      EndCase{255, 254, {"Result:255", "HighScore:254", "New Record!"}, 255},
                      EndCase{1, 0, {"Result:1", "HighScore:0", "New Record!"}, 1}));

TEST_F(FrameLoop, TicksBehindTheResultBoxesShowTheTitleAndStartNothing) {
  game.HoldKeys({DIK_Z});
  game.Tick();
  game.Tick();
  TEnemy* enemy = EnemySprite;
  TPlayer* player = PlayerSprite;
  int nested = 0;
  game.OnMessage = [&](const std::string&) {
    // Button 0 is held all the while; the ticks of the box's loop must not start a game.
    for (int i = 0; i < 3; ++i) {
      Form1->DXTimerTimer(Form1->DXTimer, 16);
      ++nested;
      EXPECT_FALSE(Playing);
      EXPECT_EQ(EnemySprite, enemy);
      EXPECT_EQ(PlayerSprite, player);
      EXPECT_EQ(game.BackSurface().Pixel(200, 300), White) << "the title behind the box";
    }
  };
  // Put the player onto the enemy: the next tick's hit test ends the game inside its move pass.
  PlayerSprite->X = 230;
  PlayerSprite->Y = 70;
  game.Tick();
  EXPECT_EQ(game.Messages, (std::vector<std::string>{"Result:1", "HighScore:0", "New Record!"}));
  EXPECT_EQ(nested, 9);
  EXPECT_FALSE(Playing);
  EXPECT_EQ(Form1->DXSpriteEngine->Engine().Count(), 0) << "the removal pass freed the game";
  // The first tick after the outer one starts the next game, a fresh one at level 1.
  game.OnMessage = nullptr;
  game.Tick();
  EXPECT_TRUE(Playing);
  EXPECT_EQ(Level, 1);
  EXPECT_EQ(EnemySprite->Count(), 0) << "no bullets of the old game";
  game.Tick();
  EXPECT_EQ(EnemySprite->FrameCount, 1);
  EXPECT_EQ(PlayerSprite->X, 230.0);
  EXPECT_EQ(PlayerSprite->Y, 500.0);
}

}  // namespace
