/*
 * Works out a whole enlargement factor for the frame and then copies or compares pixels at that
 * factor. The desktop's stated scale passes through WholeFactor and is cut down by FittingFactor
 * to what an area holds, while PlaceFrame finds factor and position from the output size alone.
 * CopyEnlarged and ShowsEnlarged compute the same target rectangle, so the second can tell whether
 * the first would change anything. Nothing here keeps state between calls.
 */
#include "platform/sdl/Scaling.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// The form's own resolution: Xft.dpi 96 is a scale of 1.
constexpr double FormDpi = 96.0;

// A positive number that is the whole of `text` (leading and trailing blanks aside); nothing
// for anything else.
std::optional<double> Number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The carriage return is trimmed too, so a line ending in "\r\n" still parses.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  if (text.empty() || text.size() > 32) return std::nullopt;
  // strtod needs a terminating null, which a string_view does not promise, hence the copy.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The end pointer must reach the end of the copy: "96" passes, "96dpi" does not.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}
}  // namespace

std::optional<double> DesktopScaleSetting(const char* gdkScale, std::string_view xResources) {
  // A GDK_SCALE that is refused, such as "1.5", does not end the search; the resources are still
  // asked.
  if (gdkScale != nullptr && *gdkScale != '\0') {
    // GTK takes only a whole number here; anything else does not state a scale.
    const std::optional<double> scale = Number(gdkScale);
    if (scale && *scale == std::floor(*scale)) return scale;
  }
  // The resources are lines "name:\tvalue", as xrdb writes them.
  constexpr std::string_view Name = "Xft.dpi:";
  while (!xResources.empty()) {
    const std::size_t eol = xResources.find('\n');
    const std::string_view line = xResources.substr(0, eol);
    // A last line without a newline empties the view, which ends the loop.
    xResources = eol == std::string_view::npos ? std::string_view{} : xResources.substr(eol + 1);
    if (line.substr(0, Name.size()) != Name) continue;
    // An unreadable value moves on to the next line; "Xft.dpi:\t144" gives 1.5.
    if (const std::optional<double> dpi = Number(line.substr(Name.size())))
      return *dpi / FormDpi;
  }
  return std::nullopt;
}

int WholeFactor(double scale) {
  // Bounded: no screen holds the field at a hundred times its size.
  const double factor = std::floor(std::min(scale, 100.0) + 0.25);
  // The cap of 100 above also keeps this cast within int.
  return factor < 1 ? 1 : static_cast<int>(factor);
}

// A 480 by 584 window in 1920 by 1200 goes from factor 3 (1752 high) to 2 (1168 high).
int FittingFactor(int factor, int width, int height, int areaWidth, int areaHeight) {
  while (factor > 1 && (width * factor > areaWidth || height * factor > areaHeight)) --factor;
  return std::max(factor, 1);
}

TPlacement PlaceFrame(int width, int height, int outWidth, int outHeight) {
  TPlacement p;
  // For 480 by 584 in 1920 by 1200 this is min(4, 2) = 2, placed at X 480 and Y 16. Width and
  // height must not be zero.
  p.Factor = std::max(1, std::min(outWidth / width, outHeight / height));
  p.X = std::max(0, (outWidth - width * p.Factor) / 2);
  p.Y = std::max(0, (outHeight - height * p.Factor) / 2);
  p.Covers = width * p.Factor >= outWidth && height * p.Factor >= outHeight;
  return p;
}

bool CopyEnlarged(SDL_Surface* source, const SDL_Rect& area, SDL_Surface* target, int factor,
                  int x, int y) {
  SDL_Rect to{x + area.x * factor, y + area.y * factor, area.w * factor, area.h * factor};
  if (factor == 1) return SDL_BlitSurface(source, const_cast<SDL_Rect*>(&area), target, &to) == 0;
  // The loop below copies raw 32-bit pixels, so it needs one shared four-byte format; other cases
  // go to SDL.
  if (source->format->format != target->format->format || source->format->BytesPerPixel != 4) {
    SDL_Rect from = area;
    return SDL_BlitScaled(source, &from, target, &to) == 0;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  // Rows are found through the pitch in bytes, which may be larger than the width times four.
  const auto row = [](SDL_Surface* s, int line) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                            static_cast<std::ptrdiff_t>(line) * s->pitch);
  };
  const std::size_t rowBytes = static_cast<std::size_t>(to.w) * 4;
  for (int line = 0; line < area.h; ++line) {
    const std::uint32_t* from = row(source, area.y + line) + area.x;
    std::uint32_t* first = row(target, to.y + line * factor) + to.x;
    std::uint32_t* out = first;
    // fill_n returns the position after its run, so the next pixel's run starts there.
    for (int i = 0; i < area.w; ++i) out = std::fill_n(out, factor, from[i]);
    // The first enlarged row is built pixel by pixel and then copied factor - 1 times below
    // itself.
    for (int copy = 1; copy < factor; ++copy)
      std::memcpy(row(target, to.y + line * factor + copy) + to.x, first, rowBytes);
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  return true;
}

bool ShowsEnlarged(const SDL_Surface* source, const SDL_Rect& area, const SDL_Surface* target,
                   int factor, int x, int y) {
  const SDL_Rect to{x + area.x * factor, y + area.y * factor, area.w * factor, area.h * factor};
  // A surface that needs locking is not compared, and the bounds are checked because the reads
  // below go straight to memory.
  if (source->format->format != target->format->format || SDL_MUSTLOCK(source) ||
      SDL_MUSTLOCK(target) || area.x < 0 || area.y < 0 || area.x + area.w > source->w ||
      area.y + area.h > source->h || to.x < 0 || to.y < 0 || to.x + to.w > target->w ||
      to.y + to.h > target->h)
    return false;
  const int bytes = source->format->BytesPerPixel;
  const auto at = [](const SDL_Surface* s, int column, int line) {
    return static_cast<const std::uint8_t*>(s->pixels) +
           static_cast<std::ptrdiff_t>(line) * s->pitch +
           static_cast<std::ptrdiff_t>(column) * s->format->BytesPerPixel;
  };
  for (int line = 0; line < area.h; ++line) {
    const std::uint8_t* from = at(source, area.x, area.y + line);
    for (int copy = 0; copy < factor; ++copy) {
      const std::uint8_t* shown = at(target, to.x, to.y + line * factor + copy);
      if (factor == 1) {
        if (std::memcmp(from, shown, static_cast<std::size_t>(area.w) * bytes) != 0) return false;
        continue;
      }
      // `shown` moves on by one target pixel per comparison, while `from` stays on the same source
      // pixel for factor steps.
      for (int i = 0; i < area.w; ++i)
        for (int k = 0; k < factor; ++k, shown += bytes)
          if (std::memcmp(from + static_cast<std::ptrdiff_t>(i) * bytes, shown, bytes) != 0)
            return false;
    }
  }
  return true;
}
