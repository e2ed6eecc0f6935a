#pragma once
// Presenting the back surface in an SDL window: renderer choice, streaming texture, frame
// pacing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface.h"
#include "platform/Window.h"
#include "platform/sdl/Pacing.h"
#include "platform/sdl/Sdl.h"

class TPlatformWindow;

class TSdlVideoOutput final : public TVideoOutput {
 public:
  // Creates renderer and texture for a width by height back surface on the window.
  // Raises Exception when no renderer can be made.
  TSdlVideoOutput(TPlatformWindow& window, int width, int height);
  TSdlVideoOutput(const TSdlVideoOutput&) = delete;
  TSdlVideoOutput& operator=(const TSdlVideoOutput&) = delete;

  TPixelFormat PixelFormat() const override;
  bool Present(const TSurface& surface, bool wait) override;
  // Rebuilds the texture, or renderer and texture after a device reset.
  bool Restore(bool deviceLost) override;
  int Presents() const override { return FPresents; }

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

 private:
  bool CreateRenderer();
  bool CreateTexture();
  void DestroyAll();

  TPlatformWindow& FWindow;
  int FWidth, FHeight;
  // Declared before the texture, so that the texture goes first.
  TSdlRendererPtr FRenderer;
  TSdlTexturePtr FTexture;
  std::uint32_t FFormat = 0;
  std::string FRendererName;
  // Without a display (SDL's dummy and offscreen drivers) there is no refresh to wait for:
  // headless runs tick as fast as they can.
  bool FHasDisplay = true;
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
