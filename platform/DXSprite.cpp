#include "platform/DXSprite.h"

#include <algorithm>
#include <limits>

#include "platform/DXDraws.h"

// The address sanitizer's interface for memory that a program hands out itself, declared here
// as the sanitizer defines it.
#if defined(__SANITIZE_ADDRESS__)
#define ZELVRAND_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVRAND_ASAN 1
#endif
#endif
#if defined(ZELVRAND_ASAN)
extern "C" void __asan_poison_memory_region(void const volatile* addr, std::size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, std::size_t size);
#define ASAN_POISON_MEMORY_REGION(addr, size) __asan_poison_memory_region((addr), (size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) __asan_unpoison_memory_region((addr), (size))
#endif

namespace {

// The sprites' memory: blocks of BlockBytes, aligned to their size so that the block of a
// sprite is found from its address, each filled from the front in the order sprites are made
// and counting the sprites it holds. A block whose last sprite is freed is given back (or kept
// as a spare, up to SpareLimit); the block being filled starts over from its front instead.
// Bullets live and die in about the order they are fired, so blocks empty soon after they fill,
// and a stream of bullets lies in memory in the order the move pass reads it. Freed sprites are
// made unreadable to the address sanitizer until their place is handed out again.
class TSpriteArena {
 public:
  static constexpr std::size_t BlockBytes = 64 * 1024;
  // Larger sprites come from the heap.
  static constexpr std::size_t LargestSprite = BlockBytes / 16;

  static std::size_t Rounded(std::size_t size) { return (size + Alignment - 1) & ~(Alignment - 1); }

  void* Allocate(std::size_t size) {
    if (FFilling == nullptr || FFilling->Used + size > BlockBytes) FFilling = NewBlock();
    void* sprite = reinterpret_cast<char*>(FFilling) + FFilling->Used;
    FFilling->Used += size;
    ++FFilling->Live;
#if defined(ZELVRAND_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(sprite, size);
#endif
    return sprite;
  }

  void Free(void* sprite, std::size_t size) noexcept {
    auto* block = reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(sprite) &
                                            ~std::uintptr_t{BlockBytes - 1});
#if defined(ZELVRAND_ASAN)
    ASAN_POISON_MEMORY_REGION(sprite, size);
#else
    static_cast<void>(size);
#endif
    if (--block->Live != 0) return;
    if (block == FFilling) {
      block->Used = HeaderBytes;
    } else if (FSpareCount < SpareLimit) {
      FSpares[FSpareCount++] = block;
    } else {
      ::operator delete (block, std::align_val_t{BlockBytes});
    }
  }

 private:
  // Every sprite starts on a cache line of its own, so a pass over bullets of two lines'
  // size reads two lines a bullet, never three.
  static constexpr std::size_t Alignment = 64;
  struct TBlock {
    std::size_t Used;  // bytes handed out from the front, header included
    std::size_t Live;  // sprites in it not yet freed
  };
  static constexpr std::size_t HeaderBytes = Alignment;
  static constexpr int SpareLimit = 4;

  TBlock* NewBlock() {
    TBlock* block =
        FSpareCount > 0
            ? FSpares[--FSpareCount]
            : static_cast<TBlock*>(::operator new (BlockBytes, std::align_val_t{BlockBytes}));
    block->Used = HeaderBytes;
    block->Live = 0;
#if defined(ZELVRAND_ASAN)
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + HeaderBytes,
                              BlockBytes - HeaderBytes);
#endif
    return block;
  }

  TBlock* FFilling = nullptr;
  TBlock* FSpares[SpareLimit] = {};
  int FSpareCount = 0;
};

// Never destroyed: a sprite freed while the program ends still finds it.
TSpriteArena& SpriteArena() {
  static TSpriteArena* arena = new TSpriteArena();
  return *arena;
}

// Toward zero, as the box needs; a position far off the field saturates at the ends of the
// integers instead of overflowing, and one that is no number gives 0. Written as clamps, which
// the compiler makes into a few instructions without branches.
std::int32_t TruncToInt(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // A NaN fails both comparisons and stays one.
  const double clamped = v < lo ? lo : (v > hi ? hi : v);
  return clamped == clamped ? static_cast<std::int32_t>(clamped) : 0;
}

// The classes whose sprites paint with the image sprite's own Paint, as they said so; a class
// beyond the first few just paints the long way.
constexpr int PicturePaintLimit = 8;
const std::type_info* PicturePaintTypes[PicturePaintLimit] = {};
int PicturePaintCount = 0;

bool PaintsItsPictureAlone(const TSprite& sprite) {
  const std::type_info* type = &typeid(sprite);
  for (int i = 0; i < PicturePaintCount; ++i)
    if (PicturePaintTypes[i] == type) return true;
  return false;
}

int Saturate(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

bool OverlapRect(const TRect& a, const TRect& b) {
  return a.Left < b.Right && a.Right > b.Left && a.Top < b.Bottom && a.Bottom > b.Top;
}

TSprite::TSprite(TSprite* parent) : FParent(parent) {
  if (parent == nullptr) return;
  parent->LinkChild(this);
  parent->LinkDraw(this);
}

TSprite::TSprite(RootTag) {}

void* TSprite::operator new(std::size_t size) {
  const std::size_t rounded = TSpriteArena::Rounded(size);
  if (rounded > TSpriteArena::LargestSprite) return ::operator new(size);
  return SpriteArena().Allocate(rounded);
}

void TSprite::operator delete(void* sprite, std::size_t size) noexcept {
  const std::size_t rounded = TSpriteArena::Rounded(size);
  if (rounded > TSpriteArena::LargestSprite) return ::operator delete(sprite);
  SpriteArena().Free(sprite, rounded);
}

// A sprite that asks for more than the usual alignment comes from the heap.
void* TSprite::operator new(std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}

void TSprite::operator delete(void* sprite, std::size_t, std::align_val_t alignment) noexcept {
  ::operator delete(sprite, alignment);
}

TSprite::~TSprite() {
  // The engine frees children before their parent; this covers a sprite deleted on its own.
  while (FChildren != nullptr) delete FChildren->Last;
  if (FDeaded) {
    // Only sprites below an engine are ever marked.
    TSpriteEngine* engine = Engine();
    std::vector<TSprite*>& list = engine->FDeadList;
    if (FDeadIndex < list.size() && list[FDeadIndex] == this) {
      list[FDeadIndex] = nullptr;
      --engine->FDeadLive;
    }
  }
  if (FParent != nullptr) {
    FParent->UnlinkDraw(this);
    FParent->UnlinkChild(this);
  }
}

void TSprite::HitBy(TSprite*, bool&) {}

void TSprite::Paint() {}

void TSprite::Advance(std::int32_t) {}

TRect TSprite::ClampedBoundsRect(double x, double y) const {
  const std::int32_t left = TruncToInt(x);
  const std::int32_t top = TruncToInt(y);
  return TRect{left, top, Saturate(std::int64_t{left} + Width),
               Saturate(std::int64_t{top} + Height)};
}

bool TSprite::TestCollision(TSprite*) {
  return true;
}

void TSprite::Move(std::int32_t lagCount) {
  if (!Moved) return;
  Advance(lagCount);
  MoveChildren(lagCount);
}

void TSprite::MoveChildren(std::int32_t lagCount) {
  // Counted after the step: children made during it take their first step now, while those
  // made during a child's step wait for the next pass. Nothing is freed during the pass, so
  // following the links is safe.
  // A sprite without children (a bullet) ends here, on its first cache line.
  if (FChildren == nullptr) return;
  TSprite* child = FChildren->First;
  const int count = FChildren->Count;
  for (int i = 0; i < count && child != nullptr; ++i) {
    // A child's move pass, without a call of its own for a child that has none below it.
    if (child->Moved) {
      child->Advance(lagCount);
      if (child->FChildren != nullptr) child->MoveChildren(lagCount);
    }
    child = child->FNextSibling;
  }
}

void TSprite::Draw() {
  // One handler for the whole pass: a paint that throws leaves no sprite marked as being
  // painted. The sprites below it pass the exception on without a handler of their own, which
  // in the browser would cost a call through the page's script for every sprite drawn.
  TSpriteEngine* engine = Engine();
  try {
    DrawTree(engine);
    if (engine != nullptr) engine->DrawRun();
  } catch (...) {
    if (engine != nullptr) {
      engine->FPainting = nullptr;
      engine->FRunCount = 0;
    }
    throw;
  }
}

void TSprite::DrawTree(TSpriteEngine* engine) {
  DrawSelf(engine);
  DrawChildren(engine);
}

inline void TSprite::DrawSelf(TSpriteEngine* engine) {
  if (!Visible || engine == nullptr) return;
  const TRect box = BoundsRect();
  if (!OverlapRect(engine->SurfaceRect, box)) return;
  engine->FPainting = this;
  engine->FPaintBox = box;
  Paint();
  engine->FPainting = nullptr;
}

void TSprite::DrawChildren(TSpriteEngine* engine) {
  // A child's draw pass, without a call of its own for a child that has none below it (a
  // bullet); its list is looked at once it has painted, as the child's own pass would.
  // Children without children of their own whose class paints only its picture (bullets) join
  // the run of pictures the surface draws in one call; any other paint comes after the run's
  // pictures, so that everything is drawn in the list's order.
  if (FChildren == nullptr) return;
  for (TSprite* child = FChildren->FirstDraw; child != nullptr; child = child->FNextDraw) {
    if (engine != nullptr) {
      // Worked out for each stretch of the run, after whatever painted before it.
      child = engine->AddToRun(child, WorldX(), WorldY());
      if (child == nullptr) break;
      engine->DrawRun();
    }
    child->DrawSelf(engine);
    if (child->FChildren != nullptr) child->DrawChildren(engine);
  }
}

std::int32_t TSprite::TestHits() {
  if (FDeaded || !Collisioned) return 0;
  const TSpriteEngine* engine = Engine();
  if (engine == nullptr) return 0;
  std::int32_t hits = 0;
  bool stop = false;
  const TRect box = BoundsRect();
  for (TSprite* s = engine->FirstChild(); s != nullptr && !stop; s = s->FNextSibling)
    s->CollectHits(this, box, hits, stop);
  return hits;
}

void TSprite::CollectHits(TSprite* tester, const TRect& box, std::int32_t& hits, bool& stop) {
  if (!Collisioned) return;
  if (HitSelf(tester, box, BoundsRect(), hits, stop)) return;
  CollectChildHits(tester, box, hits, stop);
}

inline bool TSprite::HitSelf(TSprite* tester, const TRect& box, const TRect& ownBox,
                             std::int32_t& hits, bool& stop) {
  if (this != tester && OverlapRect(box, ownBox) && tester->TestCollision(this) &&
      TestCollision(tester)) {
    ++hits;
    tester->HitBy(this, stop);
    if (tester->FDeaded || !tester->Collisioned) stop = true;
  }
  return stop;
}

void TSprite::CollectChildHits(TSprite* tester, const TRect& box, std::int32_t& hits, bool& stop) {
  // A child's visit, without a call of its own for a child that has none below it. Every
  // child's world position is this sprite's plus its own, so this sprite's is worked out once
  // (again after a hit handler, which may move sprites), and the tester's box is held in
  // registers: a bullet that misses costs a few loads and compares.
  if (FChildren == nullptr || stop) return;
  const TRect b = box;
  double baseX = WorldX(), baseY = WorldY();
  for (TSprite* child = FChildren->First; child != nullptr; child = child->FNextSibling) {
    if (!child->Collisioned) continue;
    const std::int32_t before = hits;
    if (child->HitSelf(tester, b, child->BoundsAt(baseX + child->X, baseY + child->Y), hits, stop))
      return;
    if (hits != before) {
      baseX = WorldX();
      baseY = WorldY();
    }
    if (child->FChildren != nullptr) {
      child->CollectChildHits(tester, b, hits, stop);
      if (stop) return;
    }
  }
}

void TSprite::Kill() {
  // The root is never freed by its own removal pass.
  if (FDeaded || FIsEngine) return;
  TSpriteEngine* engine = Engine();
  if (engine == nullptr) return;
  FDeaded = true;
  FDeadIndex = static_cast<std::uint32_t>(engine->FDeadList.size());
  engine->FDeadList.push_back(this);
  ++engine->FDeadLive;
}

// Kept out of line (the compiler would otherwise unroll the walk into every caller).
[[gnu::noinline]] double TSprite::DeepWorldX() const {
  return FParent->WorldX() + X;
}

[[gnu::noinline]] double TSprite::DeepWorldY() const {
  return FParent->WorldY() + Y;
}

void TSprite::SetZ(int z) {
  if (z == FZ) return;
  FZ = z;
  if (FParent == nullptr) return;
  FParent->UnlinkDraw(this);
  FParent->LinkDraw(this);
}

void TSprite::LinkChild(TSprite* child) {
  if (FChildren == nullptr) FChildren = new TChildList;
  TChildList& list = *FChildren;
  child->FPrevSibling = list.Last;
  child->FNextSibling = nullptr;
  if (list.Last != nullptr)
    list.Last->FNextSibling = child;
  else
    list.First = child;
  list.Last = child;
  ++list.Count;
}

void TSprite::UnlinkChild(TSprite* child) {
  // The child has left the draw list already; the lists go with the last child.
  TChildList& list = *FChildren;
  if (child->FPrevSibling != nullptr)
    child->FPrevSibling->FNextSibling = child->FNextSibling;
  else
    list.First = child->FNextSibling;
  if (child->FNextSibling != nullptr)
    child->FNextSibling->FPrevSibling = child->FPrevSibling;
  else
    list.Last = child->FPrevSibling;
  child->FPrevSibling = child->FNextSibling = nullptr;
  if (--list.Count == 0) {
    delete FChildren;
    FChildren = nullptr;
  }
}

void TSprite::LinkDraw(TSprite* child) {
  // Before the first sibling of equal or greater depth: with every sprite at depth 0 a new one
  // goes to the front at once, however many bullets there are. The child is in the child list.
  TChildList& list = *FChildren;
  TSprite* at = list.FirstDraw;
  while (at != nullptr && at->FZ < child->FZ) at = at->FNextDraw;
  child->FNextDraw = at;
  child->FPrevDraw = at != nullptr ? at->FPrevDraw : list.LastDraw;
  if (child->FPrevDraw != nullptr)
    child->FPrevDraw->FNextDraw = child;
  else
    list.FirstDraw = child;
  if (at != nullptr)
    at->FPrevDraw = child;
  else
    list.LastDraw = child;
}

void TSprite::UnlinkDraw(TSprite* child) {
  TChildList& list = *FChildren;
  if (child->FPrevDraw != nullptr)
    child->FPrevDraw->FNextDraw = child->FNextDraw;
  else
    list.FirstDraw = child->FNextDraw;
  if (child->FNextDraw != nullptr)
    child->FNextDraw->FPrevDraw = child->FPrevDraw;
  else
    list.LastDraw = child->FPrevDraw;
  child->FPrevDraw = child->FNextDraw = nullptr;
}

void TImageSprite::Paint() {
  TSpriteEngine* engine = Engine();
  if (Image == nullptr || engine == nullptr || engine->Surface == nullptr) return;
  // Inside the draw pass the box is the one the pass has just tested; a paint called on its
  // own works it out.
  const TRect box = engine->FPainting == this ? engine->FPaintBox : BoundsRect();
  // Integer division truncates toward zero, so a picture larger than its box by an odd
  // amount sits one pixel further right and down than a true centre.
  Image->Draw(*engine->Surface, box.Left + (Width - Image->Width()) / 2,
              box.Top + (Height - Image->Height()) / 2, AnimPos);
}

void TImageSprite::PaintsItsPicture(const std::type_info& type) {
  for (int i = 0; i < PicturePaintCount; ++i)
    if (*PicturePaintTypes[i] == type) return;
  if (PicturePaintCount < PicturePaintLimit) PicturePaintTypes[PicturePaintCount++] = &type;
}

// What DrawSelf and Paint would do for each sprite from `first` on that has no children and
// paints only its picture, but for the picture's copy, which joins the run. Returns the first
// sprite not taken (null at the end of the list): one of another kind, or one whose picture
// its Paint must draw. Nothing but these sprites' own fields is read until the run is drawn,
// so a picture found whole for one sprite is whole for the next that shows it. The sprites
// are siblings, and (baseX, baseY) their parent's world position.
TSprite* TSpriteEngine::AddToRun(TSprite* first, double baseX, double baseY) {
  struct TKnown {
    const TPictureCollectionItem* Image = nullptr;
    const TSurface* Picture = nullptr;
    int Width = 0, Height = 0;
  } known[2];
  // Held in locals, which the stores into the run cannot change.
  int count = FRunCount;
  const TRect surfaceRect = SurfaceRect;
  const bool onSurface = Surface != nullptr;
  const std::type_info* const plainTypes[2] = {
      PicturePaintCount > 0 ? PicturePaintTypes[0] : nullptr,
      PicturePaintCount > 1 ? PicturePaintTypes[1] : nullptr};
  const bool moreTypes = PicturePaintCount > 2;
  TSprite* sprite = first;
  for (; sprite != nullptr && sprite->FChildren == nullptr; sprite = sprite->FNextDraw) {
    const std::type_info* type = &typeid(*sprite);
    if (type != plainTypes[0] && type != plainTypes[1] &&
        (!moreTypes || !PaintsItsPictureAlone(*sprite)))
      break;
    const auto& imageSprite = static_cast<const TImageSprite&>(*sprite);
    if (!sprite->Visible) continue;
    const TRect box = sprite->BoundsAt(baseX + sprite->X, baseY + sprite->Y);
    if (!OverlapRect(surfaceRect, box)) continue;
    const TPictureCollectionItem* image = imageSprite.Image;
    if (image == nullptr || !onSurface) continue;
    const TKnown* picture = nullptr;
    if (imageSprite.AnimPos == 0) {
      if (known[0].Image == image) {
        picture = &known[0];
      } else if (known[1].Image == image) {
        picture = &known[1];
      } else if (const TSurface* whole = image->WholeFrame(0)) {
        known[1] = known[0];
        known[0] = TKnown{image, whole, image->Width(), image->Height()};
        picture = &known[0];
      }
    }
    if (picture == nullptr) break;
    if (count == RunLimit) {
      FRunCount = count;
      DrawRun();
      count = 0;
    }
    FRun[count++] = TPictureDraw{picture->Picture, box.Left + (sprite->Width - picture->Width) / 2,
                                 box.Top + (sprite->Height - picture->Height) / 2};
  }
  FRunCount = count;
  return sprite;
}

void TSpriteEngine::DrawRun() {
  if (FRunCount == 0) return;
  const int count = FRunCount;
  FRunCount = 0;
  Surface->Pixels().DrawWholeList(FRun, static_cast<std::size_t>(count));
}

// Every picture of the game is one frame, so there is nothing to animate.
void TImageSprite::Advance(std::int32_t) {}

bool TImageSprite::TestCollision(TSprite*) {
  return true;
}

TSpriteEngine::TSpriteEngine() : TSprite(RootTag{}) {
  FIsEngine = true;
}

void TSpriteEngine::FreeTree(TSprite* sprite) {
  // Children first, the last child first, so that no sprite outlives its parent.
  while (sprite->FChildren != nullptr) FreeTree(sprite->FChildren->Last);
  delete sprite;
}

TSpriteEngine::~TSpriteEngine() {
  while (FChildren != nullptr) FreeTree(FChildren->Last);
  FDeadList.clear();
  FDeadLive = 0;
}

void TSpriteEngine::Dead() {
  // Freeing a sprite nulls its own entry and those of its marked descendants, so each entry
  // is visited once and the pass stays linear in the number of marks.
  while (!FDeadList.empty()) {
    TSprite* sprite = FDeadList.back();
    if (sprite == nullptr) {
      FDeadList.pop_back();
      continue;
    }
    FreeTree(sprite);
  }
  FDeadLive = 0;
}

int TSpriteEngine::DeadCount() const {
  return static_cast<int>(FDeadLive);
}

TDXSpriteEngine::TDXSpriteEngine(TComponent* owner)
    : TComponent(owner), FEngine(std::make_unique<TSpriteEngine>()) {}

TDXSpriteEngine::~TDXSpriteEngine() = default;

void TDXSpriteEngine::SetDXDraw(TDXDraw* dxDraw) {
  FDXDraw = dxDraw;
}

void TDXSpriteEngine::Move(std::int32_t lagCount) {
  FEngine->Move(lagCount);
}

void TDXSpriteEngine::Dead() {
  FEngine->Dead();
}

void TDXSpriteEngine::Draw() {
  if (FDXDraw == nullptr || !FDXDraw->Initialized()) return;
  TDirectDrawSurface* surface = FDXDraw->Surface();
  if (surface == nullptr) return;
  FEngine->Surface = surface;
  FEngine->SurfaceRect = TRect{0, 0, surface->Width(), surface->Height()};
  FEngine->Draw();
}
