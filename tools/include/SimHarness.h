#pragma once
// The real main window run headless, one tick at a time: dummy video, no frame pacing,
// scripted keyboard, message boxes answered at once. Each tick comes as in the program: the
// application's message loop takes what events there are and, with the queue empty, runs the
// frame timer as its idle handler. Shared by zelvrand-sim, the whole-game tests and the
// benchmarks so that all of them run the same game.
//
// One game per process: the window and the game state are the program's globals.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeDirectInput.h"
#include "game/Unit1.h"
#include "input/Quorex.h"
#include "platform/DXClass.h"
#include "platform/Forms.h"
#include "platform/System.h"

namespace sim {

struct TGameOptions {
  // RandSeed right after the window is created, where the program seeds from the clock.
  std::uint32_t Seed = 0;
  // 1 to 255: every game starts at this level (Level := L - 1 and NextLevel once more right
  // after StartGame); 0 leaves the game's own start at level 1.
  int StartLevel = 0;
  // The player takes no part in hit tests.
  bool Invulnerable = false;
};

// Sets an environment variable of this process (for SDL to read when it starts), as POSIX
// setenv does; Windows spells it otherwise.
inline void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

class THeadlessGame {
 public:
  explicit THeadlessGame(const TGameOptions& options) : FOptions(options) {
    // The dummy driver needs no display, and without one nothing paces the ticks: they run as
    // fast as they can.
    SetEnvironment("SDL_VIDEODRIVER", "dummy");
    // Created before the window, whose input component opens its devices while loading.
    FInput = std::make_unique<TFakeDirectInput>();
    FApplication = std::make_unique<TApplication>();
    Application->MessageBoxHook = [this](const TMessageBoxRequest& request) {
      Messages.push_back(request.Text);
      if (OnMessage) OnMessage(request.Text);
    };
    Application->Initialize();
    Application->Title = "Zelvrand";
    try {
      Application->CreateForm(Form1);
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    Form1->Show();
    // The frame timer's handler, wired from the stored form, counted as it runs.
    FTimerHandler = Form1->DXTimer->OnTimer;
    Form1->DXTimer->OnTimer = [this](TComponent* sender, std::int32_t lagCount) {
      ++FTimerTicks;
      if (FTimerHandler) FTimerHandler(sender, lagCount);
    };
    // The set-up calls stay on record; the polls of every tick after it do not, so that a
    // game of any length runs in the same memory.
    FInput->RecordCalls = false;
    RandSeed = FOptions.Seed;
  }

  ~THeadlessGame() {
    FApplication.reset();
    Form1 = nullptr;
    FInput.reset();
  }

  THeadlessGame(const THeadlessGame&) = delete;
  THeadlessGame& operator=(const THeadlessGame&) = delete;

  // Keys (keyboard codes) held from the next tick on, until changed.
  void HoldKeys(const std::vector<std::uint8_t>& keys) {
    std::array<std::uint8_t, 256> state{};
    for (std::uint8_t key : keys) state[key] = 0x80;
    FInput->Keyboard.SetState(state);
  }

  // The scripted devices, for tests that need more than the keyboard.
  TFakeDirectInput& Input() { return *FInput; }

  // One frame of the game: the message loop runs until the frame timer has ticked once. An
  // error inside a tick goes to the application's error box, as in the program.
  void Tick() {
    ++TickNumber;
    const bool wasPlaying = Playing;
    const std::int64_t before = FTimerTicks;
    while (FTimerTicks == before) {
      // The timer runs only while the program is the active one, and nothing here gives a
      // headless window the focus back: the loop would wait for ever.
      if (!Application->Active() || !Application->OnIdle)
        throw Exception("the frame timer is not running: no tick can come");
      Application->HandleMessage();
    }
    // A tick that starts a game runs no move pass, so changing the new game here is the
    // same as changing it right after StartGame.
    if (!wasPlaying && Playing) {
      if (FOptions.StartLevel >= 1 && FOptions.StartLevel <= 255) {
        Level = static_cast<std::uint8_t>(FOptions.StartLevel - 1);
        EnemySprite->NextLevel();
      }
      if (FOptions.Invulnerable) PlayerSprite->Collisioned = false;
    }
  }

  // The live bullets: the running game's enemy's children; none while no game runs.
  int BulletCount() const { return Playing ? EnemySprite->Count() : 0; }

  TDirectDrawSurface& BackSurface() const { return *Form1->DXDraw->Surface(); }

  // The options, which games started from here on follow (a benchmark plays games from
  // several levels in one process).
  TGameOptions& Options() { return FOptions; }

  // Ticks run so far, counted from 1.
  std::int64_t TickNumber = 0;
  // Every message box text so far, in order.
  std::vector<std::string> Messages;
  // Told of each message box as it opens.
  std::function<void(const std::string& text)> OnMessage;

 private:
  TGameOptions FOptions;
  TDXTimerEvent FTimerHandler;
  std::int64_t FTimerTicks = 0;
  std::unique_ptr<TFakeDirectInput> FInput;
  std::unique_ptr<TApplication> FApplication;
};

}  // namespace sim
