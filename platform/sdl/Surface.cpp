#include "platform/sdl/Surface.h"

#include <SDL.h>

#include <vector>

#include "platform/DIB.h"

namespace {

class TSdlSurface final : public TSurface {
 public:
  explicit TSdlSurface(TSdlSurfacePtr surface) : FSurface(std::move(surface)) {}

  int Width() const override { return FSurface->w; }
  int Height() const override { return FSurface->h; }
  TPixelFormat Format() const override { return PixelFormatOf(FSurface->format->format); }

  void Fill(std::uint32_t pixel) override {
    SdlCheck(SDL_FillRect(FSurface.get(), nullptr, pixel), "Cannot fill a surface");
  }

  TRGB Pixel(int x, int y) const override {
    const SDL_Surface* s = FSurface.get();
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return {0, 0, 0};
    const int bpp = s->format->BytesPerPixel;
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * bpp;
    std::uint32_t value = 0;
    switch (bpp) {
      case 1:
        value = *p;
        break;
      case 2:
        value = *reinterpret_cast<const std::uint16_t*>(p);
        break;
      case 3:
        value = p[0] | (p[1] << 8) | (p[2] << 16);
        break;
      default:
        value = *reinterpret_cast<const std::uint32_t*>(p);
        break;
    }
    TRGB c{};
    SDL_GetRGB(value, s->format, &c.R, &c.G, &c.B);
    return c;
  }

  void Draw(const TSurface& source, int sourceX, int sourceY, int width, int height, int x,
            int y) override {
    SDL_Rect from{sourceX, sourceY, width, height};
    // SDL clips the copy to the destination, which also trims the source for negative places.
    SDL_Rect to{x, y, width, height};
    SdlCheck(SDL_BlitSurface(SdlSurface(source), &from, FSurface.get(), &to),
             "Cannot draw on a surface");
  }

  bool SaveToBMP(const std::string& fileName) const override {
    const TSdlSurfacePtr rgb(SDL_ConvertSurfaceFormat(FSurface.get(), SDL_PIXELFORMAT_BGR24, 0));
    return rgb != nullptr && SDL_SaveBMP(rgb.get(), fileName.c_str()) == 0;
  }

  SDL_Surface* Sdl() const { return FSurface.get(); }

 private:
  TSdlSurfacePtr FSurface;
};

}  // namespace

std::uint32_t SdlPixelFormat(const TPixelFormat& f) {
  return SDL_MasksToPixelFormatEnum(f.BitsPerPixel, f.RMask, f.GMask, f.BMask, f.AMask);
}

TPixelFormat PixelFormatOf(std::uint32_t sdlFormat) {
  TPixelFormat f;
  if (SDL_PixelFormatEnumToMasks(sdlFormat, &f.BitsPerPixel, &f.RMask, &f.GMask, &f.BMask,
                                 &f.AMask) != SDL_TRUE)
    return {};
  return f;
}

std::unique_ptr<TSurface> WrapSdlSurface(TSdlSurfacePtr surface) {
  return std::make_unique<TSdlSurface>(std::move(surface));
}

SDL_Surface* SdlSurface(const TSurface& surface) {
  return static_cast<const TSdlSurface&>(surface).Sdl();
}

std::unique_ptr<TSurface> CreateSurface(int width, int height, const TPixelFormat& format) {
  const std::uint32_t code = SdlPixelFormat(format);
  if (code == SDL_PIXELFORMAT_UNKNOWN) return nullptr;
  TSdlSurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(code), code));
  if (s == nullptr) return nullptr;
  return WrapSdlSurface(std::move(s));
}

std::unique_ptr<TSurface> CreatePictureSurface(const TDIB& picture, const TPixelFormat& format,
                                               const TRGB* key) {
  const std::uint32_t code = SdlPixelFormat(format);
  if (code == SDL_PIXELFORMAT_UNKNOWN || picture.Empty()) return nullptr;
  const int w = picture.Width(), h = picture.Height();
  const TSdlSurfacePtr indexed(SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8));
  if (indexed == nullptr) return nullptr;
  const std::vector<std::uint32_t>& palette = picture.Palette();
  std::vector<SDL_Color> colors(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i)
    colors[i] = SDL_Color{static_cast<Uint8>(palette[i] >> 16), static_cast<Uint8>(palette[i] >> 8),
                          static_cast<Uint8>(palette[i]), SDL_ALPHA_OPAQUE};
  if (SDL_SetPaletteColors(indexed->format->palette, colors.data(), 0,
                           static_cast<int>(colors.size())) != 0)
    return nullptr;
  for (int y = 0; y < h; ++y) {
    auto* row =
        static_cast<Uint8*>(indexed->pixels) + static_cast<std::ptrdiff_t>(y) * indexed->pitch;
    for (int x = 0; x < w; ++x) row[x] = picture.PixelIndex(x, y);
  }
  // Converted once here, so that every draw is a plain keyed copy in the display's format.
  TSdlSurfacePtr copy(SDL_ConvertSurfaceFormat(indexed.get(), code, 0));
  if (copy == nullptr) return nullptr;
  if (SDL_SetSurfaceBlendMode(copy.get(), SDL_BLENDMODE_NONE) != 0) return nullptr;
  if (key != nullptr) {
    // The key is the transparent colour as this format stores it, so that palette slots
    // holding the same colour all vanish, and a 16-bit format compares its own values.
    const Uint32 pixel = SDL_MapRGB(copy->format, key->R, key->G, key->B);
    if (SDL_SetColorKey(copy.get(), SDL_TRUE, pixel) != 0) return nullptr;
    // Run-length coding only speeds the keyed copies up; without it they are merely slower.
    SDL_SetSurfaceRLE(copy.get(), 1);
  }
  return WrapSdlSurface(std::move(copy));
}
