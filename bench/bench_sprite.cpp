// Per-frame cost of the sprite passes as the number of bullets grows: every pass should stay
// linear, the time per sprite about flat from 64 to 16384 bullets (allocation and cache
// effects can make the fitted curve read N log N with a small coefficient).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/DXDraws.h"
#include "platform/DXSprite.h"
#include "platform/Resources.h"

namespace {

class TStepSprite : public TImageSprite {
 public:
  using TImageSprite::TImageSprite;
  void Advance(std::int32_t) override { X += 0.5; }
};

// A frame's worth of bullets fired and as many removed: creation at depth 0 goes to the front
// of the draw list, and removal nulls its entry instead of erasing from the middle.
void BM_FireAndRemove(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TSpriteEngine engine;
  auto* enemy = new TSprite(&engine);
  std::vector<TSprite*> bullets;
  for (auto _ : state) {
    bullets.clear();
    for (int i = 0; i < n; ++i) bullets.push_back(new TStepSprite(enemy));
    // Killed in an order unlike creation's, as bullets leave the field.
    for (int i = 0; i < n; i += 2) bullets[i]->Kill();
    for (int i = 1; i < n; i += 2) bullets[i]->Kill();
    engine.Dead();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_FireAndRemove)->RangeMultiplier(4)->Range(64, 16384)->Complexity();

// The enemy dies with all its bullets: one cascade.
void BM_KillEnemyWithBullets(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TSpriteEngine engine;
  for (auto _ : state) {
    auto* enemy = new TSprite(&engine);
    for (int i = 0; i < n; ++i) new TStepSprite(enemy);
    for (TSprite* s = enemy->FirstChild(); s != nullptr; s = s->NextSibling())
      if (s != enemy->FirstChild()) s->Kill();
    enemy->Kill();
    engine.Dead();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_KillEnemyWithBullets)->RangeMultiplier(4)->Range(64, 16384)->Complexity();

void BM_MovePass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TSpriteEngine engine;
  auto* enemy = new TSprite(&engine);
  for (int i = 0; i < n; ++i) new TStepSprite(enemy);
  for (auto _ : state) engine.Move(1);
  state.SetComplexityN(n);
}
BENCHMARK(BM_MovePass)->RangeMultiplier(4)->Range(64, 16384)->Complexity();

// Draw pass with the bullet picture onto a back surface of the playfield's size, the bullets
// spread over the field.
void BM_DrawPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TDirectDrawSurface surface(480, 584, TPixelFormat::RGB888);
  TPictureCollectionItem picture;
  picture.Picture.LoadFromBytes(FindResource("Bullet.bmp"));
  picture.Restore(TPixelFormat::RGB888);
  TSpriteEngine engine;
  engine.Surface = &surface;
  engine.SurfaceRect = TRect{0, 0, 480, 584};
  auto* enemy = new TSprite(&engine);
  for (int i = 0; i < n; ++i) {
    auto* bullet = new TImageSprite(enemy);
    bullet->Image = &picture;
    bullet->Width = bullet->Height = 3;
    bullet->X = (i * 37) % 480;
    bullet->Y = (i * 53) % 584;
  }
  for (auto _ : state) engine.Draw();
  state.SetComplexityN(n);
}
BENCHMARK(BM_DrawPass)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_HitTest(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TSpriteEngine engine;
  auto* enemy = new TSprite(&engine);
  for (int i = 0; i < n; ++i) {
    auto* bullet = new TSprite(enemy);
    bullet->Width = bullet->Height = 3;
    bullet->X = (i * 37) % 480;
    bullet->Y = (i * 53) % 200;
  }
  auto* player = new TSprite(&engine);
  player->Width = player->Height = 5;
  player->X = 230;
  player->Y = 500;
  for (auto _ : state) benchmark::DoNotOptimize(player->TestHits());
  state.SetComplexityN(n);
}
BENCHMARK(BM_HitTest)->RangeMultiplier(4)->Range(64, 16384)->Complexity();

}  // namespace

BENCHMARK_MAIN();
