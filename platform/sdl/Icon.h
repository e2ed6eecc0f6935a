#pragma once
// The program icon: a 32 by 32 image with alpha read from its .ico bytes.
#include <cstdint>
#include <span>

#include "platform/sdl/Sdl.h"

// An ARGB8888 surface of the icon's 32-bit image, or null when the bytes are not such an icon.
TSdlSurfacePtr CreateIconSurface(std::span<const std::uint8_t> icoBytes);
