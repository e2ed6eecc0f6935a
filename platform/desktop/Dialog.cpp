#include "platform/desktop/Dialog.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/FontLookup.h"
#include "platform/sdl/Events.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Window.h"
#include "platform/sdl/WindowSystem.h"

namespace {
// The boxes now open, the innermost last. Only that one takes keys and clicks: a box opened
// from inside another (an error box over a result box) disables the ones behind it, as it does
// the main window. The boxes are the process's, and so is this list; never destroyed, so that
// a box destroyed as the program ends still finds it.
std::vector<const TSdlMessageDialog*>& OpenBoxes() {
  static auto* boxes = new std::vector<const TSdlMessageDialog*>();
  return *boxes;
}

// The keys that dismiss a box.
constexpr SDL_Keycode DismissKeys[] = {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE, SDLK_ESCAPE};

constexpr int Pad = 18;
constexpr int IconSize = 32;

// The whole factor by which a box is enlarged over the form's own size, text and all: its main
// window's, so that the two match; a box of its own the desktop's (platform/sdl/Window.h).
int BoxScale(TSdlWindow& box, TPlatformWindow* owner) {
  return owner != nullptr ? SdlWindow(*owner).Scale() : DesktopScale(box.Sdl(), 1, 1);
}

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

// A red disc with a white cross, drawn pixel by pixel so it needs no picture; at scale times
// its size on an enlarged box.
void DrawStopIcon(SDL_Surface* s, int x0, int y0, int scale) {
  const Uint32 red = SDL_MapRGB(s->format, 200, 30, 30);
  const Uint32 white = SDL_MapRGB(s->format, 255, 255, 255);
  const int size = IconSize * scale;
  const float c = (size - 1) / 2.0f;
  const float stroke = 2.2f * scale, arm = 8.5f * scale;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = x - c, dy = y - c;
      if (dx * dx + dy * dy > c * c) continue;
      const bool cross = (std::abs(dx - dy) < stroke || std::abs(dx + dy) < stroke) &&
                         std::abs(dx) < arm && std::abs(dy) < arm;
      SDL_Rect px{x0 + x, y0 + y, 1, 1};
      SDL_FillRect(s, &px, cross ? white : red);
    }
}
}  // namespace

std::string DialogFontFile() {
  // Without a face that has the kana the text still shows, in the title's face.
  static const std::string file = [] {
    std::string f = FindFontFile(TFontRole::Japanese);
    return f.empty() ? FindFontFile(TFontRole::Title) : f;
  }();
  return file;
}

std::unique_ptr<TMessageDialog> CreateMessageDialog(const std::string& text,
                                                    const std::string& caption, bool stopIcon,
                                                    TPlatformWindow* owner) {
  return std::make_unique<TSdlMessageDialog>(text, caption, stopIcon, owner);
}

TSdlMessageDialog::TSdlMessageDialog(const std::string& text, const std::string& caption,
                                     bool stopIcon, TPlatformWindow* owner, THeldKeyQuery heldKey)
    : FText(text), FStopIcon(stopIcon), FHeldKey(std::move(heldKey)) {
  if (!FHeldKey) FHeldKey = [this](SDL_Keycode key) { return SystemHeld(key); };
  // Made first, hidden, so that the desktop's scale can be asked of its window system; sized
  // and centred once its text is laid out.
  FWindow = std::make_unique<TSdlWindow>(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         200, 100, false);
  FScale = BoxScale(*FWindow, owner);
  const int pad = Pad * FScale, iconSize = IconSize * FScale;
  FFont = std::make_unique<TFont>(DialogFontFile(), 11, FormDpi * FScale);
  const auto lines = SplitLines(FText);
  int textW = 0;
  for (const auto& l : lines) textW = std::max(textW, FFont->TextWidth(l));
  const int lineH = FFont->Height();
  const int textH = lineH * static_cast<int>(lines.size());
  FButtonW = 88 * FScale;
  FButtonH = lineH + 10 * FScale;
  const int iconW = FStopIcon ? iconSize + pad : 0;
  FWidth = std::max(pad * 2 + iconW + textW, FButtonW + pad * 2);
  FWidth = std::max(FWidth, 200 * FScale);
  FHeight = pad + std::max(textH, FStopIcon ? iconSize : 0) + pad + FButtonH + pad;
  FButtonX = (FWidth - FButtonW) / 2;
  FButtonY = FHeight - pad - FButtonH;
  SDL_SetWindowSize(FWindow->Sdl(), FWidth, FHeight);
  SDL_SetWindowPosition(FWindow->Sdl(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  // To the window manager the box is a modal dialog of the main window, kept above that window
  // and not above every other program's, with no task-bar entry of its own; it offers no
  // minimise or maximise (a minimised box would take the main window with it). Where the window
  // manager does not take these hints the box is an ordinary window: its loop keeps the main
  // window disabled all the same.
  if (owner != nullptr) {
    FOwner = SdlWindow(*owner).Sdl();
    SDL_SetWindowModalFor(FWindow->Sdl(), FOwner);
  }
  MarkModalDialog(FWindow->Sdl(), FOwner);
  FWindow->SetBorderIcons(true, false, false);
  FWindow->OnSdlEvent = [this](const SDL_Event& e) { HandleEvent(e); };
}

TSdlMessageDialog::~TSdlMessageDialog() {
  EnableOwner();
  if (FReleaseListener != 0) RemoveSdlEventListener(FReleaseListener);
  if (FHearingSystem) HearSystemKeyEvents(false);
  std::erase(OpenBoxes(), this);
}

bool TSdlMessageDialog::SystemHeld(SDL_Keycode key) const {
  // The window system knows. SDL's own state would do only while no focus moved: it lets go of
  // every key when a window loses the focus, and the next auto-repeat of a key still held then
  // comes as a fresh press.
  if (const std::optional<bool> held = SystemKeyHeld(FWindow->Sdl(), key)) return *held;
  return SDL_GetKeyboardState(nullptr)[SDL_GetScancodeFromKey(key)] != 0;
}

void TSdlMessageDialog::ForgetReleasedKeys() {
  std::erase_if(FHeldSinceOpen, [this](SDL_Keycode key) { return !FHeldKey(key); });
  if (FHeldSinceOpen.empty() && FHearingSystem) {
    HearSystemKeyEvents(false);
    FHearingSystem = false;
  }
}

void TSdlMessageDialog::Open() {
  if (!FOpen) {
    OpenBoxes().push_back(this);
    // A key held as the box opens (Escape held through the hit, Space held from the title)
    // was pressed for the game, not for the box.
    for (const SDL_Keycode key : DismissKeys)
      if (FHeldKey(key)) FHeldSinceOpen.push_back(key);
    // Released while another window has the focus (before the box gets it, or when the player
    // looks elsewhere), the key's release goes to that window; released after the focus moved
    // to the box, SDL drops it (it let go of the key when the focus moved), but the window system
    // still reports it.
    if (!FHeldSinceOpen.empty()) {
      HearSystemKeyEvents(true);
      FHearingSystem = true;
    }
    FReleaseListener = AddSdlEventListener([this](const SDL_Event& e) {
      if (!FHeldSinceOpen.empty() && (e.type == SDL_KEYUP || IsSystemKeyRelease(e)))
        ForgetReleasedKeys();
    });
  }
  FOpen = true;
  // The owner is disabled while the box is open, and enabled again as soon as it closes, before
  // the owner is given the focus back.
  if (FOwner != nullptr && !FOwnerDisabled && !FClosed) {
    SetWindowEnabled(FOwner, false);
    FOwnerDisabled = true;
  }
  FWindow->Show();
  FWindow->Activate();
  Paint();
}

void TSdlMessageDialog::Close() {
  FClosed = true;
  EnableOwner();
}

void TSdlMessageDialog::EnableOwner() {
  if (!FOwnerDisabled) return;
  FOwnerDisabled = false;
  // A box opened over another keeps the owner disabled for the one behind it.
  for (const TSdlMessageDialog* box : OpenBoxes())
    if (box != this && box->FOwner == FOwner && box->FOwnerDisabled) return;
  SetWindowEnabled(FOwner, true);
}

void TSdlMessageDialog::HandleEvent(const SDL_Event& e) {
  const auto onButton = [this](int x, int y) {
    return x >= FButtonX && x < FButtonX + FButtonW && y >= FButtonY && y < FButtonY + FButtonH;
  };
  // A box behind another is painted but takes no input.
  const bool innermost = !OpenBoxes().empty() && OpenBoxes().back() == this;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && innermost) FClosed = true;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN)
        Paint();
      // A key let go of while another window had the focus sent us no release.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ForgetReleasedKeys();
      break;
    case SDL_KEYUP:
      ForgetReleasedKeys();
      break;
    case SDL_KEYDOWN:
      if (!innermost || e.key.repeat != 0) break;
      if (std::find(std::begin(DismissKeys), std::end(DismissKeys), e.key.keysym.sym) ==
          std::end(DismissKeys))
        break;
      // Alt+Enter is the key for the whole screen, never an answer.
      if ((e.key.keysym.mod & KMOD_ALT) != 0 &&
          (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))
        break;
      if (std::find(FHeldSinceOpen.begin(), FHeldSinceOpen.end(), e.key.keysym.sym) ==
          FHeldSinceOpen.end())
        FClosed = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (innermost && e.button.button == SDL_BUTTON_LEFT && onButton(e.button.x, e.button.y)) {
        FButtonDown = true;
        Paint();
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        if (innermost && FButtonDown && onButton(e.button.x, e.button.y)) FClosed = true;
        FButtonDown = false;
        Paint();
      }
      break;
    default:
      break;
  }
  if (FClosed) EnableOwner();
}

void TSdlMessageDialog::Paint() {
  // The box paints what it can: its keys and its close box work without the picture.
  SDL_Surface* s = SDL_GetWindowSurface(FWindow->Sdl());
  if (s == nullptr) return;
  FillRect(s, 0, 0, s->w, s->h, 240, 240, 240);
  const int pad = Pad * FScale;
  int textX = pad;
  if (FStopIcon) {
    DrawStopIcon(s, pad, pad, FScale);
    textX += IconSize * FScale + pad;
  }
  int y = pad;
  for (const auto& line : SplitLines(FText)) {
    if (!line.empty()) {
      if (const TSdlSurfacePtr t = FFont->RenderBlended(line, 0x000000)) {
        SDL_Rect d{textX, y, t->w, t->h};
        SDL_BlitSurface(t.get(), nullptr, s, &d);
      }
    }
    y += FFont->Height();
  }
  // The OK button: a framed face, pressed while the mouse holds it.
  FillRect(s, FButtonX, FButtonY, FButtonW, FButtonH, 90, 90, 90);
  const Uint8 face = FButtonDown ? 200 : 225;
  FillRect(s, FButtonX + FScale, FButtonY + FScale, FButtonW - 2 * FScale, FButtonH - 2 * FScale,
           face, face, face);
  if (const TSdlSurfacePtr t = FFont->RenderBlended("OK", 0x000000)) {
    SDL_Rect d{FButtonX + (FButtonW - t->w) / 2, FButtonY + (FButtonH - t->h) / 2, t->w, t->h};
    SDL_BlitSurface(t.get(), nullptr, s, &d);
  }
  SDL_UpdateWindowSurface(FWindow->Sdl());
}
