// The application loop, the frame timer, the error box and the real message box window,
// on SDL's dummy video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/DXClass.h"
#include "platform/DXDraws.h"
#include "platform/DirectInput.h"
#include "platform/Events.h"
#include "platform/FontLookup.h"
#include "platform/Forms.h"
#include "platform/Window.h"
#include "platform/desktop/Dialog.h"
#include "platform/sdl/Events.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Window.h"

namespace {

// Hands every pending event to the application, as its loop would.
void Pump(TApplication& app) {
  TPlatformEvent event;
  while (PollPlatformEvent(event)) app.DispatchEvent(event);
}

// Puts an SDL event into the queue and hands the queue to the application.
void Send(TApplication& app, SDL_Event event) {
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  Pump(app);
}

// Takes every pending event and hands none on. Two poll cycles: an earlier poll may have
// stopped in the middle of one (the windows of earlier tests leave events), and the first
// then ends at once, at SDL's marker of that cycle.
void DropPendingEvents() {
  TPlatformEvent event;
  for (int cycle = 0; cycle < 2; ++cycle) {
    while (PollPlatformEvent(event)) {
    }
  }
}

SDL_Event WindowEvent(TPlatformWindow* window, SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  e.window.windowID = window != nullptr ? SdlWindow(*window).Id() : 0;
  return e;
}

SDL_Event PlainEvent(SDL_EventType type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<TApplication>();
    app->Initialize();
    app->Title = "Zelvrand";
  }
  void TearDown() override { app.reset(); }
  std::unique_ptr<TApplication> app;
};

TEST_F(PlatformTest, TimerTicksOnEveryIdleCallWhileActiveAndStopsWhenDeactivated) {
  auto* form = new TForm(app.get());
  app->SetMainForm(form);
  auto* timer = new TDXTimer(form);
  std::vector<std::int32_t> lags;
  timer->OnTimer = [&](TComponent* sender, std::int32_t lag) {
    EXPECT_EQ(sender, timer);
    lags.push_back(lag);
  };
  timer->Loaded();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(app->Idle()) << "the timer's idle work never ends";
  ASSERT_EQ(lags.size(), 5u);
  for (std::int32_t lag : lags) EXPECT_GE(lag, 1);

  app->SetActive(false);  // another program became the active one
  EXPECT_TRUE(app->Idle());
  EXPECT_EQ(lags.size(), 5u);
  app->SetActive(true);
  EXPECT_FALSE(app->Idle());
  EXPECT_EQ(lags.size(), 6u);

  timer->SetEnabled(false);
  EXPECT_TRUE(app->Idle());
  EXPECT_EQ(lags.size(), 6u);
}

// Outside the handler, so that reading it does not depend on the handler's own storage.
std::weak_ptr<int> gHandlerState;

// The frame timer detaches itself (clearing OnIdle) from inside a tick that turns it off: the
// running handler must stay alive until it returns.
TEST_F(PlatformTest, IdleHandlerThatReplacesItselfFinishesItsCall) {
  auto state = std::make_shared<int>(7);
  gHandlerState = state;
  bool stillAlive = false;
  bool* seen = &stillAlive;
  app->OnIdle = [state = std::move(state), seen, app = app.get()](TComponent*, bool& done) {
    app->OnIdle = nullptr;
    *seen = !gHandlerState.expired();
    done = false;
  };
  EXPECT_FALSE(app->Idle());
  EXPECT_TRUE(stillAlive) << "the handler was destroyed while it ran";
  EXPECT_TRUE(gHandlerState.expired()) << "the replaced handler is gone once it returned";
  EXPECT_TRUE(app->Idle()) << "no handler: nothing to do";
}

TEST_F(PlatformTest, ErrorInIdleShowsTheErrorBoxAndTheLoopGoesOn) {
  std::vector<TMessageBoxRequest> boxes;
  app->MessageBoxHook = [&](const TMessageBoxRequest& r) { boxes.push_back(r); };
  int calls = 0;
  app->OnIdle = [&](TComponent*, bool& done) {
    done = false;
    if (++calls == 1) throw Exception("ファイル Lank.dat は開けません");
  };
  app->Idle();
  app->Idle();
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "ファイル Lank.dat は開けません.");
  EXPECT_EQ(boxes[0].Caption, "Zelvrand");
  EXPECT_EQ(boxes[0].Flags & MB_ICONSTOP, MB_ICONSTOP);
}

// The result boxes tick behind them; an error box does not, so a tick that fails every time
// shows one box at a time instead of opening boxes inside boxes.
TEST_F(PlatformTest, ErrorBoxStopsTicksWhileTheMessageBoxRunsThem) {
  int ticks = 0;
  int boxes = 0;
  app->OnIdle = [&](TComponent*, bool& done) {
    done = false;
    ++ticks;
    throw Exception("Cannot draw text");
  };
  app->MessageBoxHook = [&](const TMessageBoxRequest&) {
    ASSERT_LT(++boxes, 3) << "a box opened inside the error box";
    EXPECT_TRUE(app->Idle()) << "no idle work while the error box is open";
  };
  app->Idle();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(app->ModalOpen());

  ticks = 0;
  app->OnIdle = [&](TComponent*, bool& done) {
    done = false;
    ++ticks;
  };
  app->MessageBoxHook = [&](const TMessageBoxRequest&) { app->Idle(); };
  ShowMessage("Result:3");
  EXPECT_EQ(ticks, 1) << "a message box runs idle processing";
  app->Idle();
  EXPECT_EQ(ticks, 2) << "ticks go on once the error box is closed";
}

TEST_F(PlatformTest, ErrorBoxAddsAFullStopOnlyAfterTextsEndingAboveTheFullStop) {
  struct Case {
    const char* raised;
    const char* shown;
  };
  const Case cases[] = {
      {"ファイル Lank.dat を作成できません", "ファイル Lank.dat を作成できません."},
      {"ストリームへの書き込みエラー", "ストリームへの書き込みエラー."},
      {"リストのインデックスが範囲を超えています (0)",
       "リストのインデックスが範囲を超えています (0)"},
      {"Already a sentence.", "Already a sentence."},
      {"ends in a digit 7", "ends in a digit 7."},
      {"ends in a comma,", "ends in a comma,"},
      {"", ""},
  };
  std::string shown;
  app->MessageBoxHook = [&](const TMessageBoxRequest& r) { shown = r.Text; };
  for (const Case& c : cases) {
    app->ShowException(Exception(c.raised));
    EXPECT_EQ(shown, c.shown) << c.raised;
  }
}

TEST_F(PlatformTest, FormCloseRunsTheHandlerAndAnErrorKeepsTheWindowOpen) {
  auto* form = new TForm(app.get());
  app->SetMainForm(form);
  int closes = 0;
  bool fail = true;
  form->OnClose = [&](TComponent*, TCloseAction& action) {
    ++closes;
    EXPECT_EQ(action, TCloseAction::caHide);
    if (fail) throw Exception("ファイル Lank.dat を作成できません");
  };
  EXPECT_THROW(form->Close(), Exception);
  EXPECT_FALSE(app->Terminated());
  fail = false;
  form->Close();
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(closes, 2);
}

TEST_F(PlatformTest, AfterAFailedCloseTheNextOneClosesWhateverTheHandlerRaises) {
  auto* form = new TForm(app.get());
  app->SetMainForm(form);
  int closes = 0;
  form->OnClose = [&](TComponent*, TCloseAction&) {
    ++closes;
    throw Exception("ファイル Lank.dat を作成できません");
  };
  EXPECT_THROW(form->Close(), Exception);
  EXPECT_FALSE(app->Terminated());
  // The user has seen the error once: the handler runs again, and the window closes.
  EXPECT_NO_THROW(form->Close());
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(closes, 2);
}

// A real box window: its nested loop runs idle processing until a key or a close dismisses it;
// other keys and the auto-repeat of a dismissing key do not.
TEST_F(PlatformTest, MessageBoxRunsTicksBehindItUntilDismissed) {
  auto* form = new TForm(app.get());
  form->Caption = "Zelvrand";
  app->SetMainForm(form);
  form->Show();
  struct Dismiss {
    const char* what;
    SDL_Event event;
  };
  auto key = [](SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return e;
  };
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  const Dismiss ways[] = {{"Enter", key(SDLK_RETURN)},
                          {"keypad Enter", key(SDLK_KP_ENTER)},
                          {"Space", key(SDLK_SPACE)},
                          {"Escape", key(SDLK_ESCAPE)},
                          {"close box", close}};
  // The box's window is the last one shown.
  std::uint32_t shown = 0;
  const SDL_EventFilter watchShown = [](void* seen, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SHOWN)
      *static_cast<std::uint32_t*>(seen) = e->window.windowID;
    return 0;
  };
  SDL_AddEventWatch(watchShown, &shown);
  for (const Dismiss& way : ways) {
    int ticks = 0;
    std::uint32_t seenDialog = 0;
    shown = 0;
    app->OnIdle = [&](TComponent*, bool& done) {
      done = false;
      if (++ticks == 3) {
        // Other keys do not dismiss the box, nor does a dismissing key's auto-repeat.
        SDL_Event other = key(SDLK_a);
        other.key.windowID = shown;
        SDL_PushEvent(&other);
        if (way.event.type == SDL_KEYDOWN) {
          SDL_Event repeat = way.event;
          repeat.key.repeat = 1;
          repeat.key.windowID = shown;
          SDL_PushEvent(&repeat);
        }
      }
      if (ticks == 6) {
        seenDialog = shown;
        SDL_Event e = way.event;
        if (e.type == SDL_WINDOWEVENT)
          e.window.windowID = seenDialog;
        else
          e.key.windowID = seenDialog;
        SDL_PushEvent(&e);
      }
    };
    app->MessageBox("Result:7", "Zelvrand", MB_OK);
    EXPECT_GE(ticks, 6) << way.what;
    EXPECT_NE(seenDialog, 0u) << way.what;
    EXPECT_NE(seenDialog, SdlWindow(*form->Handle()).Id()) << way.what;
    EXPECT_EQ(SDL_GetWindowFromID(seenDialog), nullptr) << way.what << ": the box is gone";
    EXPECT_FALSE(app->ModalOpen());
  }
  SDL_DelEventWatch(watchShown, &shown);
}

// Told to end while a box is open and nobody handles the request: the box closes with the loop,
// so that the program can end (a stand-alone box closes on SIGTERM this way).
TEST_F(PlatformTest, QuitRequestClosesTheBoxWhenNobodyHandlesIt) {
  auto* form = new TForm(app.get());
  app->SetMainForm(form);
  form->Show();
  int ticks = 0;
  app->OnIdle = [&](TComponent*, bool& done) {
    done = false;
    if (++ticks == 3) {
      ASSERT_TRUE(PostQuitRequest());
    }
    ASSERT_LT(ticks, 1000) << "the box stayed open";
  };
  app->MessageBox("Result:7", "Zelvrand", MB_OK);
  EXPECT_TRUE(app->Terminated());
  EXPECT_FALSE(app->ModalOpen());
}

// What the loop hears from SDL: each event of the window system as the application's kind,
// with the window of ours it concerns.
TEST_F(PlatformTest, EventSourceTellsTheKindAndTheWindow) {
  auto* form = new TForm(app.get());
  form->Show();
  TPlatformWindow* window = form->Handle();
  DropPendingEvents();
  TPlatformEvent event;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SdlWindow(*window).Id();
  struct Case {
    const char* What;
    SDL_Event In;
    TPlatformEventKind Kind;
    TPlatformWindow* Window;
  };
  const Case cases[] = {
      {"targets reset", PlainEvent(SDL_RENDER_TARGETS_RESET), TPlatformEventKind::peTargetsReset,
       nullptr},
      {"device reset", PlainEvent(SDL_RENDER_DEVICE_RESET), TPlatformEventKind::peDeviceReset,
       nullptr},
      {"close", WindowEvent(window, SDL_WINDOWEVENT_CLOSE), TPlatformEventKind::peClose, window},
      {"exposed", WindowEvent(window, SDL_WINDOWEVENT_EXPOSED), TPlatformEventKind::peExposed,
       window},
      {"focus gained", WindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED),
       TPlatformEventKind::peFocusGained, window},
      {"focus lost", WindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST),
       TPlatformEventKind::peFocusLost, window},
      {"focus lost by a window not ours", WindowEvent(nullptr, SDL_WINDOWEVENT_FOCUS_LOST),
       TPlatformEventKind::peFocusLost, nullptr},
      {"moved", WindowEvent(window, SDL_WINDOWEVENT_MOVED), TPlatformEventKind::peNone, nullptr},
      {"key", key, TPlatformEventKind::peNone, nullptr},
      {"quit", PlainEvent(SDL_QUIT), TPlatformEventKind::peQuit, nullptr},
  };
  for (const Case& c : cases) {
    SDL_Event in = c.In;
    ASSERT_EQ(SDL_PushEvent(&in), 1) << SDL_GetError();
    // Polled until the queue is empty, as the loop does: SDL ends each poll cycle with a marker
    // of its own, so an event pushed in the middle of a cycle only comes with the next one.
    std::vector<TPlatformEvent> taken;
    while (PollPlatformEvent(event)) taken.push_back(event);
    ASSERT_EQ(taken.size(), 1u) << c.What;
    EXPECT_EQ(taken[0].Kind, c.Kind) << c.What;
    EXPECT_EQ(taken[0].Window, c.Window) << c.What;
  }
}

// The SDL devices listen to the event source: they see SDL's own event, until they leave.
TEST_F(PlatformTest, SdlListenersHearEveryEventUntilRemoved) {
  DropPendingEvents();
  std::vector<Uint32> heard;
  const int handle = AddSdlEventListener([&](const SDL_Event& e) { heard.push_back(e.type); });
  Send(*app, PlainEvent(SDL_MOUSEMOTION));
  Send(*app, PlainEvent(SDL_RENDER_TARGETS_RESET));
  RemoveSdlEventListener(handle);
  Send(*app, PlainEvent(SDL_MOUSEMOTION));
  EXPECT_EQ(heard, (std::vector<Uint32>{SDL_MOUSEMOTION, SDL_RENDER_TARGETS_RESET}));
}

// A surface freed before its form leaves no listener behind on the form: showing, exposing
// and resetting the window afterwards reach only the surfaces still there.
TEST_F(PlatformTest, DrawingSurfaceFreedBeforeItsFormIsNoLongerTold) {
  auto* form = new TForm(app.get());
  app->SetMainForm(form);
  delete new TDXDraw(form);
  auto* kept = new TDXDraw(form);
  std::vector<TDXDrawNotifyType> heard;
  kept->AddNotify([&](TDXDraw&, TDXDrawNotifyType t) { heard.push_back(t); });
  form->Show();
  ASSERT_TRUE(kept->Initialized());
  Pump(*app);
  Send(*app, PlainEvent(SDL_RENDER_TARGETS_RESET));
  const int presents = kept->Video()->Presents();
  Send(*app, WindowEvent(form->Handle(), SDL_WINDOWEVENT_EXPOSED));
  EXPECT_EQ(kept->Video()->Presents(), presents + 1);
  EXPECT_EQ(heard, (std::vector{TDXDrawNotifyType::dxntInitialize, TDXDrawNotifyType::dxntRestore,
                                TDXDrawNotifyType::dxntRestore}));
  // The listener writes into `heard`: the form (and the surface it owns) goes first.
  delete form;
  EXPECT_EQ(heard.back(), TDXDrawNotifyType::dxntFinalize);
}

TEST_F(PlatformTest, DrawingSurfaceSetsUpOnFirstShowAndRestoresAfterAReset) {
  auto* form = new TForm(app.get());
  app->SetMainForm(form);
  auto* draw = new TDXDraw(form);
  std::vector<TDXDrawNotifyType> heard;
  draw->AddNotify([&](TDXDraw&, TDXDrawNotifyType t) { heard.push_back(t); });
  draw->Flip();  // nothing while not set up
  EXPECT_FALSE(draw->Initialized());
  EXPECT_EQ(draw->Surface(), nullptr);

  form->Show();
  ASSERT_TRUE(draw->Initialized());
  Pump(*app);
  EXPECT_EQ(heard,
            (std::vector{TDXDrawNotifyType::dxntInitialize, TDXDrawNotifyType::dxntRestore}));
  TDirectDrawSurface* s = draw->Surface();
  EXPECT_EQ(s->Width(), 480);
  EXPECT_EQ(s->Height(), 584);
  EXPECT_EQ(s->PixelFormat(), draw->Video()->PixelFormat());
  s->Fill(0);
  s->Canvas().TextOut(10, 10, "x");
  EXPECT_EQ(s->Pixel(10, 10), (TRGB{255, 255, 255}));
  form->Show();  // a second showing sets nothing up again
  EXPECT_EQ(heard.size(), 2u);

  // A lost render target or device: rebuilt and announced; the back surface keeps its content.
  for (SDL_EventType type : {SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET}) {
    Send(*app, PlainEvent(type));
    EXPECT_EQ(heard.back(), TDXDrawNotifyType::dxntRestore);
    EXPECT_EQ(draw->Surface()->Pixel(10, 10), (TRGB{255, 255, 255}));
    draw->Flip();
  }
  EXPECT_EQ(heard.size(), 4u);

  // An exposed window is presented again without a tick.
  const int presents = draw->Video()->Presents();
  Send(*app, WindowEvent(form->Handle(), SDL_WINDOWEVENT_EXPOSED));
  EXPECT_EQ(draw->Video()->Presents(), presents + 1);

  draw->SetCursor(TCursor::crNone);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  draw->SetCursor(TCursor::crDefault);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  delete form;
  EXPECT_EQ(heard.back(), TDXDrawNotifyType::dxntFinalize);
}

// Objects of the platform owned by something that std::exit destroys (a static made before
// them): they go after every list of the platform made on the way, and must still find the
// lists they leave.
struct TExitCase {
  const char* Name;
  std::function<std::shared_ptr<void>()> Make;
};

void PrintTo(const TExitCase& c, std::ostream* out) {
  *out << c.Name;
}

class EndOfProgram : public ::testing::TestWithParam<TExitCase> {};

TEST_P(EndOfProgram, DestroysWhatAStaticStillOwns) {
  // A child of its own, started afresh: one forked from this process would find the lists
  // made already by the tests before it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TExitCase& c = GetParam();
  EXPECT_EXIT(
      {
        static std::shared_ptr<void> kept;
        kept = c.Make();
        std::exit(kept != nullptr ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

const TExitCase ExitCases[] = {
    {"AShownFormOfTheApplication",
     [] {
       auto app = std::make_shared<TApplication>();
       app->Initialize();
       auto* form = new TForm(app.get());
       app->SetMainForm(form);
       form->Show();
       return std::shared_ptr<void>(app);
     }},
    {"AnOpenBox",
     [] {
       EnsureVideo();
       std::shared_ptr<TMessageDialog> box =
           CreateMessageDialog("Result:7", "Zelvrand", false, nullptr);
       box->Open();
       return std::shared_ptr<void>(box);
     }},
    {"TheInputDevices",
     []() -> std::shared_ptr<void> {
       void* created = nullptr;
       if (DirectInput8Create(HInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created,
                              nullptr) != DI_OK)
         return nullptr;
       return std::shared_ptr<void>(
           created, [](void* input) { static_cast<IDirectInput8A*>(input)->Release(); });
     }},
};

INSTANTIATE_TEST_SUITE_P(Each, EndOfProgram, testing::ValuesIn(ExitCases),
                         [](const testing::TestParamInfo<TExitCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(Fonts, JapaneseMessagesGetAFaceThatReallyHasKana) {
  const std::string ja = FindFontFile(TFontRole::Japanese);
  ASSERT_FALSE(ja.empty()) << "no installed face covers Japanese";
  EXPECT_EQ(DialogFontFile(), ja);
  EXPECT_FALSE(FindFontFile(TFontRole::Title).empty());
}

}  // namespace
