// The SDL backend's surfaces: a whole picture that fits on its target is drawn by the backend's
// own copy of the picture's runs, which must leave exactly the bytes SDL's colour-keyed blit
// leaves, at every place and in every format; a fill after draws clears only what they
// touched, which must leave what a whole fill leaves; and what changed since the last look
// always lies inside the area the surface reports.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/DIB.h"
#include "platform/Resources.h"
#include "platform/Surface.h"
#include "platform/sdl/Surface.h"

namespace {

struct TFormatCase {
  TPixelFormat Format;
  const char* Name;
};
void PrintTo(const TFormatCase& c, std::ostream* os) {
  *os << c.Name;
}

struct TPictureFile {
  const char* Name;
  TRGB Key;
};
const TPictureFile PictureFiles[] = {
    {"Enemy.bmp", {255, 255, 255}},
    {"Player.bmp", {0, 0, 0}},
    {"Bullet.bmp", {0, 0, 0}},
    {"BulletEx.bmp", {0, 0, 0}},
};

// A plain SDL surface holding the same bytes as `s`.
TSdlSurfacePtr CopyOf(const SDL_Surface* s) {
  TSdlSurfacePtr copy(
      SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, s->format->BitsPerPixel, s->format->format));
  for (int y = 0; y < s->h; ++y)
    std::memcpy(static_cast<std::uint8_t*>(copy->pixels) + y * copy->pitch,
                static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch,
                s->w * s->format->BytesPerPixel);
  return copy;
}

// The first place where two surfaces' bytes differ, as "x,y", or empty.
std::string FirstDifference(const SDL_Surface* a, const SDL_Surface* b) {
  const int bpp = a->format->BytesPerPixel;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (std::memcmp(static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch + x * bpp,
                      static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch + x * bpp,
                      bpp) != 0)
        return std::to_string(x) + "," + std::to_string(y);
  return {};
}

constexpr int Width = 27, Height = 23;

class SurfaceTest : public ::testing::TestWithParam<TFormatCase> {
 protected:
  SurfaceTest() {
    for (const TPictureFile& f : PictureFiles) {
      TDIB dib;
      dib.LoadFromBytes(FindResource(f.Name));
      Pictures.push_back(CreatePictureSurface(dib, GetParam().Format, &f.Key));
    }
    // Two surfaces without a key, as text cells are drawn.
    Solid = CreateSurface(5, 3, GetParam().Format);
    Solid->Fill(Pixel(10, 200, 30));
    Wide = CreateSurface(Width + 6, 2, GetParam().Format);
    Wide->Fill(Pixel(200, 10, 90));
  }

  std::uint32_t Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    SDL_PixelFormat* f = SDL_AllocFormat(SdlPixelFormat(GetParam().Format));
    const std::uint32_t p = SDL_MapRGB(f, r, g, b);
    SDL_FreeFormat(f);
    return p;
  }

  std::vector<std::unique_ptr<TSurface>> Pictures;
  std::unique_ptr<TSurface> Solid, Wide;

  // The source a step draws: one of the four pictures, the solid block or the wide strip.
  const TSurface& Source(int i) const { return i < 4 ? *Pictures[i] : i == 4 ? *Solid : *Wide; }
};

TEST_P(SurfaceTest, PicturesLeaveTheBytesOfSdlsKeyedBlitAtEveryPlaceInsideAndAcrossEveryEdge) {
  // Two targets whose rows differ in length, drawn on in turn, and each picture drawn as an
  // area that is the whole picture and as the whole picture itself.
  const std::unique_ptr<TSurface> targets[] = {
      CreateSurface(Width, Height, GetParam().Format),
      CreateSurface(Width + 13, Height, GetParam().Format)};
  for (const std::unique_ptr<TSurface>& target : targets) ASSERT_NE(target, nullptr);
  const std::uint32_t ground = Pixel(90, 60, 30);
  for (std::size_t i = 0; i < Pictures.size(); ++i) {
    ASSERT_NE(Pictures[i], nullptr) << PictureFiles[i].Name;
    SDL_Surface* picture = SdlSurface(*Pictures[i]);
    const int w = picture->w, h = picture->h;
    // Every place from wholly off the left or top to wholly off the right or bottom.
    for (int y = -h - 1; y <= Height + 1; ++y)
      for (int x = -w - 1; x <= Width + 14; ++x)
        for (const std::unique_ptr<TSurface>& target : targets)
          for (const bool whole : {false, true}) {
            target->Fill(ground);
            const TSdlSurfacePtr want = CopyOf(SdlSurface(*target));
            if (whole)
              target->DrawWhole(*Pictures[i], x, y);
            else
              target->Draw(*Pictures[i], 0, 0, w, h, x, y);
            SDL_Rect from{0, 0, w, h}, to{x, y, w, h};
            ASSERT_EQ(SDL_BlitSurface(picture, &from, want.get(), &to), 0) << SDL_GetError();
            ASSERT_EQ(FirstDifference(SdlSurface(*target), want.get()), "")
                << PictureFiles[i].Name << " at " << x << "," << y << " on a target "
                << target->Width() << " wide" << (whole ? ", drawn whole" : "");
          }
  }
}

TEST_P(SurfaceTest, PartOfAPictureIsDrawnAsSdlDrawsItEvenWhereTheWholeWouldFit) {
  const std::unique_ptr<TSurface> target = CreateSurface(Width, Height, GetParam().Format);
  const std::uint32_t ground = Pixel(90, 60, 30);
  SDL_Surface* enemy = SdlSurface(*Pictures[0]);
  const SDL_Rect parts[] = {{0, 0, 20, 19}, {1, 0, 19, 20}, {5, 5, 10, 10}, {0, 0, 1, 1}};
  for (const SDL_Rect& part : parts) {
    target->Fill(ground);
    const TSdlSurfacePtr want = CopyOf(SdlSurface(*target));
    target->Draw(*Pictures[0], part.x, part.y, part.w, part.h, 2, 1);
    SDL_Rect from = part, to{2, 1, part.w, part.h};
    ASSERT_EQ(SDL_BlitSurface(enemy, &from, want.get(), &to), 0);
    EXPECT_EQ(FirstDifference(SdlSurface(*target), want.get()), "")
        << part.x << "," << part.y << " " << part.w << "x" << part.h;
  }
}

// One step of a frame-like sequence: a fill, or a draw of one of the sources somewhere.
struct TStep {
  int Source;  // -1 fill with Colour; 0 to 3 a picture; 4 the solid block; 5 the wide strip
  int X, Y;
  std::uint32_t Colour;
};

// Frames of pictures and text-like blocks on a black ground with the odd fill of another
// colour and of black again, spread over the surface and across its edges; seeded.
std::vector<TStep> Steps(std::uint32_t other) {
  std::vector<TStep> steps;
  std::uint32_t seed = 12345u;
  auto next = [&seed](int below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((static_cast<std::uint64_t>(seed) * below) >> 32);
  };
  for (int frame = 0; frame < 60; ++frame) {
    const int kind = next(10);
    steps.push_back(TStep{-1, 0, 0, kind == 0 ? other : 0u});
    if (frame % 7 == 3) continue;  // a frame with nothing drawn
    const int draws = 1 + next(6);
    for (int d = 0; d < draws; ++d)
      steps.push_back(TStep{next(6), next(Width + 30) - 22, next(Height + 30) - 22, 0});
  }
  return steps;
}

TEST_P(SurfaceTest, FillsAfterDrawsLeaveWhatAWholeFillLeaves) {
  // The other colour once of unequal bytes and once white, whose bytes are all equal in some
  // formats (a byte-wise fill) and not in others.
  for (const std::uint32_t other : {Pixel(200, 100, 50), Pixel(255, 255, 255)}) {
    SCOPED_TRACE("other colour " + std::to_string(other));
    const std::unique_ptr<TSurface> surface = CreateSurface(Width, Height, GetParam().Format);
    const TSdlSurfacePtr want = CopyOf(SdlSurface(*surface));
    int n = 0;
    for (const TStep& step : Steps(other)) {
      ++n;
      if (step.Source < 0) {
        surface->Fill(step.Colour);
        ASSERT_EQ(SDL_FillRect(want.get(), nullptr, step.Colour), 0);
      } else {
        const TSurface& s = Source(step.Source);
        surface->Draw(s, 0, 0, s.Width(), s.Height(), step.X, step.Y);
        SDL_Rect from{0, 0, s.Width(), s.Height()}, to{step.X, step.Y, s.Width(), s.Height()};
        ASSERT_EQ(SDL_BlitSurface(SdlSurface(s), &from, want.get(), &to), 0);
      }
      ASSERT_EQ(FirstDifference(SdlSurface(*surface), want.get()), "") << "after step " << n;
    }
  }
}

TEST_P(SurfaceTest, EveryChangedPixelLiesInTheChangedAreaAndOnlyThatIsReported) {
  const std::unique_ptr<TSurface> surface = CreateSurface(Width, Height, GetParam().Format);
  SDL_Rect area = TakeChangedArea(*surface);
  EXPECT_TRUE(area.x == 0 && area.y == 0 && area.w == Width && area.h == Height)
      << "a new surface counts as changed all over";
  area = TakeChangedArea(*surface);
  EXPECT_TRUE(area.w <= 0 || area.h <= 0) << "nothing since the last look";

  const int bpp = SdlSurface(*surface)->format->BytesPerPixel;
  TSdlSurfacePtr before = CopyOf(SdlSurface(*surface));
  int n = 0;
  for (const TStep& step : Steps(Pixel(200, 100, 50))) {
    ++n;
    if (step.Source < 0) {
      // A frame ends: what it changed must lie inside the area reported for it.
      area = TakeChangedArea(*surface);
      const SDL_Surface* now = SdlSurface(*surface);
      for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
          const bool inside =
              x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
          if (inside) continue;
          ASSERT_EQ(
              std::memcmp(
                  static_cast<const std::uint8_t*>(now->pixels) + y * now->pitch + x * bpp,
                  static_cast<const std::uint8_t*>(before->pixels) + y * before->pitch + x * bpp,
                  bpp),
              0)
              << "pixel " << x << "," << y << " changed outside the area, before step " << n;
        }
      before = CopyOf(now);
      surface->Fill(step.Colour);
    } else {
      const TSurface& s = Source(step.Source);
      surface->Draw(s, 0, 0, s.Width(), s.Height(), step.X, step.Y);
    }
  }
}

TEST_P(SurfaceTest, AFrameThatRedrawsOnePictureReportsOnlyItsPlace) {
  const std::unique_ptr<TSurface> surface = CreateSurface(Width, Height, GetParam().Format);
  surface->Fill(0);
  TakeChangedArea(*surface);
  const auto expectArea = [&](SDL_Rect want, const char* what) {
    const SDL_Rect area = TakeChangedArea(*surface);
    EXPECT_TRUE(area.x == want.x && area.y == want.y && area.w == want.w && area.h == want.h)
        << what << ": " << area.x << "," << area.y << " " << area.w << "x" << area.h;
  };
  // The title's frames: cleared, then the same cell drawn at the same place.
  surface->Draw(*Pictures[2], 0, 0, 9, 9, 5, 4);
  expectArea({5, 4, 9, 9}, "first frame");
  surface->Fill(0);
  surface->Draw(*Pictures[2], 0, 0, 9, 9, 5, 4);
  expectArea({5, 4, 9, 9}, "the same frame again");
  surface->Fill(0);
  surface->Draw(*Pictures[2], 0, 0, 9, 9, -3, 20);
  expectArea({0, 4, 14, 19}, "moved across the corner");
  surface->Fill(0);
  expectArea({0, 20, 6, 3}, "cleared");
  surface->Fill(Pixel(0, 0, 255));
  expectArea({0, 0, Width, Height}, "another colour");
}

// A look at what changed can come in the middle of a frame (a repaint between two ticks that
// draw, a present between draws): the draws before it are reported by it, those after it by the
// next look, and the fill that follows still clears every one of them.
TEST_P(SurfaceTest, ALookInTheMiddleOfAFrameSplitsItsChangesAndTheNextFillClearsThemAll) {
  const std::unique_ptr<TSurface> surface = CreateSurface(Width, Height, GetParam().Format);
  const std::unique_ptr<TSurface> black = CreateSurface(Width, Height, GetParam().Format);
  black->Fill(0);
  surface->Fill(0);
  TakeChangedArea(*surface);
  const auto expectArea = [&](SDL_Rect want, const char* what) {
    const SDL_Rect area = TakeChangedArea(*surface);
    EXPECT_TRUE(area.x == want.x && area.y == want.y && area.w == want.w && area.h == want.h)
        << what << ": " << area.x << "," << area.y << " " << area.w << "x" << area.h;
  };
  surface->DrawWhole(*Pictures[3], 2, 3);
  expectArea({2, 3, 9, 9}, "the first draw");
  surface->DrawWhole(*Pictures[2], 15, 10);
  surface->Draw(*Solid, 0, 0, 5, 3, -2, 20);
  expectArea({0, 10, 24, 13}, "the draws after the first look");
  expectArea({0, 0, 0, 0}, "nothing since");
  surface->Fill(0);
  EXPECT_EQ(FirstDifference(SdlSurface(*surface), SdlSurface(*black)), "")
      << "the fill clears the draws on both sides of the looks";
  expectArea({0, 3, 24, 20}, "the fill, over everything drawn since the last one");
}

// A window's pixels lent to a surface: from then on it draws into them, leaving there exactly
// what it would have left in its own memory, whatever the window's row length; when they are
// taken back, its own memory holds them and the window's are no longer touched. A window
// that does not fit is refused and the surface draws on in its own memory. Either side may go
// first.
TEST_P(SurfaceTest, ASurfaceDrawingInAWindowsPixelsLeavesThereWhatItWouldLeaveInItsOwn) {
  const std::uint32_t code = SdlPixelFormat(GetParam().Format);
  const int bpp = SDL_BYTESPERPIXEL(code);
  // A window's surface the size of the frame, with rows as long as the frame's and with rows
  // longer (a system's framebuffer may pad them).
  for (const int padding : {0, 12}) {
    SCOPED_TRACE("row padding " + std::to_string(padding));
    const std::unique_ptr<TSurface> back = CreateSurface(Width, Height, GetParam().Format);
    const std::unique_ptr<TSurface> twin = CreateSurface(Width, Height, GetParam().Format);
    const int pitch = Width * bpp + padding;
    std::vector<std::uint8_t> windowBytes(static_cast<std::size_t>(pitch) * Height, 0x77);
    const TSdlSurfacePtr window(SDL_CreateRGBSurfaceWithFormatFrom(
        windowBytes.data(), Width, Height, SDL_BITSPERPIXEL(code), pitch, code));
    ASSERT_NE(window, nullptr);
    const auto draw = [&](int first, int count) {
      const std::vector<TStep> steps = Steps(Pixel(200, 100, 50));
      for (int i = first; i < first + count && i < static_cast<int>(steps.size()); ++i) {
        const TStep& step = steps[i];
        for (TSurface* s : {back.get(), twin.get()}) {
          if (step.Source < 0) {
            s->Fill(step.Colour);
          } else {
            const TSurface& from = Source(step.Source);
            s->Draw(from, 0, 0, from.Width(), from.Height(), step.X, step.Y);
          }
        }
      }
    };
    draw(0, 8);
    // The frame as a present copies it, then lent.
    for (int y = 0; y < Height; ++y)
      std::memcpy(windowBytes.data() + static_cast<std::size_t>(y) * pitch,
                  static_cast<const std::uint8_t*>(SdlSurface(*back)->pixels) +
                      y * SdlSurface(*back)->pitch,
                  static_cast<std::size_t>(Width) * bpp);
    {
      TPixelLoan loan;
      ASSERT_TRUE(loan.Lend(*back, window.get()));
      EXPECT_EQ(loan.Borrower(), back.get());
      EXPECT_EQ(SdlSurface(*back)->pixels, window->pixels);
      draw(8, 20);
      EXPECT_EQ(FirstDifference(window.get(), SdlSurface(*twin)), "") << "drawn in the window";
      // The padding past each row is the window's, and left alone.
      for (int y = 0; y < Height && padding > 0; ++y)
        for (int i = 0; i < padding; ++i)
          ASSERT_EQ(windowBytes[static_cast<std::size_t>(y) * pitch + Width * bpp + i], 0x77);
      loan.Return();
      EXPECT_EQ(loan.Borrower(), nullptr);
      EXPECT_NE(SdlSurface(*back)->pixels, window->pixels);
      EXPECT_EQ(FirstDifference(SdlSurface(*back), SdlSurface(*twin)), "") << "taken back";
      const TSdlSurfacePtr shown = CopyOf(window.get());
      draw(28, 20);
      EXPECT_EQ(FirstDifference(SdlSurface(*back), SdlSurface(*twin)), "") << "drawn after";
      EXPECT_EQ(FirstDifference(window.get(), shown.get()), "") << "the window, no longer lent";

      // Lent again, and the loan ends first: its end takes the pixels back.
      for (int y = 0; y < Height; ++y)
        std::memcpy(windowBytes.data() + static_cast<std::size_t>(y) * pitch,
                    static_cast<const std::uint8_t*>(SdlSurface(*back)->pixels) +
                        y * SdlSurface(*back)->pitch,
                    static_cast<std::size_t>(Width) * bpp);
      ASSERT_TRUE(loan.Lend(*back, window.get()));
      draw(48, 10);
    }
    EXPECT_NE(SdlSurface(*back)->pixels, window->pixels);
    std::memset(windowBytes.data(), 0x11, windowBytes.size());
    draw(58, 10);
    EXPECT_EQ(FirstDifference(SdlSurface(*back), SdlSurface(*twin)), "") << "after the loan";
  }

  // Refused: another width, height or format, pixels that need a lock. The surface is not
  // touched and draws on in its own memory.
  const std::unique_ptr<TSurface> back = CreateSurface(Width, Height, GetParam().Format);
  const std::uint32_t other =
      code == SDL_PIXELFORMAT_RGB565 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
  TSdlSurfacePtr refused[] = {
      TSdlSurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, Width + 1, Height, 32, code)),
      TSdlSurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, Width, Height - 1, 32, code)),
      TSdlSurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, other)),
      TSdlSurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, code)),
  };
  // SDL codes a keyed surface's runs on its first blit, and from then on it must be locked.
  ASSERT_EQ(SDL_SetColorKey(refused[3].get(), SDL_TRUE, 0), 0);
  ASSERT_EQ(SDL_SetSurfaceRLE(refused[3].get(), 1), 0);
  const TSdlSurfacePtr scratch(SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, code));
  ASSERT_EQ(SDL_BlitSurface(refused[3].get(), nullptr, scratch.get(), nullptr), 0);
  ASSERT_TRUE(SDL_MUSTLOCK(refused[3].get()));
  void* own = SdlSurface(*back)->pixels;
  for (const TSdlSurfacePtr& window : refused) {
    TPixelLoan loan;
    EXPECT_FALSE(loan.Lend(*back, window.get()))
        << window->w << "x" << window->h << " " << SDL_GetPixelFormatName(window->format->format);
    EXPECT_EQ(loan.Borrower(), nullptr);
    EXPECT_EQ(SdlSurface(*back)->pixels, own);
  }

  // The surface goes while it draws in the window: the loan ends with it, nothing is copied
  // (the address sanitizer sees any use of the surface gone).
  const TSdlSurfacePtr window(SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, code));
  TPixelLoan loan;
  {
    std::unique_ptr<TSurface> going = CreateSurface(Width, Height, GetParam().Format);
    ASSERT_TRUE(loan.Lend(*going, window.get()));
  }
  EXPECT_EQ(loan.Borrower(), nullptr);
  EXPECT_EQ(loan.Window(), nullptr);
  loan.Return();
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceTest,
                         ::testing::Values(TFormatCase{TPixelFormat::RGB888, "RGB888"},
                                           TFormatCase{TPixelFormat::RGB565, "RGB565"},
                                           TFormatCase{{24, 0xFF0000, 0xFF00, 0xFF, 0}, "RGB24"},
                                           TFormatCase{
                                               {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                               "ARGB8888"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
