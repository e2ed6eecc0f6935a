// The ways the program ends without its window being closed, headless: each saves the best
// level once, shows no box, says why on one line of standard error and ends with status 1.
// Each case runs the game in a child process (a death test); the parent then reads the file.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FileText.h"
#include "SimHarness.h"
#include "WorkingFolder.h"
#include "game/Endings.h"
#include "game/Unit1.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {

namespace fs = std::filesystem;

const std::string Saved = "; best level saved\n";
const std::string Lost = "zelvrand: the display connection was lost";
const std::string Unexpected = "zelvrand: an unexpected error ended the program: ";
// A folder in the file's place, as a failed save names it on standard error.
const std::string CreateFailure = "Lank.dat: not a regular file";

// The program as its entry sets it up, in the working folder, with a best level of 3 read at
// start-up and then raised to 7 by a finished game. Any box it opens is written to standard
// error, where the expected line would no longer match.
void StartTheGame(int bestAtStart = 3) {
  static std::unique_ptr<sim::THeadlessGame> game;
  game = std::make_unique<sim::THeadlessGame>(sim::TGameOptions{});
  Application->MessageBoxHook = [](const TMessageBoxRequest& box) {
    std::fprintf(stderr, "box: %s\n", box.Text.c_str());
  };
  InstallEndingHandlers();
  if (HighScore != bestAtStart) std::fprintf(stderr, "the best level read was %d\n", HighScore);
  HighScore = 7;
}

class Ending : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    WriteFile("Lank.dat", "3\r\n");
  }
  TSharedWorkingFolder folder{"zelvrand-endings", "ZELVRAND_ENDINGS_TEST_FOLDER"};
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

class EndingPath : public Ending, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(EndingPath, SavesTheBestLevelOnceAndSaysWhyOnOneLine) {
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

INSTANTIATE_TEST_SUITE_P(EveryPath, EndingPath, testing::ValuesIn(EndCases),
                         [](const testing::TestParamInfo<TEndCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(Ending, NothingIsSavedAgainAfterTheWindowClosedOrAQuitSaved) {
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

TEST_F(Ending, AFailedSaveIsNamedOnTheSameLine) {
  // A folder in the file's place: the file cannot be created.
  fs::remove("Lank.dat");
  fs::create_directory("Lank.dat");
  EXPECT_EXIT(
      {
        StartTheGame(0);
        Application->SessionLost("the display connection was lost");
      },
      testing::ExitedWithCode(1),
      testing::StrEq(Lost + "; the best level could not be saved: " + CreateFailure + "\n"));
  EXPECT_TRUE(fs::is_directory("Lank.dat"));
}

// A game that ended at level 9 against the best of 7, ended in its turn while one of its result
// boxes is open: the record counts from the hit, whichever box is showing.
struct TBoxEndCase {
  const char* Name;
  int BoxesBefore;  // boxes closed before the ending comes
  bool Quit;        // a quit request (SIGTERM, SIGHUP, SIGINT), else the display lost
};

void PrintTo(const TBoxEndCase& c, std::ostream* out) {
  *out << c.Name;
}

class EndingDuringTheResults : public Ending, public ::testing::WithParamInterface<TBoxEndCase> {};

TEST_P(EndingDuringTheResults, SavesTheLevelJustReachedWhenItBeatsTheBest) {
  const TBoxEndCase& c = GetParam();
  EXPECT_EXIT(
      {
        StartTheGame();
        static int shown = 0;
        static bool quit = false;
        quit = c.Quit;
        shown = c.BoxesBefore;
        Application->MessageBoxHook = [](const TMessageBoxRequest& box) {
          if (shown-- > 0) return;
          std::fprintf(stderr, "%s: ", box.Text.c_str());
          if (quit) Application->OnQuitRequest();
          Application->SessionLost("the display connection was lost");
        };
        Playing = true;
        Level = 9;
        Form1->EndGame();
        std::fprintf(stderr, "the boxes went on\n");
        std::exit(5);
      },
      testing::ExitedWithCode(c.Quit ? 0 : 1),
      testing::StrEq(std::string(c.BoxesBefore == 0   ? "Result:9"
                                 : c.BoxesBefore == 1 ? "HighScore:7"
                                                      : "New Record!") +
                     ": " + (c.Quit ? "" : Lost + Saved)));
  EXPECT_EQ(ReadFile("Lank.dat"), "9\r\n");
}

const TBoxEndCase BoxEndCases[] = {
    {"QuitDuringResult", 0, true},     {"QuitDuringHighScore", 1, true},
    {"QuitDuringNewRecord", 2, true},  {"DisplayLostDuringResult", 0, false},
    {"DisplayLostDuringHighScore", 1, false}, {"DisplayLostDuringNewRecord", 2, false},
};

INSTANTIATE_TEST_SUITE_P(EveryBox, EndingDuringTheResults, testing::ValuesIn(BoxEndCases),
                         [](const testing::TestParamInfo<TBoxEndCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(Ending, AGameBelowTheBestLeavesTheBestDuringItsBoxesAndWhileItRuns) {
  for (const bool running : {false, true}) {
    WriteFile("Lank.dat", "3\r\n");
    EXPECT_EXIT(
        {
          StartTheGame();
          Playing = running;
          Level = running ? 30 : 5;  // a running game's level counts for nothing yet
          if (!running) {
            Application->MessageBoxHook = [](const TMessageBoxRequest&) {
              Application->OnQuitRequest();
            };
            Form1->EndGame();
          } else {
            Application->OnQuitRequest();
          }
          std::exit(Application->Terminated() ? 0 : 5);
        },
        testing::ExitedWithCode(0), "^$")
        << (running ? "running" : "ended");
    EXPECT_EQ(ReadFile("Lank.dat"), "7\r\n") << (running ? "running" : "ended");
  }
}

TEST_F(Ending, AQuitWhoseSaveFailsEndsWithAFailureAndSaysWhy) {
  fs::remove("Lank.dat");
  fs::create_directory("Lank.dat");
  // Inside a box the program ends there and then; outside one the loop ends first.
  for (const bool inABox : {true, false}) {
    EXPECT_EXIT(
        {
          StartTheGame(0);
          if (inABox) {
            Application->MessageBoxHook = [](const TMessageBoxRequest&) {
              Application->OnQuitRequest();
            };
            ShowMessage("New Record!");
          } else {
            Application->OnQuitRequest();
            if (!Application->Terminated()) std::fprintf(stderr, "the loop was not ended\n");
          }
          std::exit(ExitStatus());
        },
        testing::ExitedWithCode(1),
        testing::StrEq("zelvrand: the best level could not be saved: " + CreateFailure + "\n"))
        << (inABox ? "in a box" : "outside a box");
    EXPECT_TRUE(fs::is_directory("Lank.dat"));
  }
}

TEST_F(Ending, WithoutAProgramHandlerThePlatformStillSaysWhyAndFails) {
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
