#pragma once
// One input of the picture reading: the bytes read as a bitmap, and when accepted, checked,
// written back, read again and drawn; the same bytes read as an icon. Returns what went
// wrong, or "" when every rule held.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/DIB.h"
#include "platform/DXDraws.h"
#include "platform/sdl/Icon.h"

inline std::string CheckPicture(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const TSdlSurfacePtr icon = CreateIconSurface(bytes)) {
    if (icon->w < 1 || icon->w > 256 || icon->h < 1 || icon->h > 256)
      return "icon of impossible size";
  }

  TDIB dib;
  try {
    dib.LoadFromBytes(bytes);
  } catch (const EInvalidGraphic&) {
    return dib.Empty() ? "" : "a refused bitmap left a picture behind";
  }
  if (dib.Width() <= 0 || dib.Height() <= 0) return "accepted a bitmap without pixels";
  if (dib.BitCount() != 4 && dib.BitCount() != 8) return "accepted an unsupported depth";
  const std::size_t paletteSize = dib.Palette().size();
  if (paletteSize == 0 || paletteSize > (std::size_t{1} << dib.BitCount()))
    return "palette size out of range";
  if (dib.Bits().size() != static_cast<std::size_t>(dib.RowBytes()) * dib.Height())
    return "pixel data does not match the rows";
  for (int y = 0; y < dib.Height(); ++y)
    for (int x = 0; x < dib.Width(); ++x)
      if (dib.PixelIndex(x, y) >= paletteSize) return "pixel outside the palette";

  TDIB again;
  try {
    again.LoadFromBytes(dib.SaveToBytes());
  } catch (const EInvalidGraphic& e) {
    return std::string("saved bitmap does not read back: ") + e.what();
  }
  if (again.Width() != dib.Width() || again.Height() != dib.Height() ||
      again.Palette() != dib.Palette() || again.Bits() != dib.Bits())
    return "saved bitmap reads back different";

  // Small enough to draw quickly: build the copy and draw it across a corner.
  if (static_cast<std::int64_t>(dib.Width()) * dib.Height() <= 1 << 16) {
    TPictureCollectionItem item;
    item.Picture = std::move(dib);
    item.Restore(TPixelFormat::RGB888);
    TDirectDrawSurface surface(16, 16, TPixelFormat::RGB888);
    item.Draw(surface, -item.Width() / 2, 8, 0);
    item.Draw(surface, 8, -item.Height() / 2, 0);
  }
  return "";
}
