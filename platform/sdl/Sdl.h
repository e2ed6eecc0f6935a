#pragma once
// platform/sdl/ is the backend beneath the stand-ins: it implements platform/Surface.h,
// Window.h and Events.h and the platform's DirectInput devices on SDL and SDL_ttf, for the
// desktop (with platform/desktop/) and the page (with platform/web/). What it needs of the
// system beneath (faces, the display connection, the window manager) each system folder gives
// (docs/architecture.md).
//
// What the SDL files share: owning pointers for SDL's objects and one way of treating SDL's
// results.
//
// How results are treated, everywhere in platform/sdl/:
// - What the program cannot go on without (the display, a window, a renderer, a font) raises
//   Exception naming what failed and SDL's reason when it cannot be made.
// - A surface that cannot be made or set up (its palette, its colour key) is given back as
//   null; the stand-in above raises its own error for it (EDirectDrawSurfaceError,
//   SurfaceCannotBeCreated). A picture without its colour key would be drawn as an
//   opaque square, so a failed key counts as a failed surface.
// - A drawing call of a frame (fill, copy, text) that fails raises Exception through SdlCheck:
//   the tick ends there and the error box shows why, as for any error in a tick.
// - Presenting is the exception to that: a failed upload, copy or present means the renderer
//   lost its objects, so the present reports it, the frame is skipped and the objects are
//   rebuilt, as a lost surface is.
// - A call whose failure only costs a nicety (a hint, the window icon, raising a window, the
//   pointer's visibility, painting the message box, whose keys work all the same) is not
//   checked; each such call says so where it is made.
#include <memory>

struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// Raises Exception "what: SDL's error text" when result is negative (SDL's failure).
void SdlCheck(int result, const char* what);

struct TSdlDeleter {
  void operator()(SDL_Surface* surface) const;
  void operator()(SDL_Renderer* renderer) const;
  void operator()(SDL_Texture* texture) const;
  void operator()(SDL_Window* window) const;
};
using TSdlSurfacePtr = std::unique_ptr<SDL_Surface, TSdlDeleter>;
using TSdlRendererPtr = std::unique_ptr<SDL_Renderer, TSdlDeleter>;
using TSdlTexturePtr = std::unique_ptr<SDL_Texture, TSdlDeleter>;
using TSdlWindowPtr = std::unique_ptr<SDL_Window, TSdlDeleter>;
