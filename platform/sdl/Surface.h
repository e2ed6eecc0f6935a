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
