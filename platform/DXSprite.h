#pragma once
// The sprite layer: a tree of sprites with per-frame move, removal, hit-test and draw passes.
#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>
#include <vector>

#include "platform/Classes.h"
#include "platform/Surface.h"

class TDirectDrawSurface;
class TDXDraw;
class TPictureCollectionItem;
class TSpriteEngine;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// Strict overlap: boxes that only share an edge do not overlap.
bool OverlapRect(const TRect& a, const TRect& b);

// A sprite created with a parent is owned by it and appended to its child list; it is never
// deleted directly: Kill marks it and the engine's removal pass frees it with its children.
class TSprite {
 public:
  explicit TSprite(TSprite* parent);
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  // Sprites made with new take their memory from the sprites' arena (on the window's thread,
  // like everything else): blocks filled in the order sprites are made, each given back when
  // its last sprite is freed. Siblings made one after another, a stream of bullets, so lie
  // one after another in memory, and a pass over them reads it in order.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::align_val_t alignment);
  static void operator delete(void* sprite, std::size_t size) noexcept;
  static void operator delete(void* sprite, std::size_t size, std::align_val_t alignment) noexcept;

  // Hit handler, called on the testing sprite for each sprite it hits; set stop to end the test.
  virtual void HitBy(TSprite* other, bool& stop);
  // Paints the sprite onto the engine's surface; the base sprite paints nothing.
  virtual void Paint();
  // The sprite's own step in the move pass; the base sprite does nothing.
  virtual void Advance(std::int32_t lagCount);
  // Integer box at the truncated world position with the sprite's width and height. One rule
  // for every sprite, worked out in place by the passes that test it, without a call: near the
  // field a plain truncation, and only a place beyond the ends of the integers (or one that is
  // no number) goes to the clamped form.
  TRect BoundsRect() const { return BoundsAt(WorldX(), WorldY()); }
  // Pair test of a hit; true for every pair (no pixel-level test).
  virtual bool TestCollision(TSprite* other);

  // Move pass: Advance, then the children counted after it, each in child-list order;
  // nothing at all (children included) while Moved is off.
  void Move(std::int32_t lagCount);
  // Draw pass: paints itself when visible and overlapping the surface, then the children
  // in draw-list order (ascending Z, a newer sprite before older siblings of equal Z), also
  // when the sprite itself was not painted.
  void Draw();
  // Hit test of this sprite against every other in the tree; returns the number of hits.
  std::int32_t TestHits();
  // Marks the sprite for the removal pass (once); it keeps its place in the tree until then.
  // The root cannot be killed.
  void Kill();
  bool Deaded() const { return FDeaded; }

  TSprite* Parent() const { return FParent; }
  // The engine at the root of the sprite's tree; none for a tree of sprites made without one.
  TSpriteEngine* Engine() const;
  // Children in creation order.
  int Count() const { return FChildren != nullptr ? FChildren->Count : 0; }
  TSprite* FirstChild() const { return FChildren != nullptr ? FChildren->First : nullptr; }
  TSprite* NextSibling() const { return FNextSibling; }
  // Draw list in drawing order.
  TSprite* FirstDrawChild() const { return FChildren != nullptr ? FChildren->FirstDraw : nullptr; }
  TSprite* NextDrawSibling() const { return FNextDraw; }

  // The position on the field: the positions added from the root down, ((root + parent) +
  // own). The usual depths (a sprite of the engine, and the bullets of a sprite of the engine)
  // are summed in that order here, without walking up through calls. Each is the parent's
  // world position plus the sprite's own, so a pass over one sprite's children works the
  // parent's out once.
  double WorldX() const {
    const TSprite* parent = FParent;
    if (parent == nullptr) return X;
    const TSprite* grandparent = parent->FParent;
    if (grandparent == nullptr) return parent->X + X;
    if (grandparent->FParent == nullptr) return (grandparent->X + parent->X) + X;
    return DeepWorldX();
  }
  double WorldY() const {
    const TSprite* parent = FParent;
    if (parent == nullptr) return Y;
    const TSprite* grandparent = parent->FParent;
    if (grandparent == nullptr) return parent->Y + Y;
    if (grandparent->FParent == nullptr) return (grandparent->Y + parent->Y) + Y;
    return DeepWorldY();
  }

  double X = 0.0;
  double Y = 0.0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  int Z() const { return FZ; }
  // Changing Z moves the sprite to its place in the parent's draw list.
  void SetZ(int z);
  bool Moved = true;        // takes part in the move pass
  bool Collisioned = true;  // takes part in hit tests
  bool Visible = true;      // takes part in drawing

 private:
  // BoundsRect of the sprite were its world position (x, y).
  TRect BoundsAt(double x, double y) const {
    constexpr double below = -2147483649.0, above = 2147483648.0;
    if (x > below && x < above && y > below && y < above) {
      const std::int32_t left = static_cast<std::int32_t>(x);
      const std::int32_t top = static_cast<std::int32_t>(y);
      const std::int64_t right = std::int64_t{left} + Width;
      const std::int64_t bottom = std::int64_t{top} + Height;
      if (right == static_cast<std::int32_t>(right) && bottom == static_cast<std::int32_t>(bottom))
        return TRect{left, top, static_cast<std::int32_t>(right),
                     static_cast<std::int32_t>(bottom)};
    }
    return ClampedBoundsRect(x, y);
  }

  // The two lists of a sprite's children, kept apart from the sprite while it has any, so
  // that a sprite without children (a bullet) carries a single pointer for them.
  struct TChildList {
    TSprite* First = nullptr;  // creation order
    TSprite* Last = nullptr;
    TSprite* FirstDraw = nullptr;  // drawing order
    TSprite* LastDraw = nullptr;
    int Count = 0;
  };

  // Beside the flags above, so that what the hit test reads of a sprite (its table of virtual
  // operations, position, size, flags, parent, next sibling and children) shares its first
  // cache line, and a bullet, whose memory starts on a line, fills two lines and no more.
  bool FDeaded = false;
  int FZ = 0;
  TSprite* FParent = nullptr;
  TSprite* FNextSibling = nullptr;
  TChildList* FChildren = nullptr;  // none while the sprite has no children

 protected:
  // Used by the engine, which is its own root.
  struct RootTag {};
  explicit TSprite(RootTag);

 private:
  friend class TSpriteEngine;
  void LinkChild(TSprite* child);
  void UnlinkChild(TSprite* child);
  void LinkDraw(TSprite* child);
  void UnlinkDraw(TSprite* child);
  void CollectHits(TSprite* tester, const TRect& box, std::int32_t& hits, bool& stop);
  // The tester's test against this sprite alone, whose box is ownBox (true once the test is to
  // stop), and against its children.
  bool HitSelf(TSprite* tester, const TRect& box, const TRect& ownBox, std::int32_t& hits,
               bool& stop);
  void CollectChildHits(TSprite* tester, const TRect& box, std::int32_t& hits, bool& stop);
  // The move pass below Advance.
  void MoveChildren(std::int32_t lagCount);
  // The world position below the usual depths, through the parent's; out of line, so that the
  // usual ones stay short wherever they are used.
  double DeepWorldX() const;
  double DeepWorldY() const;
  // BoundsRect far off the field: saturated at the ends of the integers, 0 for no number.
  [[gnu::noinline]] TRect ClampedBoundsRect(double x, double y) const;
  // The draw pass below Draw's handler: the sprite's own paint, then its children's passes;
  // engine is the tree's engine (Engine()), worked out once for the pass.
  void DrawTree(TSpriteEngine* engine);
  void DrawSelf(TSpriteEngine* engine);
  void DrawChildren(TSpriteEngine* engine);

  // The sprite's places in its parent's child list (creation order) and draw list (by Z),
  // both intrusive so that removal is O(1); the child list's next link is above.
  TSprite* FNextDraw = nullptr;
  TSprite* FPrevSibling = nullptr;
  TSprite* FPrevDraw = nullptr;
  std::uint32_t FDeadIndex = 0;  // place in the engine's removal list while marked
  bool FIsEngine = false;        // the sprite is a TSpriteEngine, the root of its tree
};

// A sprite that shows frame 0 of a picture centred on its box.
class TImageSprite : public TSprite {
 public:
  explicit TImageSprite(TSprite* parent) : TSprite(parent) {}
  void Paint() override;
  void Advance(std::int32_t lagCount) override;
  bool TestCollision(TSprite* other) override;

  TPictureCollectionItem* Image = nullptr;
  int AnimPos = 0;

  // Says that every sprite whose class is exactly `type` (an image sprite's class) paints with
  // the image sprite's own Paint: the draw pass then draws its picture itself, handing a run of
  // such sprites to the surface in one call. A class that overrides Paint must not say so; its
  // subclasses are not covered unless they say so too.
  static void PaintsItsPicture(const std::type_info& type);
};

// The root of the tree: owns every sprite, keeps the removal list, draws onto a surface.
class TSpriteEngine : public TSprite {
 public:
  TSpriteEngine();
  ~TSpriteEngine() override;
  // An engine lives as long as its component: it takes no place among the sprites it holds.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* engine) noexcept { ::operator delete(engine); }

  // Removal pass: frees the marked sprites, the most recently marked first.
  void Dead();
  TDirectDrawSurface* Surface = nullptr;
  TRect SurfaceRect{0, 0, 0, 0};
  // Number of sprites marked and not yet freed.
  int DeadCount() const;

 private:
  friend class TSprite;
  friend class TImageSprite;
  // While the draw pass paints a sprite, that sprite and the box it has just tested, so that
  // painting it does not work the box out again.
  const TSprite* FPainting = nullptr;
  TRect FPaintBox{};
  // The pictures of the run of sprites the draw pass has looked at and not yet drawn: drawn
  // before any other sprite paints, and at the end of the pass.
  static constexpr int RunLimit = 256;
  int FRunCount = 0;
  TPictureDraw FRun[RunLimit];
  TSprite* AddToRun(TSprite* first, double baseX, double baseY);
  void DrawRun();
  // Frees the sprite's children, the last first and each with its own, then the sprite.
  static void FreeTree(TSprite* sprite);
  std::vector<TSprite*> FDeadList;  // freed entries become null
  std::size_t FDeadLive = 0;
};

inline TSpriteEngine* TSprite::Engine() const {
  const TSprite* root = this;
  while (root->FParent != nullptr) root = root->FParent;
  return root->FIsEngine ? static_cast<TSpriteEngine*>(const_cast<TSprite*>(root)) : nullptr;
}

// The engine component: its root sprite draws onto the back surface of DXDraw.
class TDXSpriteEngine : public TComponent {
 public:
  explicit TDXSpriteEngine(TComponent* owner);
  ~TDXSpriteEngine() override;
  TDXDraw* DXDraw() const { return FDXDraw; }
  void SetDXDraw(TDXDraw* dxDraw);
  TSpriteEngine& Engine() { return *FEngine; }

  // Move pass from the root with the frame's lag count.
  void Move(std::int32_t lagCount);
  // Removal pass.
  void Dead();
  // Draw pass onto DXDraw's back surface; nothing while DXDraw is not set up.
  void Draw();

 private:
  TDXDraw* FDXDraw = nullptr;
  std::unique_ptr<TSpriteEngine> FEngine;
};
