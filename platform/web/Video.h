#pragma once
// Presenting the back surface in a page: the frame goes into the page's canvas with one
// putImageData a frame, from a copy in the canvas's byte order kept in the program's memory
// (only what changed is converted), one frame per animation frame of the browser. Under node
// (the simulator, the benchmarks) it goes into SDL's window surface on the dummy driver.
#include <cstdint>
#include <vector>

#include "platform/Window.h"

class TWebVideoOutput final : public TVideoOutput {
 public:
  // Raises Exception when the canvas (or, outside a page, the window) has nothing to draw into.
  TWebVideoOutput(TPlatformWindow& window, int width, int height);
  TWebVideoOutput(const TWebVideoOutput&) = delete;
  TWebVideoOutput& operator=(const TWebVideoOutput&) = delete;

  TPixelFormat PixelFormat() const override;
  // Puts the frame into the canvas; with wait, then waits for the page's next animation frame
  // (in a page; under node nothing waits, as on SDL's dummy driver).
  [[nodiscard]] bool Present(const TSurface& surface, bool wait) override;
  // In a page the canvas keeps its own context; outside one the window surface is made again
  // when SDL has dropped it.
  [[nodiscard]] bool Restore(bool deviceLost) override;
  int Presents() const override { return FPresents; }

 private:
  [[nodiscard]] bool PresentToCanvas(const TSurface& surface);
  [[nodiscard]] bool PresentToWindowSurface(const TSurface& surface);

  TPlatformWindow& FWindow;
  int FWidth, FHeight;
  bool FInPage;
  int FPresents = 0;
  // The frame as the canvas takes it: red, green, blue and an opaque alpha byte a pixel, row
  // after row; always the whole of the last frame, so that the page can put it again at any
  // time (after the browser dropped the canvas's pixels).
  std::vector<std::uint32_t> FRgba;
};
