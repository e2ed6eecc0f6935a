#include "platform/web/Video.h"

#include <SDL.h>

#include <algorithm>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "platform/System.h"
#include "platform/sdl/Surface.h"
#include "platform/sdl/Window.h"
#include "platform/web/Page.h"

// The script side (platform/web/library.js).
extern "C" {
int zelvrand_canvas_open(int width, int height);
int zelvrand_canvas_put(const void* rgba, int width, int height, int x, int y, int w, int h);
}

std::unique_ptr<TVideoOutput> CreateVideoOutput(TPlatformWindow& window, int width, int height) {
  return std::make_unique<TWebVideoOutput>(window, width, height);
}

void ShowPointer(bool visible) {
  // Only the look of the pointer over the canvas depends on it: not worth an error box.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

TWebVideoOutput::TWebVideoOutput(TPlatformWindow& window, int width, int height)
    : FWindow(window), FWidth(width), FHeight(height), FInPage(InPage()) {
  if (FInPage) {
    // SDL's window surface would copy every frame into the canvas pixel by pixel in script; it
    // is never asked for, so the canvas is ours to draw into.
    if (zelvrand_canvas_open(width, height) == 0)
      throw Exception("Cannot set up drawing: the page's canvas has no 2D context");
    FRgba.assign(static_cast<size_t>(width) * height, 0xFF000000u);
  } else if (SDL_GetWindowSurface(SdlWindow(window).Sdl()) == nullptr) {
    throw Exception(std::string("Cannot set up drawing: ") + SDL_GetError());
  }
}

TPixelFormat TWebVideoOutput::PixelFormat() const {
  if (FInPage) return TPixelFormat::RGB888;
  const SDL_Surface* target = SDL_GetWindowSurface(SdlWindow(FWindow).Sdl());
  return target != nullptr ? PixelFormatOf(target->format->format) : TPixelFormat::RGB888;
}

bool TWebVideoOutput::PresentToCanvas(const TSurface& back) {
  const SDL_Surface* source = SdlSurface(back);
  if (source->format->format != SDL_PIXELFORMAT_RGB888 || source->w != FWidth ||
      source->h != FHeight)
    return false;
  const SDL_Rect area = TakeChangedArea(back);
  // The back surface holds 0x00RRGGBB words; the canvas takes the bytes R, G, B, A. Only the rows whose pixels
  // differ from the last frame go to the canvas: the title screen, drawn anew every tick,
  // changes nothing, and a canvas left alone costs the browser no repaint.
  int firstRow = area.y + area.h, lastRow = area.y - 1;
  for (int y = area.y; y < area.y + area.h; ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(
                           static_cast<const std::uint8_t*>(source->pixels) + y * source->pitch) +
                       area.x;
    std::uint32_t* to = FRgba.data() + static_cast<size_t>(y) * FWidth + area.x;
    std::uint32_t changed = 0;
    int x = 0;
#ifdef __wasm_simd128__
    // Four pixels a step: blue and red swapped, alpha set.
    const v128_t opaque = wasm_i32x4_splat(static_cast<int>(0xFF000000u));
    v128_t differ = wasm_i32x4_splat(0);
    for (; x + 4 <= area.w; x += 4) {
      const v128_t p = wasm_v128_load(from + x);
      const v128_t rgba = wasm_v128_or(
          wasm_i8x16_shuffle(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15), opaque);
      differ = wasm_v128_or(differ, wasm_v128_xor(rgba, wasm_v128_load(to + x)));
      wasm_v128_store(to + x, rgba);
    }
    changed = wasm_v128_any_true(differ) ? 1 : 0;
#endif
    for (; x < area.w; ++x) {
      const std::uint32_t p = from[x];
      const std::uint32_t rgba =
          0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      changed |= rgba ^ to[x];
      to[x] = rgba;
    }
    if (changed != 0) {
      firstRow = std::min(firstRow, y);
      lastRow = y;
    }
  }
  return zelvrand_canvas_put(FRgba.data(), FWidth, FHeight, area.x, firstRow, area.w,
                             std::max(0, lastRow - firstRow + 1)) != 0;
}

bool TWebVideoOutput::PresentToWindowSurface(const TSurface& back) {
  SDL_Window* window = SdlWindow(FWindow).Sdl();
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr) return false;
  SDL_Rect area{0, 0, FWidth, FHeight};
  // Both are in the window's format: a plain copy. A failed copy or update skips the frame.
  return SDL_BlitSurface(SdlSurface(back), nullptr, target, &area) == 0 &&
         SDL_UpdateWindowSurface(window) == 0;
}

bool TWebVideoOutput::Present(const TSurface& back, bool wait) {
  if (!(FInPage ? PresentToCanvas(back) : PresentToWindowSurface(back))) return false;
  ++FPresents;
  // One tick per frame of the page: the browser calls back before it shows its next frame,
  // and shows the canvas as this tick left it.
  if (wait) WaitForAnimationFrame();
  return true;
}

bool TWebVideoOutput::Restore(bool) {
  return FInPage || SDL_GetWindowSurface(SdlWindow(FWindow).Sdl()) != nullptr;
}
