// The input component over the SDL devices: virtual joysticks, SDL's keyboard state and mouse
// events, headless.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "input/Quorex.h"
#include "platform/Events.h"
#include "platform/Forms.h"
#include "platform/Window.h"
#include "platform/sdl/SdlDirectInput.h"

namespace {

// Puts the event into SDL's queue and lets the event source take everything pending, as the
// application's loop does: the SDL devices hear the events there.
void Send(SDL_Event event) {
  // SDL_PushEvent answers 1 for a queued event, 0 for one a filter dropped and a negative number
  // for an error, so either kind of loss fails here. ASSERT leaves only this function; the calling
  // test runs on with the failure recorded.
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  TPlatformEvent taken;
  while (PollPlatformEvent(taken)) {
  }
}

// Zero is SDL's success result. Apart from the name, having this callback is the only difference
// between a rumble pad and a plain one.
int Rumble(void*, Uint16, Uint16) {
  return 0;
}

// Attaches a virtual joystick and opens it for the test to move; detached on destruction.
class TVirtualPad {
 public:
  TVirtualPad(const char* name, bool rumble) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 12;
    desc.nhats = 1;
    desc.name = name;
    if (rumble) desc.Rumble = Rumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    FJoystick = SDL_JoystickOpen(index);
    EXPECT_NE(FJoystick, nullptr) << SDL_GetError();
    // The device index shifts as joysticks come and go; the instance id stays with this one, so it
    // is what the destructor searches by.
    FId = SDL_JoystickInstanceID(FJoystick);
  }
  // Closes the joystick before detaching it, then looks its index up afresh, since other pads may
  // have moved it. Matching by id rather than name leaves a twin of the same name attached.
  ~TVirtualPad() {
    SDL_JoystickClose(FJoystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == FId) SDL_JoystickDetachVirtual(i);
    }
  }
  // The setters only hand SDL a pending value. It reaches the joystick's state with SDL's next
  // update, so a test has to poll before it reads.
  void Axis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(FJoystick, axis, value); }
  void Button(int button, bool down) {
    SDL_JoystickSetVirtualButton(FJoystick, button, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void Hat(Uint8 value) { SDL_JoystickSetVirtualHat(FJoystick, 0, value); }

 private:
  SDL_Joystick* FJoystick = nullptr;
  SDL_JoystickID FId = -1;
};

// Keeps SDL's joystick subsystem running for the length of one test. The tests declare their pads
// before the component or its owning form, so the component is destroyed first and lets its
// devices go while the pads still exist.
class QuorexSdl : public testing::Test {
 protected:
  void SetUp() override {
    // By default SDL drops joystick input while the application lacks the focus, which no window
    // gets here.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    SDL_JoystickUpdate();
  }
  void TearDown() override {
    // The key array belongs to the process and outlives the test, so a Z left down would count as
    // pressed in the next one.
    SetKey(SDL_SCANCODE_Z, false);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  // The dummy video driver has no keyboard, so the test writes SDL's key state itself.
  static void SetKey(SDL_Scancode scancode, bool down) {
    int count = 0;
    // SDL returns a pointer to its own live array, not a copy, so a write through it is what the
    // keyboard device reads next. The count guards the index.
    auto* state = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    ASSERT_LT(static_cast<int>(scancode), count);
    state[scancode] = down ? 1 : 0;
  }

  // A background component (the dummy driver gives no window the focus), every failure raised.
  std::unique_ptr<TQUOREX> OpenBackground() {
    auto quorex = std::make_unique<TQUOREX>(nullptr);
    // Replaces the default of halting on an error. This and BackGround are set before Initialize,
    // which chooses the cooperative levels while it opens the devices.
    quorex->SetDebugOption({dioExceptOnError});
    quorex->BackGround = true;
    quorex->Initialize();
    return quorex;
  }
};

// Device 0 is the keyboard, 1 the mouse, and controllers start at 2. The rumble pad is attached
// second yet becomes device 2, because force-feedback controllers are opened first.
TEST_F(QuorexSdl, GameFrameMergesFirstControllerWithTheKeyboard) {
  TVirtualPad plain("Zelvrand Plain Pad", false);
  TVirtualPad rumble("Zelvrand Rumble Pad", true);
  auto quorex = OpenBackground();
  ASSERT_EQ(quorex->JoystickCount, 2);
  EXPECT_EQ(quorex->JoystickNames->Get(0), "Zelvrand Rumble Pad");
  EXPECT_EQ(quorex->JoystickNames->Get(1), "Zelvrand Plain Pad");
  EXPECT_TRUE(quorex->ForceFeedbackFound[2]);
  EXPECT_FALSE(quorex->ForceFeedbackFound[3]);

  rumble.Axis(0, 16384);
  rumble.Axis(1, -32768);
  rumble.Button(1, true);
  rumble.Hat(SDL_HAT_RIGHT);
  plain.Axis(0, -32768);  // the second controller is not part of the frame's poll
  plain.Button(4, true);
  SetKey(SDL_SCANCODE_Z, true);

  ASSERT_TRUE(quorex->Poll({2, 0}));
  // The zone takes 30 percent of 32768, about 9830. The 6554 or so left of 16384, stretched from
  // the remaining 22938 to full scale, gives 9362.
  EXPECT_EQ(quorex->InputState.lX, 9362);  // through the dead zone of 30
  EXPECT_EQ(quorex->InputState.lY, -32768);
  EXPECT_EQ(quorex->InputState.rgdwPOV[0], 9000u);
  EXPECT_TRUE(quorex->ButtonDown(0));  // Z
  EXPECT_TRUE(quorex->ButtonDown(1));  // the controller's button 1
  EXPECT_FALSE(quorex->ButtonDown(4));
  // Directions are whole steps: the partial tilt on X and the full one on Y both come out as 1 in
  // size.
  TInputDirections directions{};
  quorex->GetDirection(directions);
  EXPECT_EQ(directions.X, 1);
  EXPECT_EQ(directions.Y, -1);

  // Within the dead zone the stick is centred; the keyboard's arrow then decides.
  rumble.Axis(0, 9000);
  SetKey(SDL_SCANCODE_LEFT, true);
  ASSERT_TRUE(quorex->Poll({2, 0}));
  // Released at once, as TearDown only clears Z. The arrow yields -32767 where a full stick yields
  // -32768, so the value shows which device decided.
  SetKey(SDL_SCANCODE_LEFT, false);
  EXPECT_EQ(quorex->InputState.lX, -32767);

  // The plain pad still holds its earlier axis and button. Reading its device alone replaces the
  // merged state, so -32768 takes the place of the arrow's value.
  ASSERT_TRUE(quorex->PollDevice(false, 3));
  EXPECT_EQ(quorex->InputState.lX, -32768);
  EXPECT_TRUE(quorex->ButtonDown(4));
  EXPECT_FALSE(quorex->PollDevice(false, 4));
}

// With equal names, only the instance can tell the pads apart. Moving the second must show on
// device 3 and leave device 2 at rest.
TEST_F(QuorexSdl, TwoControllersOfOneMakeAreToldApart) {
  TVirtualPad first("Zelvrand Twin", false);
  TVirtualPad second("Zelvrand Twin", false);
  auto quorex = OpenBackground();
  ASSERT_EQ(quorex->JoystickCount, 2);
  second.Axis(1, 32767);
  ASSERT_TRUE(quorex->PollDevice(false, 2));
  EXPECT_EQ(quorex->InputState.lY, 0);
  ASSERT_TRUE(quorex->PollDevice(false, 3));
  EXPECT_EQ(quorex->InputState.lY, 32767);
}

// Works on the DirectInput interface directly, without the component, so neither a dead zone nor
// the component's own ranges alter the numbers.
TEST_F(QuorexSdl, ControllerHonoursTheRangeItIsGiven) {
  TVirtualPad pad("Zelvrand Range Pad", false);
  void* created = nullptr;
  ASSERT_EQ(
      DirectInput8Create(HInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr),
      DI_OK);
  auto* input = static_cast<IDirectInput8A*>(created);
  struct TFound {
    GUID Guid;
    int Count;
  } found{{}, 0};
  input->EnumDevices(
      DI8DEVCLASS_GAMECTRL,
      [](const DIDEVICEINSTANCEA* instance, void* ref) -> BOOL {
        auto* f = static_cast<TFound*>(ref);
        if (std::string(instance->tszProductName) == "Zelvrand Range Pad") {
          f->Guid = instance->guidInstance;
          ++f->Count;
        }
        // Going on after a match lets the count reveal a pad listed twice.
        return DIENUM_CONTINUE;
      },
      &found, DIEDFL_ATTACHEDONLY);
  ASSERT_EQ(found.Count, 1);
  IDirectInputDevice8A* device = nullptr;
  ASSERT_EQ(input->CreateDevice(found.Guid, &device, nullptr), DI_OK);
  // The format comes first: the property calls below name an axis by its offset in this layout.
  // The range is set before Acquire, since DirectInput refuses to change it on an acquired device.
  ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
  ASSERT_EQ(device->SetCooperativeLevel(nullptr, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE), DI_OK);

  DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, 0, 1000};
  EXPECT_EQ(device->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
  // The pad has six axes: no second slider to set.
  range.diph.dwObj = DIJOFS_SLIDER(1);
  EXPECT_EQ(device->SetProperty(DIPROP_RANGE, &range.diph), DIERR_OBJECTNOTFOUND);

  DIJOYSTATE state{};
  EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
  ASSERT_EQ(device->Acquire(), DI_OK);
  // The span of 65536 values maps onto 0 to 1000: for 0, 32768 * 1000 / 65535 is just above 500
  // and is cut to 500.
  const std::pair<Sint16, LONG> cases[] = {{-32768, 0}, {0, 500}, {32767, 1000}};
  for (const auto& [value, expected] : cases) {
    pad.Axis(0, value);
    pad.Axis(1, value);
    device->Poll();
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, expected);
    // An axis left alone keeps DirectInput's range of 0 to 65535.
    EXPECT_EQ(state.lY, value + 32768);
  }
  // Hats the pad lacks read as centred; the wrong size is refused.
  EXPECT_EQ(state.rgdwPOV[3], 0xFFFFFFFFu);
  EXPECT_EQ(device->GetDeviceState(sizeof(DIMOUSESTATE2), &state), DIERR_INVALIDPARAM);
  device->Unacquire();
  device->Release();
  input->Release();
}

// The component is opened before any event is sent, so that the mouse device is there to count
// them. Two moves of (3, -2) add up to (6, -4), and one wheel notch counts as 120.
TEST_F(QuorexSdl, MouseCountsWhatHappenedSinceTheLastRead) {
  auto quorex = OpenBackground();
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.xrel = 3;
  event.motion.yrel = -2;
  Send(event);
  Send(event);
  // SDL_Event is a union, so it is cleared before each new kind of event; old motion values would
  // otherwise be read as wheel fields.
  event = {};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = 1;
  Send(event);
  event = {};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_RIGHT;
  Send(event);

  ASSERT_TRUE(quorex->Poll({1}));
  EXPECT_EQ(quorex->InputState.lX, 6);
  EXPECT_EQ(quorex->InputState.lY, -4);
  EXPECT_EQ(quorex->InputState.lZ, 120);
  EXPECT_TRUE(quorex->ButtonDown(1));
  EXPECT_FALSE(quorex->ButtonDown(0));

  // Only the type changes; the event still names the right button.
  event.type = SDL_MOUSEBUTTONUP;
  Send(event);
  ASSERT_TRUE(quorex->Poll({1}));
  EXPECT_EQ(quorex->InputState.lX, 0);
  EXPECT_EQ(quorex->InputState.lZ, 0);
  EXPECT_FALSE(quorex->ButtonDown(1));
}

// Z and the pad's button 0 are both held, and either would press button 0 if it were read.
// Initialize must not raise although the devices cannot be acquired, because results of acquiring
// are not reported.
TEST_F(QuorexSdl, ForegroundDevicesReadNothingWithoutTheFocus) {
  TVirtualPad pad("Zelvrand Pad", false);
  TForm form(nullptr);
  TQUOREX* quorex = new TQUOREX(&form);
  quorex->SetDebugOption({dioExceptOnError});
  quorex->Initialize();
  // Guards the premise: with the focus, the refusals below would prove nothing.
  ASSERT_FALSE(form.Handle()->HasFocus());
  ASSERT_EQ(quorex->JoystickCount, 1);
  SetKey(SDL_SCANCODE_Z, true);
  pad.Button(0, true);
  EXPECT_FALSE(quorex->Poll({2, 0, 1}));
  EXPECT_FALSE(quorex->ButtonDown(0));
  EXPECT_EQ(quorex->Keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
}

// Extended keys need codes of their own: Return is 0x1C and keypad Enter 0x9C, the same code with
// the top bit set.
TEST(SdlKeyboard, ScancodesOfAStandardKeyboardHaveTheirKeyCodes) {
  const std::pair<SDL_Scancode, BYTE> cases[] = {
      {SDL_SCANCODE_Z, DIK_Z},
      {SDL_SCANCODE_SPACE, DIK_SPACE},
      {SDL_SCANCODE_X, DIK_X},
      {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
      {SDL_SCANCODE_C, DIK_C},
      {SDL_SCANCODE_A, DIK_A},
      {SDL_SCANCODE_S, DIK_S},
      {SDL_SCANCODE_D, DIK_D},
      {SDL_SCANCODE_1, DIK_1},
      {SDL_SCANCODE_0, DIK_0},
      {SDL_SCANCODE_UP, DIK_UP},
      {SDL_SCANCODE_DOWN, DIK_DOWN},
      {SDL_SCANCODE_LEFT, DIK_LEFT},
      {SDL_SCANCODE_RIGHT, DIK_RIGHT},
      {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
      {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
      {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
      {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
      {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
      {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
      {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
      {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
      {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
      {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
      {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
      {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
      {SDL_SCANCODE_RETURN, DIK_RETURN},
      {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
      {SDL_SCANCODE_F12, DIK_F12},
      {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
  };
  for (const auto& [scancode, dik] : cases) {
    EXPECT_EQ(SdlScancodeToDik(scancode), dik) << SDL_GetScancodeName(scancode);
  }
  EXPECT_EQ(SdlScancodeToDik(SDL_SCANCODE_UNKNOWN), 0);
  // One past the last scancode, so the lookup has to check its bound.
  EXPECT_EQ(SdlScancodeToDik(SDL_NUM_SCANCODES), 0);

  // No two keys share a code, but for two keys that are one key on every layout.
  std::set<BYTE> seen;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const auto scancode = static_cast<SDL_Scancode>(s);
    if (scancode == SDL_SCANCODE_NONUSHASH || scancode == SDL_SCANCODE_AUDIOMUTE) continue;
    const BYTE dik = SdlScancodeToDik(scancode);
    if (dik != 0) {
      EXPECT_TRUE(seen.insert(dik).second) << SDL_GetScancodeName(scancode);
    }
  }
  // The loop passes over keys without a code, so this lower bound catches a table that has lost
  // many of them.
  EXPECT_GE(seen.size(), 104u);
}

// Angles run clockwise from up, 4500 for each eighth of a turn. Up is 0, so the centre needs a
// value no angle has.
TEST(SdlJoystick, HatsBecomeHundredthsOfDegrees) {
  const std::pair<Uint8, DWORD> cases[] = {
      {SDL_HAT_CENTERED, 0xFFFFFFFF}, {SDL_HAT_UP, 0},
      {SDL_HAT_RIGHTUP, 4500},        {SDL_HAT_RIGHT, 9000},
      {SDL_HAT_RIGHTDOWN, 13500},     {SDL_HAT_DOWN, 18000},
      {SDL_HAT_LEFTDOWN, 22500},      {SDL_HAT_LEFT, 27000},
      {SDL_HAT_LEFTUP, 31500},
  };
  // The cast to int makes a failure print the hat as a number; a Uint8 would print as a character.
  for (const auto& [hat, pov] : cases) EXPECT_EQ(SdlHatToPov(hat), pov) << int{hat};
}

}  // namespace
