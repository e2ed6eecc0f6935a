#pragma once
// Presenting the back surface in a window: renderer choice, streaming texture, frame pacing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface.h"

struct SDL_Renderer;
struct SDL_Texture;
class TSurface;
class TPlatformWindow;

// Paces presents to the display's refresh from an absolute deadline, base + n * period in
// integer nanoseconds, so that nothing drifts; a late frame starts a new base instead of
// catching up.
class TFramePacer {
 public:
  explicit TFramePacer(std::int64_t periodNs) : FPeriod(periodNs) {}
  // Waits for the next deadline: sleeps until shortly before it, then waits out the rest.
  void Wait();
  // Forgets the base (after a pause), so the next frame goes at once.
  void Reset() { FStarted = false; }
  std::int64_t Period() const { return FPeriod; }

 private:
  std::int64_t FPeriod;
  std::int64_t FBase = 0;
  std::int64_t FCount = 0;
  bool FStarted = false;
};

// Monotonic clock in nanoseconds.
std::int64_t NowNs();

// Turns pacing off for the whole process (headless runs that tick as fast as they can).
void SetFramePacing(bool enabled);

class TVideoOutput {
 public:
  // Creates renderer and texture for a width by height back surface on the window.
  // Raises Exception when no renderer can be made.
  TVideoOutput(TPlatformWindow& window, int width, int height);
  ~TVideoOutput();
  TVideoOutput(const TVideoOutput&) = delete;
  TVideoOutput& operator=(const TVideoOutput&) = delete;

  // The pixel format the back surface should have (the window's).
  TPixelFormat PixelFormat() const;
  // Uploads and presents the surface; with wait, one present per display refresh (the
  // renderer's vertical blank, or our own pacing where presents do not wait). False when the
  // renderer's objects are lost and could not be rebuilt: the frame is skipped.
  bool Present(const TSurface& surface, bool wait);
  // Rebuilds the texture, or renderer and texture after a device reset.
  bool Restore(bool deviceLost);
  // Whether our own pacing is in use (the renderer does not wait for the vertical blank).
  bool Pacing() const { return FPacing; }
  std::string RendererName() const { return FRendererName; }
  double RefreshHz() const { return 1e9 / static_cast<double>(FPacer.Period()); }
  // Present-to-present intervals in nanoseconds, for measuring tools (kept when recording):
  // between the moments frames are handed to the window system, and between the moments
  // the window system has taken them (the return of each present).
  void RecordIntervals(bool on) { FRecord = on; }
  const std::vector<std::int64_t>& Intervals() const { return FIntervals; }
  const std::vector<std::int64_t>& ReturnIntervals() const { return FReturnIntervals; }
  // Frames presented so far, repaints included.
  int Presents() const { return FPresents; }

 private:
  bool CreateRenderer();
  bool CreateTexture();
  void DestroyAll();

  TPlatformWindow& FWindow;
  int FWidth, FHeight;
  SDL_Renderer* FRenderer = nullptr;
  SDL_Texture* FTexture = nullptr;
  std::uint32_t FFormat = 0;
  std::string FRendererName;
  bool FPacing = true;
  bool FTrustVsync = false;
  TFramePacer FPacer{16666667};
  std::int64_t FLastPresent = 0;
  std::int64_t FLastSubmit = 0;
  // While a renderer claims vsync, the first presents are timed to see whether it waits.
  int FProbeFrames = 0;
  std::int64_t FProbeSum = 0;
  bool FRecord = false;
  int FPresents = 0;
  std::vector<std::int64_t> FIntervals;
  std::vector<std::int64_t> FReturnIntervals;
};
