// The end of the Windows session and the console's events: saved and ended as the quit
// signals are on Linux. The session's end is handled while Windows waits for the answer, since
// the process may be ended as soon as it has answered; a console event becomes a quit request
// in the queue.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FileText.h"
#include "SimHarness.h"
#include "WinTest.h"
#include "WorkingFolder.h"
#include "game/Endings.h"
#include "game/Unit1.h"
#include "platform/Events.h"
#include "platform/Forms.h"
#include "platform/QuitSignals.h"

namespace {

namespace fs = std::filesystem;

// The program as its entry sets it up, with a best level of 3 read at start-up and then raised
// to 7 by a finished game. Any box it opens is written to standard error.
std::unique_ptr<sim::THeadlessGame> StartTheGame() {
  // Once, as the program's entry does: each call would add handlers of its own.
  static const bool installed = (InstallQuitSignals(), true);
  (void)installed;
  auto game = std::make_unique<sim::THeadlessGame>(sim::TGameOptions{});
  Application->MessageBoxHook = [](const TMessageBoxRequest& box) {
    std::fprintf(stderr, "box: %s\n", box.Text.c_str());
  };
  InstallEndingHandlers();
  HighScore = 7;
  return game;
}

class WindowsSessionEnd : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile("Lank.dat", "3\r\n"); }
  TSharedWorkingFolder folder{"zelvrand-endings", "ZELVRAND_ENDINGS_TEST_FOLDER"};
};

TEST_F(WindowsSessionEnd, EndOfTheSessionSavesBeforeItIsAnsweredAndEndsTheLoop) {
  const auto game = StartTheGame();
  // The query is agreed to: the game holds no session up.
  EXPECT_TRUE(wintest::SendEndOfSession(true));
  EXPECT_EQ(ReadFile("Lank.dat"), "7\r\n");
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(WindowsSessionEnd, SessionThatGoesOnChangesNothing) {
  const auto game = StartTheGame();
  EXPECT_TRUE(wintest::SendEndOfSession(false));
  EXPECT_EQ(ReadFile("Lank.dat"), "3\r\n");
  EXPECT_FALSE(Application->Terminated());
  // A later close saves as ever.
  Form1->Close();
  EXPECT_EQ(ReadFile("Lank.dat"), "7\r\n");
}

TEST_F(WindowsSessionEnd, EndOfTheSessionDuringABoxSavesAndEndsTheProgram) {
  // A box's own loop would carry on, and the boxes after it would open: the program ends there,
  // with the best level on disk.
  EXPECT_EXIT(
      {
        const auto game = StartTheGame();
        Application->MessageBoxHook = [](const TMessageBoxRequest&) {
          wintest::SendEndOfSession(true);
          std::fprintf(stderr, "the box went on\n");
        };
        ShowMessage("New Record!");
        std::fprintf(stderr, "the program went on\n");
        std::exit(5);
      },
      testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(ReadFile("Lank.dat"), "7\r\n");
}

TEST_F(WindowsSessionEnd, NothingIsSavedAgainAfterTheWindowClosed) {
  const auto game = StartTheGame();
  Form1->Close();
  ASSERT_EQ(ReadFile("Lank.dat"), "7\r\n");
  WriteFile("Lank.dat", "mark");
  wintest::SendEndOfSession(true);
  EXPECT_EQ(ReadFile("Lank.dat"), "mark");
}

// The next event of the queue within a few seconds, as the loop would take it.
TPlatformEventKind NextEvent() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  TPlatformEvent event;
  while (std::chrono::steady_clock::now() < giveUp) {
    while (PollPlatformEvent(event))
      if (event.Kind != TPlatformEventKind::peNone) return event.Kind;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return TPlatformEventKind::peNone;
}

TEST_F(WindowsSessionEnd, ConsoleInterruptsBecomeQuitRequests) {
  const auto game = StartTheGame();
  for (const bool breakKey : {false, true}) {
    if (!wintest::RaiseConsoleEvent(breakKey)) GTEST_SKIP() << "no console events here";
    EXPECT_EQ(NextEvent(), TPlatformEventKind::peQuit) << (breakKey ? "Ctrl+Break" : "Ctrl+C");
    EXPECT_EQ(NextEvent(), TPlatformEventKind::peNone) << "one request for one event";
    // The request waits in the queue: nothing is saved yet, and the program goes on.
    EXPECT_EQ(ReadFile("Lank.dat"), "3\r\n");
  }
}

}  // namespace
