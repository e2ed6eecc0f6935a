// The cost of one game frame on the real main window, run headless:
//   BM_Tick/N   the frame tick without the present (clear, poll, move, removal, draw into the
//               back surface) with N live bullets of the game's own classes held steady;
//   BM_Floor/N  the same frame with SDL alone: SDL's fill of a surface of the back surface's
//               size and SDL's colour-keyed copies of the same pictures to the same places (the
//               tick's own fill and copies are meant to beat it);
//   BM_TickOverFloor/N  the two in turns on the same scene, each timed on its own: tick_us,
//               floor_us and their quotient, ratio (the tick over its floor);
//   BM_GameFromLevel250  whole ticks of a real game from level 250, present included, with a
//               player that nothing hits (ticks per second, live bullets on average);
//   BM_DenseGame/C  whole ticks of real games at levels 36 to 40 (about 2,000 to 2,600 bullets,
//               fired by the enemy over many ticks and freed as they leave), present included;
//               with C = 1 the caches are cooled before every tick, as the real window's 16 ms
//               between frames cools them (see CoolCaches);
//   BM_PhysicalFloor/N  what no frame with N bullets can beat on this machine: the back
//               surface's bytes written once and N bullet pictures' bytes copied once;
//   BM_DenseOverFloor/C  a tick of BM_DenseGame/C and then the physical floor at its bullet
//               count, each timed on its own, and their quotient, ratio.
// Targets: at 2000 bullets a tick within 0.3 ms and at most its floor; the tick at 4000 within
// 4.4 times the tick at 1000; at 10,000 and 20,000 bullets a tick below its floor, at 50,000
// within a tenth of a 60 Hz frame (1.67 ms); the dense game's tick, caches warm, at most 3
// times its physical floor. tools/bench-ratio.sh runs the first three repeatedly, in random
// order, and prints their medians; tools/bench-dense.sh the dense game, its floor and the real
// window at the same levels.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "SimHarness.h"
#include "game/Unit1.h"
#include "input/Quorex.h"
#include "platform/DirectInput.h"
#include "platform/sdl/Surface.h"

namespace {

sim::THeadlessGame* Game = nullptr;

void EndRunningGame() {
  if (Playing) {
    EnemySprite->Kill();
    PlayerSprite->Kill();
    Playing = false;
  }
  Form1->DXSpriteEngine->Dead();
}

// Keeps the enemy from firing: no spiral, a ring only at frame 1 of a 255-frame period and an
// aimed ring at a frame it never reaches (the frame count is held at 3).
void Silence(TEnemy& enemy) {
  enemy.SpiralOn = false;
  enemy.Period = 255;
  enemy.HalfPeriod = 254;
  enemy.FrameCount = 2;
}

// A running game with n bullets spread over the field, each moving half a pixel a frame in
// its own direction. They turn back every 100 frames, so none strays more than 50 pixels from
// where it started: none leaves, none comes near the player, and all are drawn every frame.
void BuildScene(int n) {
  EndRunningGame();
  Playing = true;
  Form1->StartGame();
  Silence(*EnemySprite);
  std::uint32_t seed = 20240607u;
  auto next = [&seed](int below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((static_cast<std::uint64_t>(seed) * below) >> 32);
  };
  for (int i = 0; i < n; ++i) {
    int x, y;
    do {
      x = 50 + next(380);
      y = 50 + next(484);
    } while (x > 160 && x < 310 && y > 430);  // the player's corner
    const double angle = 2 * std::numbers::pi * next(256) / 256;
    TBullet* bullet = i % 2 == 0 ? new TBullet(0.5 * std::cos(angle), 0.5 * std::sin(angle))
                                 : new TBulletEx(0.5 * std::cos(angle), 0.5 * std::sin(angle));
    bullet->X = x - 230;
    bullet->Y = y - 70;
  }
}

void TurnBack() {
  for (TSprite* s = EnemySprite->FirstChild(); s != nullptr; s = s->NextSibling()) {
    auto* bullet = static_cast<TBullet*>(s);
    bullet->VX = -bullet->VX;
    bullet->VY = -bullet->VY;
  }
}

// The frame tick's steps without its present; frame counts the ticks of the scene.
void Tick(TDirectDrawSurface& surface, int& frame) {
  if (++frame % 100 == 0) TurnBack();
  EnemySprite->FrameCount = 2;
  surface.Fill(0);
  Form1->QUOREX->Poll({2, 0});
  Form1->DXSpriteEngine->Move(16);
  Form1->DXSpriteEngine->Dead();
  Form1->DXSpriteEngine->Draw();
}

bool HeldSteady(benchmark::State& state, int n) {
  if (Playing && EnemySprite->Count() == n) return true;
  state.SkipWithError("the scene did not hold steady");
  return false;
}

// Bullet counts of the tick and its floor.
void BulletCounts(benchmark::internal::Benchmark* b) {
  for (int n : {250, 500, 1000, 2000, 4000, 10000, 20000, 50000}) b->Arg(n);
}

void BM_Tick(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BuildScene(n);
  TDirectDrawSurface& surface = *Form1->DXDraw->Surface();
  int frame = 0;
  for (auto _ : state) Tick(surface, frame);
  if (!HeldSteady(state, n)) return;
  state.counters["bullets"] = EnemySprite->Count();
  state.SetLabel(SDL_GetPixelFormatName(SdlPixelFormat(surface.PixelFormat())));
  EndRunningGame();
}
BENCHMARK(BM_Tick)->Apply(BulletCounts)->Unit(benchmark::kMicrosecond);

// The drawable copy of a picture as the image list makes it: the picture in the back
// surface's format with its transparent colour as run-length colour key.
SDL_Surface* DrawableCopy(const TPictureCollectionItem& item, std::uint32_t format) {
  const TDIB& dib = item.Picture;
  SDL_Surface* rgb =
      SDL_CreateRGBSurfaceWithFormat(0, dib.Width(), dib.Height(), 24, SDL_PIXELFORMAT_RGB24);
  for (int y = 0; y < dib.Height(); ++y) {
    auto* row = static_cast<Uint8*>(rgb->pixels) + static_cast<std::ptrdiff_t>(y) * rgb->pitch;
    for (int x = 0; x < dib.Width(); ++x) {
      row[x * 3] = dib.Red(x, y);
      row[x * 3 + 1] = dib.Green(x, y);
      row[x * 3 + 2] = dib.Blue(x, y);
    }
  }
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(rgb, format, 0);
  SDL_FreeSurface(rgb);
  SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_NONE);
  const TRGB key = item.TransparentColor;
  SDL_SetColorKey(copy, SDL_TRUE, SDL_MapRGB(copy->format, key.R, key.G, key.B));
  SDL_SetSurfaceRLE(copy, 1);
  return copy;
}

// The floor of the scene BuildScene made: every sprite's picture, as SDL's own colour-keyed
// copy, where the draw pass puts it, in draw order. It draws on a surface of its own, of the
// back surface's size and format: the back surface keeps count of what the tick draws on it,
// which drawing behind its back would upset.
class TFloor {
 public:
  explicit TFloor(TDirectDrawSurface& back)
      : FTarget(SDL_CreateRGBSurfaceWithFormat(0, back.Width(), back.Height(),
                                               SDL_BITSPERPIXEL(SdlPixelFormat(back.PixelFormat())),
                                               SdlPixelFormat(back.PixelFormat()))) {
    for (int i = 0; i < 4; ++i) {
      FCopies.push_back(
          DrawableCopy(Form1->DXImageList->Items[i], SdlPixelFormat(back.PixelFormat())));
    }
    Place(*PlayerSprite, 1);
    Place(*EnemySprite, 0);
    for (TSprite* s = EnemySprite->FirstDrawChild(); s != nullptr; s = s->NextDrawSibling()) {
      Place(*static_cast<TBullet*>(s), dynamic_cast<TBulletEx*>(s) != nullptr ? 3 : 2);
    }
  }
  ~TFloor() {
    for (SDL_Surface* copy : FCopies) SDL_FreeSurface(copy);
    SDL_FreeSurface(FTarget);
  }
  TFloor(const TFloor&) = delete;
  TFloor& operator=(const TFloor&) = delete;

  void Draw() {
    SDL_FillRect(FTarget, nullptr, 0);
    for (TPlacement& p : FPlacements) {
      SDL_Rect place = p.Place;  // SDL writes the clipped rectangle back
      SDL_BlitSurface(p.Copy, nullptr, FTarget, &place);
    }
  }

 private:
  struct TPlacement {
    SDL_Surface* Copy;
    SDL_Rect Place;
  };

  void Place(TImageSprite& sprite, int image) {
    const TRect box = sprite.BoundsRect();
    SDL_Surface* copy = FCopies[image];
    FPlacements.push_back(
        {copy, SDL_Rect{box.Left + (sprite.Width - copy->w) / 2,
                        box.Top + (sprite.Height - copy->h) / 2, copy->w, copy->h}});
  }

  SDL_Surface* FTarget;
  std::vector<SDL_Surface*> FCopies;
  std::vector<TPlacement> FPlacements;
};

void BM_Floor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BuildScene(n);
  TDirectDrawSurface& back = *Form1->DXDraw->Surface();
  {
    TFloor floor(back);
    for (auto _ : state) floor.Draw();
  }
  state.counters["bullets"] = n;
  state.SetLabel(SDL_GetPixelFormatName(SdlPixelFormat(back.PixelFormat())));
  EndRunningGame();
}
BENCHMARK(BM_Floor)->Apply(BulletCounts)->Unit(benchmark::kMicrosecond);

// A tick, then the floor of the same scene, each timed on its own. Both halves of an iteration
// see the same load on the machine, so their quotient holds steadier than the quotient of the
// two benchmarks above when other programs share the processors.
void BM_TickOverFloor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int n = static_cast<int>(state.range(0));
  BuildScene(n);
  TDirectDrawSurface& back = *Form1->DXDraw->Surface();
  Clock::duration tick{}, floorTime{};
  {
    TFloor floor(back);
    int frame = 0;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      Tick(back, frame);
      const Clock::time_point ticked = Clock::now();
      floor.Draw();
      const Clock::time_point floored = Clock::now();
      tick += ticked - start;
      floorTime += floored - ticked;
    }
  }
  if (!HeldSteady(state, n)) return;
  const double tickUs = std::chrono::duration<double, std::micro>(tick).count();
  const double floorUs = std::chrono::duration<double, std::micro>(floorTime).count();
  state.counters["bullets"] = n;
  state.counters["tick_us"] = benchmark::Counter(tickUs, benchmark::Counter::kAvgIterations);
  state.counters["floor_us"] = benchmark::Counter(floorUs, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = tickUs / floorUs;
  state.SetLabel(SDL_GetPixelFormatName(SdlPixelFormat(back.PixelFormat())));
  EndRunningGame();
}
BENCHMARK(BM_TickOverFloor)->Apply(BulletCounts)->Unit(benchmark::kMicrosecond);

// Six levels of a real game, 250 to 255, one tick per iteration.
void BM_GameFromLevel250(benchmark::State& state) {
  EndRunningGame();
  double bullets = 0;
  int peak = 0;
  for (auto _ : state) {
    if (!Playing) {
      Game->HoldKeys({DIK_SPACE});
      Game->Tick();
      Game->HoldKeys({});
    }
    Game->Tick();
    bullets += Game->BulletCount();
    peak = std::max(peak, Game->BulletCount());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ticks_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bullets"] = benchmark::Counter(bullets, benchmark::Counter::kAvgIterations);
  state.counters["peak_bullets"] = peak;
  EndRunningGame();
}
BENCHMARK(BM_GameFromLevel250)->Iterations(1200)->Repetitions(3)->Unit(benchmark::kMicrosecond);

// Caches cooled as the real window finds them after its 16 ms between frames, when other
// programs (the display server, a browser, the desktop) have had the processors: a sweep that
// writes a buffer of twice the size of this machine's last-level cache (32 MiB) evicts what
// the previous tick left there, so that the next one fetches its sprites, its pictures and
// its back surface from memory. It is harsher than the real window, whose display server
// touches a little less, which makes the cooled figures an upper bound.
void CoolCaches() {
  static std::vector<std::uint8_t> sweep(std::size_t{64} << 20);
  static std::uint8_t round = 0;
  ++round;
  for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = round;
  benchmark::DoNotOptimize(sweep.data());
  benchmark::ClobberMemory();
}

// Plays games from level 36 with a player nothing hits, one tick a step, starting a new game
// whenever the last one has left level 40: through levels 36 to 40 the enemy fires a ring and
// an aimed ring every 7 frames and the spiral every second frame, and the bullets are made and
// freed by the game itself.
class TDenseGame {
 public:
  TDenseGame() {
    EndRunningGame();
    Game->Options().StartLevel = 36;
    Start();
  }
  ~TDenseGame() {
    EndRunningGame();
    Game->Options().StartLevel = 250;
  }
  TDenseGame(const TDenseGame&) = delete;
  TDenseGame& operator=(const TDenseGame&) = delete;

  // Whether Prepare has work before the next step; that work is not to be timed.
  static bool Due(bool cool) { return cool || !Playing || Level > 40; }
  // A new game when the last one is over, then the caches cooled when asked.
  void Prepare(bool cool) {
    if (!Playing || Level > 40) {
      EndRunningGame();
      Start();
    }
    if (cool) CoolCaches();
  }
  // One whole tick of the game, present included.
  void Step() {
    Game->Tick();
    FBullets += Game->BulletCount();
    ++FTicks;
  }
  double MeanBullets() const { return FTicks == 0 ? 0 : FBullets / FTicks; }

 private:
  // The tick that starts a game draws the title; the game's first step comes with the next.
  static void Start() {
    Game->HoldKeys({DIK_SPACE});
    Game->Tick();
    Game->HoldKeys({});
  }
  double FBullets = 0;
  std::int64_t FTicks = 0;
};

void BM_DenseGame(benchmark::State& state) {
  const bool cool = state.range(0) != 0;
  TDenseGame game;
  for (auto _ : state) {
    if (TDenseGame::Due(cool)) {
      state.PauseTiming();
      game.Prepare(cool);
      state.ResumeTiming();
    }
    game.Step();
  }
  state.counters["bullets"] = game.MeanBullets();
}
BENCHMARK(BM_DenseGame)->Arg(0)->Arg(1)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// What no frame can beat: every byte of the back surface written once (a buffer of its size
// set with memset, which stays in the caches from one call to the next) and every bullet's
// picture (9 by 9 pixels of the back surface's format) copied once, to consecutive places.
class TPhysicalFloor {
 public:
  TPhysicalFloor()
      : FPixelBytes(Form1->DXDraw->Surface()->PixelFormat().BitsPerPixel / 8),
        FFrame(static_cast<std::size_t>(Form1->DXDraw->Surface()->Width()) *
               Form1->DXDraw->Surface()->Height() * FPixelBytes),
        FPicture(static_cast<std::size_t>(9 * 9 * FPixelBytes), 0x5A) {}
  void Draw(int bullets) {
    std::memset(FFrame.data(), 0, FFrame.size());
    const std::size_t picture = FPicture.size();
    const std::size_t places = FFrame.size() / picture;
    std::uint8_t* to = FFrame.data();
    for (int i = 0; i < bullets; ++i) {
      std::memcpy(to + (static_cast<std::size_t>(i) % places) * picture, FPicture.data(), picture);
    }
    benchmark::DoNotOptimize(FFrame.data());
    benchmark::ClobberMemory();
  }
  std::size_t FrameBytes() const { return FFrame.size(); }
  std::size_t PictureBytes() const { return FPicture.size(); }

 private:
  int FPixelBytes;
  std::vector<std::uint8_t> FFrame;
  std::vector<std::uint8_t> FPicture;
};

void BM_PhysicalFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TPhysicalFloor floor;
  for (auto _ : state) floor.Draw(n);
  state.counters["bullets"] = n;
  state.counters["frame_bytes"] = static_cast<double>(floor.FrameBytes());
  state.counters["picture_bytes"] = static_cast<double>(floor.PictureBytes());
}
BENCHMARK(BM_PhysicalFloor)->Apply(BulletCounts)->Unit(benchmark::kMicrosecond);

// A tick of the dense game, then the physical floor at the bullet count it ended with, each
// timed on its own, so that both see the same load on the machine.
void BM_DenseOverFloor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const bool cool = state.range(0) != 0;
  TPhysicalFloor floor;
  Clock::duration tick{}, floorTime{};
  {
    TDenseGame game;
    for (auto _ : state) {
      game.Prepare(cool);  // in the benchmark's own time, not in tick_us
      const Clock::time_point start = Clock::now();
      game.Step();
      const Clock::time_point ticked = Clock::now();
      floor.Draw(Game->BulletCount());
      const Clock::time_point floored = Clock::now();
      tick += ticked - start;
      floorTime += floored - ticked;
    }
    state.counters["bullets"] = game.MeanBullets();
  }
  const double tickUs = std::chrono::duration<double, std::micro>(tick).count();
  const double floorUs = std::chrono::duration<double, std::micro>(floorTime).count();
  state.counters["tick_us"] = benchmark::Counter(tickUs, benchmark::Counter::kAvgIterations);
  state.counters["floor_us"] = benchmark::Counter(floorUs, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = tickUs / floorUs;
}
BENCHMARK(BM_DenseOverFloor)->Arg(0)->Arg(1)->Iterations(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Games of the last benchmark start at level 250 with a player no bullet hits.
  Game = new sim::THeadlessGame(sim::TGameOptions{1, 250, true});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete Game;
  return 0;
}
