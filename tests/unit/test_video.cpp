// Presenting: the way chosen from what is known before any renderer is made, and the window
// surface, which must show exactly the back surface after every present although only the
// changed part is copied, also after SDL has made it anew or it was lost.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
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
    Window.reset();
  }

  void Open(const TVideoFacts& facts) {
    Output = std::make_unique<TSdlVideoOutput>(*Window, Width, Height, facts);
    Back = CreateSurface(Width, Height, Output->PixelFormat());
    ASSERT_NE(Back, nullptr);
    TDIB dib;
    dib.LoadFromBytes(FindResource("Bullet.bmp"));
    const TRGB black{0, 0, 0};
    Bullet = CreatePictureSurface(dib, Output->PixelFormat(), &black);
    Cell = CreateSurface(14, 6, Output->PixelFormat());
    Cell->Fill(SDL_MapRGB(SdlSurface(*Cell)->format, 255, 255, 255));
    // Not black: a window surface SDL has just made is black all over.
    Ground = SDL_MapRGB(SdlSurface(*Back)->format, 40, 80, 120);
  }

  SDL_Surface* Shown() const { return SDL_GetWindowSurface(Window->Sdl()); }

  // Whether the window's surface holds the back surface, byte for byte.
  bool ShowsBack() const {
    return RowBytes(Shown(), Width, Height) == RowBytes(SdlSurface(*Back), Width, Height);
  }

  // A frame as the game's: cleared, then a few things drawn where `frame` puts them.
  void DrawFrame(int frame) {
    Back->Fill(Ground);
    Back->Draw(*Cell, 0, 0, 14, 6, 20, 30);
    for (int i = 0; i < frame % 4; ++i)
      Back->Draw(*Bullet, 0, 0, 9, 9, (frame * 7 + i * 13) % (Width + 8) - 5,
                 (frame * 5 + i * 11) % (Height + 8) - 5);
  }

  std::unique_ptr<TSdlWindow> Window;
  std::unique_ptr<TSdlVideoOutput> Output;
  std::unique_ptr<TSurface> Back, Bullet, Cell;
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
  const TWorkingFolder folder("zelvrand-video");
  // The dummy driver's own switch, looked at on every frame it is sent; off again however the
  // test ends, so that no other test writes pictures.
  struct TSaveFrames {
    TSaveFrames() { SDL_setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1); }
    ~TSaveFrames() {
#if defined(_WIN32)
      _putenv_s("SDL_VIDEO_DUMMY_SAVE_FRAMES", "");
#else
      unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
#endif
    }
  } saveFrames;
  const auto sent = [&folder] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      n += entry.path().extension() == ".bmp";
    return n;
  };
  Open(GatherVideoFacts());
  ASSERT_TRUE(Output->Pacing());
  struct TStep {
    int Frame;  // drawn with DrawFrame; -1 nothing drawn at all
    bool Wait;  // a frame of the tick; false: a repaint
    int Sent;   // frames sent so far
  };
  const TStep steps[] = {{1, true, 1}, {1, true, 1}, {-1, true, 1}, {2, true, 2},
                         {2, true, 2}, {2, false, 3}, {5, true, 4}, {1, true, 5}};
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
