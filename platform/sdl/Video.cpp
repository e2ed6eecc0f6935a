#include "platform/sdl/Video.h"

#include <SDL.h>

#include <cstring>

#include "platform/System.h"
#include "platform/sdl/Surface.h"
#include "platform/sdl/Window.h"

namespace {

// A GL renderer string that names a software rasteriser: no GPU behind it.
bool IsSoftwareGl(const char* name) {
  if (name == nullptr) return true;
  for (const char* s : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
    if (std::strstr(name, s) != nullptr) return true;
  return false;
}

std::int64_t DisplayPeriodNs(SDL_Window* window) {
  SDL_DisplayMode mode{};
  int hz = 0;
  if (SDL_GetWindowDisplayMode(window, &mode) == 0) hz = mode.refresh_rate;
  if (hz <= 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0) hz = mode.refresh_rate;
  if (hz <= 0) hz = 60;
  return 1000000000LL / hz;
}

// SDL's drivers that draw into memory only, with no display behind them.
bool DriverHasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr ||
         (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0);
}
std::int64_t NowNs() {
  return SteadyPacingClock().Now();
}
}  // namespace

std::unique_ptr<TVideoOutput> CreateVideoOutput(TPlatformWindow& window, int width, int height) {
  return std::make_unique<TSdlVideoOutput>(window, width, height);
}

void ShowPointer(bool visible) {
  // Only the look of the pointer depends on it: a refusal is not worth an error box.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

TSdlVideoOutput::TSdlVideoOutput(TPlatformWindow& window, int width, int height)
    : FWindow(window), FWidth(width), FHeight(height), FHasDisplay(DriverHasDisplay()) {
  const std::int64_t period = DisplayPeriodNs(SdlWindow(window).Sdl());
  FPacer = TFramePacer(period);
  FProbe = TVsyncProbe(period);
  if (!CreateRenderer() || !CreateTexture()) {
    const std::string why = SDL_GetError();
    DestroyAll();
    throw Exception("Cannot set up drawing: " + why);
  }
}

void TSdlVideoOutput::DestroyAll() {
  FTexture.reset();
  FRenderer.reset();
}

bool TSdlVideoOutput::CreateRenderer() {
  SDL_Window* w = SdlWindow(FWindow).Sdl();
  FFormat = SDL_GetWindowPixelFormat(w);
  if (FFormat == SDL_PIXELFORMAT_UNKNOWN) FFormat = SDL_PIXELFORMAT_RGB888;
  FTrustVsync = false;
  // A real GPU gets the accelerated renderer and its own vertical-blank wait. A GL renderer
  // running on a software rasteriser costs several milliseconds a frame and spins in its
  // present, so such machines use the software renderer with our own pacing instead.
  FRenderer.reset(SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (FRenderer != nullptr) {
    SDL_RendererInfo info{};
    // A renderer that cannot say what it is cannot be trusted to wait either.
    bool software = SDL_GetRendererInfo(FRenderer.get(), &info) != 0 ||
                    (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!software && std::strncmp(info.name, "opengl", 6) == 0) {
      using GetStringFn = const unsigned char* (*)(unsigned);
      auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
      const unsigned glRenderer = 0x1F01;
      software = getString == nullptr ||
                 IsSoftwareGl(reinterpret_cast<const char*>(getString(glRenderer)));
    }
    if (software) {
      FRenderer.reset();
    } else {
      FTrustVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
  }
  if (FRenderer == nullptr) FRenderer.reset(SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE));
  if (FRenderer == nullptr) return false;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(FRenderer.get(), &info) != 0) return false;
  FRendererName = info.name;
  // Until presents are seen to wait, pace them ourselves; a claimed vsync is checked below.
  FPacing = !FTrustVsync;
  FProbe.Restart();
  return true;
}

bool TSdlVideoOutput::CreateTexture() {
  FTexture.reset();
  FTexture.reset(
      SDL_CreateTexture(FRenderer.get(), FFormat, SDL_TEXTUREACCESS_STREAMING, FWidth, FHeight));
  return FTexture != nullptr;
}

bool TSdlVideoOutput::Restore(bool deviceLost) {
  if (deviceLost || FRenderer == nullptr) {
    DestroyAll();
    if (!CreateRenderer()) return false;
  }
  return CreateTexture();
}

TPixelFormat TSdlVideoOutput::PixelFormat() const {
  return PixelFormatOf(FFormat);
}

bool TSdlVideoOutput::Present(const TSurface& back, bool wait) {
  if (FTexture == nullptr && !Restore(false)) return false;
  const SDL_Surface* surface = SdlSurface(back);
  // A failed upload or copy means the renderer lost its objects: the frame is skipped.
  if (SDL_UpdateTexture(FTexture.get(), nullptr, surface->pixels, surface->pitch) != 0 ||
      SDL_RenderCopy(FRenderer.get(), FTexture.get(), nullptr, nullptr) != 0)
    return false;
  const bool paced = wait && FPacing && FHasDisplay;
  if (paced) FPacer.Wait();
  const std::int64_t submitted = NowNs();
  // SDL 2 reports nothing from a present; a lost device shows itself as a reset event.
  SDL_RenderPresent(FRenderer.get());
  ++FPresents;
  if (!wait) return true;
  const std::int64_t now = NowNs();
  if (FRecord && FLastSubmit != 0) FIntervals.push_back(submitted - FLastSubmit);
  FLastSubmit = submitted;
  if (FLastPresent != 0) {
    const std::int64_t interval = now - FLastPresent;
    if (FRecord) FReturnIntervals.push_back(interval);
    // A renderer that claims vsync but returns much faster than the refresh does not wait:
    // pace it ourselves from now on.
    if (!FPacing && FProbe.Add(interval)) {
      FPacing = true;
      FPacer.Reset();
    }
  }
  FLastPresent = now;
  return true;
}
