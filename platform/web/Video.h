#pragma once
// Presenting the back surface in a page: SDL's window surface, which its emscripten port copies
// into the page's canvas, one frame per animation frame of the browser.
#include "platform/Window.h"

class TWebVideoOutput final : public TVideoOutput {
 public:
  // Raises Exception when the window has no surface to draw into.
  TWebVideoOutput(TPlatformWindow& window, int width, int height);
  TWebVideoOutput(const TWebVideoOutput&) = delete;
  TWebVideoOutput& operator=(const TWebVideoOutput&) = delete;

  TPixelFormat PixelFormat() const override;
  // Copies the surface into the canvas; with wait, then waits for the page's next animation
  // frame (in a page; under node nothing waits, as on SDL's dummy driver).
  [[nodiscard]] bool Present(const TSurface& surface, bool wait) override;
  // The window surface is made again when SDL has dropped it.
  [[nodiscard]] bool Restore(bool deviceLost) override;
  int Presents() const override { return FPresents; }

 private:
  TPlatformWindow& FWindow;
  int FWidth, FHeight;
  int FPresents = 0;
};
