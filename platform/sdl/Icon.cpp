/*
 * Turns the first image of an icon file held in memory into an ARGB surface. It walks from the
 * directory to its first entry, then to the bitmap header and the pixel rows, checking each size
 * before reading what depends on it. Anything but an uncompressed 32-bit image of at most 256 by
 * 256 gives null.
 */
#include "platform/sdl/Icon.h"

#include <SDL.h>

#include <cstddef>

namespace {

// Little-endian: bytes 34 12 (hex) read as 0x1234. The caller must have checked that the bytes
// exist.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

constexpr std::size_t DirSize = 6;
constexpr std::size_t EntrySize = 16;
constexpr std::size_t InfoSize = 40;

}  // namespace

TSdlSurfacePtr CreateIconSurface(std::span<const std::uint8_t> ico) {
  if (ico.size() < DirSize + EntrySize) return nullptr;
  // Reserved word 0, type 1 for an icon, and at least one image.
  if (U16(ico, 0) != 0 || U16(ico, 2) != 1 || U16(ico, 4) < 1) return nullptr;

  // The first image is the one the program carries; an entry's size byte 0 means 256.
  const std::size_t entry = DirSize;
  const std::uint32_t bytesInRes = U32(ico, entry + 8);
  const std::uint32_t offset = U32(ico, entry + 12);
  // The offset is tested first so that the subtraction cannot wrap below zero. In a 100-byte file,
  // offset 60 leaves 40 bytes, so an entry claiming 50 is refused.
  if (offset > ico.size() || bytesInRes > ico.size() - offset || bytesInRes < InfoSize)
    return nullptr;
  const std::span<const std::uint8_t> image = ico.subspan(offset, bytesInRes);

  if (U32(image, 0) != InfoSize) return nullptr;
  const auto width = static_cast<std::int32_t>(U32(image, 4));
  const auto doubledHeight = static_cast<std::int32_t>(U32(image, 8));
  // One plane, 32 bits per pixel, no compression.
  if (U16(image, 12) != 1 || U16(image, 14) != 32 || U32(image, 16) != 0) return nullptr;
  // The stored height counts the colour rows and the mask rows.
  if (width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
      doubledHeight / 2 > 256)
    return nullptr;
  const int height = doubledHeight / 2;

  const std::size_t colorBytes = static_cast<std::size_t>(width) * height * 4;
  // Only the colour rows must be present; the mask is not read.
  if (colorBytes > image.size() - InfoSize) return nullptr;
  const std::uint8_t* rows = image.data() + InfoSize;

  TSdlSurfacePtr surface(
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (surface == nullptr) return nullptr;
  // The alpha channel carries the shape; the AND mask only matters to displays without it.
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom up: with a height of 32, y = 0 reads stored row 31.
    const std::uint8_t* src = rows + static_cast<std::size_t>(height - 1 - y) * width * 4;
    auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                 static_cast<std::size_t>(y) * surface->pitch);
    // Bytes come as blue, green, red, alpha: 10 20 30 FF (hex) becomes 0xFF302010.
    for (int x = 0; x < width; ++x, src += 4)
      dst[x] = static_cast<std::uint32_t>(src[3]) << 24 | static_cast<std::uint32_t>(src[2]) << 16 |
               static_cast<std::uint32_t>(src[1]) << 8 | src[0];
  }
  return surface;
}
