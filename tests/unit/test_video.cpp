// Presenting: the way chosen from what is known before any renderer is made, and the window
// surface, which must show exactly the back surface after every present although only the
// changed part is copied, also after SDL has made it anew or it was lost; and the back
// surface drawing straight into the window's surface while frames change much, which must show
// what the copies show, send every frame that changed, and never draw into pixels SDL has freed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "WorkingFolder.h"
#include "platform/DIB.h"
#include "platform/Resources.h"
#include "platform/desktop/Video.h"
#include "platform/sdl/Surface.h"
#include "platform/sdl/Window.h"

namespace {

TEST(PresentPath, RendererOnlyWithAGpuOrWhenTheUserNamesOne) {
  struct TCase {
    TVideoFacts Facts;
    TPresentPath Want;
  };
  const TCase cases[] = {
      {{"x11", "", false}, TPresentPath::ppWindowSurface},
      {{"x11", "", true}, TPresentPath::ppRenderer},
      {{"wayland", "", true}, TPresentPath::ppRenderer},
      {{"wayland", "", false}, TPresentPath::ppWindowSurface},
      {{"x11", "software", true}, TPresentPath::ppWindowSurface},
      {{"x11", "SOFTWARE", true}, TPresentPath::ppWindowSurface},
      {{"x11", "opengl", false}, TPresentPath::ppRenderer},
      {{"x11", "opengles2", true}, TPresentPath::ppRenderer},
      // Without a display there is nothing to accelerate, whatever else is said.
      {{"dummy", "opengl", true}, TPresentPath::ppWindowSurface},
      {{"offscreen", "", true}, TPresentPath::ppWindowSurface},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ChoosePresentPath(c.Facts), c.Want)
        << c.Facts.VideoDriver << " '" << c.Facts.RenderDriver << "' gpu " << c.Facts.GpuDevice;
}

// The bytes of every row of a surface, without the padding at the ends of the rows.
std::string RowBytes(const SDL_Surface* s, int width, int height) {
  std::string bytes;
  for (int y = 0; y < height; ++y)
    bytes.append(static_cast<const char*>(s->pixels) + y * s->pitch,
                 static_cast<std::size_t>(width * s->format->BytesPerPixel));
  return bytes;
}

// SDL's dummy driver writes a picture of every frame it is sent, while its switch is on; the
// switch goes off again however the test ends, so that no other test writes pictures.
class TSentFrames {
 public:
  TSentFrames() : FFolder("zelvrand-video") { SDL_setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1); }
  ~TSentFrames() {
#if defined(_WIN32)
    _putenv_s("SDL_VIDEO_DUMMY_SAVE_FRAMES", "");
#else
    unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
#endif
  }
  TSentFrames(const TSentFrames&) = delete;
  TSentFrames& operator=(const TSentFrames&) = delete;
  // Frames sent to the window system so far.
  int Count() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path()))
      n += entry.path().extension() == ".bmp";
    return n;
  }

 private:
  const TWorkingFolder FFolder;
};

class WindowSurfaceTest : public ::testing::Test {
 protected:
  static constexpr int Width = 48, Height = 40;

  void SetUp() override {
    EnsureVideo();
    Window = std::make_unique<TSdlWindow>("video", 0, 0, Width, Height, false);
    Window->Show();
  }
  void TearDown() override {
    Output.reset();
    Back.reset();
    Window.reset();
  }

  void Open(const TVideoFacts& facts) {
    Output = std::make_unique<TSdlVideoOutput>(*Window, Width, Height, facts);
    Back = CreateSurface(Width, Height, Output->PixelFormat());
    ASSERT_NE(Back, nullptr);
    Twin = CreateSurface(Width, Height, Output->PixelFormat());
    TDIB dib;
    dib.LoadFromBytes(FindResource("Bullet.bmp"));
    const TRGB black{0, 0, 0};
    Bullet = CreatePictureSurface(dib, Output->PixelFormat(), &black);
    Cell = CreateSurface(14, 6, Output->PixelFormat());
    Cell->Fill(SDL_MapRGB(SdlSurface(*Cell)->format, 255, 255, 255));
    Block = CreateSurface(Width, Height * 3 / 4, Output->PixelFormat());
    Block->Fill(SDL_MapRGB(SdlSurface(*Block)->format, 250, 200, 20));
    // Not black: a window surface SDL has just made is black all over.
    Ground = SDL_MapRGB(SdlSurface(*Back)->format, 40, 80, 120);
  }

  SDL_Surface* Shown() const { return SDL_GetWindowSurface(Window->Sdl()); }

  // Whether the window's surface holds the back surface, byte for byte.
  bool ShowsBack() const {
    return RowBytes(Shown(), Width, Height) == RowBytes(SdlSurface(*Back), Width, Height);
  }

  // A frame as the game's: cleared, then a few things drawn where `frame` puts them. The twin,
  // which is never presented, gets the same.
  void DrawFrame(int frame) {
    for (TSurface* s : {Back.get(), Twin.get()}) {
      s->Fill(Ground);
      s->Draw(*Cell, 0, 0, 14, 6, 20, 30);
      for (int i = 0; i < frame % 4; ++i)
        s->Draw(*Bullet, 0, 0, 9, 9, (frame * 7 + i * 13) % (Width + 8) - 5,
                (frame * 5 + i * 11) % (Height + 8) - 5);
    }
  }
  // A frame of a dense game: three quarters of it redrawn, a row lower each frame (frames in a
  // row differ), and a bullet.
  void DrawDense(int frame) {
    for (TSurface* s : {Back.get(), Twin.get()}) {
      s->Fill(Ground);
      s->DrawWhole(*Block, 0, frame % (Height / 4));
      s->DrawWhole(*Bullet, frame % Width, 3);
    }
  }
  // A frame of the title: the name alone, the same every frame.
  void DrawTitle() {
    for (TSurface* s : {Back.get(), Twin.get()}) {
      s->Fill(Ground);
      s->Draw(*Cell, 0, 0, 14, 6, 20, 30);
    }
  }
  // Whether the window's surface holds what the twin holds, which a copy of every frame would
  // have put there.
  bool ShowsTwin() const {
    return RowBytes(Shown(), Width, Height) == RowBytes(SdlSurface(*Twin), Width, Height);
  }
  bool BackIsTwin() const {
    return RowBytes(SdlSurface(*Back), Width, Height) == RowBytes(SdlSurface(*Twin), Width, Height);
  }
  bool BackInWindow() const { return SdlSurface(*Back)->pixels == Shown()->pixels; }
  // Presents dense frames until the back surface draws in the window's surface, each shown.
  void DenseUntilInWindow(int& frame) {
    for (int tries = 0; tries < 8 && !Output->DrawsInWindow(); ++tries) {
      DrawDense(++frame);
      ASSERT_TRUE(Output->Present(*Back, true));
      ASSERT_TRUE(ShowsTwin()) << "frame " << frame;
    }
    ASSERT_TRUE(Output->DrawsInWindow());
    ASSERT_TRUE(BackInWindow());
  }

  std::unique_ptr<TSdlWindow> Window;
  std::unique_ptr<TSdlVideoOutput> Output;
  std::unique_ptr<TSurface> Back, Twin, Bullet, Cell, Block;
  std::uint32_t Ground = 0;
};

TEST_F(WindowSurfaceTest, EveryPresentedFrameIsShownExactly) {
  Open(GatherVideoFacts());
  ASSERT_EQ(Output->Path(), TPresentPath::ppWindowSurface);
  EXPECT_EQ(Output->PixelFormat(), PixelFormatOf(Shown()->format->format));
  for (int frame = 0; frame < 40; ++frame) {
    DrawFrame(frame);
    ASSERT_TRUE(Output->Present(*Back, true));
    ASSERT_TRUE(ShowsBack()) << "frame " << frame;
  }
  // A frame with nothing new, then one that is only cleared.
  ASSERT_TRUE(Output->Present(*Back, true));
  EXPECT_TRUE(ShowsBack());
  Back->Fill(Ground);
  ASSERT_TRUE(Output->Present(*Back, true));
  EXPECT_TRUE(ShowsBack());
  EXPECT_EQ(Output->Presents(), 42);
}

TEST_F(WindowSurfaceTest, ASurfaceMadeAnewOrLostIsGivenTheWholeFrame) {
  Open(GatherVideoFacts());
  DrawFrame(1);
  ASSERT_TRUE(Output->Present(*Back, true));
  // A new size and back again makes SDL drop the window's surface for a new, empty one;
  // nobody has looked at the queue yet.
  SDL_SetWindowSize(Window->Sdl(), Width + 10, Height + 10);
  SDL_SetWindowSize(Window->Sdl(), Width, Height);
  DrawFrame(2);
  ASSERT_TRUE(Output->Present(*Back, true));
  EXPECT_TRUE(ShowsBack()) << "after a new window surface";

  // A repaint (the window was uncovered) copies everything, not only what changed.
  std::memset(Shown()->pixels, 0x5A, static_cast<std::size_t>(Shown()->pitch) * Shown()->h);
  ASSERT_TRUE(Output->Present(*Back, false));
  EXPECT_TRUE(ShowsBack()) << "after a repaint";

  // So does the first present after a restore.
  std::memset(Shown()->pixels, 0xA5, static_cast<std::size_t>(Shown()->pitch) * Shown()->h);
  ASSERT_TRUE(Output->Restore(false));
  DrawFrame(2);
  ASSERT_TRUE(Output->Present(*Back, true));
  EXPECT_TRUE(ShowsBack()) << "after a restore";
}

// A frame drawn again exactly as the one before (the title's, every frame) is not sent to the
// window system again: the window holds it already, and our own pacing needs no answer from the
// display server. A frame that differs is sent, and so is a repaint, always. SDL's dummy driver
// writes a picture of every frame it is sent when asked to, which counts the sends.
TEST_F(WindowSurfaceTest, AFrameDrawnAgainAsItWasIsNotSentAgain) {
  if (std::string(SDL_GetCurrentVideoDriver()) != "dummy")
    GTEST_SKIP() << "counts the frames SDL's dummy driver is sent";
  const TSentFrames frames;
  const auto sent = [&frames] { return frames.Count(); };
  Open(GatherVideoFacts());
  ASSERT_TRUE(Output->Pacing());
  struct TStep {
    int Frame;  // drawn with DrawFrame; -1 nothing drawn at all
    bool Wait;  // a frame of the tick; false: a repaint
    int Sent;   // frames sent so far
  };
  const TStep steps[] = {{1, true, 1}, {1, true, 1},  {-1, true, 1}, {2, true, 2},
                         {2, true, 2}, {2, false, 3}, {5, true, 4},  {1, true, 5}};
  int n = 0;
  for (const TStep& step : steps) {
    ++n;
    if (step.Frame >= 0) DrawFrame(step.Frame);
    ASSERT_TRUE(Output->Present(*Back, step.Wait));
    EXPECT_TRUE(ShowsBack()) << "step " << n;
    EXPECT_EQ(sent(), step.Sent) << "step " << n;
  }
  EXPECT_EQ(Output->Presents(), 8);
}

// While frames change much (a dense game), the back surface draws straight into the window's
// surface and only the changed part is named to the window system: every frame is sent and
// shows what copying it would show. Frames drawn again as they were cannot be told apart
// there, so they are sent again, but only until a frame comes that changes little or the
// frames are compared again (a few frames on): from then on they are not sent. The title,
// which changes little, is sent at most twice after a game, then not at all, and the next
// game's frames draw in the window again.
TEST_F(WindowSurfaceTest, FramesThatChangeMuchAreDrawnInTheWindowAndEachIsSent) {
  if (std::string(SDL_GetCurrentVideoDriver()) != "dummy")
    GTEST_SKIP() << "counts the frames SDL's dummy driver is sent";
  const TSentFrames frames;
  Open(GatherVideoFacts());
  ASSERT_TRUE(Output->Pacing());
  int frame = 0, sent = 0, inWindow = 0;
  std::string before = RowBytes(SdlSurface(*Twin), Width, Height);
  const auto present = [&](bool wait) {
    ASSERT_TRUE(Output->Present(*Back, wait));
    ASSERT_TRUE(ShowsTwin()) << "frame " << frame;
    inWindow += Output->DrawsInWindow();
    // Every pixel that changed lies in what the window system is told of.
    const std::string now = RowBytes(SdlSurface(*Twin), Width, Height);
    const TSdlVideoOutput::TUpdate u = Output->LastUpdate();
    const int bpp = SdlSurface(*Twin)->format->BytesPerPixel;
    for (int y = 0; y < Height && !u.Whole; ++y)
      for (int x = 0; x < Width; ++x)
        if (now.compare((y * Width + x) * bpp, bpp, before, (y * Width + x) * bpp, bpp) != 0) {
          ASSERT_TRUE(x >= u.X && x < u.X + u.Width && y >= u.Y && y < u.Y + u.Height)
              << "pixel " << x << "," << y << " of frame " << frame << " not sent";
        }
    before = now;
  };
  for (int i = 0; i < 60; ++i) {
    DrawDense(++frame);
    present(true);
    ASSERT_EQ(frames.Count(), ++sent) << "dense frame " << frame;
  }
  EXPECT_GT(inWindow, 45) << "of 60 dense frames, drawn in the window after";
  EXPECT_TRUE(BackInWindow() || !Output->DrawsInWindow());
  // A repaint sends the whole frame, drawn in the window or not.
  present(false);
  EXPECT_EQ(frames.Count(), ++sent);

  // The same dense frame, again and again: sent until the frames are compared again.
  ASSERT_TRUE(Output->DrawsInWindow());
  for (int i = 0; i < 80; ++i) {
    DrawDense(frame);
    present(true);
  }
  const int again = frames.Count() - sent;
  EXPECT_LE(again, 65) << "the same dense frame, sent again";
  EXPECT_FALSE(Output->DrawsInWindow());
  sent = frames.Count();
  for (int i = 0; i < 10; ++i) {
    DrawDense(frame);
    present(true);
  }
  EXPECT_EQ(frames.Count(), sent) << "the same dense frame, once compared";

  // The title after a game.
  DenseUntilInWindow(frame);
  before = RowBytes(SdlSurface(*Twin), Width, Height);
  sent = frames.Count();
  for (int i = 0; i < 20; ++i) {
    DrawTitle();
    present(true);
    if (i == 0) {
      EXPECT_EQ(frames.Count(), sent + 1) << "the first title frame";
    }
  }
  EXPECT_LE(frames.Count(), sent + 2) << "twenty title frames";
  EXPECT_FALSE(Output->DrawsInWindow());
  sent = frames.Count();
  // A repaint of the title, sent whole; a title frame that changed, sent.
  present(false);
  EXPECT_EQ(frames.Count(), ++sent);
  for (TSurface* s : {Back.get(), Twin.get()}) s->DrawWhole(*Bullet, 2, 2);
  present(true);
  EXPECT_EQ(frames.Count(), ++sent);

  // The next game.
  for (int i = 0; i < 10; ++i) {
    DrawDense(++frame);
    present(true);
    EXPECT_EQ(frames.Count(), ++sent) << "dense frame " << frame;
  }
  EXPECT_TRUE(Output->DrawsInWindow());
}

// SDL frees the window surface's pixels when it makes the surface anew (after a new size, on
// the first request for it) and when it destroys or remakes the window. Whatever of that comes
// while the back surface draws in them, it has its own memory back first, with its frame, and
// the frames after show as they should (the address sanitizer sees any draw into freed pixels).
TEST_F(WindowSurfaceTest, TheBackSurfaceTakesItsPixelsBackBeforeTheWindowsCanGo) {
  struct TCase {
    const char* What;
    std::function<void()> Do;
  };
  const TCase cases[] = {
      {"a new size and back",
       [this] {
         SDL_SetWindowSize(Window->Sdl(), Width + 10, Height + 10);
         SDL_SetWindowSize(Window->Sdl(), Width, Height);
       }},
      {"new sizes, each surface made, and back",
       [this] {
         for (const int grow : {7, 30, 2}) {
           SDL_SetWindowSize(Window->Sdl(), Width + grow, Height + grow);
           ASSERT_NE(Shown(), nullptr);
           ASSERT_EQ(Shown()->w, Width + grow);
         }
         SDL_SetWindowSize(Window->Sdl(), Width, Height);
       }},
      {"the whole screen and back",
       [this] {
         Window->ToggleFullscreen();
         ASSERT_TRUE(Window->Fullscreen());
         ASSERT_NE(Shown(), nullptr);
         // A frame on the whole screen: drawn in the window only while its surface is still the
         // frame's size (SDL's Windows build tells its dummy driver's window of no new size).
         DrawDense(77);
         ASSERT_TRUE(Output->Present(*Back, true));
         EXPECT_EQ(Output->DrawsInWindow(), Shown()->w == Width && Shown()->h == Height)
             << Shown()->w << "x" << Shown()->h;
         Window->ToggleFullscreen();
         ASSERT_FALSE(Window->Fullscreen());
         // Where the system does not give the window its size back (SDL's dummy driver).
         SDL_SetWindowSize(Window->Sdl(), Width, Height);
       }},
      {"hidden and shown again",
       [this] {
         Window->Hide();
         Window->Show();
       }},
      {"a restore", [this] { ASSERT_TRUE(Output->Restore(false)); }},
      {"a device reset", [this] { ASSERT_TRUE(Output->Restore(true)); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    Open(GatherVideoFacts());
    int frame = 0;
    DenseUntilInWindow(frame);
    if (HasFatalFailure()) return;
    c.Do();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(Output->DrawsInWindow());
    EXPECT_TRUE(BackIsTwin()) << "the frame, in the back surface's own memory";
    // The window's surface as the frames find it (made anew after a new size: its old pixels
    // are gone), then frames drawn, shown whole, and drawn in the window again.
    ASSERT_NE(Shown(), nullptr);
    ASSERT_EQ(Shown()->w, Width);
    for (int i = 0; i < 3; ++i) {
      DrawDense(++frame);
      ASSERT_TRUE(Output->Present(*Back, true));
      EXPECT_TRUE(ShowsTwin()) << "frame " << frame;
    }
    DenseUntilInWindow(frame);
  }
}

// The back surface, the output or the window may go while the back surface draws in the
// window's surface; what is left keeps working, and a back surface left keeps its frame.
TEST_F(WindowSurfaceTest, WhicheverGoesFirstWhileTheBackSurfaceDrawsInTheWindow) {
  Open(GatherVideoFacts());
  int frame = 0;
  DenseUntilInWindow(frame);
  // The back surface goes (after a device reset, the game ending): the next one is shown
  // whole, and in time drawn in the window.
  Back.reset();
  Back = CreateSurface(Width, Height, Output->PixelFormat());
  DrawDense(++frame);
  ASSERT_TRUE(Output->Present(*Back, true));
  EXPECT_TRUE(ShowsTwin());
  DenseUntilInWindow(frame);

  // Another back surface presented while this one draws in the window: this one keeps its
  // frame in its own memory, the other is shown whole.
  std::unique_ptr<TSurface> other = CreateSurface(Width, Height, Output->PixelFormat());
  other->Fill(SDL_MapRGB(SdlSurface(*other)->format, 9, 99, 199));
  ASSERT_TRUE(Output->Present(*other, true));
  EXPECT_FALSE(Output->DrawsInWindow());
  EXPECT_TRUE(BackIsTwin());
  EXPECT_EQ(RowBytes(Shown(), Width, Height), RowBytes(SdlSurface(*other), Width, Height));
  other.reset();
  // One in another format is converted into the window's surface, frame after frame, and never
  // drawn in it.
  std::unique_ptr<TSurface> narrow = CreateSurface(Width, Height, TPixelFormat::RGB565);
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t red = static_cast<std::uint8_t>(40 * i);
    narrow->Fill(SDL_MapRGB(SdlSurface(*narrow)->format, red, 0, 248));
    ASSERT_TRUE(Output->Present(*narrow, true));
    EXPECT_FALSE(Output->DrawsInWindow());
    std::uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(*static_cast<const std::uint32_t*>(Shown()->pixels), Shown()->format, &r, &g, &b);
    EXPECT_EQ(r & 0xF8, red & 0xF8) << "frame " << i;
    EXPECT_EQ(b & 0xF8, 248);
  }
  EXPECT_TRUE(BackIsTwin());
  narrow.reset();
  DrawDense(++frame);
  ASSERT_TRUE(Output->Present(*Back, true));
  EXPECT_TRUE(ShowsTwin());
  DenseUntilInWindow(frame);

  // The output goes: the back surface has its own memory back with the frame and draws on
  // there, the window's pixels left as they were.
  Output.reset();
  EXPECT_TRUE(BackIsTwin());
  const std::string shown = RowBytes(Shown(), Width, Height);
  DrawDense(++frame);
  EXPECT_TRUE(BackIsTwin());
  EXPECT_EQ(RowBytes(Shown(), Width, Height), shown);

  // The window goes while the output is still there.
  Open(GatherVideoFacts());
  DenseUntilInWindow(frame);
  Window.reset();
  EXPECT_FALSE(Output->DrawsInWindow());
  EXPECT_TRUE(BackIsTwin());
  DrawDense(++frame);
  EXPECT_TRUE(BackIsTwin());
  Output.reset();
}

TEST_F(WindowSurfaceTest, AGpuThatGivesNoAcceleratedRendererLeavesTheWindowSurface) {
  // SDL's dummy driver has no accelerated renderer on Linux: what the facts promise is tried
  // and, when it fails, the window surface takes over. (Another system's SDL may have one.)
  {
    TSdlWindow scratch("scratch", 0, 0, 8, 8, false);
    if (SDL_Renderer* r = SDL_CreateRenderer(scratch.Sdl(), -1, SDL_RENDERER_ACCELERATED)) {
      SDL_DestroyRenderer(r);
      GTEST_SKIP() << "this SDL has an accelerated renderer without a display";
    }
  }
  Open(TVideoFacts{"x11", "", true});
  EXPECT_EQ(Output->Path(), TPresentPath::ppWindowSurface);
  EXPECT_TRUE(Output->Pacing());
  DrawFrame(3);
  ASSERT_TRUE(Output->Present(*Back, false));
  EXPECT_TRUE(ShowsBack());
}

}  // namespace
