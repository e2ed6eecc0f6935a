#pragma once
// The SDL surfaces behind TSurface, and the bridge between pixel formats and SDL's codes.
#include <cstdint>
#include <memory>

#include "platform/Surface.h"
#include "platform/sdl/Sdl.h"

struct SDL_Rect;

// SDL's code for the format; SDL_PIXELFORMAT_UNKNOWN when SDL has none for it.
std::uint32_t SdlPixelFormat(const TPixelFormat& format);
// The format of an SDL code; all zero for SDL_PIXELFORMAT_UNKNOWN or a format without masks.
TPixelFormat PixelFormatOf(std::uint32_t sdlFormat);

// A surface of this backend owning `surface` (which must not be null).
std::unique_ptr<TSurface> WrapSdlSurface(TSdlSurfacePtr surface);
// The SDL surface behind a surface of this backend (every TSurface here is one), for reading
// it. Writes go through the TSurface: it keeps count of what it has drawn (a fill after them
// only clears that part, and presenting copies only what changed).
SDL_Surface* SdlSurface(const TSurface& surface);
// The bounding rectangle of what Fill and Draw have changed on the surface since the last call
// (the whole surface on the first), and a new count from here; no width or height when
// nothing changed. Presenting takes it, to copy no more than that into a target that still
// holds the previous frame.
SDL_Rect TakeChangedArea(const TSurface& surface);

// A window's pixels lent to a back surface of the same size and format, which then draws
// straight into them: presenting a frame only tells the window system what changed, with no
// copy. The holder of the loan must Return it before those pixels can go (SDL frees them when
// it makes the window's surface anew after a new size, and when it destroys or remakes the
// window); Return copies them into the back surface's own memory, which it draws into again.
// Either side may go first: a back surface destroyed while it draws into the window ends the
// loan without a copy, and the loan's end returns the pixels.
class TPixelLoan {
 public:
  TPixelLoan() = default;
  ~TPixelLoan() { Return(); }
  TPixelLoan(const TPixelLoan&) = delete;
  TPixelLoan& operator=(const TPixelLoan&) = delete;

  // Lends `window` to `back` (a surface of this backend, not drawing into a window already),
  // which from now on draws into it: what it holds stays as it was, only where it lives
  // changes. The window's pixels must hold exactly the back surface's: the frame was just
  // copied there. False, and nothing lent, unless `window` has the back surface's width,
  // height and pixel format and its pixels need no lock. A loan in place is returned first.
  bool Lend(const TSurface& back, SDL_Surface* window);
  // The back surface draws into its own memory again, which gets the window's pixels; nothing
  // when nothing is lent.
  void Return();
  // The back surface drawing into the window's pixels, or null.
  const TSurface* Borrower() const { return FBack; }
  // The window's surface lent, or null.
  SDL_Surface* Window() const { return FWindow; }

  // For the back surface as it goes: the loan ends with it, nothing is copied.
  void BorrowerGone() {
    FBack = nullptr;
    FWindow = nullptr;
  }

 private:
  const TSurface* FBack = nullptr;
  SDL_Surface* FWindow = nullptr;
};
