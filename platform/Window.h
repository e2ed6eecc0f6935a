#pragma once
// What the forms and the drawing surface need of the window system: presenting a back surface
// in a window and the mouse pointer. The stand-ins (Forms, DXDraws) own this interface; the
// platform beneath implements it (platform/sdl/), so that no SDL type appears above it.
#include <memory>

#include "platform/Surface.h"

class TPlatformWindow;

// Presents a back surface in a window, one frame per display refresh.
class TVideoOutput {
 public:
  virtual ~TVideoOutput() = default;
  // The pixel format the back surface should have (the window's).
  virtual TPixelFormat PixelFormat() const = 0;
  // Copies the surface (of the size given at creation) to the window; with wait, at most one
  // present per display refresh (the vertical blank where the display waits for it, the
  // platform's own pacing where it does not). False when the objects behind it are lost and
  // could not be rebuilt: the frame is skipped.
  virtual bool Present(const TSurface& surface, bool wait) = 0;
  // Rebuilds what a lost render target (or with deviceLost, a lost device) took; false when
  // that fails.
  virtual bool Restore(bool deviceLost) = 0;
  // Frames presented so far, repaints included.
  virtual int Presents() const = 0;
};

// Sets up presenting a width by height surface in the window. Raises Exception when it
// cannot.
std::unique_ptr<TVideoOutput> CreateVideoOutput(TPlatformWindow& window, int width, int height);

// Shows or hides the mouse pointer over the program's windows; nothing while the platform has
// not started.
void ShowPointer(bool visible);
