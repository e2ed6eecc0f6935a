// The sprite tree and its passes: move order, removal, drawing order, hit tests and boxes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/DXDraws.h"
#include "platform/DXSprite.h"
#include "platform/Resources.h"

namespace {

using TLog = std::vector<std::string>;

// A sprite that writes what happens to it into a shared log.
class TRecSprite : public TSprite {
 public:
  TRecSprite(TSprite* parent, std::string name, TLog& log, double x = 0, double y = 0, int w = 10,
             int h = 10)
      : TSprite(parent), Name(std::move(name)), FLog(log) {
    X = x;
    Y = y;
    Width = w;
    Height = h;
  }
  ~TRecSprite() override { FLog.push_back(std::string("free ").append(Name)); }

  void Advance(std::int32_t lagCount) override {
    FLog.push_back(std::string("move ").append(Name));
    LastLag = lagCount;
    if (OnAdvance) OnAdvance(*this);
  }
  void Paint() override { FLog.push_back(std::string("paint ").append(Name)); }
  void HitBy(TSprite* other, bool& stop) override {
    FLog.push_back(std::string("hit ").append(static_cast<TRecSprite*>(other)->Name));
    if (OnHit) OnHit(*this, stop);
  }
  bool TestCollision(TSprite* other) override {
    FLog.push_back(std::string("pair ").append(Name).append("->").append(
        static_cast<TRecSprite*>(other)->Name));
    return Pairs;
  }

  std::string Name;
  std::function<void(TRecSprite&)> OnAdvance;
  std::function<void(TRecSprite&, bool&)> OnHit;
  bool Pairs = true;
  std::int32_t LastLag = -1;

 private:
  TLog& FLog;
};

class SpriteTest : public ::testing::Test {
 protected:
  SpriteTest() {
    Engine = std::make_unique<TSpriteEngine>();
    Engine->SurfaceRect = TRect{0, 0, 480, 584};
  }
  TRecSprite* Make(TSprite* parent, const std::string& name, double x = 0, double y = 0, int w = 10,
                   int h = 10) {
    return new TRecSprite(parent, name, Log, x, y, w, h);
  }
  // The log entries that start with the prefix, prefix removed.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : Log)
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }
  std::vector<std::string> ChildNames(TSprite* parent) const {
    std::vector<std::string> out;
    for (TSprite* s = parent->FirstChild(); s != nullptr; s = s->NextSibling())
      out.push_back(static_cast<TRecSprite*>(s)->Name);
    return out;
  }
  std::vector<std::string> DrawNames(TSprite* parent) const {
    std::vector<std::string> out;
    for (TSprite* s = parent->FirstDrawChild(); s != nullptr; s = s->NextDrawSibling())
      out.push_back(static_cast<TRecSprite*>(s)->Name);
    return out;
  }

  TLog Log;
  std::unique_ptr<TSpriteEngine> Engine;
};

using Names = std::vector<std::string>;

// --- move pass ------------------------------------------------------------------------------

TEST_F(SpriteTest, MoveVisitsParentThenChildrenInCreationOrderDepthFirst) {
  TRecSprite* a = Make(Engine.get(), "A");
  TRecSprite* a1 = Make(a, "a1");
  Make(a1, "a11");
  Make(a, "a2");
  Make(Engine.get(), "B");
  Engine->Move(7);
  EXPECT_EQ(Only("move "), (Names{"A", "a1", "a11", "a2", "B"}));
  EXPECT_EQ(a1->LastLag, 7);
  EXPECT_EQ(ChildNames(Engine.get()), (Names{"A", "B"}));
  EXPECT_EQ(Engine->Count(), 2);
  EXPECT_EQ(a->Count(), 2);
}

TEST_F(SpriteTest, ChildrenAreCountedAfterTheParentsStep) {
  // Like the enemy firing: what a sprite creates in its own step moves in the same pass.
  TRecSprite* enemy = Make(Engine.get(), "enemy");
  TRecSprite* player = Make(Engine.get(), "player");
  int fired = 0;
  enemy->OnAdvance = [&](TRecSprite& self) {
    Make(&self, std::string("bullet").append(std::to_string(fired++)));
    Make(&self, std::string("bullet").append(std::to_string(fired++)));
  };
  (void)player;
  Engine->Move(0);
  EXPECT_EQ(Only("move "), (Names{"enemy", "bullet0", "bullet1", "player"}));
  Log.clear();
  Engine->Move(0);
  EXPECT_EQ(Only("move "), (Names{"enemy", "bullet0", "bullet1", "bullet2", "bullet3", "player"}));
}

TEST_F(SpriteTest, SiblingAddedDuringAChildsStepWaitsForTheNextPass) {
  TRecSprite* parent = Make(Engine.get(), "P");
  TRecSprite* first = Make(parent, "c1");
  Make(parent, "c2");
  first->OnAdvance = [&](TRecSprite& self) {
    if (self.Parent()->Count() == 2) Make(self.Parent(), "late");
  };
  Engine->Move(0);
  EXPECT_EQ(Only("move "), (Names{"P", "c1", "c2"}));
  Log.clear();
  Engine->Move(0);
  EXPECT_EQ(Only("move "), (Names{"P", "c1", "c2", "late"}));
}

TEST_F(SpriteTest, SpriteOutOfTheMovePassTakesItsChildrenWithIt) {
  TRecSprite* a = Make(Engine.get(), "A");
  Make(a, "a1");
  Make(Engine.get(), "B");
  a->Moved = false;
  Engine->Move(0);
  EXPECT_EQ(Only("move "), (Names{"B"}));
}

// --- removal pass ---------------------------------------------------------------------------

TEST_F(SpriteTest, KillOnlyMarksAndTheRemovalPassFreesTheLastMarkedFirst) {
  TRecSprite* a = Make(Engine.get(), "A");
  TRecSprite* b = Make(Engine.get(), "B");
  TRecSprite* c = Make(Engine.get(), "C");
  b->Kill();
  c->Kill();
  a->Kill();
  a->Kill();  // a second mark changes nothing
  EXPECT_TRUE(a->Deaded());
  EXPECT_EQ(Engine->DeadCount(), 3);
  // Marked sprites stay in the tree and still take their step until the pass.
  Engine->Move(0);
  EXPECT_EQ(Only("move "), (Names{"A", "B", "C"}));
  EXPECT_TRUE(Only("free ").empty());
  Engine->Dead();
  EXPECT_EQ(Only("free "), (Names{"A", "C", "B"}));
  EXPECT_EQ(Engine->Count(), 0);
  EXPECT_EQ(Engine->FirstChild(), nullptr);
  EXPECT_EQ(Engine->FirstDrawChild(), nullptr);
  EXPECT_EQ(Engine->DeadCount(), 0);
}

TEST_F(SpriteTest, FreeingAParentFreesItsChildrenLastFirstAlsoMarkedOnes) {
  TRecSprite* enemy = Make(Engine.get(), "enemy");
  TRecSprite* b1 = Make(enemy, "b1");
  Make(b1, "b1x");
  Make(enemy, "b2");
  TRecSprite* b3 = Make(enemy, "b3");
  TRecSprite* player = Make(Engine.get(), "player");
  b1->Kill();  // marked before its parent: freed by the parent's cascade, exactly once
  enemy->Kill();
  b3->Kill();  // marked after its parent: freed first, on its own
  EXPECT_EQ(Engine->DeadCount(), 3);
  Engine->Dead();
  EXPECT_EQ(Only("free "), (Names{"b3", "b2", "b1x", "b1", "enemy"}));
  EXPECT_EQ(ChildNames(Engine.get()), (Names{"player"}));
  EXPECT_EQ(DrawNames(Engine.get()), (Names{"player"}));
  EXPECT_EQ(Engine->DeadCount(), 0);
  // The tree that is left works on.
  Log.clear();
  Engine->Move(0);
  EXPECT_EQ(Only("move "), (Names{"player"}));
  player->Kill();
  Engine->Dead();
  EXPECT_EQ(Only("free "), (Names{"player"}));
}

TEST_F(SpriteTest, RemovingMiddleSiblingsKeepsBothListsLinked) {
  TRecSprite* p = Make(Engine.get(), "P");
  std::vector<TRecSprite*> kids;
  for (int i = 0; i < 6; ++i) kids.push_back(Make(p, std::string("k").append(std::to_string(i))));
  kids[0]->Kill();
  kids[2]->Kill();
  kids[5]->Kill();
  Engine->Dead();
  EXPECT_EQ(ChildNames(p), (Names{"k1", "k3", "k4"}));
  EXPECT_EQ(DrawNames(p), (Names{"k4", "k3", "k1"}));
  EXPECT_EQ(p->Count(), 3);
  Make(p, "k6");
  EXPECT_EQ(ChildNames(p), (Names{"k1", "k3", "k4", "k6"}));
  EXPECT_EQ(DrawNames(p), (Names{"k6", "k4", "k3", "k1"}));
}

// A sprite keeps no lists once its last child has gone; children it takes afterwards are
// moved, drawn, hit and freed as the first ones were.
TEST_F(SpriteTest, ASpriteWhoseChildrenAllLeftTakesNewOnesLikeItsFirst) {
  TRecSprite* p = Make(Engine.get(), "P", 0, 0);
  for (int round = 0; round < 2; ++round) {
    Make(p, "old0", 100, 100)->Kill();
    Make(p, "old1", 100, 100)->Kill();
    Engine->Dead();
    EXPECT_EQ(p->Count(), 0);
    EXPECT_EQ(p->FirstChild(), nullptr);
    EXPECT_EQ(p->FirstDrawChild(), nullptr);
  }
  TRecSprite* tester = Make(Engine.get(), "T", 100, 100);
  TRecSprite* kid = Make(p, "new", 100, 100);
  EXPECT_EQ(kid->Engine(), Engine.get());
  Log.clear();
  Engine->Move(0);
  Engine->Draw();
  EXPECT_EQ(tester->TestHits(), 1);
  EXPECT_EQ(Only("move "), (Names{"P", "new", "T"}));
  EXPECT_EQ(Only("paint "), (Names{"T", "P", "new"}));
  EXPECT_EQ(Only("hit "), (Names{"new"}));
  kid->Kill();
  p->Kill();
  Engine->Dead();
  EXPECT_EQ(Only("free "), (Names{"new", "P"}));
  EXPECT_EQ(ChildNames(Engine.get()), (Names{"T"}));
}

TEST_F(SpriteTest, RootCannotBeKilled) {
  Make(Engine.get(), "A");
  Engine->Kill();
  EXPECT_FALSE(Engine->Deaded());
  Engine->Dead();
  EXPECT_EQ(Engine->Count(), 1);
}

TEST_F(SpriteTest, EngineDestructionFreesEveryChildBeforeItsParent) {
  TRecSprite* a = Make(Engine.get(), "A");
  Make(a, "a1");
  Make(a, "a2");
  Make(Engine.get(), "B")->Kill();
  Engine.reset();
  EXPECT_EQ(Only("free "), (Names{"B", "a2", "a1", "A"}));
}

// --- draw pass ------------------------------------------------------------------------------

TEST_F(SpriteTest, DrawListIsByDepthWithNewSpritesBeforeEqualSiblings) {
  Make(Engine.get(), "A");
  Make(Engine.get(), "B");
  Make(Engine.get(), "C");
  Engine->Draw();
  EXPECT_EQ(Only("paint "), (Names{"C", "B", "A"}));

  TRecSprite* p = Make(Engine.get(), "P", 500, 0);  // off the surface
  TRecSprite* hi = Make(p, "hi");
  hi->SetZ(5);
  TRecSprite* lo = Make(p, "lo");
  lo->SetZ(-3);
  Make(p, "z0a");
  Make(p, "z0b");
  TRecSprite* hi2 = Make(p, "hi2");
  hi2->SetZ(5);
  EXPECT_EQ(DrawNames(p), (Names{"lo", "z0b", "z0a", "hi2", "hi"}));
  // Child order stays creation order whatever the depths.
  EXPECT_EQ(ChildNames(p), (Names{"hi", "lo", "z0a", "z0b", "hi2"}));
  lo->SetZ(5);
  EXPECT_EQ(DrawNames(p), (Names{"z0b", "z0a", "lo", "hi2", "hi"}));
}

TEST_F(SpriteTest, ChildrenAreDrawnWhenTheParentIsNot) {
  // Children sit at world (0, 0) while their parent lies off the left edge or is hidden.
  TRecSprite* off = Make(Engine.get(), "off", -100, 0);
  Make(off, "child", 100, 0);
  TRecSprite* hidden = Make(Engine.get(), "hidden");
  hidden->Visible = false;
  Make(hidden, "hiddenChild");
  Engine->Draw();
  EXPECT_EQ(Only("paint "), (Names{"hiddenChild", "child"}));
}

TEST_F(SpriteTest, PaintsOnlyWhenTheBoxStrictlyOverlapsTheSurface) {
  struct Case {
    double X, Y;
    bool Painted;
  };
  const Case cases[] = {
      {-10, 0, false},   {-9, 0, true},   {470, 0, true},  {479, 0, true},
      {480, 0, false},   {0, -10, false}, {0, -9.5, true}, {0, 583, true},
      {0, 584, false},   {-9.9, 0, true},  // truncated toward zero: left -9, right 1
      {-10.5, 0, false},
  };
  for (const Case& c : cases) {
    Log.clear();
    TRecSprite* s = Make(Engine.get(), "s", c.X, c.Y);
    Engine->Draw();
    EXPECT_EQ(!Only("paint ").empty(), c.Painted) << "at " << c.X << ", " << c.Y;
    s->Kill();
    Engine->Dead();
  }
}

TEST(SpriteEngineComponent, DrawsNothingWithoutASetUpSurface) {
  TLog log;
  TDXSpriteEngine component(nullptr);
  new TRecSprite(&component.Engine(), "s", log);
  component.Draw();
  TDXDraw dxDraw(nullptr);
  component.SetDXDraw(&dxDraw);
  component.Draw();
  for (const std::string& line : log) EXPECT_NE(line, "paint s");
  component.Move(3);
  EXPECT_EQ(log, (TLog{"move s"}));
  component.Engine().FirstChild()->Kill();
  component.Dead();
  EXPECT_EQ(log.back(), "free s");
  EXPECT_EQ(component.Engine().Count(), 0);
}

// --- hit test -------------------------------------------------------------------------------

class HitTest : public SpriteTest {
 protected:
  HitTest() {
    // All at (100, 100) with 5 by 5 boxes unless moved.
    A = Make(Engine.get(), "A", 100, 100, 5, 5);
    a1 = Make(A, "a1", 0, 0, 5, 5);
    Tester = Make(Engine.get(), "T", 100, 100, 5, 5);
    t1 = Make(Tester, "t1", 0, 0, 5, 5);
    Off = Make(Engine.get(), "off", 300, 300, 5, 5);
    offChild = Make(Off, "offChild", -200, -200, 5, 5);
    C = Make(Engine.get(), "C", 100, 100, 5, 5);
    C->Collisioned = false;
    Make(C, "c1", 0, 0, 5, 5);
    D = Make(Engine.get(), "D", 100, 100, 5, 5);
  }
  TRecSprite *A, *a1, *Tester, *t1, *Off, *offChild, *C, *D;
};

TEST_F(HitTest, VisitsDepthFirstInChildOrderSkippingSelfAndUncollisionedSubtrees) {
  EXPECT_EQ(Tester->TestHits(), 5);
  // The tester's own children are visited; a sprite off the box still has its children seen.
  EXPECT_EQ(Only("hit "), (Names{"A", "a1", "t1", "offChild", "D"}));
  // Both pair tests, the tester's first.
  EXPECT_EQ(Only("pair ")[0], "T->A");
  EXPECT_EQ(Only("pair ")[1], "A->T");
}

TEST_F(HitTest, StopFlagEndsTheTest) {
  int calls = 0;
  Tester->OnHit = [&](TRecSprite&, bool& stop) { stop = ++calls == 2; };
  EXPECT_EQ(Tester->TestHits(), 2);
  EXPECT_EQ(Only("hit "), (Names{"A", "a1"}));
}

TEST_F(HitTest, TesterKilledOrUncollisionedInItsHandlerEndsTheTest) {
  Tester->OnHit = [](TRecSprite& self, bool&) { self.Kill(); };
  EXPECT_EQ(Tester->TestHits(), 1);
  EXPECT_EQ(Only("hit "), (Names{"A"}));
  // A marked tester tests nothing at all.
  Log.clear();
  EXPECT_EQ(Tester->TestHits(), 0);
  EXPECT_TRUE(Log.empty());
}

TEST_F(HitTest, TesterTurnedOffInItsHandlerEndsTheTest) {
  Tester->OnHit = [](TRecSprite& self, bool&) { self.Collisioned = false; };
  EXPECT_EQ(Tester->TestHits(), 1);
  Log.clear();
  EXPECT_EQ(Tester->TestHits(), 0);
  EXPECT_TRUE(Log.empty());
}

TEST_F(HitTest, MarkedSpritesAreStillHit) {
  A->Kill();
  a1->Kill();
  EXPECT_EQ(Tester->TestHits(), 5);
  EXPECT_EQ(Only("hit ")[0], "A");
}

TEST_F(HitTest, EitherPairTestRefusingMeansNoHit) {
  A->Pairs = false;  // A refuses the tester
  EXPECT_EQ(Tester->TestHits(), 4);
  EXPECT_EQ(Only("hit "), (Names{"a1", "t1", "offChild", "D"}));
  Log.clear();
  A->Pairs = true;
  Tester->Pairs = false;  // the tester refuses everyone
  EXPECT_EQ(Tester->TestHits(), 0);
  EXPECT_TRUE(Only("hit ").empty());
}

TEST_F(HitTest, BoxesSharingOnlyAnEdgeDoNotHit) {
  // The tester covers 100..105; D's box starts where it ends, one pixel less overlaps.
  A->X = -1000;
  a1->X = -1000;
  t1->X = -1000;
  offChild->X = -1000;
  D->X = 105;
  EXPECT_EQ(Tester->TestHits(), 0);
  D->X = 104.99;
  EXPECT_EQ(Tester->TestHits(), 1);
  D->X = 100;
  D->Y = 95;
  EXPECT_EQ(Tester->TestHits(), 0);
  D->Y = 95.5;  // still top 95: truncation decides
  EXPECT_EQ(Tester->TestHits(), 0);
  D->Y = 96;
  EXPECT_EQ(Tester->TestHits(), 1);
}

// The test works a parent's world position out once for all its children: a handler that
// moves the parent must still have the siblings after the hit tested where they now are.
TEST_F(SpriteTest, AHitHandlerThatMovesSpritesIsSeenByTheRestOfTheTest) {
  TRecSprite* enemy = Make(Engine.get(), "enemy", 0.5, 0.5, 1, 1);
  Make(enemy, "near", 99.5, 99.5, 5, 5);
  Make(enemy, "far", 299.5, 299.5, 5, 5);
  Make(enemy, "left behind", 99.5, 99.5, 5, 5);
  TRecSprite* tester = Make(Engine.get(), "T", 100, 100, 5, 5);
  tester->OnHit = [enemy](TRecSprite&, bool&) {
    enemy->X -= 200;
    enemy->Y -= 200;
  };
  // After "near" the enemy's bullets sit 200 pixels further up and left: "far" is hit,
  // "left behind" no longer.
  EXPECT_EQ(tester->TestHits(), 2);
  EXPECT_EQ(Only("hit "), (Names{"near", "far"}));
}

// --- positions and boxes --------------------------------------------------------------------

TEST(SpriteBox, OverlapIsStrict) {
  const TRect a{0, 0, 10, 10};
  struct Case {
    TRect B;
    bool Overlap;
  };
  const Case cases[] = {
      {{10, 0, 20, 10}, false},  {{9, 0, 20, 10}, true},   {{-10, 0, 0, 10}, false},
      {{-10, 0, 1, 10}, true},   {{0, 10, 10, 20}, false}, {{0, 9, 10, 20}, true},
      {{0, -5, 10, 0}, false},   {{0, -5, 10, 1}, true},   {{3, 3, 4, 4}, true},
      {{10, 10, 11, 11}, false}, {{5, 5, 5, 5}, true},     {{-5, -5, 20, 20}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OverlapRect(a, c.B), c.Overlap)
        << c.B.Left << "," << c.B.Top << "," << c.B.Right << "," << c.B.Bottom;
    EXPECT_EQ(OverlapRect(c.B, a), c.Overlap);
  }
}

TEST_F(SpriteTest, WorldPositionsSumAndBoxesTruncateTowardZero) {
  TRecSprite* enemy = Make(Engine.get(), "enemy", 230, 70, 3, 3);
  TRecSprite* bullet = Make(enemy, "bullet", 1.25, -0.5, 3, 3);
  TRecSprite* deeper = Make(bullet, "deeper", 0.5, 0.25, 4, 2);
  EXPECT_DOUBLE_EQ(Engine->WorldX(), 0.0);
  EXPECT_DOUBLE_EQ(bullet->WorldX(), 231.25);
  EXPECT_DOUBLE_EQ(bullet->WorldY(), 69.5);
  EXPECT_DOUBLE_EQ(deeper->WorldX(), 231.75);
  EXPECT_DOUBLE_EQ(deeper->WorldY(), 69.75);
  EXPECT_EQ(enemy->BoundsRect(), (TRect{230, 70, 233, 73}));
  EXPECT_EQ(bullet->BoundsRect(), (TRect{231, 69, 234, 72}));
  EXPECT_EQ(deeper->BoundsRect(), (TRect{231, 69, 235, 71}));

  // Far off the field a box saturates at the ends of the integers instead of wrapping, and a
  // position that is no number gives a box at 0.
  constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
  struct Case {
    double X;
    int Left, Right;
  };
  const Case cases[] = {{-0.5, 0, 3},
                        {-0.99, 0, 3},
                        {-1.0, -1, 2},
                        {-1.5, -1, 2},
                        {0.99, 0, 3},
                        {2.5, 2, 5},
                        {2147483646.5, most - 1, most},
                        {2147483647.0, most, most},
                        {1e300, most, most},
                        {-2147483648.0, least, least + 3},
                        {-1e300, least, least + 3},
                        {std::numeric_limits<double>::infinity(), most, most},
                        {std::numeric_limits<double>::quiet_NaN(), 0, 3}};
  TRecSprite* s = Make(Engine.get(), "s", 0, 0, 3, 3);
  for (const Case& c : cases) {
    s->X = c.X;
    s->Y = c.X;
    EXPECT_EQ(s->BoundsRect(), (TRect{c.Left, c.Left, c.Right, c.Right})) << c.X;
  }
}

// The world position adds from the root down, ((root + parent) + own), at every depth: with
// values whose sum depends on the order, another grouping shows in the last bit.
TEST_F(SpriteTest, WorldPositionsAddFromTheRootDown) {
  Engine->X = 0.1;
  Engine->Y = 0.1;
  TRecSprite* enemy = Make(Engine.get(), "enemy", 0.2, 0.3);
  TRecSprite* bullet = Make(enemy, "bullet", 0.3, 0.4);
  TRecSprite* deeper = Make(bullet, "deeper", 0.4, 0.5);
  TRecSprite* deepest = Make(deeper, "deepest", 0.5, 0.6);
  const double x[] = {0.1, 0.2, 0.3, 0.4, 0.5}, y[] = {0.1, 0.3, 0.4, 0.5, 0.6};
  const TSprite* chain[] = {Engine.get(), enemy, bullet, deeper, deepest};
  double sumX = 0.0, sumY = 0.0;
  for (int depth = 0; depth < 5; ++depth) {
    sumX = depth == 0 ? x[0] : sumX + x[depth];
    sumY = depth == 0 ? y[0] : sumY + y[depth];
    EXPECT_EQ(chain[depth]->WorldX(), sumX) << "depth " << depth;
    EXPECT_EQ(chain[depth]->WorldY(), sumY) << "depth " << depth;
  }
  // The grouping matters for these values.
  ASSERT_NE((0.1 + 0.2) + 0.3, 0.1 + (0.2 + 0.3));
  ASSERT_NE((0.1 + 0.3) + 0.4, 0.1 + (0.3 + 0.4));
}

// Each of the three things an image sprite draws with may be missing: the sprite's picture,
// the picture's drawable copy, the engine's surface. Without any one of them nothing is drawn
// (and nothing breaks); with all three the picture lands on the surface.
TEST_F(SpriteTest, ImageSpriteWithoutPictureOrSurfacePaintsNothing) {
  constexpr std::uint32_t background = 0x1234;
  TDirectDrawSurface surface(40, 40, TPixelFormat::RGB888);
  surface.Fill(background);
  const TRGB ground = surface.Pixel(0, 0);
  const auto untouched = [&] {
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x)
        if (!(surface.Pixel(x, y) == ground)) return false;
    return true;
  };
  auto* s = new TImageSprite(Engine.get());
  s->X = 10;
  s->Y = 10;
  s->Width = 3;
  s->Height = 3;
  TPictureCollectionItem item;
  item.Picture.LoadFromBytes(FindResource("BulletEx.bmp"));
  Engine->SurfaceRect = TRect{0, 0, surface.Width(), surface.Height()};

  Engine->Surface = &surface;
  Engine->Draw();
  EXPECT_TRUE(untouched()) << "a sprite without a picture";

  s->Image = &item;
  Engine->Draw();
  EXPECT_TRUE(untouched()) << "a picture without its drawable copy";

  item.Restore(surface.PixelFormat());
  Engine->Surface = nullptr;
  Engine->Draw();
  EXPECT_TRUE(untouched()) << "an engine without a surface";

  Engine->Surface = &surface;
  Engine->Draw();
  // The 9 by 9 disc centred on the 3 by 3 box at (10, 10): its centre pixel at (11, 11).
  EXPECT_EQ(surface.Pixel(11, 11), (TRGB{0, 0, 255})) << "all three there: drawn";
  EXPECT_EQ(Engine->Count(), 1);
}

// A 40 by 40 surface with the bullet picture made ready for it, the engine drawing there.
struct TBulletScene {
  explicit TBulletScene(TSpriteEngine& engine) {
    Item.Picture.LoadFromBytes(FindResource("BulletEx.bmp"));
    Item.Restore(Surface.PixelFormat());
    engine.Surface = &Surface;
    engine.SurfaceRect = TRect{0, 0, Surface.Width(), Surface.Height()};
  }
  // Shows the picture on a 3 by 3 box at (10, 10).
  void Place(TImageSprite& sprite) {
    sprite.Image = &Item;
    sprite.Width = sprite.Height = 3;
    sprite.X = 10;
    sprite.Y = 10;
  }
  TDirectDrawSurface Surface{40, 40, TPixelFormat::RGB888};
  TPictureCollectionItem Item;
};

// The draw pass hands its box to the image sprite's paint: a paint of a class of the game's
// own still runs in the pass, and a paint called outside it draws where the sprite is then.
TEST_F(SpriteTest, ImagePaintUsesThePassBoxInThePassAndTheSpritesOwnBoxOutside) {
  class TLoggedImage : public TImageSprite {
   public:
    TLoggedImage(TSprite* parent, TLog& log) : TImageSprite(parent), FLog(log) {}
    void Paint() override {
      FLog.push_back("paint image");
      TImageSprite::Paint();
    }

   private:
    TLog& FLog;
  };
  TBulletScene scene(*Engine);
  TDirectDrawSurface& surface = scene.Surface;
  auto* s = new TLoggedImage(Engine.get(), Log);
  scene.Place(*s);
  const TRGB blue{0, 0, 255}, black{0, 0, 0};

  surface.Fill(0);
  Engine->Draw();
  EXPECT_EQ(Only("paint "), (std::vector<std::string>{"image"}));
  EXPECT_EQ(surface.Pixel(11, 11), blue) << "the disc centred on the box at (10, 10)";

  s->X = 25.9;
  s->Y = 4.2;
  surface.Fill(0);
  s->Paint();
  EXPECT_EQ(surface.Pixel(11, 11), black) << "not where the pass last painted it";
  EXPECT_EQ(surface.Pixel(26, 5), blue) << "centred on the box at (25, 4)";
}

// A paint that throws ends the pass with the exception, and leaves no sprite marked as being
// painted: a paint called afterwards on its own draws where the sprite then is.
TEST_F(SpriteTest, APaintThatThrowsLeavesNoSpriteMarkedAsPainted) {
  class TFailingImage : public TImageSprite {
   public:
    using TImageSprite::TImageSprite;
    void Paint() override {
      TImageSprite::Paint();
      if (Fail) throw std::runtime_error("paint failed");
    }
    bool Fail = true;
  };
  TBulletScene scene(*Engine);
  TDirectDrawSurface& surface = scene.Surface;
  // Below another sprite, so that the exception passes through a pass that draws on.
  TRecSprite* holder = Make(Engine.get(), "holder", 0, 0, 0, 0);
  auto* s = new TFailingImage(holder);
  scene.Place(*s);
  const TRGB blue{0, 0, 255}, black{0, 0, 0};

  surface.Fill(0);
  EXPECT_THROW(Engine->Draw(), std::runtime_error);
  EXPECT_EQ(surface.Pixel(11, 11), blue) << "painted before it failed";

  s->Fail = false;
  s->X = 25.9;
  s->Y = 4.2;
  surface.Fill(0);
  s->Paint();
  EXPECT_EQ(surface.Pixel(11, 11), black) << "not at the box of the failed pass";
  EXPECT_EQ(surface.Pixel(26, 5), blue) << "centred on its own box at (25, 4)";
}

// A sprite that shows its picture and nothing else, of a class that says so: the draw pass
// draws such sprites in runs, handed to the surface at once.
class TRunImage : public TImageSprite {
 public:
  explicit TRunImage(TSprite* parent) : TImageSprite(parent) {
    TImageSprite::PaintsItsPicture(typeid(TRunImage));
  }
};

// A class below it with a paint of its own, which must still be called.
class TOwnPaintImage : public TRunImage {
 public:
  using TRunImage::TRunImage;
  void Paint() override {
    ++Paints;
    TImageSprite::Paint();
  }
  int Paints = 0;
};

// Whatever the run draws lands where, and in the order, the sprites' own paints put it: two
// scenes alike but for the sprites' classes (one with plain image sprites, all painted by
// their Paint; one with run sprites among sprites that paint for themselves) give the same
// pixels, in both pixel formats, for overlapping pictures, pictures cut by each edge and
// corner, sprites off the field or hidden, a frame that is not the whole picture, a picture
// whose settings changed, a run sprite with a child, long stretches of one picture, and more
// sprites than one run holds. A fill in the same colour afterwards clears everything drawn, so
// the run counted its area.
TEST(SpriteRuns, DrawTheSamePixelsInTheSameOrderAsEachSpritesPaint) {
  enum TKind { Run, Own, Parent };
  struct TPlacement {
    TKind Kind;
    int Picture;  // 0 bullet, 1 second bullet, 2 player, 3 player with a frame half its width
    double X, Y;
    int W = 3, H = 3;
    bool Visible = true;
    int AnimPos = 0;
  };
  std::vector<TPlacement> placements = {{Run, 0, 10, 10},
                              {Run, 1, 12.5, 11},
                              {Own, 2, 11, 8},
                              {Run, 0, 14, 12.9},
                              {Run, 1, 15, 12},
                              {Run, 0, -4, 20},
                              {Run, 1, 60, 20},
                              {Run, 0, 30, -4},
                              {Run, 1, 30, 44},
                              {Run, 0, -5.5, -5},
                              {Run, 1, 61, 45},
                              {Run, 0, -50, 0},
                              {Run, 1, 100, 100},
                              {Run, 0, 20, 30, 3, 3, false},
                              {Run, 1, 25, 30, 3, 3, true, 1},
                              {Run, 3, 30, 20},
                              {Parent, 0, 40, 30},
                              {Run, 2, 5, 35, 7, 1},
                              {Own, 1, 6, 36},
                              {Run, 2, -10, -10, 12, 40}};
  for (int i = 0; i < 300; ++i)
    placements.push_back({Run, i % 3 == 2 ? 2 : i % 2, (i * 7) % 76 - 8.0, (i * 11) % 60 - 8.0});
  // Long stretches of one picture, as a dense game draws them, broken where one is cut.
  for (int i = 0; i < 300; ++i)
    placements.push_back({Run, 1, (i * 13) % 74 - 6.0, (i * 5) % 56 - 6.0});

  const char* const files[] = {"Bullet.bmp", "BulletEx.bmp", "Player.bmp", "Player.bmp"};
  for (const TPixelFormat& format : {TPixelFormat::RGB888, TPixelFormat::RGB565}) {
    SCOPED_TRACE(format.BitsPerPixel);
    struct TScene {
      TSpriteEngine Engine;
      TDirectDrawSurface Surface;
      TPictureCollectionItem Items[4];
      std::vector<TOwnPaintImage*> OwnPainters;
      std::vector<TImageSprite*> Sprites;
      explicit TScene(const TPixelFormat& f) : Surface(64, 48, f) {}
    };
    TScene reference(format), runs(format);
    for (TScene* scene : {&reference, &runs}) {
      for (int i = 0; i < 4; ++i) {
        scene->Items[i].Picture.LoadFromBytes(FindResource(files[i]));
        scene->Items[i].Restore(format);
      }
      scene->Items[3].PatternWidth = scene->Items[3].Picture.Width() / 2;
      scene->Engine.Surface = &scene->Surface;
      scene->Engine.SurfaceRect = TRect{0, 0, 64, 48};
      for (const TPlacement& placed : placements) {
        TImageSprite* sprite = nullptr;
        if (scene == &reference) {
          sprite = new TImageSprite(&scene->Engine);
        } else if (placed.Kind == Own) {
          auto* own = new TOwnPaintImage(&scene->Engine);
          scene->OwnPainters.push_back(own);
          sprite = own;
        } else {
          sprite = new TRunImage(&scene->Engine);
        }
        sprite->Image = &scene->Items[placed.Picture];
        sprite->X = placed.X;
        sprite->Y = placed.Y;
        sprite->Width = placed.W;
        sprite->Height = placed.H;
        sprite->Visible = placed.Visible;
        sprite->AnimPos = placed.AnimPos;
        scene->Sprites.push_back(sprite);
        if (placed.Kind == Parent) {
          TImageSprite* child =
              scene == &reference ? new TImageSprite(sprite) : new TRunImage(sprite);
          child->Image = &scene->Items[1];
          child->X = 2;
          child->Y = 1;
          child->Width = child->Height = 3;
        }
      }
      scene->Surface.Fill(0);
      scene->Engine.Draw();
    }

    int drawn = 0, differ = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        if (!(reference.Surface.Pixel(x, y) == TRGB{0, 0, 0})) ++drawn;
        if (!(reference.Surface.Pixel(x, y) == runs.Surface.Pixel(x, y))) ++differ;
      }
    EXPECT_GT(drawn, 64 * 48 / 4) << "the scene covers much of the surface";
    EXPECT_EQ(differ, 0) << "pixels unlike those of the sprites' own paints";
    for (const TOwnPaintImage* own : runs.OwnPainters) EXPECT_EQ(own->Paints, 1);

    const auto leftOver = [&runs] {
      int left = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
          if (!(runs.Surface.Pixel(x, y) == TRGB{0, 0, 0})) ++left;
      return left;
    };
    runs.Surface.Fill(0);
    EXPECT_EQ(leftOver(), 0) << "pixels the run drew outside the area it counted";
    // Only the first two and the child left, all wholly inside: no cut picture widens the area.
    for (std::size_t i = 2; i < runs.Sprites.size(); ++i) runs.Sprites[i]->Visible = false;
    runs.Engine.Draw();
    EXPECT_GT(leftOver(), 0);
    runs.Surface.Fill(0);
    EXPECT_EQ(leftOver(), 0) << "pixels of pictures wholly inside outside the area counted";
    // Only a stretch of one picture, all wholly inside, whose outermost pictures come in its
    // middle.
    const std::size_t stretch = placements.size() - 300;
    for (std::size_t i = 0; i < runs.Sprites.size(); ++i) {
      const TImageSprite& s = *runs.Sprites[i];
      runs.Sprites[i]->Visible = i >= stretch && s.X >= 3 && s.X <= 58 && s.Y >= 3 && s.Y <= 42;
    }
    runs.Engine.Draw();
    EXPECT_GT(leftOver(), 0);
    runs.Surface.Fill(0);
    EXPECT_EQ(leftOver(), 0) << "pixels of a stretch of one picture outside the area counted";
  }
}

// --- the sprites' memory --------------------------------------------------------------------

// A sprite with a body of its own of N bytes (and an alignment A), which it fills with a pattern
// of its own when made and checks when freed: sprites that shared or lost memory fail the check.
template <std::size_t N, std::size_t A = alignof(std::max_align_t)>
class alignas(A) TBodySprite : public TSprite {
 public:
  TBodySprite(TSprite* parent, std::uint8_t seed, int& broken) : TSprite(parent), FBroken(broken) {
    Seed = seed;
    for (std::size_t i = 0; i < N; ++i) Body[i] = static_cast<std::uint8_t>(seed + i);
  }
  ~TBodySprite() override {
    for (std::size_t i = 0; i < N; ++i)
      if (Body[i] != static_cast<std::uint8_t>(Seed + i)) ++FBroken;
  }
  std::uint8_t Seed = 0;
  std::uint8_t Body[N];

 private:
  int& FBroken;
};

// Bullets are fired in streams and leave in an order of their own (each at its own speed and
// direction), some staying on while the next stream comes: made one after another, they lie one
// after another in memory, so that the move pass reads it forwards, also once earlier streams
// have been freed and their memory is used again.
TEST_F(SpriteTest, SpritesMadeOneAfterAnotherLieInOrderAlsoAfterEarlierOnesWereFreed) {
  int broken = 0;
  TSprite* enemy = new TSprite(Engine.get());
  std::vector<TSprite*> staying;
  for (int round = 0; round < 6; ++round) {
    std::vector<TSprite*> stream;
    for (int i = 0; i < 3000; ++i)
      stream.push_back(new TBodySprite<40>(enemy, static_cast<std::uint8_t>(i), broken));
    // Each on a cache line of its own, so that a bullet of two lines' size reads two lines.
    int offLine = 0;
    for (TSprite* s : stream)
      if (reinterpret_cast<std::uintptr_t>(s) % 64 != 0) ++offLine;
    EXPECT_EQ(offLine, 0) << "round " << round;
    int backwards = 0;
    for (std::size_t i = 1; i < stream.size(); ++i)
      if (reinterpret_cast<std::uintptr_t>(stream[i]) <
          reinterpret_cast<std::uintptr_t>(stream[i - 1]))
        ++backwards;
    // A stream crosses from one block of memory to the next every few hundred sprites, and the
    // next one may lie anywhere; within a block it runs forwards.
    EXPECT_LE(backwards, 30) << "round " << round;
    // Those that stayed from the last round leave now; of this one every 50th stays, and the
    // others leave in an order unlike their making.
    for (TSprite* s : staying) s->Kill();
    staying.clear();
    for (std::size_t k = 0; k < stream.size(); ++k) {
      const std::size_t i = k * 1237 % stream.size();
      if (i % 50 == 0)
        staying.push_back(stream[i]);
      else
        stream[i]->Kill();
    }
    Engine->Dead();
  }
  EXPECT_EQ(broken, 0);
}

// Sprites of every size and alignment, freed in an order unlike their making while others are
// made, each keep their own memory; the address sanitizer sees a freed sprite as unreadable.
TEST_F(SpriteTest, SpritesOfEverySizeKeepTheirOwnMemoryWhileOthersComeAndGo) {
  int broken = 0;
  TSprite* enemy = new TSprite(Engine.get());
  std::uint32_t seed = 99u;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * below) >> 32);
  };
  std::vector<TSprite*> live;
  for (int step = 0; step < 20000; ++step) {
    const auto tag = static_cast<std::uint8_t>(step);
    switch (next(5)) {
      case 0:
        live.push_back(new TBodySprite<1>(enemy, tag, broken));
        break;
      case 1:
        live.push_back(new TBodySprite<200>(enemy, tag, broken));
        break;
      case 2: {
        auto* wide = new TBodySprite<8, 64>(enemy, tag, broken);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u) << "an aligned sprite";
        live.push_back(wide);
        break;
      }
      case 3:
        // Larger than a block of the sprites' memory holds well.
        live.push_back(new TBodySprite<20000>(enemy, tag, broken));
        break;
      default:
        for (std::uint32_t n = next(8); n > 0 && !live.empty(); --n) {
          const std::size_t at = next(static_cast<std::uint32_t>(live.size()));
          live[at]->Kill();
          live[at] = live.back();
          live.pop_back();
        }
        Engine->Dead();
    }
  }
  EXPECT_EQ(enemy->Count(), static_cast<int>(live.size()));
  Engine.reset();
  EXPECT_EQ(broken, 0);
}

}  // namespace
