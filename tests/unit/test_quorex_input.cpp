// The merged input state: key map, merging of keyboard, mouse and controllers, dead zone,
// failing reads and the two queries, over scripted devices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "QuorexTestSupport.h"

namespace {

class QuorexInput : public TQuorexTest {
 protected:
  void SetUp() override {
    TQuorexTest::SetUp();
    Fake.AddJoystick("Pad");
    Quorex->Initialize();
    ASSERT_EQ(Quorex->JoystickCount, 1);
  }

  void Keys(std::initializer_list<BYTE> keys) { Fake.Keyboard.SetKeys(keys); }
  void Pad(const DIJOYSTATE& state) { Fake.Joysticks[0].SetState(state); }

  std::vector<int> ButtonsDown() const {
    std::vector<int> down;
    for (int i = 0; i < 32; ++i) {
      if (Quorex->ButtonDown(i)) down.push_back(i);
    }
    return down;
  }

  // Calls of one device's operation since `from` (a position in Fake.Calls).
  std::vector<std::string> OperationsSince(std::size_t from, const std::string& object) const {
    std::vector<std::string> operations;
    for (std::size_t i = from; i < Fake.Calls.size(); ++i) {
      if (Fake.Calls[i].Object == object) operations.push_back(Fake.Calls[i].Operation);
    }
    return operations;
  }
};

struct TKeyCase {
  BYTE Key;
  int Button;  // -1: none
  LONG X, Y;
};

TEST_F(QuorexInput, EveryKeyOfTheDefaultMapDrivesItsButtonOrDirection) {
  const TKeyCase cases[] = {
      {DIK_Z, 0, 0, 0},
      {DIK_SPACE, 0, 0, 0},
      {DIK_X, 1, 0, 0},
      {DIK_ESCAPE, 1, 0, 0},
      {DIK_C, 2, 0, 0},
      {DIK_A, 3, 0, 0},
      {DIK_S, 4, 0, 0},
      {DIK_D, 5, 0, 0},
      {DIK_1, 6, 0, 0},
      {DIK_2, 7, 0, 0},
      {DIK_3, 8, 0, 0},
      {DIK_4, 9, 0, 0},
      {DIK_5, 10, 0, 0},
      {DIK_6, 11, 0, 0},
      {DIK_7, 12, 0, 0},
      {DIK_8, 13, 0, 0},
      {DIK_9, 14, 0, 0},
      {DIK_0, 15, 0, 0},
      {DIK_UP, -1, 0, -32767},
      {DIK_NUMPAD8, -1, 0, -32767},
      {DIK_DOWN, -1, 0, 32767},
      {DIK_NUMPAD2, -1, 0, 32767},
      {DIK_LEFT, -1, -32767, 0},
      {DIK_NUMPAD4, -1, -32767, 0},
      {DIK_RIGHT, -1, 32767, 0},
      {DIK_NUMPAD6, -1, 32767, 0},
      {DIK_NUMPAD7, -1, -32767, -32767},
      {DIK_NUMPAD9, -1, 32767, -32767},
      {DIK_NUMPAD1, -1, -32767, 32767},
      {DIK_NUMPAD3, -1, 32767, 32767},
      // Keys outside the map do nothing.
      {DIK_NUMPAD5, -1, 0, 0},
      {DIK_RETURN, -1, 0, 0},
      {DIK_Q, -1, 0, 0},
      {DIK_LCONTROL, -1, 0, 0},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << int{c.Key});
    Keys({c.Key});
    ASSERT_TRUE(Quorex->Poll({0}));
    EXPECT_EQ(ButtonsDown(), c.Button < 0 ? std::vector<int>{} : std::vector<int>{c.Button});
    EXPECT_EQ(Quorex->InputState.lX, c.X);
    EXPECT_EQ(Quorex->InputState.lY, c.Y);
    EXPECT_EQ(Quorex->KeyState[c.Key], 0x80);
  }
}

struct TChordCase {
  std::vector<BYTE> Keys;
  LONG X, Y;
};

TEST_F(QuorexInput, HeldTogetherEachDirectionCountsOnceAndOppositesCancel) {
  const TChordCase cases[] = {
      {{DIK_UP, DIK_DOWN}, 0, 0},
      {{DIK_LEFT, DIK_RIGHT}, 0, 0},
      {{DIK_LEFT, DIK_NUMPAD7}, -32767, -32767},
      {{DIK_UP, DIK_NUMPAD8, DIK_NUMPAD9}, 32767, -32767},
      {{DIK_NUMPAD7, DIK_NUMPAD3}, 0, 0},
      {{DIK_NUMPAD9, DIK_NUMPAD1}, 0, 0},
      {{DIK_UP, DIK_LEFT}, -32767, -32767},
      {{DIK_DOWN, DIK_RIGHT, DIK_NUMPAD1}, 0, 32767},
  };
  for (const TChordCase& c : cases) {
    std::vector<std::uint8_t> state(256, 0);
    for (BYTE key : c.Keys) state[key] = 0x80;
    Fake.Keyboard.State = state;
    ASSERT_TRUE(Quorex->Poll({0}));
    EXPECT_EQ(Quorex->InputState.lX, c.X) << "keys " << c.Keys.size();
    EXPECT_EQ(Quorex->InputState.lY, c.Y) << "keys " << c.Keys.size();
    TInputDirections directions{};
    Quorex->GetDirection(directions);
    EXPECT_EQ(directions.X, c.X < 0 ? -1 : (c.X > 0 ? 1 : 0));
    EXPECT_EQ(directions.Y, c.Y < 0 ? -1 : (c.Y > 0 ? 1 : 0));
  }
}

TEST_F(QuorexInput, KeyMapCodesOutsideTheKeyboardReadAsUp) {
  // The bytes right beside the key state are set, so that a read past either end of it would
  // show as a pressed bit.
  Quorex->ForceFeedbackFound[17] = true;
  Quorex->EnumeratingForceFeedback = true;
  const std::int32_t outside[] = {256, -1, 300, 1000000, INT32_MIN, INT32_MAX};
  for (std::int32_t code : outside) {
    SCOPED_TRACE(code);
    Quorex->KeyMap[0][0] = code;  // button 0: both keys outside
    Quorex->KeyMap[1][0] = code;
    Quorex->KeyMap[0][32] = code;  // up: outside, and no second key
    Quorex->KeyMap[1][32] = 0;
    Quorex->KeyMap[0][34] = code;  // left: outside, beside keypad 4
    for (int entry = 36; entry < 40; ++entry) Quorex->KeyMap[1][entry] = 0;  // no diagonals
    // Every key of the keyboard held (byte 0 is no key).
    Fake.Keyboard.State.assign(256, 0x80);
    Fake.Keyboard.State[0] = 0;
    ASSERT_TRUE(Quorex->Poll({0}));
    EXPECT_EQ(Quorex->InputState.rgbButtons[0], 0);
    EXPECT_FALSE(Quorex->ButtonDown(0));
    // The rest of the map goes on working: X and Escape for button 1, down (up counts for
    // nothing), left through keypad 4 against right.
    EXPECT_TRUE(Quorex->ButtonDown(1));
    EXPECT_EQ(Quorex->InputState.lY, 32767);
    EXPECT_EQ(Quorex->InputState.lX, 0);

    Fake.Keyboard.SetKeys({DIK_NUMPAD4});
    ASSERT_TRUE(Quorex->Poll({0}));
    EXPECT_EQ(Quorex->InputState.lX, -32767);
    EXPECT_EQ(Quorex->InputState.lY, 0);
  }
}

TEST_F(QuorexInput, GameFrameMergesKeyboardIntoFirstControllerByBitwiseOr) {
  Quorex->DeadZone = 0;
  Pad(Stick(16384, 0));
  Keys({DIK_LEFT});
  ASSERT_TRUE(Quorex->Poll({2, 0}));
  EXPECT_EQ(Quorex->InputState.lX, -16383);
  TInputDirections directions{};
  Quorex->GetDirection(directions);
  EXPECT_EQ(directions.X, -1);

  // With the default dead zone the stick value is stretched before the merge.
  Quorex->DeadZone = 30;
  ASSERT_TRUE(Quorex->Poll({2, 0}));
  EXPECT_EQ(Quorex->InputState.lX, 9362 | -32767);
}

TEST_F(QuorexInput, ButtonsComeFromKeysOrTheFirstController) {
  DIJOYSTATE pad{};
  pad.rgbButtons[1] = 0x80;
  pad.rgbButtons[31] = 0x80;
  Pad(pad);
  Keys({DIK_SPACE});
  ASSERT_TRUE(Quorex->Poll({2, 0}));
  EXPECT_EQ(ButtonsDown(), (std::vector<int>{0, 1, 31}));
  // A byte below 0x80 is not a pressed button.
  pad.rgbButtons[1] = 0x7F;
  Pad(pad);
  Keys({});
  ASSERT_TRUE(Quorex->Poll({2, 0}));
  EXPECT_EQ(ButtonsDown(), (std::vector<int>{31}));
}

struct TDeadZoneCase {
  std::int32_t DeadZone;
  LONG Value;
  LONG Expected;
};

TEST_F(QuorexInput, DeadZoneAppliesToEveryAxisAndSlider) {
  const TDeadZoneCase cases[] = {
      {30, 9830, 0},
      {30, -9830, 0},
      {30, 9831, 1},
      {30, 16384, 9362},
      {30, 32767, 32767},
      {30, -9831, -1},
      {30, -16384, -9362},
      {30, -32768, -32768},
      {0, 12345, 12345},
      {0, -32768, -32768},
      {0, 1, 1},
      {100, 32767, 0},
      {100, -32768, 0},
      {250, 32767, 0},
      // The thresholds truncate, so the far end is stretched past the range.
      {99, 32767, 32800},
      {99, -32768, -32800},
      // A negative dead zone swaps the thresholds: nothing is centred any more.
      {-50, 0, 10922},
      {-50, -1, -10923},
      {-50, -32768, -32768},
      {-50, 32767, 32766},
      // Dead zones so large that the 32-bit products wrap around.
      {-70000, 1000, 0},
      {-70000, -32768, 0},
      {-65535, 32767, -32670},
      {-65535, -32768, 32669},
      {-65535, 0, 32717},
      {-2147483548, 5, 0},
  };
  for (const TDeadZoneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dead zone " << c.DeadZone << ", value " << c.Value);
    Quorex->DeadZone = c.DeadZone;
    DIJOYSTATE pad{};
    LONG* axes[8] = {&pad.lX,  &pad.lY,  &pad.lZ,           &pad.lRx,
                     &pad.lRy, &pad.lRz, &pad.rglSlider[0], &pad.rglSlider[1]};
    for (LONG* axis : axes) *axis = c.Value;
    pad.rgdwPOV[0] = 4500;
    pad.rgbButtons[2] = 0x80;
    Pad(pad);
    ASSERT_TRUE(Quorex->PollDevice(false, 2));
    const DIJOYSTATE& s = Quorex->InputState;
    const LONG read[8] = {s.lX, s.lY, s.lZ, s.lRx, s.lRy, s.lRz, s.rglSlider[0], s.rglSlider[1]};
    for (LONG value : read) EXPECT_EQ(value, c.Expected);
    // Hats and buttons pass untouched.
    EXPECT_EQ(s.rgdwPOV[0], 4500u);
    EXPECT_EQ(s.rgbButtons[2], 0x80);
  }
}

TEST_F(QuorexInput, ReplacingPollClearsWhatEarlierDevicesLeft) {
  Quorex->DeadZone = 0;
  DIJOYSTATE pad = Stick(-20000, 20000);
  pad.lRz = 5;
  pad.rgdwPOV[0] = 9000;
  pad.rgdwPOV[3] = 0xFFFFFFFF;
  pad.rgbButtons[3] = 0x80;
  Pad(pad);
  Keys({DIK_Z});

  ASSERT_TRUE(Quorex->Poll({2, 0}));
  EXPECT_EQ(Quorex->InputState.rgdwPOV[0], 9000u);
  EXPECT_EQ(Quorex->InputState.lRz, 5);
  EXPECT_EQ(ButtonsDown(), (std::vector<int>{0, 3}));

  // The keyboard alone, replacing: hats, other axes and the controller's buttons are gone.
  ASSERT_TRUE(Quorex->Poll({0}));
  TInputDirections directions{};
  Quorex->GetDirection(directions);
  for (std::uint32_t pov : directions.POV) EXPECT_EQ(pov, 0u);
  EXPECT_EQ(Quorex->InputState.lRz, 0);
  EXPECT_EQ(Quorex->InputState.lX, 0);
  EXPECT_EQ(ButtonsDown(), (std::vector<int>{0}));

  // The same after a replacing mouse poll.
  ASSERT_TRUE(Quorex->Poll({2}));
  ASSERT_TRUE(Quorex->Poll({1}));
  for (DWORD pov : Quorex->InputState.rgdwPOV) EXPECT_EQ(pov, 0u);

  // Accumulating keeps what is there.
  ASSERT_TRUE(Quorex->Poll({2}));
  ASSERT_TRUE(Quorex->PollDevice(true, 0));
  EXPECT_EQ(Quorex->InputState.rgdwPOV[0], 9000u);
  EXPECT_EQ(Quorex->InputState.rgdwPOV[3], 0xFFFFFFFFu);
  EXPECT_EQ(ButtonsDown(), (std::vector<int>{0, 3}));
}

TEST_F(QuorexInput, MouseOverwritesAxesAfterControllerButIsOredIntoBefore) {
  Quorex->DeadZone = 0;
  DIJOYSTATE pad = Stick(20000, -20000);
  pad.lZ = 30000;
  pad.rgbButtons[1] = 0x80;
  Pad(pad);
  DIMOUSESTATE2 mouse{2, 1, -120, {0x80, 0, 0, 0, 0, 0, 0, 0x80}};
  Fake.Mouse.SetState(mouse);

  ASSERT_TRUE(Quorex->Poll({2, 1}));
  EXPECT_EQ(Quorex->InputState.lX, 2);
  EXPECT_EQ(Quorex->InputState.lY, 1);
  EXPECT_EQ(Quorex->InputState.lZ, -120);
  EXPECT_EQ(ButtonsDown(), (std::vector<int>{0, 1, 7}));

  ASSERT_TRUE(Quorex->Poll({1, 2}));
  EXPECT_EQ(Quorex->InputState.lX, 2 | 20000);
  EXPECT_EQ(Quorex->InputState.lY, 1 | -20000);
  EXPECT_EQ(Quorex->InputState.lZ, -120 | 30000);
  EXPECT_EQ(ButtonsDown(), (std::vector<int>{0, 1, 7}));
}

TEST_F(QuorexInput, GetDirectionGivesSignsAndRawHats) {
  Quorex->DeadZone = 0;
  DIJOYSTATE pad{};
  pad.lX = -5;
  pad.lY = 7;
  pad.lRx = 1;
  pad.lRy = -1;
  pad.rglSlider[0] = -32768;
  pad.rglSlider[1] = 32767;
  pad.rgdwPOV[0] = 0;
  pad.rgdwPOV[1] = 9000;
  pad.rgdwPOV[2] = 0xFFFFFFFF;
  pad.rgdwPOV[3] = 31500;
  Pad(pad);
  ASSERT_TRUE(Quorex->Poll({2}));
  TInputDirections d{};
  Quorex->GetDirection(d);
  EXPECT_EQ(std::vector<std::int32_t>({d.X, d.Y, d.Z, d.RX, d.RY, d.RZ, d.Slider[0], d.Slider[1]}),
            std::vector<std::int32_t>({-1, 1, 0, 1, -1, 0, -1, 1}));
  EXPECT_EQ(std::vector<std::uint32_t>(std::begin(d.POV), std::end(d.POV)),
            std::vector<std::uint32_t>({0, 9000, 0xFFFFFFFF, 31500}));
}

TEST_F(QuorexInput, PollResultAndMissingDevices) {
  Keys({DIK_X});
  ASSERT_TRUE(Quorex->Poll({0}));
  const DIJOYSTATE before = Quorex->InputState;

  // An empty list reads nothing and leaves the state alone.
  EXPECT_FALSE(Quorex->Poll(std::span<const std::int32_t>{}));
  EXPECT_EQ(std::memcmp(&before, &Quorex->InputState, sizeof before), 0);

  // A slot above the controllers found, or an index outside 0 to 17: false, state cleared.
  for (std::int32_t index : {3, 17, 18, -1, 1000}) {
    ASSERT_TRUE(Quorex->Poll({0}));
    EXPECT_FALSE(Quorex->PollDevice(false, index)) << index;
    EXPECT_FALSE(Quorex->ButtonDown(1)) << index;
  }
  // Only what could be read counts.
  EXPECT_FALSE(Quorex->Poll({3, 4}));
  EXPECT_TRUE(Quorex->Poll({3, 0}));
  EXPECT_TRUE(Quorex->ButtonDown(1));
  EXPECT_FALSE(Quorex->ButtonDown(-1));
  EXPECT_FALSE(Quorex->ButtonDown(32));
}

TEST_F(QuorexInput, NothingIsReadBeforeInitialize) {
  TQUOREX fresh(nullptr);
  fresh.SetDebugOption({});
  for (std::int32_t index = 0; index < 18; ++index) {
    EXPECT_FALSE(fresh.PollDevice(false, index)) << index;
  }
  EXPECT_FALSE(fresh.Poll({2, 0}));
  for (const auto& column : fresh.KeyMap) {
    for (std::int32_t key : column) EXPECT_EQ(key, 0);
  }
}

TEST_F(QuorexInput, KeyboardReadsOnceMoreAfterAcquiringAgain) {
  Keys({DIK_Z});
  std::size_t mark = Fake.Calls.size();
  Fake.Keyboard.GetDeviceState.Next = {DIERR_INPUTLOST};
  EXPECT_TRUE(Quorex->Poll({0}));
  EXPECT_TRUE(Quorex->ButtonDown(0));
  EXPECT_EQ(OperationsSince(mark, "keyboard"),
            (std::vector<std::string>{"GetDeviceState", "Acquire", "GetDeviceState"}));

  // Both reads fail: nothing from the keyboard, the last good read stays in KeyState.
  mark = Fake.Calls.size();
  Keys({DIK_X});
  Fake.Keyboard.GetDeviceState.Next = {DIERR_NOTACQUIRED, DIERR_NOTACQUIRED};
  EXPECT_FALSE(Quorex->Poll({0}));
  EXPECT_FALSE(Quorex->ButtonDown(0));
  EXPECT_EQ(Quorex->KeyState[DIK_Z], 0x80);
  EXPECT_EQ(OperationsSince(mark, "keyboard"),
            (std::vector<std::string>{"GetDeviceState", "Acquire", "GetDeviceState"}));
}

TEST_F(QuorexInput, MouseAndControllerWaitForTheNextPollAfterAFailedRead) {
  Quorex->DeadZone = 0;
  Pad(Stick(-100, 0));
  Keys({DIK_DOWN});
  Fake.Joysticks[0].GetDeviceState.Next = {DIERR_INPUTLOST};
  Fake.Mouse.GetDeviceState.Next = {DIERR_INPUTLOST};
  std::size_t mark = Fake.Calls.size();
  // The failing first device still cleared the state: the keyboard alone fills it.
  EXPECT_TRUE(Quorex->Poll({2, 1, 0}));
  EXPECT_EQ(Quorex->InputState.lX, 0);
  EXPECT_EQ(Quorex->InputState.lY, 32767);
  EXPECT_EQ(OperationsSince(mark, "joystick 0"),
            (std::vector<std::string>{"Poll", "GetDeviceState", "Acquire"}));
  EXPECT_EQ(OperationsSince(mark, "mouse"),
            (std::vector<std::string>{"GetDeviceState", "Acquire"}));

  EXPECT_TRUE(Quorex->Poll({2, 1}));
  EXPECT_EQ(Quorex->InputState.lX, 0);  // the mouse overwrote the stick with its count 0
  EXPECT_TRUE(Quorex->Poll({2}));
  EXPECT_EQ(Quorex->InputState.lX, -100);

  // Every failing device: false, and the state is the cleared one.
  Fake.Keyboard.GetDeviceState.Default = DIERR_INPUTLOST;
  Fake.Joysticks[0].GetDeviceState.Default = DIERR_INPUTLOST;
  EXPECT_FALSE(Quorex->Poll({2, 0}));
  EXPECT_EQ(Quorex->InputState.lX, 0);
  EXPECT_EQ(Quorex->InputState.lY, 0);
}

TEST_F(QuorexInput, ControllerIsPolledBeforeEachReadAndPollResultIsIgnored) {
  Quorex->DeadZone = 0;
  Fake.Joysticks[0].Poll.Default = DIERR_NOTACQUIRED;
  Fake.Joysticks[0].QueueState(Stick(1, 0));
  Fake.Joysticks[0].QueueState(Stick(2, 0));
  const std::size_t mark = Fake.Calls.size();
  EXPECT_TRUE(Quorex->Poll({2}));
  EXPECT_EQ(Quorex->InputState.lX, 1);
  EXPECT_TRUE(Quorex->Poll({2}));
  EXPECT_EQ(Quorex->InputState.lX, 2);
  EXPECT_EQ(OperationsSince(mark, "joystick 0"),
            (std::vector<std::string>{"Poll", "GetDeviceState", "Poll", "GetDeviceState"}));
}

}  // namespace
