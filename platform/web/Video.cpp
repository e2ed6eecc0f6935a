#include "platform/web/Video.h"

#include <SDL.h>

#include "platform/System.h"
#include "platform/sdl/Surface.h"
#include "platform/sdl/Window.h"
#include "platform/web/Page.h"

std::unique_ptr<TVideoOutput> CreateVideoOutput(TPlatformWindow& window, int width, int height) {
  return std::make_unique<TWebVideoOutput>(window, width, height);
}

void ShowPointer(bool visible) {
  // Only the look of the pointer over the canvas depends on it: not worth an error box.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

TWebVideoOutput::TWebVideoOutput(TPlatformWindow& window, int width, int height)
    : FWindow(window), FWidth(width), FHeight(height) {
  if (SDL_GetWindowSurface(SdlWindow(window).Sdl()) == nullptr)
    throw Exception(std::string("Cannot set up drawing: ") + SDL_GetError());
}

TPixelFormat TWebVideoOutput::PixelFormat() const {
  const SDL_Surface* target = SDL_GetWindowSurface(SdlWindow(FWindow).Sdl());
  return target != nullptr ? PixelFormatOf(target->format->format) : TPixelFormat::RGB888;
}

bool TWebVideoOutput::Present(const TSurface& back, bool wait) {
  SDL_Window* window = SdlWindow(FWindow).Sdl();
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr) return false;
  SDL_Rect area{0, 0, FWidth, FHeight};
  // Both are in the window's format: a plain copy. A failed copy or update skips the frame.
  if (SDL_BlitSurface(SdlSurface(back), nullptr, target, &area) != 0 ||
      SDL_UpdateWindowSurface(window) != 0)
    return false;
  ++FPresents;
  // One tick per frame of the page: the browser calls back before it shows its next frame,
  // and shows the canvas as this tick left it.
  if (wait) WaitForAnimationFrame();
  return true;
}

bool TWebVideoOutput::Restore(bool) {
  return SDL_GetWindowSurface(SdlWindow(FWindow).Sdl()) != nullptr;
}
