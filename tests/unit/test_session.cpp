// The ways the program ends without its window being closed, headless: each saves the best
// level once, shows no box, says why on one line of standard error and ends with status 1.
// Each case runs the game in a child process (a death test); the parent then reads the file.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimHarness.h"
#include "WorkingFolder.h"
#include "game/Session.h"
#include "game/Unit1.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {

namespace fs = std::filesystem;

const std::string Saved = "; best level saved\n";
const std::string Lost = "zelvrand: the display connection was lost";
const std::string Unexpected = "zelvrand: an unexpected error ended the program: ";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The program as its entry sets it up, in the working folder, with a best level of 3 read at
// start-up and then raised to 7 by a finished game. Any box it opens is written to standard
// error, where the expected line would no longer match.
void StartTheGame(int bestAtStart = 3) {
  static std::unique_ptr<sim::THeadlessGame> game;
  game = std::make_unique<sim::THeadlessGame>(sim::TGameOptions{});
  Application->MessageBoxHook = [](const TMessageBoxRequest& box) {
    std::fprintf(stderr, "box: %s\n", box.Text.c_str());
  };
  InstallSessionHandlers();
  if (HighScore != bestAtStart) std::fprintf(stderr, "the best level read was %d\n", HighScore);
  HighScore = 7;
}

class SessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    WriteFile("Lank.dat", "3\r\n");
  }
  TSharedWorkingFolder folder{"zelvrand-session", "ZELVRAND_SESSION_TEST_FOLDER"};
};

#if defined(_WIN32)
// GoogleTest's own regular expressions there, whose '.' stops at a line break.
constexpr const char* OneLineOfText = ".+";
#else
constexpr const char* OneLineOfText = "[^\n]+";
#endif

struct TEndCase {
  const char* Name;
  std::function<void()> End;
  std::string Line;  // a regular expression when Pattern
  bool Pattern = false;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const TEndCase& c, std::ostream* out) {
  *out << c.Name;
}

class SessionEndPath : public SessionEnd, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(SessionEndPath, SavesTheBestLevelOnceAndSaysWhyOnOneLine) {
  const TEndCase& c = GetParam();
  const auto line = c.Pattern ? testing::Matcher<const std::string&>(testing::MatchesRegex(c.Line))
                              : testing::Matcher<const std::string&>(testing::StrEq(c.Line));
  EXPECT_EXIT(
      {
        StartTheGame();
        c.End();
      },
      testing::ExitedWithCode(1), line);
  EXPECT_EQ(ReadFile("Lank.dat"), "7\r\n");
}

const TEndCase EndCases[] = {
    // What the display library's hook hands on when the X server goes away.
    {"DisplayLost", [] { Application->SessionLost("the display connection was lost"); },
     Lost + Saved},
    // The event queue shut down under the loop: waiting for the next event fails.
    {"WaitingForEventsFails",
     [] {
       Application->OnIdle = nullptr;  // nothing to do: the loop waits
       while (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_QuitSubSystem(SDL_INIT_EVENTS);
       Application->HandleMessage();
     },
     std::string("zelvrand: waiting for events failed: ") + OneLineOfText + "; best level saved\n",
     true},
    // An error past the error box: the box itself cannot open.
    {"ErrorBoxFailsInTheLoop",
     [] {
       Application->MessageBoxHook = [](const TMessageBoxRequest&) {
         throw std::runtime_error("Cannot create a window");
       };
       Application->OnIdle = [](TComponent*, bool&) { throw Exception("tick failed"); };
       RunApplication();
     },
     Unexpected + "Cannot create a window" + Saved},
    {"NonStandardErrorLeavesTheLoop",
     [] {
       Application->OnIdle = [](TComponent*, bool&) { throw 42; };
       RunApplication();
     },
     Unexpected + "unknown error" + Saved},
    {"Terminate",
     [] {
       try {
         throw std::logic_error("no handler");
       } catch (...) {
         std::terminate();
       }
     },
     Unexpected + "no handler" + Saved},
    // Lost while a box of the finished game is open: the save needs no box of its own.
    {"DisplayLostDuringABox",
     [] {
       Application->MessageBoxHook = [](const TMessageBoxRequest&) {
         Application->SessionLost("the display connection was lost");
       };
       ShowMessage("New Record!");
     },
     Lost + Saved},
};

INSTANTIATE_TEST_SUITE_P(EveryPath, SessionEndPath, testing::ValuesIn(EndCases),
                         [](const testing::TestParamInfo<TEndCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(SessionEnd, NothingIsSavedAgainAfterTheWindowClosedOrAQuitSaved) {
  const std::function<void()> firstSaves[] = {
      [] { Form1->Close(); },
      [] { Application->OnQuitRequest(); },
  };
  for (const auto& firstSave : firstSaves) {
    WriteFile("Lank.dat", "3\r\n");
    EXPECT_EXIT(
        {
          StartTheGame();
          firstSave();
          if (!Application->Terminated()) std::fprintf(stderr, "the loop was not ended\n");
          if (ReadFile("Lank.dat") != "7\r\n") std::fprintf(stderr, "the first save is missing\n");
          // Whatever is on disk now stays: the save was made.
          WriteFile("Lank.dat", "mark");
          Application->SessionLost("the display connection was lost");
        },
        testing::ExitedWithCode(1), testing::StrEq(Lost + Saved));
    EXPECT_EQ(ReadFile("Lank.dat"), "mark");
  }
}

TEST_F(SessionEnd, AFailedSaveIsNamedOnTheSameLine) {
  // A folder in the file's place: the file cannot be created.
  fs::remove("Lank.dat");
  fs::create_directory("Lank.dat");
  EXPECT_EXIT(
      {
        StartTheGame(0);
        Application->SessionLost("the display connection was lost");
      },
      testing::ExitedWithCode(1),
      testing::StrEq(Lost +
                     "; the best level could not be saved: ファイル Lank.dat を作成できません\n"));
  EXPECT_TRUE(fs::is_directory("Lank.dat"));
}

TEST_F(SessionEnd, WithoutAProgramHandlerThePlatformStillSaysWhyAndFails) {
  EXPECT_EXIT(
      {
        sim::SetEnvironment("SDL_VIDEODRIVER", "dummy");
        TApplication application;
        application.Initialize();
        application.SessionLost("the display connection was lost");
      },
      testing::ExitedWithCode(1), testing::StrEq("the display connection was lost\n"));
  EXPECT_EQ(ReadFile("Lank.dat"), "3\r\n");
}

}  // namespace
