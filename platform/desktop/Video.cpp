#include "platform/desktop/Video.h"

#include <SDL.h>

#include <cstring>

#include "platform/GpuDevice.h"
#include "platform/System.h"
#include "platform/sdl/Scaling.h"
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
bool HeadlessDriver(const std::string& driver) {
  return driver == "dummy" || driver == "offscreen";
}

std::int64_t NowNs() {
  return SteadyPacingClock().Now();
}
}  // namespace

TVideoFacts GatherVideoFacts() {
  TVideoFacts facts;
  if (const char* driver = SDL_GetCurrentVideoDriver()) facts.VideoDriver = driver;
  if (const char* render = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) facts.RenderDriver = render;
  // A renderer the user named decides alone: the system is not asked.
  if (facts.RenderDriver.empty()) facts.GpuDevice = GpuDevicePresent();
  return facts;
}

TPresentPath ChoosePresentPath(const TVideoFacts& facts) {
  if (HeadlessDriver(facts.VideoDriver)) return TPresentPath::ppWindowSurface;
  if (!facts.RenderDriver.empty())
    return SDL_strcasecmp(facts.RenderDriver.c_str(), "software") == 0
               ? TPresentPath::ppWindowSurface
               : TPresentPath::ppRenderer;
  return facts.GpuDevice ? TPresentPath::ppRenderer : TPresentPath::ppWindowSurface;
}

std::unique_ptr<TVideoOutput> CreateVideoOutput(TPlatformWindow& window, int width, int height) {
  return std::make_unique<TSdlVideoOutput>(window, width, height);
}

void ShowPointer(bool visible) {
  // Only the look of the pointer depends on it: a refusal is not worth an error box.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

TSdlVideoOutput::TSdlVideoOutput(TPlatformWindow& window, int width, int height,
                                 const TVideoFacts& facts)
    : FWindow(window),
      FWidth(width),
      FHeight(height),
      FHasDisplay(!HeadlessDriver(facts.VideoDriver)) {
  SDL_Window* w = SdlWindow(window).Sdl();
  const std::int64_t period = DisplayPeriodNs(w);
  FPacer = TFramePacer(period);
  FProbe = TVsyncProbe(period);
  FWindowId = SDL_GetWindowID(w);
  SDL_AddEventWatch(&TSdlVideoOutput::SizeWatch, this);
  const bool ready = (ChoosePresentPath(facts) == TPresentPath::ppRenderer && CreateRenderer() &&
                      CreateTexture()) ||
                     UseWindowSurface();
  if (!ready) {
    const std::string why = SDL_GetError();
    SDL_DelEventWatch(&TSdlVideoOutput::SizeWatch, this);
    FTexture.reset();
    FRenderer.reset();
    throw Exception("Cannot set up drawing: " + why);
  }
}

TSdlVideoOutput::~TSdlVideoOutput() {
  // A back surface that outlives this output keeps its frame, in its own memory.
  FLoan.Return();
  SDL_DelEventWatch(&TSdlVideoOutput::SizeWatch, this);
}

int TSdlVideoOutput::SizeWatch(void* self, SDL_Event* e) {
  // A new size makes SDL drop the window's surface, to make another without our frame in it
  // on the next request. Watched as SDL sends it, not when the queue gets to it, which may be
  // after the next present. Only the window's own thread sends its window events.
  auto* output = static_cast<TSdlVideoOutput*>(self);
  if (e->type != SDL_WINDOWEVENT || e->window.windowID != output->FWindowId) return 1;
  // The old pixels still live as SDL tells of the new size, and as it hides a window it is
  // about to destroy or make anew: a back surface drawing in them takes them back now.
  const bool sized = e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
  if (sized || e->window.event == SDL_WINDOWEVENT_HIDDEN) output->FLoan.Return();
  if (sized) output->FWholeFrame = true;
  return 1;
}

bool TSdlVideoOutput::CreateRenderer() {
  SDL_Window* w = SdlWindow(FWindow).Sdl();
  // SDL may make the window anew for a renderer, and its surface with it.
  FLoan.Return();
  // SDL makes no second renderer for a window that still has one: after a device reset the
  // old one goes first.
  FTexture.reset();
  FRenderer.reset();
  FRenderer.reset(SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (FRenderer == nullptr) return false;
  SDL_RendererInfo info{};
  // A renderer that cannot say what it is cannot be trusted to wait either.
  bool software =
      SDL_GetRendererInfo(FRenderer.get(), &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // A render node is no promise of a GPU behind the display (a virtual adapter, a display
  // server of its own without one): a GL renderer on a software rasteriser is not used.
  if (!software && std::strncmp(info.name, "opengl", 6) == 0) {
    using GetStringFn = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned glRenderer = 0x1F01;
    software =
        getString == nullptr || IsSoftwareGl(reinterpret_cast<const char*>(getString(glRenderer)));
  }
  if (software) {
    FRenderer.reset();
    return false;
  }
  FFormat = SDL_GetWindowPixelFormat(w);
  if (FFormat == SDL_PIXELFORMAT_UNKNOWN) FFormat = SDL_PIXELFORMAT_RGB888;
  FPath = TPresentPath::ppRenderer;
  FDisplayWait = false;
  FRendererName = info.name;
  FTrustVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  // Until presents are seen to wait, pace them ourselves; a claimed vsync is checked below.
  FPacing = !FTrustVsync;
  FProbe.Restart();
  return true;
}

bool TSdlVideoOutput::CreateTexture() {
  FTexture.reset();
  FTexture.reset(
      SDL_CreateTexture(FRenderer.get(), FFormat, SDL_TEXTUREACCESS_STREAMING, FWidth, FHeight));
  // Enlarged, every pixel of the frame stays a block of one colour.
  if (FTexture != nullptr) SDL_SetTextureScaleMode(FTexture.get(), SDL_ScaleModeNearest);
  return FTexture != nullptr;
}

bool TSdlVideoOutput::UseWindowSurface() {
  FLoan.Return();
  FTexture.reset();
  FRenderer.reset();
  // EnsureVideo has asked SDL for the window system's own frame buffer (shared memory under X):
  // without SDL_HINT_FRAMEBUFFER_ACCELERATION "0" SDL would put a renderer of its own, OpenGL
  // again, behind the window's surface.
  const SDL_Surface* target = SDL_GetWindowSurface(SdlWindow(FWindow).Sdl());
  if (target == nullptr) return false;
  FPath = TPresentPath::ppWindowSurface;
  FFormat = target->format->format;
  FRendererName = "window surface";
  FTrustVsync = false;
  // Where the system offers a wait for the display's refresh, the presents follow it, checked
  // as a renderer's vsync is; elsewhere, and should it not wait, they are paced here.
  FDisplayWait = FHasDisplay && DisplayRefreshWaitAvailable();
  FPacing = !FDisplayWait;
  FProbe.Restart();
  FTarget = nullptr;
  FWholeFrame = true;
  return true;
}

bool TSdlVideoOutput::Restore(bool deviceLost) {
  if (FPath == TPresentPath::ppWindowSurface) {
    FLoan.Return();
    FWholeFrame = true;
    FChangingRun = 0;
    return SDL_GetWindowSurface(SdlWindow(FWindow).Sdl()) != nullptr;
  }
  if (deviceLost || FRenderer == nullptr) {
    // A renderer that cannot be made again leaves the window surface, which always works.
    if (!CreateRenderer()) return UseWindowSurface();
  }
  return CreateTexture();
}

TPixelFormat TSdlVideoOutput::PixelFormat() const {
  return PixelFormatOf(FFormat);
}

bool TSdlVideoOutput::CopyToWindow(const TSurface& back, bool whole) {
  // Never with a back surface drawing in the window: asking for the window's surface may free
  // its pixels. (Present has taken them back already; this makes sure.)
  FLoan.Return();
  // Taken every time, so that what changed is counted from this frame on whichever way it goes.
  SDL_Rect area = TakeChangedArea(back);
  FChangedPixels = std::int64_t{area.w} * area.h;
  FDiffered = false;
  SDL_Surface* target = SDL_GetWindowSurface(SdlWindow(FWindow).Sdl());
  SDL_Surface* source = SdlSurface(back);
  if (target == nullptr) {
    FWholeFrame = true;
    return false;
  }
  // SDL hands out another surface after a new size (usually after a size-changed event,
  // which marks the whole frame too): it holds nothing of ours yet.
  FWholeUpdate = whole || FWholeFrame || target != FTarget || target->w != FTargetWidth ||
                 target->h != FTargetHeight;
  if (FWholeUpdate) area = SDL_Rect{0, 0, source->w, source->h};
  // A window larger than the frame (a desktop that scales its programs, the whole screen) shows
  // it enlarged by a whole factor and centred, on black.
  const TPlacement at = PlaceFrame(source->w, source->h, target->w, target->h);
  // Drawn again as it was (the title, every frame): the window holds this frame already.
  if (!FWholeUpdate && area.w > 0 && area.h > 0) {
    if (ShowsEnlarged(source, area, target, at.Factor, at.X, at.Y))
      area = SDL_Rect{0, 0, 0, 0};
    else
      FDiffered = true;
  }
  FUpdateX = at.X + area.x * at.Factor;
  FUpdateY = at.Y + area.y * at.Factor;
  FUpdateWidth = area.w * at.Factor;
  FUpdateHeight = area.h * at.Factor;
  // Marked until the copy has gone through: a failed one leaves the window's surface in doubt.
  FWholeFrame = true;
  FTarget = target;
  FTargetWidth = target->w;
  FTargetHeight = target->h;
  if (FWholeUpdate && !at.Covers &&
      SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0)) != 0)
    return false;
  if (area.w > 0 && area.h > 0) {
    // A plain copy, row by row: the back surface is in the target's format (SDL converts,
    // should a new surface come in another) and, should that format have alpha bits, is not
    // blended over the old frame.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetSurfaceBlendMode(source, &mode) != 0 ||
        (mode != SDL_BLENDMODE_NONE && SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE) != 0))
      return false;
    if (!CopyEnlarged(source, area, target, at.Factor, at.X, at.Y)) return false;
  }
  FWholeFrame = false;
  return true;
}

void TSdlVideoOutput::MarkDrawnInWindow(const TSurface& back, bool whole) {
  // The window's surface is still the one lent (anything that could replace it has taken it
  // back) and holds the frame: nothing to copy, nothing that can fail.
  SDL_Rect area = TakeChangedArea(back);
  FChangedPixels = std::int64_t{area.w} * area.h;
  FDiffered = false;
  FWholeUpdate = whole || FWholeFrame;
  if (FWholeUpdate) area = SDL_Rect{0, 0, FWidth, FHeight};
  FUpdateX = area.x;
  FUpdateY = area.y;
  FUpdateWidth = area.w;
  FUpdateHeight = area.h;
  FWholeFrame = false;
}

void TSdlVideoOutput::FollowFrames(const TSurface& back) {
  const bool much = 2 * FChangedPixels >= std::int64_t{FWidth} * FHeight;
  if (FLoan.Borrower() != nullptr) {
    if (!much) {
      FLoan.Return();
      FChangingRun = 0;
    } else if (++FFramesInWindow >= ProbeFrames) {
      // One frame copied and compared: should it differ as much, the next goes back.
      FLoan.Return();
      FChangingRun = LendAfter - 1;
    }
    return;
  }
  FChangingRun = much && FDiffered ? FChangingRun + 1 : 0;
  if (FChangingRun < LendAfter || FWholeFrame || FTarget == nullptr) return;
  // Only a window surface of the frame's own size, at its place, and only while SDL tells of
  // every change to it through the events watched here: shown (SDL hides a window before it
  // destroys or remakes it), with window events on and no filter that could drop them.
  SDL_Window* w = SdlWindow(FWindow).Sdl();
  SDL_EventFilter filter = nullptr;
  void* filterData = nullptr;
  if (FTarget->w != FWidth || FTarget->h != FHeight ||
      (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) == 0 ||
      SDL_EventState(SDL_WINDOWEVENT, SDL_QUERY) != SDL_ENABLE ||
      SDL_GetEventFilter(&filter, &filterData) == SDL_TRUE)
    return;
  if (FLoan.Lend(back, FTarget)) FFramesInWindow = 0;
}

bool TSdlVideoOutput::PresentToRenderer(const TSurface& back) {
  if (FTexture == nullptr && !Restore(false)) return false;
  if (FPath != TPresentPath::ppRenderer) return CopyToWindow(back, true);
  const SDL_Surface* surface = SdlSurface(back);
  int outWidth = 0, outHeight = 0;
  if (SDL_GetRendererOutputSize(FRenderer.get(), &outWidth, &outHeight) != 0) return false;
  const TPlacement at = PlaceFrame(FWidth, FHeight, outWidth, outHeight);
  const SDL_Rect to{at.X, at.Y, FWidth * at.Factor, FHeight * at.Factor};
  // A failed upload, clear or copy means the renderer lost its objects: the frame is skipped.
  return SDL_UpdateTexture(FTexture.get(), nullptr, surface->pixels, surface->pitch) == 0 &&
         (at.Covers || (SDL_SetRenderDrawColor(FRenderer.get(), 0, 0, 0, 255) == 0 &&
                        SDL_RenderClear(FRenderer.get()) == 0)) &&
         SDL_RenderCopy(FRenderer.get(), FTexture.get(), nullptr, &to) == 0;
}

bool TSdlVideoOutput::Present(const TSurface& back, bool wait) {
  // Another back surface than the last one: the window holds that one's frame, not this one's,
  // and that one, should it draw in the window, goes back to its own memory.
  if (&back != FLastBack) {
    FLoan.Return();
    FWholeFrame = true;
    FChangingRun = 0;
    FLastBack = &back;
  }
  bool ready = true;
  if (FPath == TPresentPath::ppRenderer)
    ready = PresentToRenderer(back);
  else if (FLoan.Borrower() == &back)
    MarkDrawnInWindow(back, !wait);
  else
    ready = CopyToWindow(back, !wait);
  if (!ready) return false;
  const bool paced = wait && FPacing && FHasDisplay;
  if (paced) FPacer.Wait();
  const std::int64_t submitted = NowNs();
  if (FPath == TPresentPath::ppRenderer) {
    // SDL 2 reports nothing from a present; a lost device shows itself as a reset event.
    SDL_RenderPresent(FRenderer.get());
  } else {
    // The window keeps what it was given before, or asks for all of it again (an exposed
    // window is repainted whole): only the changed part goes to the window system.
    // With nothing new and our own pacing, nothing goes to the window system at all (SDL would
    // still wait for the display server's answer); the system's own wait needs its call.
    SDL_Window* w = SdlWindow(FWindow).Sdl();
    const SDL_Rect area{FUpdateX, FUpdateY, FUpdateWidth, FUpdateHeight};
    const bool some = area.w > 0 && area.h > 0;
    const bool send = FWholeUpdate || some || !FPacing;
    if (send && (FWholeUpdate ? SDL_UpdateWindowSurface(w)
                              : SDL_UpdateWindowSurfaceRects(w, &area, some ? 1 : 0)) != 0) {
      // The window system refused the frame: it goes again whole with the next one.
      FWholeFrame = true;
      return false;
    }
    if (wait) FollowFrames(back);
    if (FLoan.Borrower() != nullptr) FinishWindowUpdate();
    if (wait && FDisplayWait && !FPacing && !WaitForDisplayRefresh()) {
      FDisplayWait = false;
      FPacing = true;
      FPacer.Reset();
    }
  }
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
