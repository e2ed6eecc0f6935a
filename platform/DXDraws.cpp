#include "platform/DXDraws.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Forms.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Video.h"
#include "platform/sdl/Window.h"

// --- surface -------------------------------------------------------------------------------

TDirectDrawSurface::TDirectDrawSurface(int width, int height, std::uint32_t sdlPixelFormat) {
  FSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(sdlPixelFormat),
                                            sdlPixelFormat);
  if (FSurface == nullptr) throw EDirectDrawSurfaceError("サーフェース を作成できません");
}

TDirectDrawSurface::~TDirectDrawSurface() {
  FCanvas.reset();
  SDL_FreeSurface(FSurface);
}

int TDirectDrawSurface::Width() const {
  return FSurface->w;
}
int TDirectDrawSurface::Height() const {
  return FSurface->h;
}
std::uint32_t TDirectDrawSurface::PixelFormat() const {
  return FSurface->format->format;
}

void TDirectDrawSurface::Fill(std::uint32_t deviceColor) {
  SDL_FillRect(FSurface, nullptr, deviceColor);
}

TRGB TDirectDrawSurface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FSurface->w || y >= FSurface->h) return {0, 0, 0};
  const int bpp = FSurface->format->BytesPerPixel;
  const auto* p =
      static_cast<const std::uint8_t*>(FSurface->pixels) + y * FSurface->pitch + x * bpp;
  std::uint32_t value = 0;
  switch (bpp) {
    case 1:
      value = *p;
      break;
    case 2:
      value = *reinterpret_cast<const std::uint16_t*>(p);
      break;
    case 3:
      value = p[0] | (p[1] << 8) | (p[2] << 16);
      break;
    default:
      value = *reinterpret_cast<const std::uint32_t*>(p);
      break;
  }
  TRGB c{};
  SDL_GetRGB(value, FSurface->format, &c.R, &c.G, &c.B);
  return c;
}

TDirectDrawSurfaceCanvas& TDirectDrawSurface::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TDirectDrawSurfaceCanvas>(*this);
  return *FCanvas;
}

bool TDirectDrawSurface::SaveToBMP(const std::string& fileName) const {
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(FSurface, SDL_PIXELFORMAT_BGR24, 0);
  if (rgb == nullptr) return false;
  const bool ok = SDL_SaveBMP(rgb, fileName.c_str()) == 0;
  SDL_FreeSurface(rgb);
  return ok;
}

// --- canvas --------------------------------------------------------------------------------

TDirectDrawSurfaceCanvas::TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface)
    : FSurface(surface) {}

TDirectDrawSurfaceCanvas::~TDirectDrawSurfaceCanvas() {
  SDL_FreeSurface(FCell);
}

void TDirectDrawSurfaceCanvas::TextOut(int x, int y, const std::string& text) {
  if (!FFont || FFontSize != Font.Size) {
    static const std::string face = FindFontFile("sans-serif");
    FFont = std::make_unique<TFont>(face, Font.Size, ScreenDpi());
    FFontSize = Font.Size;
    SDL_FreeSurface(FCell);
    FCell = nullptr;
  }
  if (text.empty()) return;
  if (FCell == nullptr || FCellText != text) {
    SDL_FreeSurface(FCell);
    FCell = nullptr;
    SDL_Surface* rendered = FFont->RenderShaded(text);
    if (rendered == nullptr) throw Exception(std::string("Cannot draw text: ") + SDL_GetError());
    // Kept in the surface's own format, so that a frame's copy converts nothing.
    FCell = SDL_ConvertSurface(rendered, FSurface.Handle()->format, 0);
    SDL_FreeSurface(rendered);
    if (FCell == nullptr) throw Exception(std::string("Cannot draw text: ") + SDL_GetError());
    FCellText = text;
  }
  SDL_Rect dest{x, y, FCell->w, FCell->h};
  SDL_BlitSurface(FCell, nullptr, FSurface.Handle(), &dest);
}

// --- drawing surface component -------------------------------------------------------------

TDXDraw::TDXDraw(TComponent* owner) : TComponent(owner) {
  FForm = dynamic_cast<TForm*>(owner);
  if (FForm != nullptr) {
    // The surface sets up when its window is first shown, after the window's own handling.
    FFormListeners[0] = FForm->AddFirstShowListener([this] {
      if (AutoInitialize && !Designing()) Initialize();
    });
    FFormListeners[1] = FForm->AddRepaintListener([this] { Repaint(); });
    FFormListeners[2] = FForm->AddRestoreListener([this](bool deviceLost) { Restore(deviceLost); });
  }
}

TDXDraw::~TDXDraw() {
  // The form outlives what it owns, so it is still there to forget this surface.
  if (FForm != nullptr)
    for (int handle : FFormListeners) FForm->RemoveListener(handle);
  Finalize();
}

void TDXDraw::Initialize() {
  if (FInitialized) return;
  auto* form = dynamic_cast<TForm*>(Owner());
  if (form == nullptr) throw Exception("TDXDraw needs a form as its owner");
  FVideo = std::make_unique<TVideoOutput>(*form->Handle(), SurfaceWidth, SurfaceHeight);
  FSurface =
      std::make_unique<TDirectDrawSurface>(SurfaceWidth, SurfaceHeight, FVideo->PixelFormat());
  FSurface->Fill(0);
  FInitialized = true;
  SetCursor(FCursor);
  Notify(TDXDrawNotifyType::dxntInitialize);
  Notify(TDXDrawNotifyType::dxntRestore);
}

void TDXDraw::Finalize() {
  if (!FInitialized) return;
  Notify(TDXDrawNotifyType::dxntFinalize);
  FInitialized = false;
  FSurface.reset();
  FVideo.reset();
}

void TDXDraw::Flip() {
  if (!FInitialized) return;
  if (!FVideo->Present(FSurface->Handle(), true)) {
    // Lost targets: rebuild them and skip this frame.
    Restore();
  }
}

void TDXDraw::Repaint() {
  if (!FInitialized) return;
  FVideo->Present(FSurface->Handle(), false);
}

void TDXDraw::Restore(bool deviceLost) {
  if (!FInitialized) return;
  if (!FVideo->Restore(deviceLost) && (deviceLost || !FVideo->Restore(true))) return;
  Notify(TDXDrawNotifyType::dxntRestore);
}

void TDXDraw::SetCursor(TCursor cursor) {
  FCursor = cursor;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    SDL_ShowCursor(cursor == TCursor::crNone ? SDL_DISABLE : SDL_ENABLE);
}

int TDXDraw::AddNotify(TDXDrawNotifyEvent event) {
  FNotifies.emplace_back(FNextNotify, std::move(event));
  return FNextNotify++;
}

void TDXDraw::RemoveNotify(int handle) noexcept {
  std::erase_if(FNotifies, [handle](const auto& n) { return n.first == handle; });
}

void TDXDraw::Notify(TDXDrawNotifyType type) {
  // A listener may unregister itself while being told; walk a copy.
  const auto notifies = FNotifies;
  for (const auto& n : notifies) n.second(*this, type);
}
