#include <utility>

#include "platform/DXDraws.h"

int TPictureCollectionItem::PatternCount() const {
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0 || Picture.Empty()) return 0;
  // Frames sit in a grid, left to right then top to bottom, a gap of SkipWidth by
  // SkipHeight between neighbours; a frame that does not fit whole is not one.
  const int columns = (Picture.Width() + SkipWidth) / (w + SkipWidth);
  const int rows = (Picture.Height() + SkipHeight) / (h + SkipHeight);
  return columns > 0 && rows > 0 ? columns * rows : 0;
}

void TPictureCollectionItem::BuildFrames() const {
  FGrid = CurrentGrid();
  FFrameWidth = Width();
  FFrameHeight = Height();
  FFrames.clear();
  FWholeFrame = false;
  const int count = PatternCount();
  if (count == 0) return;
  const int columns = (Picture.Width() + SkipWidth) / (FFrameWidth + SkipWidth);
  for (int i = 0; i < count; ++i)
    FFrames.push_back(TFrameOrigin{i % columns * (FFrameWidth + SkipWidth),
                                   i / columns * (FFrameHeight + SkipHeight)});
  FWholeFrame = count == 1 && FFrameWidth == Picture.Width() && FFrameHeight == Picture.Height();
}

void TPictureCollectionItem::DrawFrame(TDirectDrawSurface& dest, int x, int y,
                                       int patternIndex) const {
  if (FSurface == nullptr) return;
  // Every sprite draws every frame: the grid's divisions are done once, not per draw.
  if (!(FGrid == CurrentGrid())) BuildFrames();
  if (patternIndex < 0 || patternIndex >= static_cast<int>(FFrames.size())) return;
  if (FWholeFrame) {
    dest.Pixels().DrawWhole(*FSurface, x, y);
    return;
  }
  const TFrameOrigin& frame = FFrames[patternIndex];
  dest.Pixels().Draw(*FSurface, frame.X, frame.Y, FFrameWidth, FFrameHeight, x, y);
}

void TPictureCollectionItem::Restore(const TPixelFormat& format) {
  Finalize();
  BuildFrames();
  if (Picture.Empty()) return;
  FSurface = CreatePictureSurface(Picture, format, Transparent ? &TransparentColor : nullptr);
  if (FSurface == nullptr) throw EDirectDrawSurfaceError(SurfaceCannotBeCreated);
}

TPictureCollectionItem& TPictureCollection::Add() {
  FItems.push_back(std::make_unique<TPictureCollectionItem>());
  return *FItems.back();
}

namespace {

void Notified(TPictureCollection& items, TDXDraw& sender, TDXDrawNotifyType type) {
  switch (type) {
    case TDXDrawNotifyType::dxntInitialize:
      break;
    case TDXDrawNotifyType::dxntRestore: {
      if (sender.Surface() == nullptr) break;
      // Every old copy goes first: should one entry fail, the ones after it are left without
      // a copy (and not drawn) rather than with one in a lost format.
      for (int i = 0; i < items.Count(); ++i) items[i].Finalize();
      const TPixelFormat format = sender.Surface()->PixelFormat();
      for (int i = 0; i < items.Count(); ++i) items[i].Restore(format);
      break;
    }
    case TDXDrawNotifyType::dxntFinalize:
      for (int i = 0; i < items.Count(); ++i) items[i].Finalize();
      break;
  }
}

}  // namespace

TDXImageList::TDXImageList(TComponent* owner) : TComponent(owner) {}

TDXImageList::~TDXImageList() {
  // Only the listener goes; the copies go with the items.
  Detach();
}

void TDXImageList::Detach() noexcept {
  if (FDXDraw != nullptr && FNotify != 0) FDXDraw->RemoveNotify(FNotify);
  FDXDraw = nullptr;
  FNotify = 0;
}

void TDXImageList::SetDXDraw(TDXDraw* dxDraw) {
  Detach();
  if (dxDraw == nullptr) return;
  FDXDraw = dxDraw;
  FNotify = FDXDraw->AddNotify(
      [this](TDXDraw& sender, TDXDrawNotifyType type) { Notified(Items, sender, type); });
  // Attached to a surface that is already up: build the copies now rather than at its next
  // restore.
  if (FDXDraw->Initialized()) {
    Notified(Items, *FDXDraw, TDXDrawNotifyType::dxntInitialize);
    Notified(Items, *FDXDraw, TDXDrawNotifyType::dxntRestore);
  }
}
