#pragma once
// Faces opened with SDL_ttf (found through FontLookup.h); the drawing surface's text face.
#include <memory>
#include <string>

#include "platform/sdl/Sdl.h"

struct _TTF_Font;

// The resolution the stored form was designed at. Text is laid out at it whatever the display
// or the page reports, so that a frame is the same on every screen: a high-density screen gets
// the frame enlarged afterwards by a whole factor, not text drawn larger inside it.
constexpr int FormDpi = 96;

// An opened face at a size in points, laid out at a resolution in pixels per inch.
class TFont {
 public:
  // Raises Exception when the face cannot be opened.
  TFont(const std::string& file, int points, int dpi);
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  // Renders UTF-8 text, black on an opaque white cell as tall as the face's line; null when
  // SDL_ttf cannot.
  TSdlSurfacePtr RenderShaded(const std::string& text) const;
  // Renders UTF-8 text in a colour on a transparent background; null when SDL_ttf cannot.
  TSdlSurfacePtr RenderBlended(const std::string& text, unsigned rgb) const;
  int Height() const;
  int TextWidth(const std::string& text) const;

 private:
  _TTF_Font* FFont;
};

// Starts SDL_ttf once; raises Exception when it cannot.
void EnsureTtf();
