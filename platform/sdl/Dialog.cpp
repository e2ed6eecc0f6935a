/*
 * Draws a modal message box by hand on an SDL window's surface and follows its input until it is
 * dismissed. The constructor measures the text and fixes the whole layout before the window
 * exists, and Paint later draws from those same numbers. Open lists the window's id and shows the
 * box. Owns tells which SDL events belong to it, and HandleEvent acts on them by repainting or by
 * setting FClosed, which only marks the box as done: the window lives until the object is
 * destroyed.
 */
#include "platform/sdl/Dialog.h"

#include <SDL.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/sdl/Fonts.h"

namespace {
// Window ids of the boxes now open, in the order they were opened, so the innermost box is at the
// back.
std::vector<std::uint32_t> gOpenDialogs;
constexpr int kPad = 18;
constexpr int kIcon = 32;

// An empty text still gives one empty line, so the box keeps a line's height. Blank lines inside
// are kept, while a newline at the very end adds no further line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

void FillRect(SDL_Surface* s, int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
  SDL_Rect rect{x, y, w, h};
  SDL_FillRect(s, &rect, SDL_MapRGB(s->format, r, g, b));
}

// A red disc with a white cross, drawn pixel by pixel so it needs no picture.
void DrawStopIcon(SDL_Surface* s, int x0, int y0) {
  const Uint32 red = SDL_MapRGB(s->format, 200, 30, 30);
  const Uint32 white = SDL_MapRGB(s->format, 255, 255, 255);
  // The centre falls between pixels, at 15.5, so the disc is symmetric. The corner pixel has dx
  // and dy of -15.5, and 480.5 exceeds 240.25, so it keeps the background.
  const float c = (kIcon - 1) / 2.0f;
  for (int y = 0; y < kIcon; ++y)
    for (int x = 0; x < kIcon; ++x) {
      const float dx = x - c, dy = y - c;
      if (dx * dx + dy * dy > c * c) continue;
      const bool cross = (std::abs(dx - dy) < 2.2f || std::abs(dx + dy) < 2.2f) &&
                         std::abs(dx) < 8.5f && std::abs(dy) < 8.5f;
      SDL_Rect px{x0 + x, y0 + y, 1, 1};
      SDL_FillRect(s, &px, cross ? white : red);
    }
}
}  // namespace

std::string DialogFontFile() {
  // fontconfig answers a Japanese request with any face; only one that has the kana counts.
  static const std::string file = [] {
    std::string f = FindFontFile("sans-serif:lang=ja", U'\u30D5');
    return f.empty() ? FindFontFile("sans-serif") : f;
  }();
  // Looked up on the first call and kept for the run. If neither request finds a face this is
  // empty, and TFont's constructor raises an Exception.
  return file;
}

TMessageDialog::TMessageDialog(const std::string& text, const std::string& caption, bool stopIcon,
                               TPlatformWindow* owner)
    : FText(text), FStopIcon(stopIcon) {
  FFont = std::make_unique<TFont>(DialogFontFile(), 11, ScreenDpi());
  const auto lines = SplitLines(FText);
  int textW = 0;
  for (const auto& l : lines) textW = std::max(textW, FFont->TextWidth(l));
  const int lineH = FFont->Height();
  const int textH = lineH * static_cast<int>(lines.size());
  FButtonW = 88;
  FButtonH = lineH + 10;
  const int iconW = FStopIcon ? kIcon + kPad : 0;
  // The wider of text row and button wins, but never under 200. A 50-pixel text with the icon
  // needs 36 + 50 + 50 = 136, the button 88 + 36 = 124, so the box is 200 wide.
  FWidth = std::max(kPad * 2 + iconW + textW, FButtonW + kPad * 2);
  FWidth = std::max(FWidth, 200);
  // Padding, content, padding, button, padding. One 15-pixel line beside the icon gives 18 + 32 +
  // 18 + 25 + 18 = 111, and the button then starts at 111 - 18 - 25 = 68.
  FHeight = kPad + std::max(textH, FStopIcon ? kIcon : 0) + kPad + FButtonH + kPad;
  FButtonX = (FWidth - FButtonW) / 2;
  FButtonY = FHeight - kPad - FButtonH;
  FWindow =
      std::make_unique<TPlatformWindow>(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        FWidth, FHeight, false, SDL_WINDOW_ALWAYS_ON_TOP);
  if (owner != nullptr) SDL_SetWindowModalFor(FWindow->Sdl(), owner->Sdl());
}

TMessageDialog::~TMessageDialog() {
  // FWindow is still alive here, as members go after the destructor's body, so its id can be asked
  // for. A box that was never opened has no entry and nothing is erased.
  std::erase(gOpenDialogs, FWindow->Id());
}

std::uint32_t OpenDialogWindowId() {
  // 0 stands for no open box, since SDL gives no window that id.
  return gOpenDialogs.empty() ? 0 : gOpenDialogs.back();
}

void TMessageDialog::Open() {
  gOpenDialogs.push_back(FWindow->Id());
  FWindow->Show();
  FWindow->Activate();
  Paint();
}

bool TMessageDialog::Owns(const SDL_Event& e) const {
  const Uint32 id = FWindow->Id();
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID == id;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID == id;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID == id;
    case SDL_MOUSEMOTION:
      return e.motion.windowID == id;
    case SDL_TEXTINPUT:
      return e.text.windowID == id;
    default:
      // Events tied to no single window, such as SDL_QUIT, are not the box's even while it is
      // open.
      return false;
  }
}

// The window id is not checked here; Owns is the test for that.
void TMessageDialog::HandleEvent(const SDL_Event& e) {
  const auto onButton = [this](int x, int y) {
    return x >= FButtonX && x < FButtonX + FButtonW && y >= FButtonY && y < FButtonY + FButtonH;
  };
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) FClosed = true;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN)
        Paint();
      break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
        case SDLK_ESCAPE:
          FClosed = true;
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && onButton(e.button.x, e.button.y)) {
        FButtonDown = true;
        Paint();
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        // A click needs both press and release on the button. Pressing OK, sliding off and
        // releasing there only lifts the button again.
        if (FButtonDown && onButton(e.button.x, e.button.y)) FClosed = true;
        FButtonDown = false;
        Paint();
      }
      break;
    default:
      break;
  }
}

void TMessageDialog::Paint() {
  // Fetched anew for each painting, because SDL invalidates the surface when the window is
  // resized. It belongs to the window and must not be freed.
  SDL_Surface* s = SDL_GetWindowSurface(FWindow->Sdl());
  if (s == nullptr) return;
  FillRect(s, 0, 0, s->w, s->h, 240, 240, 240);
  int textX = kPad;
  if (FStopIcon) {
    DrawStopIcon(s, kPad, kPad);
    textX += kIcon + kPad;
  }
  int y = kPad;
  for (const auto& line : SplitLines(FText)) {
    if (!line.empty()) {
      if (const TSdlSurfacePtr t = FFont->RenderBlended(line, 0x000000)) {
        SDL_Rect d{textX, y, t->w, t->h};
        SDL_BlitSurface(t.get(), nullptr, s, &d);
      }
    }
    // Blank lines are not rendered but still move down a full line, matching the height the
    // constructor counted.
    y += FFont->Height();
  }
  // The OK button: a framed face, pressed while the mouse holds it.
  FillRect(s, FButtonX, FButtonY, FButtonW, FButtonH, 90, 90, 90);
  const Uint8 face = FButtonDown ? 200 : 225;
  FillRect(s, FButtonX + 1, FButtonY + 1, FButtonW - 2, FButtonH - 2, face, face, face);
  if (const TSdlSurfacePtr t = FFont->RenderBlended("OK", 0x000000)) {
    SDL_Rect d{FButtonX + (FButtonW - t->w) / 2, FButtonY + (FButtonH - t->h) / 2, t->w, t->h};
    SDL_BlitSurface(t.get(), nullptr, s, &d);
  }
  SDL_UpdateWindowSurface(FWindow->Sdl());
}
