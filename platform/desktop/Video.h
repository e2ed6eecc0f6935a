#pragma once
// Presenting the back surface in an SDL window: the choice between the window's own surface
// and a GPU renderer, and frame pacing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface.h"
#include "platform/Window.h"
#include "platform/sdl/Pacing.h"
#include "platform/sdl/Sdl.h"

class TPlatformWindow;
struct SDL_Surface;
union SDL_Event;

// What the choice of a way to present looks at, all of it known without making a renderer.
struct TVideoFacts {
  std::string VideoDriver;   // SDL's video driver: "x11", "wayland", "dummy", ...
  std::string RenderDriver;  // the renderer the user named (SDL_RENDER_DRIVER), or empty
  bool GpuDevice = false;    // the system offers a GPU to draw with
};

// The facts of this process and machine (SDL's video must have started).
TVideoFacts GatherVideoFacts();

enum class TPresentPath {
  ppWindowSurface,  // one copy of the changed part into the window's own surface, own pacing
  ppRenderer,       // SDL's accelerated renderer with its vertical-blank wait, checked
};

// Without a GPU, an accelerated renderer would be OpenGL drawn in software: it costs a context
// (a tenth of a second and tens of MiB at start-up) and milliseconds a frame. So the renderer
// is only tried where the system offers a GPU, or where the user named one; a renderer named
// "software" is the window surface, which SDL's software renderer would copy into anyway.
TPresentPath ChoosePresentPath(const TVideoFacts& facts);

class TSdlVideoOutput final : public TVideoOutput {
 public:
  // Sets up presenting a width by height back surface on the window, the way `facts` choose.
  // Raises Exception when it cannot present at all.
  TSdlVideoOutput(TPlatformWindow& window, int width, int height,
                  const TVideoFacts& facts = GatherVideoFacts());
  ~TSdlVideoOutput() override;
  TSdlVideoOutput(const TSdlVideoOutput&) = delete;
  TSdlVideoOutput& operator=(const TSdlVideoOutput&) = delete;

  TPixelFormat PixelFormat() const override;
  [[nodiscard]] bool Present(const TSurface& surface, bool wait) override;
  // Rebuilds the texture, or renderer and texture after a device reset; on the window surface,
  // the next present copies the whole frame.
  [[nodiscard]] bool Restore(bool deviceLost) override;
  int Presents() const override { return FPresents; }

  TPresentPath Path() const { return FPath; }
  // Whether our own pacing is in use (the renderer does not wait for the vertical blank).
  bool Pacing() const { return FPacing; }
  std::string RendererName() const { return FRendererName; }
  double RefreshHz() const { return 1e9 / static_cast<double>(FPacer.Period()); }
  // The pacer's spin window, for measuring tools (TFramePacer::SpinNs unless set).
  void SetSpinNs(std::int64_t spinNs) { FPacer.SetSpinNs(spinNs); }
  // Present-to-present intervals in nanoseconds, for measuring tools (kept when recording):
  // between the moments frames are handed to the window system, and between the moments
  // the window system has taken them (the return of each present).
  void RecordIntervals(bool on) { FRecord = on; }
  const std::vector<std::int64_t>& Intervals() const { return FIntervals; }
  const std::vector<std::int64_t>& ReturnIntervals() const { return FReturnIntervals; }

 private:
  // Tries the accelerated renderer; false (and nothing made) when there is none worth using.
  bool CreateRenderer();
  bool CreateTexture();
  // Presenting into the window's surface from here on.
  bool UseWindowSurface();
  bool PresentToRenderer(const TSurface& surface);
  // Copies what changed since the last frame (with whole, everything) into the window's
  // surface; false when there is none to copy into or SDL refuses.
  bool CopyToWindow(const TSurface& surface, bool whole);

  TPlatformWindow& FWindow;
  int FWidth, FHeight;
  TPresentPath FPath = TPresentPath::ppWindowSurface;
  // Declared before the texture, so that the texture goes first.
  TSdlRendererPtr FRenderer;
  TSdlTexturePtr FTexture;
  std::uint32_t FFormat = 0;
  std::string FRendererName;
  // The window surface the last frame went into, and whether the next one must be copied
  // whole (a new surface, a failed copy, a window whose size changed).
  SDL_Surface* FTarget = nullptr;
  int FTargetWidth = 0, FTargetHeight = 0;
  // What the last copy put into the window's surface, for the window system.
  bool FWholeUpdate = true;
  int FUpdateX = 0, FUpdateY = 0, FUpdateWidth = 0, FUpdateHeight = 0;
  bool FWholeFrame = true;
  std::uint32_t FWindowId = 0;
  static int SizeWatch(void* self, SDL_Event* event);
  // Without a display (SDL's dummy and offscreen drivers) there is no refresh to wait for:
  // headless runs tick as fast as they can.
  bool FHasDisplay = true;
  // On the window surface: the system's wait for the display's refresh is in use.
  bool FDisplayWait = false;
  bool FPacing = true;
  bool FTrustVsync = false;
  TFramePacer FPacer{16666667};
  std::int64_t FLastPresent = 0;
  std::int64_t FLastSubmit = 0;
  // While a renderer claims vsync, the first presents are timed to see whether it waits.
  TVsyncProbe FProbe{16666667};
  bool FRecord = false;
  int FPresents = 0;
  std::vector<std::int64_t> FIntervals;
  std::vector<std::int64_t> FReturnIntervals;
};
