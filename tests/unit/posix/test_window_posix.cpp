// Starting SDL's video for the game's windows: the input method gets an empty table of compose
// sequences (the game reads no typed text), unless the user names a table of their own.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/sdl/Window.h"

namespace {

TEST(VideoStart, ComposeSequencesAreLeftOutUnlessTheUserNamesATable) {
  const char* const asked[] = {nullptr, "/home/someone/.XCompose"};
  for (const char* user : asked) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    if (user != nullptr)
      setenv("XCOMPOSEFILE", user, 1);
    else
      unsetenv("XCOMPOSEFILE");
    EnsureVideo();
    const char* now = getenv("XCOMPOSEFILE");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::string(now), user != nullptr ? user : "/dev/null");
  }
  unsetenv("XCOMPOSEFILE");
}

}  // namespace
