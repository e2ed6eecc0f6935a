/*
 * Wraps SDL_ttf faces for the message box and for the drawing surface's text. A TFont owns one
 * opened face from constructor to destructor and hands out newly rendered surfaces that the caller
 * owns. The text face built on it renders a cell, converts it to the target's pixel format and
 * wraps it as a TSurface, raising Exception where TFont itself would return null.
 */
#include "platform/sdl/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/FontLookup.h"
#include "platform/Surface.h"
#include "platform/System.h"
#include "platform/sdl/Surface.h"

void EnsureTtf() {
  // TTF_Init counts its calls, so it is made only while the library is not running.
  if (TTF_WasInit() == 0 && TTF_Init() != 0)
    throw Exception(std::string("Cannot start the font renderer: ") + TTF_GetError());
}

TFont::TFont(const std::string& file, int points, int dpi) {
  EnsureTtf();
  const auto d = static_cast<unsigned>(dpi);
  // The lookup answers nothing when no face fits: said so, not as a font without a name.
  if (file.empty()) throw Exception("Cannot find a face to draw text with");
  FFont = TTF_OpenFontDPI(file.c_str(), points, d, d);
  // Throwing from the constructor means the destructor does not run, so TTF_CloseFont never sees
  // this null.
  if (FFont == nullptr) throw Exception("Cannot open the font \"" + file + "\"");
}

TFont::~TFont() {
  TTF_CloseFont(FFont);
}

TSdlSurfacePtr TFont::RenderShaded(const std::string& text) const {
  const SDL_Color black{0, 0, 0, 255};
  const SDL_Color white{255, 255, 255, 255};
  // The result is an 8-bit surface whose palette runs from white to black, which is why RenderCell
  // converts it.
  return TSdlSurfacePtr(TTF_RenderUTF8_Shaded(FFont, text.c_str(), black, white));
}

TSdlSurfacePtr TFont::RenderBlended(const std::string& text, unsigned rgb) const {
  // The colour is packed as 0xRRGGBB and each cast keeps the low byte: 0xC81E1E gives 200, 30, 30.
  const SDL_Color c{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                    static_cast<Uint8>(rgb), 255};
  return TSdlSurfacePtr(TTF_RenderUTF8_Blended(FFont, text.c_str(), c));
}

int TFont::Height() const {
  return TTF_FontHeight(FFont);
}

int TFont::TextWidth(const std::string& text) const {
  int w = 0, h = 0;
  // Only the message box's layout uses it: a text that cannot be measured counts as narrow.
  TTF_SizeUTF8(FFont, text.c_str(), &w, &h);
  return w;
}

namespace {

class TSdlTextFace final : public TTextFace {
 public:
  explicit TSdlTextFace(int points) : FFont(DefaultFaceFile(), points, FormDpi) {}

  std::unique_ptr<TSurface> RenderCell(const std::string& text,
                                       const TPixelFormat& format) const override {
    const TSdlSurfacePtr rendered = FFont.RenderShaded(text);
    if (rendered == nullptr) throw Exception(std::string("Cannot draw text: ") + SDL_GetError());
    // Kept in the surface's own format, so that a frame's copy converts nothing.
    TSdlSurfacePtr cell(SDL_ConvertSurfaceFormat(rendered.get(), SdlPixelFormat(format), 0));
    if (cell == nullptr) throw Exception(std::string("Cannot draw text: ") + SDL_GetError());
    return WrapSdlSurface(std::move(cell));
  }

 private:
  static const std::string& DefaultFaceFile() {
    // Searched once for all text faces. An empty answer is kept too, so every later face then
    // fails in TFont's constructor.
    static const std::string face = FindFontFile(TFontRole::Title);
    return face;
  }
  TFont FFont;
};

}  // namespace

std::unique_ptr<TTextFace> CreateTextFace(int points) {
  return std::make_unique<TSdlTextFace>(points);
}
