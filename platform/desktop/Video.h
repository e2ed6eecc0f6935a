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
#include "platform/sdl/Surface.h"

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
  ppWindowSurface,  // the window's own surface (the changed part copied in, or drawn there), own
                    // pacing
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
  // What the last present of the window's surface named to the window system: all of it, or
  // the area (no width or height: nothing).
  struct TUpdate {
    bool Whole;
    int X, Y, Width, Height;
  };
  TUpdate LastUpdate() const {
    return {FWholeUpdate, FUpdateX, FUpdateY, FUpdateWidth, FUpdateHeight};
  }
  // Whether the back surface last presented draws straight into the window's surface.
  bool DrawsInWindow() const { return FLoan.Borrower() != nullptr; }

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
  // For a back surface drawing in the window's surface: what changed (with whole, everything)
  // is what the window system is told of.
  void MarkDrawnInWindow(const TSurface& surface, bool whole);
  // After a frame of the tick has gone to the window system: whether the back surface goes on
  // drawing in the window's surface, starts to or stops (see FChangingRun).
  void FollowFrames(const TSurface& surface);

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
  // The window's pixels, while the back surface draws into them. Returned whenever they may go
  // (a new size, the window hidden, which it is before SDL destroys or remakes it; any request
  // for the window's surface, a renderer made, this output's end).
  TPixelLoan FLoan;
  // The back surface last presented (only compared, never used).
  const TSurface* FLastBack = nullptr;
  // The pixels of the area the last frame changed, and whether it differed from the frame the
  // window held (only known for a frame copied in part).
  std::int64_t FChangedPixels = 0;
  bool FDiffered = false;
  // Copied frames in a row that differed from the one before over at least half the frame;
  // from three on, the back surface draws in the window's surface. There, a frame drawn again
  // as it was cannot be told from a new one and is sent again, so it goes back to its own
  // memory on the first frame that changes less, and for one frame in every ProbeFrames
  // (about once a second: each such frame costs two whole copies, and in a game the frames
  // always differ), to see whether the frames still differ.
  int FChangingRun = 0;
  int FFramesInWindow = 0;
  static constexpr int LendAfter = 3;
  static constexpr int ProbeFrames = 64;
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
