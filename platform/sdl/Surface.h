#pragma once
// The SDL surfaces behind TSurface, and the bridge between pixel formats and SDL's codes.
#include <cstdint>
#include <memory>

#include "platform/Surface.h"
#include "platform/sdl/Sdl.h"

// SDL's code for the format; SDL_PIXELFORMAT_UNKNOWN when SDL has none for it.
std::uint32_t SdlPixelFormat(const TPixelFormat& format);
// The format of an SDL code; all zero for SDL_PIXELFORMAT_UNKNOWN or a format without masks.
TPixelFormat PixelFormatOf(std::uint32_t sdlFormat);

// A surface of this backend owning `surface` (which must not be null).
std::unique_ptr<TSurface> WrapSdlSurface(TSdlSurfacePtr surface);
// The SDL surface behind a surface of this backend (every TSurface here is one).
SDL_Surface* SdlSurface(const TSurface& surface);
