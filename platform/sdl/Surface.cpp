#include "platform/sdl/Surface.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/DIB.h"

namespace {

// The bounding rectangle of what has been added to it; empty at first.
class TBounds {
 public:
  TBounds() = default;
  explicit TBounds(const SDL_Rect& r) { Add(r); }
  void Add(const SDL_Rect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    FLeft = std::min(FLeft, r.x);
    FTop = std::min(FTop, r.y);
    FRight = std::max(FRight, r.x + r.w);
    FBottom = std::max(FBottom, r.y + r.h);
  }
  // An area from (left, top) to (right, bottom), known to have a width and a height.
  void AddNonEmpty(int left, int top, int right, int bottom) {
    FLeft = std::min(FLeft, left);
    FTop = std::min(FTop, top);
    FRight = std::max(FRight, right);
    FBottom = std::max(FBottom, bottom);
  }
  bool Empty() const { return FRight <= FLeft || FBottom <= FTop; }
  // No width or height when empty.
  SDL_Rect Rect() const {
    return Empty() ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{FLeft, FTop, FRight - FLeft, FBottom - FTop};
  }

 private:
  int FLeft = std::numeric_limits<int>::max(), FTop = std::numeric_limits<int>::max();
  int FRight = std::numeric_limits<int>::min(), FBottom = std::numeric_limits<int>::min();
};

std::uint32_t ReadPixel(const std::uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return *p;
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      return p[0] | (p[1] << 8) | (p[2] << 16);
    default: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// Whether every byte of the pixel's `bytes` bytes is the same (black, white), so that filling
// with it is filling bytes.
bool SameBytes(std::uint32_t pixel, int bytes) {
  const std::uint32_t low = pixel & 0xFF;
  for (int i = 1; i < bytes; ++i)
    if (((pixel >> (8 * i)) & 0xFF) != low) return false;
  return true;
}

// Sets every pixel of `area` (inside the surface) to `pixel`. SDL's own fill writes around the
// caches (streaming stores), which is right for a picture nobody touches next but makes every
// draw of the frame that follows fetch its rows from memory again: ours writes through them.
// A pixel of equal bytes (the game's black) goes to memset, the library's widest stores, and
// rows that follow one another without a gap (the whole width) in one call.
void FillArea(SDL_Surface* s, const SDL_Rect& area, std::uint32_t pixel) {
  if (area.w <= 0 || area.h <= 0) return;
  const int bytes = s->format->BytesPerPixel;
  auto* row = static_cast<std::uint8_t*>(s->pixels) +
              static_cast<std::ptrdiff_t>(area.y) * s->pitch + area.x * bytes;
  const std::size_t count = static_cast<std::size_t>(area.w);
  if (SameBytes(pixel, bytes)) {
    const std::size_t rowBytes = count * bytes;
    const int value = static_cast<int>(pixel & 0xFF);
    if (rowBytes == static_cast<std::size_t>(s->pitch)) {
      std::memset(row, value, rowBytes * area.h);
      return;
    }
    for (int y = 0; y < area.h; ++y, row += s->pitch) std::memset(row, value, rowBytes);
    return;
  }
  for (int y = 0; y < area.h; ++y, row += s->pitch) {
    switch (bytes) {
      case 2:
        std::fill_n(reinterpret_cast<std::uint16_t*>(row), count,
                    static_cast<std::uint16_t>(pixel));
        break;
      case 3:
        for (std::size_t x = 0; x < count; ++x) {
          row[x * 3] = static_cast<std::uint8_t>(pixel);
          row[x * 3 + 1] = static_cast<std::uint8_t>(pixel >> 8);
          row[x * 3 + 2] = static_cast<std::uint8_t>(pixel >> 16);
        }
        break;
      default:
        std::fill_n(reinterpret_cast<std::uint32_t*>(row), count, pixel);
        break;
    }
  }
}

// A colour-keyed picture as the runs of its drawn pixels, row by row, with their bytes packed
// one after the other: drawing the whole picture is then a few small copies (cut where it
// crosses the target's edges), without SDL's clipping and run decoding for every sprite of
// every frame.
class TKeyedRuns {
 public:
  // The runs of every pixel of `picture` whose value (alpha bits left out) is not `key`.
  TKeyedRuns(const SDL_Surface* picture, std::uint32_t key)
      : FWidth(picture->w), FHeight(picture->h), FFormat(picture->format->format) {
    const int bytes = picture->format->BytesPerPixel;
    const std::uint32_t colour = ~picture->format->Amask;
    key &= colour;
    for (int y = 0; y < FHeight; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(picture->pixels) +
                        static_cast<std::ptrdiff_t>(y) * picture->pitch;
      int x = 0;
      while (x < FWidth) {
        while (x < FWidth && (ReadPixel(row + x * bytes, bytes) & colour) == key) ++x;
        const int start = x;
        while (x < FWidth && (ReadPixel(row + x * bytes, bytes) & colour) != key) ++x;
        if (x == start) continue;
        FRuns.push_back(
            TRun{y, start * bytes, (x - start) * bytes, static_cast<int>(FBytes.size())});
        FBytes.insert(FBytes.end(), row + start * bytes, row + x * bytes);
      }
    }
  }

  // Whether the area is the whole picture.
  bool Whole(const SDL_Rect& area) const {
    return area.x == 0 && area.y == 0 && area.w == FWidth && area.h == FHeight;
  }
  // Whether the runs can be copied onto `target`: the picture's own format, pixels that need no
  // lock.
  bool Suits(const SDL_Surface* target) const {
    return target->format->format == FFormat && !SDL_MUSTLOCK(target);
  }

  // Draws the whole picture with its top-left at (x, y) of `target`, which it Suits, clipped to
  // the target as SDL clips; returns the area drawn, without width or height when none.
  SDL_Rect Copy(SDL_Surface* target, int x, int y) const {
    if (Inside(target, x, y)) {
      CopyInside(target, x, y);
      return SDL_Rect{x, y, FWidth, FHeight};
    }
    // In 64 bits: a place near the ends of the integers must not wrap.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + FWidth, target->w);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + FHeight, target->h);
    if (right <= left || bottom <= top) return SDL_Rect{0, 0, 0, 0};
    const SDL_Rect to{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top)};
    CopyClipped(target, x, y, to);
    return to;
  }

  // The picture's runs cut to the part `to` of the target.
  void CopyClipped(SDL_Surface* target, int x, int y, const SDL_Rect& to) const {
    const int bytes = target->format->BytesPerPixel;
    for (const TRun& run : FRuns) {
      const int row = y + run.Row;
      if (row < to.y || row >= to.y + to.h) continue;
      const int first = x + run.Offset / bytes;
      const int from = std::max(first, to.x);
      const int end = std::min(first + run.Bytes / bytes, to.x + to.w);
      if (end <= from) continue;
      std::memcpy(static_cast<std::uint8_t*>(target->pixels) +
                      static_cast<std::ptrdiff_t>(row) * target->pitch +
                      static_cast<std::ptrdiff_t>(from) * bytes,
                  FBytes.data() + run.Data + static_cast<std::ptrdiff_t>(from - first) * bytes,
                  static_cast<std::size_t>(end - from) * bytes);
    }
  }

  // Whether the whole picture with its top-left at (x, y) lies inside the target.
  bool Inside(const SDL_Surface* target, int x, int y) const {
    return x >= 0 && y >= 0 && x <= target->w - FWidth && y <= target->h - FHeight;
  }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // Draws, in order, the draws from `draw` on that show this picture wholly inside the target
  // (which it Suits), up to `end` or the first that does not; `drawn` gets their area. Returns
  // the first draw not taken.
  const TPictureDraw* CopyStretch(SDL_Surface* target, const TPictureDraw* draw,
                                  const TPictureDraw* end, TBounds& drawn) const {
    if (target->pitch != FStampPitch) MakeStamps(target->pitch);
    return FCopyStretch(*this, target, draw, end, drawn);
  }

  // The whole picture, wholly inside the target.
  void CopyInside(SDL_Surface* target, int x, int y) const {
    const int pitch = target->pitch;
    if (pitch != FStampPitch) MakeStamps(pitch);
    auto* origin = static_cast<std::uint8_t*>(target->pixels) +
                   static_cast<std::ptrdiff_t>(y) * pitch + x * target->format->BytesPerPixel;
    // Fixed-size copies, each one load and one store, in four loops without a branch between;
    // their bytes lie in the order they are copied.
    const std::uint8_t* from = FStampBytes.data();
    const std::ptrdiff_t* to = FStampTargets.data();
    // The 16-byte copies, most of a picture's, four at a time and then the rest.
    const std::ptrdiff_t* end = to + (FStampCounts[0] & ~std::size_t{3});
    for (; to != end; to += 4, from += 64) {
      std::memcpy(origin + to[0], from, 16);
      std::memcpy(origin + to[1], from + 16, 16);
      std::memcpy(origin + to[2], from + 32, 16);
      std::memcpy(origin + to[3], from + 48, 16);
    }
    for (end += FStampCounts[0] & 3; to != end; ++to, from += 16)
      std::memcpy(origin + *to, from, 16);
    if (FNarrowStamps) CopyNarrow(origin, to, from);
  }

 private:
  using TCopyStretch = const TPictureDraw* (*)(const TKeyedRuns&, SDL_Surface*, const TPictureDraw*,
                                               const TPictureDraw*, TBounds&);
  // CopyStretch, with `copy(x, y)` drawing the picture at (x, y).
  template <class TCopy>
  [[gnu::always_inline]] const TPictureDraw* Stretch(const SDL_Surface* target,
                                                     const TPictureDraw* draw,
                                                     const TPictureDraw* end, TBounds& drawn,
                                                     TCopy copy) const {
    const TSurface* const picture = draw->Picture;
    // The last places wholly inside.
    const int lastX = target->w - FWidth, lastY = target->h - FHeight;
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    for (; draw != end && draw->Picture == picture; ++draw) {
      const int x = draw->X, y = draw->Y;
      if (x < 0 || y < 0 || x > lastX || y > lastY) break;
      copy(x, y);
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
    if (right >= left) drawn.AddNonEmpty(left, top, right + FWidth, bottom + FHeight);
    return draw;
  }
  // CopyStretch of a picture of any copies: CopyInside at each place.
  static const TPictureDraw* CopyEach(const TKeyedRuns& runs, SDL_Surface* target,
                                      const TPictureDraw* draw, const TPictureDraw* end,
                                      TBounds& drawn) {
    return runs.Stretch(target, draw, end, drawn,
                        [&](int x, int y) { runs.CopyInside(target, x, y); });
  }

#if defined(__GNUC__)
  // CopyStretch of a picture of N 16-byte copies and no others (a bullet's 9 by 9 are 23).
  // The copies' bytes and places are read once for the stretch, into locals the compiler keeps
  // in registers as far as it has them, and each place is N stores in a row without a loop:
  // a dense frame's bullets draw a tenth faster so than with CopyInside's reads of the tables
  // for every place.
  using TChunk = std::uint8_t __attribute__((vector_size(16)));
  template <std::size_t N>
  static const TPictureDraw* CopyHeld(const TKeyedRuns& runs, SDL_Surface* target,
                                      const TPictureDraw* draw, const TPictureDraw* end,
                                      TBounds& drawn) {
    // Holding the copies costs about one draw: fewer draws of the picture in a row than this
    // (pictures taking turns) are drawn one by one, and the next is looked at afresh.
    constexpr std::ptrdiff_t shortest = 4;
    if (end - draw < shortest || draw[1].Picture != draw->Picture ||
        draw[2].Picture != draw->Picture || draw[3].Picture != draw->Picture)
      return CopyEach(runs, target, draw, draw + 1, drawn);
    std::array<TChunk, N> bytes;
    std::memcpy(bytes.data(), runs.FStampBytes.data(), N * 16);
    std::array<std::ptrdiff_t, N> to;
    std::copy_n(runs.FStampTargets.data(), N, to.begin());
    auto* const pixels = static_cast<std::uint8_t*>(target->pixels);
    const std::ptrdiff_t pitch = target->pitch;
    const int pixelBytes = target->format->BytesPerPixel;
    return runs.Stretch(target, draw, end, drawn, [&](int x, int y) {
      StoreHeld(pixels + y * pitch + x * pixelBytes, to, bytes, std::make_index_sequence<N>{});
    });
  }
  template <std::size_t N, std::size_t... I>
  [[gnu::always_inline]] static void StoreHeld(std::uint8_t* origin,
                                               const std::array<std::ptrdiff_t, N>& to,
                                               const std::array<TChunk, N>& bytes,
                                               std::index_sequence<I...>) {
    (std::memcpy(origin + to[I], &bytes[I], 16), ...);
  }
  // Pictures of up to this many copies, all of 16 bytes, go to CopyHeld.
  static constexpr std::size_t HeldLimit = 32;
  template <std::size_t... I>
  static constexpr std::array<TCopyStretch, sizeof...(I)> HeldCopies(std::index_sequence<I...>) {
    return {&CopyHeld<I + 1>...};
  }
  static TCopyStretch HeldCopy(std::size_t copies) {
    static constexpr auto table = HeldCopies(std::make_index_sequence<HeldLimit>{});
    return table[copies - 1];
  }
#endif

  // The 8-, 4- and 1-byte copies, which follow the 16-byte ones (none for the game's pictures).
  [[gnu::noinline]] void CopyNarrow(std::uint8_t* origin, const std::ptrdiff_t* to,
                                    const std::uint8_t* from) const {
    const std::ptrdiff_t* end = to;
    for (end += FStampCounts[1]; to != end; ++to, from += 8) std::memcpy(origin + *to, from, 8);
    for (end += FStampCounts[2]; to != end; ++to, from += 4) std::memcpy(origin + *to, from, 4);
    for (end += FStampCounts[3]; to != end; ++to, ++from) origin[*to] = *from;
  }

  struct TRun {
    int Row;     // picture row
    int Offset;  // bytes from the start of the row
    int Bytes;   // length in bytes
    int Data;    // where its bytes start in FBytes
  };
  // Every run as copies of 16, 8, 4 or 1 bytes for a target of that pitch, worked out once per
  // pitch rather than once per draw: a run of 16 bytes or more is 16-byte copies from its start
  // and one that ends at its end, overlapping the one before; 8 to 15 bytes two 8-byte copies,
  // 4 to 7 two 4-byte ones; shorter runs go byte by byte. Copies overlap only within a run,
  // where they write the same bytes.
  void MakeStamps(int pitch) const {
    // Per size (16, 8, 4, 1): where each copy goes from the picture's top-left on the target,
    // and where its bytes start in FBytes.
    std::vector<std::pair<std::ptrdiff_t, int>> bySize[4];
    for (const TRun& run : FRuns) {
      const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(run.Row) * pitch + run.Offset;
      const auto add = [&](int kind, int at) {
        bySize[kind].push_back({target + at, run.Data + at});
      };
      const int n = run.Bytes;
      if (n >= 16) {
        for (int at = 0; at + 16 < n; at += 16) add(0, at);
        add(0, n - 16);
      } else if (n >= 8) {
        add(1, 0);
        add(1, n - 8);
      } else if (n >= 4) {
        add(2, 0);
        add(2, n - 4);
      } else {
        for (int at = 0; at < n; ++at) add(3, at);
      }
    }
    FStampTargets.clear();
    FStampBytes.clear();
    constexpr int sizes[4] = {16, 8, 4, 1};
    for (int kind = 0; kind < 4; ++kind) {
      FStampCounts[kind] = bySize[kind].size();
      for (const auto& [target, data] : bySize[kind]) {
        FStampTargets.push_back(target);
        FStampBytes.insert(FStampBytes.end(), FBytes.begin() + data,
                           FBytes.begin() + data + sizes[kind]);
      }
    }
    FNarrowStamps = FStampCounts[1] + FStampCounts[2] + FStampCounts[3] != 0;
    FCopyStretch = &CopyEach;
#if defined(__GNUC__)
    if (!FNarrowStamps && FStampCounts[0] >= 1 && FStampCounts[0] <= HeldLimit)
      FCopyStretch = HeldCopy(FStampCounts[0]);
#endif
    FStampPitch = pitch;
  }

  int FWidth, FHeight;
  std::uint32_t FFormat;
  std::vector<TRun> FRuns;
  std::vector<std::uint8_t> FBytes;
  // The copies for targets of pitch FStampPitch (none yet: 0): how many of each size (16, 8,
  // 4, 1 bytes), where each goes, and their bytes one after the other.
  mutable int FStampPitch = 0;
  mutable bool FNarrowStamps = false;
  mutable std::size_t FStampCounts[4] = {};
  mutable std::vector<std::ptrdiff_t> FStampTargets;
  mutable std::vector<std::uint8_t> FStampBytes;
  // CopyStretch's way for the copies above.
  mutable TCopyStretch FCopyStretch = &CopyEach;
};

class TSdlSurface final : public TSurface {
 public:
  explicit TSdlSurface(TSdlSurfacePtr surface, std::unique_ptr<TKeyedRuns> runs = nullptr)
      : FOwn(std::move(surface)), FSurface(FOwn.get()), FRuns(std::move(runs)) {}
  ~TSdlSurface() override {
    if (FLoan != nullptr) FLoan->BorrowerGone();
  }
  TSdlSurface(const TSdlSurface&) = delete;
  TSdlSurface& operator=(const TSdlSurface&) = delete;

  int Width() const override { return FSurface->w; }
  int Height() const override { return FSurface->h; }
  TPixelFormat Format() const override { return PixelFormatOf(FSurface->format->format); }

  void Fill(std::uint32_t pixel) override {
    // Outside what was drawn since the last fill the surface still holds that fill's colour:
    // filling it again with the same colour only has to clear the drawn part.
    const SDL_Rect whole{0, 0, FSurface->w, FSurface->h};
    const bool again = FFilled && pixel == FFillPixel;
    TBounds drawn = FDrawn;
    drawn.Add(FRecent.Rect());
    const SDL_Rect area = again ? drawn.Rect() : whole;
    FFilled = false;
    if (SDL_MUSTLOCK(FSurface))
      SdlCheck(SDL_FillRect(FSurface, &area, pixel), "Cannot fill a surface");
    else
      FillArea(FSurface, area, pixel);
    // The area filled holds every draw since the last fill.
    FChanged.Add(area);
    FFilled = true;
    FFillPixel = pixel;
    FDrawn = TBounds();
    FRecent = TBounds();
  }

  TRGB Pixel(int x, int y) const override {
    const SDL_Surface* s = FSurface;
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return {0, 0, 0};
    const int bpp = s->format->BytesPerPixel;
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * bpp;
    TRGB c{};
    SDL_GetRGB(ReadPixel(p, bpp), s->format, &c.R, &c.G, &c.B);
    return c;
  }

  void Draw(const TSurface& source, int sourceX, int sourceY, int width, int height, int x,
            int y) override {
    const auto& from = static_cast<const TSdlSurface&>(source);
    const SDL_Rect area{sourceX, sourceY, width, height};
    SDL_Rect to{x, y, width, height};
    if (from.FRuns != nullptr && from.FRuns->Whole(area) && from.FRuns->Suits(FSurface)) {
      to = from.FRuns->Copy(FSurface, x, y);
    } else {
      // SDL clips the copy to the destination, which also trims the source for negative
      // places, and writes back what it drew (nothing: no width or height).
      SDL_Rect clipped = area;
      SdlCheck(SDL_BlitSurface(from.FSurface, &clipped, FSurface, &to), "Cannot draw on a surface");
    }
    FRecent.Add(to);
  }

  void DrawWhole(const TSurface& source, int x, int y) override {
    const auto& from = static_cast<const TSdlSurface&>(source);
    const TKeyedRuns* runs = from.FRuns.get();
    SDL_Surface* target = FSurface;
    // The usual draw, a sprite wholly on the field: its area needs no clipping and is never
    // empty.
    if (runs != nullptr && runs->Inside(target, x, y) && runs->Suits(target)) {
      runs->CopyInside(target, x, y);
      FRecent.AddNonEmpty(x, y, x + runs->Width(), y + runs->Height());
      return;
    }
    DrawWholeClipped(from, x, y);
  }

  void DrawWholeList(const TPictureDraw* draws, std::size_t count) override {
    SDL_Surface* target = FSurface;
    // The area of the run's copies, kept apart from the surface's own until the run ends (or
    // one of its pictures is cut by an edge), so that it stays in registers past the copies.
    TBounds drawn;
    const TPictureDraw* const end = draws + count;
    for (const TPictureDraw* draw = draws; draw != end;) {
      const auto& from = static_cast<const TSdlSurface&>(*draw->Picture);
      const TKeyedRuns* runs = from.FRuns.get();
      if (runs != nullptr && runs->Suits(target) && runs->Inside(target, draw->X, draw->Y)) {
        // The stretch of draws of this picture that lie wholly inside, copied in one go.
        draw = runs->CopyStretch(target, draw, end, drawn);
        continue;
      }
      FRecent.Add(drawn.Rect());
      drawn = TBounds();
      DrawWholeClipped(from, draw->X, draw->Y);
      ++draw;
    }
    FRecent.Add(drawn.Rect());
  }

  bool SaveToBMP(const std::string& fileName) const override {
    const TSdlSurfacePtr rgb(SDL_ConvertSurfaceFormat(FSurface, SDL_PIXELFORMAT_BGR24, 0));
    return rgb != nullptr && SDL_SaveBMP(rgb.get(), fileName.c_str()) == 0;
  }

  SDL_Surface* Sdl() const { return FSurface; }

  // Draws into `window`'s pixels from now on (see TPixelLoan::Lend).
  bool DrawInto(SDL_Surface* window, TPixelLoan& loan) {
    if (FLoan != nullptr || window == nullptr || window->pixels == nullptr ||
        SDL_MUSTLOCK(window) || window->w != FOwn->w || window->h != FOwn->h ||
        window->format->format != FOwn->format->format)
      return false;
    // The same pixels under the window's own row length, owned by the window.
    TSdlSurfacePtr in(SDL_CreateRGBSurfaceWithFormatFrom(window->pixels, window->w, window->h,
                                                         FOwn->format->BitsPerPixel, window->pitch,
                                                         window->format->format));
    if (in == nullptr) return false;
    FInWindow = std::move(in);
    FSurface = FInWindow.get();
    FLoan = &loan;
    return true;
  }

  // Back into its own memory, with the window's pixels copied there while they still live.
  void TakeBack() {
    if (FLoan == nullptr) return;
    const SDL_Surface* from = FInWindow.get();
    const std::size_t rowBytes =
        static_cast<std::size_t>(from->w) * static_cast<std::size_t>(from->format->BytesPerPixel);
    for (int y = 0; y < from->h; ++y)
      std::memcpy(
          static_cast<std::uint8_t*>(FOwn->pixels) + static_cast<std::ptrdiff_t>(y) * FOwn->pitch,
          static_cast<const std::uint8_t*>(from->pixels) +
              static_cast<std::ptrdiff_t>(y) * from->pitch,
          rowBytes);
    FSurface = FOwn.get();
    FInWindow.reset();
    FLoan = nullptr;
  }

  SDL_Rect TakeChanged() const {
    FChanged.Add(FRecent.Rect());
    FDrawn.Add(FRecent.Rect());
    FRecent = TBounds();
    const SDL_Rect changed = FChanged.Rect();
    FChanged = TBounds();
    return changed;
  }

 private:
  // DrawWhole of a picture that is cut by the surface's edges or drawn by SDL.
  [[gnu::noinline]] void DrawWholeClipped(const TSdlSurface& from, int x, int y) {
    if (from.FRuns == nullptr || !from.FRuns->Suits(FSurface)) {
      Draw(from, 0, 0, from.FSurface->w, from.FSurface->h, x, y);
      return;
    }
    FRecent.Add(from.FRuns->Copy(FSurface, x, y));
  }

  // The surface's own memory, and while a window's pixels are lent to it (FLoan), the same
  // size and format over those pixels; FSurface is the one drawn into.
  TSdlSurfacePtr FOwn;
  TSdlSurfacePtr FInWindow;
  TPixelLoan* FLoan = nullptr;
  SDL_Surface* FSurface;
  std::unique_ptr<TKeyedRuns> FRuns;
  // Whether every pixel outside what was drawn since the last fill (FDrawn and FRecent) holds
  // FFillPixel, the colour of the last fill.
  bool FFilled = false;
  std::uint32_t FFillPixel = 0;
  // Draws go into FRecent alone, which keeps a draw to a single bounds update: what was drawn
  // since the last fill or TakeChanged, whichever came last. TakeChanged moves it into FDrawn,
  // what was drawn since the last fill before that; a fill empties both.
  mutable TBounds FDrawn;
  mutable TBounds FRecent;
  // What Fill and Draw changed since the last TakeChanged, less FRecent; a new surface counts
  // as changed.
  mutable TBounds FChanged{SDL_Rect{0, 0, FSurface->w, FSurface->h}};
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

SDL_Rect TakeChangedArea(const TSurface& surface) {
  return static_cast<const TSdlSurface&>(surface).TakeChanged();
}

bool TPixelLoan::Lend(const TSurface& back, SDL_Surface* window) {
  Return();
  // The frame the surface holds is the same after: only the memory it is drawn in changes.
  if (!const_cast<TSdlSurface&>(static_cast<const TSdlSurface&>(back)).DrawInto(window, *this))
    return false;
  FBack = &back;
  FWindow = window;
  return true;
}

void TPixelLoan::Return() {
  if (FBack == nullptr) return;
  const_cast<TSdlSurface*>(static_cast<const TSdlSurface*>(FBack))->TakeBack();
  FBack = nullptr;
  FWindow = nullptr;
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
  if (key == nullptr) return WrapSdlSurface(std::move(copy));
  // The key is the transparent colour as this format stores it, so that palette slots
  // holding the same colour all vanish, and a 16-bit format compares its own values.
  const Uint32 pixel = SDL_MapRGB(copy->format, key->R, key->G, key->B);
  if (SDL_SetColorKey(copy.get(), SDL_TRUE, pixel) != 0) return nullptr;
  // Read before SDL codes the pixels for its own keyed copies, which the ones that do not fit
  // whole on the target still go through.
  auto runs = std::make_unique<TKeyedRuns>(copy.get(), pixel);
  // Run-length coding only speeds the keyed copies up; without it they are merely slower.
  SDL_SetSurfaceRLE(copy.get(), 1);
  return std::make_unique<TSdlSurface>(std::move(copy), std::move(runs));
}
