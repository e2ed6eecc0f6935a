#pragma once
// The program icon: a 32 by 32 image with alpha read from its .ico bytes.
#include <cstdint>
#include <span>

struct SDL_Surface;

// An ARGB8888 surface of the icon's 32-bit image, or nullptr when the bytes are not such an
// icon. The caller frees it.
SDL_Surface* CreateIconSurface(std::span<const std::uint8_t> icoBytes);
