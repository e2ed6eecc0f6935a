#include <SDL.h>

#include <utility>

#include "platform/DXDraws.h"

TPictureCollectionItem::TPictureCollectionItem() = default;

TPictureCollectionItem::~TPictureCollectionItem() {
  Finalize();
}

TPictureCollectionItem::TPictureCollectionItem(TPictureCollectionItem&& other) noexcept
    : Name(std::move(other.Name)),
      Picture(std::move(other.Picture)),
      PatternWidth(other.PatternWidth),
      PatternHeight(other.PatternHeight),
      SkipWidth(other.SkipWidth),
      SkipHeight(other.SkipHeight),
      SystemMemory(other.SystemMemory),
      Transparent(other.Transparent),
      TransparentColor(other.TransparentColor),
      FSurface(std::exchange(other.FSurface, nullptr)) {}

TPictureCollectionItem& TPictureCollectionItem::operator=(TPictureCollectionItem&& other) noexcept {
  if (this == &other) return *this;
  Finalize();
  Name = std::move(other.Name);
  Picture = std::move(other.Picture);
  PatternWidth = other.PatternWidth;
  PatternHeight = other.PatternHeight;
  SkipWidth = other.SkipWidth;
  SkipHeight = other.SkipHeight;
  SystemMemory = other.SystemMemory;
  Transparent = other.Transparent;
  TransparentColor = other.TransparentColor;
  FSurface = std::exchange(other.FSurface, nullptr);
  return *this;
}

int TPictureCollectionItem::Width() const {
  return PatternWidth > 0 ? PatternWidth : Picture.Width();
}

int TPictureCollectionItem::Height() const {
  return PatternHeight > 0 ? PatternHeight : Picture.Height();
}

int TPictureCollectionItem::PatternCount() const {
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0 || Picture.Empty()) return 0;
  // Frames sit in a grid, left to right then top to bottom, a gap of SkipWidth by
  // SkipHeight between neighbours; a frame that does not fit whole is not one.
  const int columns = (Picture.Width() + SkipWidth) / (w + SkipWidth);
  const int rows = (Picture.Height() + SkipHeight) / (h + SkipHeight);
  return columns > 0 && rows > 0 ? columns * rows : 0;
}

void TPictureCollectionItem::Draw(TDirectDrawSurface& dest, int x, int y, int patternIndex) const {
  if (FSurface == nullptr || patternIndex < 0 || patternIndex >= PatternCount()) return;
  const int columns = (Picture.Width() + SkipWidth) / (Width() + SkipWidth);
  SDL_Rect source{patternIndex % columns * (Width() + SkipWidth),
                  patternIndex / columns * (Height() + SkipHeight), Width(), Height()};
  // SDL clips the copy to the destination, which also trims the source for negative places.
  SDL_Rect target{x, y, Width(), Height()};
  SDL_BlitSurface(FSurface, &source, dest.Handle(), &target);
}

void TPictureCollectionItem::Restore(std::uint32_t sdlPixelFormat) {
  Finalize();
  if (Picture.Empty()) return;
  const int w = Picture.Width(), h = Picture.Height();

  SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
  if (indexed == nullptr) throw EDirectDrawSurfaceError("サーフェース を作成できません");
  const std::vector<std::uint32_t>& palette = Picture.Palette();
  std::vector<SDL_Color> colors(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i)
    colors[i] = SDL_Color{static_cast<Uint8>(palette[i] >> 16), static_cast<Uint8>(palette[i] >> 8),
                          static_cast<Uint8>(palette[i]), SDL_ALPHA_OPAQUE};
  SDL_SetPaletteColors(indexed->format->palette, colors.data(), 0, static_cast<int>(colors.size()));
  for (int y = 0; y < h; ++y) {
    auto* row =
        static_cast<Uint8*>(indexed->pixels) + static_cast<std::ptrdiff_t>(y) * indexed->pitch;
    for (int x = 0; x < w; ++x) row[x] = Picture.PixelIndex(x, y);
  }
  // Converted once here, so that every draw is a plain keyed copy in the display's format.
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(indexed, sdlPixelFormat, 0);
  SDL_FreeSurface(indexed);
  if (copy == nullptr) throw EDirectDrawSurfaceError("サーフェース を作成できません");
  SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_NONE);
  if (Transparent) {
    // The key is the transparent colour as this format stores it, so that palette slots
    // holding the same colour all vanish, and a 16-bit format compares its own values.
    const Uint32 key =
        SDL_MapRGB(copy->format, TransparentColor.R, TransparentColor.G, TransparentColor.B);
    SDL_SetColorKey(copy, SDL_TRUE, key);
    SDL_SetSurfaceRLE(copy, 1);
  }
  FSurface = copy;
}

void TPictureCollectionItem::Finalize() {
  if (FSurface == nullptr) return;
  SDL_FreeSurface(FSurface);
  FSurface = nullptr;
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
      const std::uint32_t format = sender.Surface()->PixelFormat();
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
