#include "platform/DXDraws.h"

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Window.h"

// --- surface -------------------------------------------------------------------------------

TDirectDrawSurface::TDirectDrawSurface(int width, int height, const TPixelFormat& format)
    : FSurface(CreateSurface(width, height, format)) {
  if (FSurface == nullptr) throw EDirectDrawSurfaceError(SurfaceCannotBeCreated);
}

TDirectDrawSurface::~TDirectDrawSurface() = default;

TDirectDrawSurfaceCanvas& TDirectDrawSurface::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TDirectDrawSurfaceCanvas>(*this);
  return *FCanvas;
}

// --- canvas --------------------------------------------------------------------------------

TDirectDrawSurfaceCanvas::TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface)
    : FSurface(surface) {}

TDirectDrawSurfaceCanvas::~TDirectDrawSurfaceCanvas() = default;

void TDirectDrawSurfaceCanvas::TextOut(int x, int y, const std::string& text) {
  if (!FFace || FFontSize != Font.Size) {
    FFace = CreateTextFace(Font.Size);
    FFontSize = Font.Size;
    FCell.reset();
  }
  if (text.empty()) return;
  if (FCell == nullptr || FCellText != text) {
    FCell.reset();
    FCell = FFace->RenderCell(text, FSurface.PixelFormat());
    FCellText = text;
  }
  FSurface.Pixels().Draw(*FCell, 0, 0, FCell->Width(), FCell->Height(), x, y);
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
  FVideo = CreateVideoOutput(*form->Handle(), SurfaceWidth, SurfaceHeight);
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
  if (!FVideo->Present(FSurface->Pixels(), true)) {
    // Lost targets: rebuild them and skip this frame.
    Restore();
  }
}

void TDXDraw::Repaint() {
  if (!FInitialized) return;
  if (FVideo->Present(FSurface->Pixels(), false)) return;
  // Lost targets: rebuilt as for a frame, and the kept frame shown once more, since no tick may
  // come to show the next one (a window exposed while the game stands still). Should that fail
  // too, the next tick or exposure tries again.
  Restore();
  static_cast<void>(FVideo->Present(FSurface->Pixels(), false));
}

void TDXDraw::Restore(bool deviceLost) {
  if (!FInitialized) return;
  if (!FVideo->Restore(deviceLost) && (deviceLost || !FVideo->Restore(true))) return;
  Notify(TDXDrawNotifyType::dxntRestore);
}

void TDXDraw::SetCursor(TCursor cursor) {
  FCursor = cursor;
  ShowPointer(cursor != TCursor::crNone);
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
