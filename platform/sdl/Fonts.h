#pragma once
// Faces opened with SDL_ttf (found through FontLookup.h); the drawing surface's text face.
#include <memory>
#include <string>

#include "platform/sdl/Sdl.h"

struct _TTF_Font;

// The screen's pixels per inch (96 when the display does not say).
float ScreenDpi();

// An opened face at a size in points and the screen's resolution.
class TFont {
 public:
  // Raises Exception when the face cannot be opened.
  TFont(const std::string& file, int points, float dpi);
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
