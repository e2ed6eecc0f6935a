// Whole-factor enlargement of the frame on the desktop: the factor a desktop's scale setting
// asks for, the factor that fits, where the frame goes in a larger window, and the enlarged
// copy itself (every pixel a block of identical pixels).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sdl/Scaling.h"

namespace {

TEST(Scaling, DesktopSettingsAndTheirScale) {
  struct TCase {
    const char* GdkScale;
    std::string Resources;
    std::optional<double> Scale;
  };
  const TCase cases[] = {
      {nullptr, "", std::nullopt},
      {nullptr, "Xft.dpi:\t192\n", 2.0},
      {nullptr, "Xcursor.size:\t48\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {nullptr, "Xft.dpi: 120", 1.25},
      {nullptr, "Xft.dpi:\tlarge\n", std::nullopt},
      {nullptr, "Xft.dpi:\t0\n", std::nullopt},
      {nullptr, "Xft.dpis:\t192\nXft.dpi2:\t192\n", std::nullopt},
      // GDK_SCALE, a whole number, comes before what Xft.dpi says.
      {"2", "", 2.0},
      {"1", "Xft.dpi:\t192\n", 1.0},
      {"3", "Xft.dpi:\t96\n", 3.0},
      {"1.5", "Xft.dpi:\t192\n", 2.0},
      {"", "Xft.dpi:\t192\n", 2.0},
      {"x", "", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.GdkScale ? c.GdkScale : "(unset)") + " / " + c.Resources);
    EXPECT_EQ(DesktopScaleSetting(c.GdkScale, c.Resources), c.Scale);
  }
}

TEST(Scaling, WholeFactorIsTheLargestNotAboveTheScaleAndAQuarter) {
  const std::pair<double, int> cases[] = {{0.5, 1}, {1.0, 1}, {1.5, 1},  {1.74, 1}, {1.75, 2},
                                          {2.0, 2}, {2.5, 2}, {2.75, 3}, {3.0, 3},  {1e9, 100}};
  for (const auto& [scale, factor] : cases) EXPECT_EQ(WholeFactor(scale), factor) << scale;
}

TEST(Scaling, FittingFactorKeepsTheWindowOnTheScreen) {
  EXPECT_EQ(FittingFactor(2, 480, 584, 2560, 1600), 2);
  EXPECT_EQ(FittingFactor(3, 480, 584, 2560, 1600), 2);
  EXPECT_EQ(FittingFactor(2, 480, 584, 1920, 1080), 1);
  EXPECT_EQ(FittingFactor(3, 480, 584, 3840, 2160), 3);
  EXPECT_EQ(FittingFactor(4, 480, 584, 3840, 2160), 3);
  EXPECT_EQ(FittingFactor(2, 480, 584, 400, 400), 1);
}

TEST(Scaling, TheFrameIsCentredAtTheLargestFactorThatFits) {
  struct TCase {
    int OutWidth, OutHeight;
    TPlacement Want;
  };
  const TCase cases[] = {
      {480, 584, {1, 0, 0, true}},        {960, 1168, {2, 0, 0, true}},
      {1280, 1024, {1, 400, 220, false}}, {1920, 1080, {1, 720, 248, false}},
      {3840, 2160, {3, 1200, 204, false}}, {961, 1168, {2, 0, 0, false}},
      {300, 300, {1, 0, 0, true}},
  };
  for (const TCase& c : cases) {
    const TPlacement p = PlaceFrame(480, 584, c.OutWidth, c.OutHeight);
    EXPECT_EQ(p.Factor, c.Want.Factor) << c.OutWidth << "x" << c.OutHeight;
    EXPECT_EQ(p.X, c.Want.X) << c.OutWidth << "x" << c.OutHeight;
    EXPECT_EQ(p.Y, c.Want.Y) << c.OutWidth << "x" << c.OutHeight;
    EXPECT_EQ(p.Covers, c.Want.Covers) << c.OutWidth << "x" << c.OutHeight;
  }
}

std::uint32_t Pixel(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                y * s->pitch)[x];
}

// A 7 by 5 surface whose every pixel has a colour of its own, copied enlarged at each factor, in
// the same format and in another: each source pixel becomes its block, and nothing outside the
// copied area changes.
TEST(Scaling, EnlargedCopyRepeatsEveryPixel) {
  for (const Uint32 targetFormat : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888}) {
    for (int factor = 1; factor <= 3; ++factor) {
      SCOPED_TRACE("factor " + std::to_string(factor) + ", " + SDL_GetPixelFormatName(targetFormat));
      SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_RGB888);
      SDL_Surface* target =
          SDL_CreateRGBSurfaceWithFormat(0, 7 * factor + 10, 5 * factor + 9, 32, targetFormat);
      ASSERT_NE(source, nullptr);
      ASSERT_NE(target, nullptr);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
          const SDL_Rect pixel{x, y, 1, 1};
          SDL_FillRect(source, &pixel, SDL_MapRGB(source->format, 10 + x * 30, 20 + y * 40, 200));
        }
      const Uint32 ground = SDL_MapRGB(target->format, 1, 2, 3);
      SDL_FillRect(target, nullptr, ground);
      const SDL_Rect area{2, 1, 4, 3};
      ASSERT_TRUE(CopyEnlarged(source, area, target, factor, 5, 4));
      for (int y = 0; y < target->h; ++y)
        for (int x = 0; x < target->w; ++x) {
          const int sx = (x - 5) / factor, sy = (y - 4) / factor;
          const bool inside = x >= 5 && y >= 4 && sx >= area.x && sx < area.x + area.w &&
                              sy >= area.y && sy < area.y + area.h;
          const Uint32 want =
              inside ? SDL_MapRGB(target->format, 10 + sx * 30, 20 + sy * 40, 200) : ground;
          ASSERT_EQ(Pixel(target, x, y), want) << "at " << x << "," << y;
        }
      SDL_FreeSurface(source);
      SDL_FreeSurface(target);
    }
  }
}

// Whether the window already shows an area, as the present asks before sending a frame drawn
// again: true just after the enlarged copy, false once any pixel of any block differs (the last
// one of a block too), in another format (whose bytes the copy converts) and where the enlarged
// area would leave the target.
TEST(Scaling, AnAreaIsShownOnlyWhenEveryPixelOfEveryBlockHoldsIt) {
  for (int factor = 1; factor <= 3; ++factor) {
    SCOPED_TRACE("factor " + std::to_string(factor));
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_RGB888);
    const int width = 7 * factor + 10, height = 5 * factor + 9;
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* other =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const SDL_Rect pixel{x, y, 1, 1};
        SDL_FillRect(source, &pixel, SDL_MapRGB(source->format, 10 + x * 30, 20 + y * 40, 200));
      }
    const SDL_Rect area{2, 1, 4, 3};
    ASSERT_TRUE(CopyEnlarged(source, area, target, factor, 5, 4));
    ASSERT_TRUE(CopyEnlarged(source, area, other, factor, 5, 4));
    EXPECT_TRUE(ShowsEnlarged(source, area, target, factor, 5, 4));
    EXPECT_FALSE(ShowsEnlarged(source, area, other, factor, 5, 4)) << "another format";
    // The last pixel of the last block of the area.
    const int x = 5 + (area.x + area.w) * factor - 1, y = 4 + (area.y + area.h) * factor - 1;
    const Uint32 kept = Pixel(target, x, y);
    const SDL_Rect last{x, y, 1, 1};
    SDL_FillRect(target, &last, kept ^ 0x000100);
    EXPECT_FALSE(ShowsEnlarged(source, area, target, factor, 5, 4)) << "one pixel changed";
    SDL_FillRect(target, &last, kept);
    EXPECT_TRUE(ShowsEnlarged(source, area, target, factor, 5, 4));
    EXPECT_FALSE(ShowsEnlarged(source, area, target, factor, target->w - 3 * factor, 4))
        << "beyond the target's right edge";
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
    SDL_FreeSurface(other);
  }
}

}  // namespace
