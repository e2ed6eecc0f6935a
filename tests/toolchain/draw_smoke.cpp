// Proves a cross-built SDL2 + SDL2_ttf + FreeType: opens a window, fills it with a known
// colour and draws a Latin line in the title face (shaded, as the title is drawn) and a
// Japanese line in the box face (blended, as the boxes draw). It then waits in a loop of its
// own for Return, as the game's message boxes do, and fills the window with a second colour.
//
//   draw_smoke [--fonts DIR] [--ppm FILE] [--no-wait]
//
// --ppm writes the window's pixels after the first picture, so that builds for different
// machines can be compared pixel for pixel. Prints one "smoke: ..." line per step.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 140;
constexpr SDL_Color kFill{32, 96, 192, 255};
constexpr SDL_Color kAfterKey{192, 32, 32, 255};
const char* const kLatin = "Zelvrand 0123";
const char* const kJapanese = "ファイル Lank.dat は開けません.";

int Fail(const std::string& what) {
  std::printf("smoke: FAIL %s: %s\n", what.c_str(), SDL_GetError());
  std::fflush(stdout);
  return 1;
}

void Say(const std::string& line) {
  std::printf("smoke: %s\n", line.c_str());
  std::fflush(stdout);
}

// Code points of a UTF-8 string (well-formed input only: the texts are our own).
std::u32string Decode(const char* s) {
  std::u32string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p != 0;) {
    char32_t c = *p;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more > 0) c &= 0x3F >> more;
    ++p;
    for (; more > 0 && *p != 0; --more, ++p) c = (c << 6) | (*p & 0x3F);
    out.push_back(c);
  }
  return out;
}

bool Draw(SDL_Surface* screen, TTF_Font* title, TTF_Font* box, SDL_Color fill) {
  if (SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, fill.r, fill.g, fill.b)) != 0)
    return false;
  SDL_Surface* latin =
      TTF_RenderUTF8_Shaded(title, kLatin, SDL_Color{0, 0, 0, 255}, SDL_Color{255, 255, 255, 255});
  SDL_Surface* japanese = TTF_RenderUTF8_Blended(box, kJapanese, SDL_Color{255, 255, 255, 255});
  bool ok = latin != nullptr && japanese != nullptr;
  SDL_Rect at{10, 10, 0, 0};
  if (ok) ok = SDL_BlitSurface(latin, nullptr, screen, &at) == 0;
  at = SDL_Rect{10, 90, 0, 0};
  if (ok) ok = SDL_BlitSurface(japanese, nullptr, screen, &at) == 0;
  SDL_FreeSurface(latin);
  SDL_FreeSurface(japanese);
  return ok;
}

bool WritePpm(SDL_Surface* screen, const char* file) {
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(screen, SDL_PIXELFORMAT_RGB24, 0);
  if (rgb == nullptr) return false;
  std::FILE* f = std::fopen(file, "wb");
  bool ok = f != nullptr;
  if (ok) ok = std::fprintf(f, "P6\n%d %d\n255\n", rgb->w, rgb->h) > 0;
  for (int y = 0; ok && y < rgb->h; ++y)
    ok = std::fwrite(static_cast<Uint8*>(rgb->pixels) + y * rgb->pitch, 3, rgb->w, f) ==
         static_cast<size_t>(rgb->w);
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  SDL_FreeSurface(rgb);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  std::string fonts = "/fonts";
#else
  std::string fonts = "fonts";
#endif
  const char* ppm = nullptr;
  bool wait = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fonts") == 0 && i + 1 < argc) {
      fonts = argv[++i];
    } else if (std::strcmp(argv[i], "--ppm") == 0 && i + 1 < argc) {
      ppm = argv[++i];
    } else if (std::strcmp(argv[i], "--no-wait") == 0) {
      wait = false;
    } else {
      std::printf("usage: %s [--fonts DIR] [--ppm FILE] [--no-wait]\n", argv[0]);
      return 2;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
  if (TTF_Init() != 0) return Fail("TTF_Init");
  SDL_Window* window = SDL_CreateWindow("Zelvrand toolchain smoke", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  if (window == nullptr) return Fail("SDL_CreateWindow");
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (screen == nullptr) return Fail("SDL_GetWindowSurface");
  // 40 pixels for the title as the game has it; the box face a little larger than the
  // boxes' 11 points so that its strokes are easy to find.
  TTF_Font* title = TTF_OpenFontDPI((fonts + "/ZelvrandSans.ttf").c_str(), 30, 96, 96);
  if (title == nullptr) return Fail("title face in " + fonts);
  TTF_Font* box = TTF_OpenFontDPI((fonts + "/ZelvrandGothic.ttf").c_str(), 15, 96, 96);
  if (box == nullptr) return Fail("box face in " + fonts);
  for (const char* text : {kLatin, kJapanese}) {
    TTF_Font* face = text == kLatin ? title : box;
    for (char32_t c : Decode(text)) {
      if (TTF_GlyphIsProvided32(face, c) == 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
        return Fail(std::string("no glyph for ") + hex);
      }
    }
  }
  if (!Draw(screen, title, box, kFill)) return Fail("drawing");
  if (SDL_UpdateWindowSurface(window) != 0) return Fail("SDL_UpdateWindowSurface");
  Say("drawn " + std::to_string(screen->w) + "x" + std::to_string(screen->h) + " " +
      SDL_GetPixelFormatName(screen->format->format));
  if (ppm != nullptr) {
    if (!WritePpm(screen, ppm)) return Fail(std::string("writing ") + ppm);
    Say(std::string("wrote ") + ppm);
  }
  if (wait) {
    // A box's loop: events and short sleeps until Return (SDL_Delay yields to the browser
    // through Asyncify), given up after a minute.
    bool pressed = false;
    for (int ticks = 0; !pressed && ticks < 6000; ++ticks) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN) pressed = true;
        if (e.type == SDL_QUIT) ticks = 6000;
      }
      if (!pressed) SDL_Delay(10);
    }
    if (!pressed) return Fail("no Return within a minute");
    if (!Draw(screen, title, box, kAfterKey)) return Fail("drawing");
    if (SDL_UpdateWindowSurface(window) != 0) return Fail("SDL_UpdateWindowSurface");
    Say("key Return");
  }
  TTF_CloseFont(box);
  TTF_CloseFont(title);
  TTF_Quit();
#ifndef __EMSCRIPTEN__
  // In the page the canvas keeps the last picture; elsewhere the window goes.
  SDL_DestroyWindow(window);
  SDL_Quit();
#endif
  Say("done");
  return 0;
}
