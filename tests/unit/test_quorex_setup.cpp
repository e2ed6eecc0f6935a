// Construction, loading, opening and releasing the devices over the scripted DirectInput.
#include <algorithm>
#include <vector>

#include "QuorexTestSupport.h"

namespace {

using TQuorexSetup = TQuorexTest;

// The calls of the set-up, without reference counting.
std::vector<std::string> Steps(const TFakeDirectInput& fake) {
  // AddRef is left out so that the expected lists hold only the steps of the set-up and do not
  // depend on how references are taken.
  std::vector<std::string> steps;
  for (const TFakeCall& call : fake.Calls) {
    if (call.Operation == "AddRef") continue;
    steps.push_back(call.Object + " " + call.Operation);
  }
  return steps;
}

std::vector<std::string> JoystickSteps(const std::string& joystick) {
  // The whole opening of one controller whose exclusive level is granted. A refused one would show
  // SetCooperativeLevel twice. The eight SetProperty calls give each axis of DIJOYSTATE its range,
  // and Acquire follows at once, before the next controller is opened.
  std::vector<std::string> steps = {joystick + " CreateDevice", joystick + " SetDataFormat",
                                    joystick + " SetCooperativeLevel"};
  for (int i = 0; i < 8; ++i) steps.push_back(joystick + " SetProperty");
  steps.push_back(joystick + " Acquire");
  return steps;
}

std::vector<std::string> Names(const TQUOREX& quorex) {
  std::vector<std::string> names;
  for (int i = 0; i < quorex.JoystickNames->Count(); ++i) {
    names.push_back(quorex.JoystickNames->Get(i));
  }
  return names;
}

// The three flags are global, so constructing a component already changes how errors are handled
// for the process. JoystickNames stays null until Initialize, and code that reads it earlier has
// to allow for that.
TEST_F(TQuorexSetup, ConstructionSetsDefaultsAndOpensNothing) {
  TComponent owner(nullptr);
  auto* quorex = new TQUOREX(&owner);
  EXPECT_EQ(quorex->DeadZone, 30);
  EXPECT_TRUE(quorex->AutoInitialize);
  EXPECT_FALSE(quorex->BackGround);
  EXPECT_EQ(quorex->DebugOption(), TQUORDebugOption{dioHaltOnError});
  EXPECT_TRUE(HaltOnErrorFlag);
  EXPECT_FALSE(DebugMessageFlag);
  EXPECT_FALSE(ExceptOnErrorFlag);
  EXPECT_EQ(quorex->JoystickNames, nullptr);
  EXPECT_EQ(quorex->JoystickCount, 0);
  EXPECT_TRUE(Fake.Calls.empty());
}

// The component takes its designing state from its owner, and the refusal depends on it.
TEST_F(TQuorexSetup, DesignerRefusesASecondComponentOnOneOwner) {
  TComponent form(nullptr);
  form.SetDesigning(true);
  auto* first = new TQUOREX(&form);
  EXPECT_TRUE(first->Designing());
  try {
    new TQUOREX(&form);
    FAIL() << "a second component was accepted";
  } catch (const EQUOR&) {
    FAIL() << "raised as EQUOR";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message, "QUOREXコンポーネントを、同一フォームに2つ以上貼る事はできません");
  }
  // The component whose constructor threw must not stay registered with the form.
  EXPECT_EQ(form.ComponentCount(), 1);
  // Loading in the designer opens nothing, and destruction releases nothing.
  first->Loaded();
  EXPECT_TRUE(Fake.Calls.empty());

  // At run time two on one owner are fine.
  TComponent running(nullptr);
  new TQUOREX(&running);
  new TQUOREX(&running);
  EXPECT_EQ(running.ComponentCount(), 2);
}

// Each component keeps its own option while the flags are shared, so the last writer wins. Loaded
// writes the component's option again, whether or not it goes on to open the devices.
TEST_F(TQuorexSetup, LoadedReappliesDebugOptionAndOpensOnlyWithAutoInitialize) {
  Quorex->AutoInitialize = false;
  Quorex->SetDebugOption({dioDebugMessage});
  TQUOREX other(nullptr);  // its construction writes [dioHaltOnError] for the process
  EXPECT_TRUE(HaltOnErrorFlag);
  Quorex->Loaded();
  EXPECT_FALSE(HaltOnErrorFlag);
  EXPECT_TRUE(DebugMessageFlag);
  EXPECT_TRUE(Fake.Calls.empty());
  // With nothing opened, polling answers false for keyboard, mouse and controller alike and raises
  // nothing.
  EXPECT_FALSE(Quorex->Poll({0, 1, 2}));

  Quorex->AutoInitialize = true;
  Quorex->Loaded();
  EXPECT_EQ(Fake.CountOf("dinput", "DirectInput8Create"), 1);
  EXPECT_NE(Quorex->Keyboard, nullptr);
}

// Controllers are enumerated twice, first those with force feedback and then all attached ones.
// The second pass lists the rumble pad again and has to pass over it, so joystick 1 comes before
// joystick 0 and is opened once. Keyboard and mouse are acquired last, after both passes.
TEST_F(TQuorexSetup, InitializeRunsItsStepsInOrderWithTheirArguments) {
  Fake.AddJoystick("Plain Pad");
  Fake.AddJoystick("Rumble Pad", true);
  Quorex->Initialize();

  std::vector<std::string> expected = {"dinput DirectInput8Create", "keyboard CreateDevice",
                                       "keyboard SetDataFormat",    "keyboard SetCooperativeLevel",
                                       "mouse CreateDevice",        "mouse SetDataFormat",
                                       "mouse SetCooperativeLevel", "dinput EnumDevices"};
  for (const std::string& step : JoystickSteps("joystick 1")) expected.push_back(step);
  expected.push_back("dinput EnumDevices");
  for (const std::string& step : JoystickSteps("joystick 0")) expected.push_back(step);
  expected.push_back("keyboard Acquire");
  expected.push_back("mouse Acquire");
  EXPECT_EQ(Steps(Fake), expected);

  const TFakeCall create = Fake.CallsOf("dinput", "DirectInput8Create").at(0);
  EXPECT_EQ(create.Value, 0x0800u);
  EXPECT_EQ(create.Guid, IID_IDirectInput8A);
  EXPECT_EQ(create.Value2, 1u);  // a module handle, no aggregation
  EXPECT_EQ(Fake.CallsOf("keyboard", "CreateDevice").at(0).Guid, GUID_SysKeyboard);
  EXPECT_EQ(Fake.CallsOf("mouse", "CreateDevice").at(0).Guid, GUID_SysMouse);
  EXPECT_EQ(Fake.CallsOf("joystick 0", "CreateDevice").at(0).Guid, Fake.Joysticks[0].Instance);

  // Formats are compared by address, so the device must be given these very objects; an equal copy
  // would fail.
  EXPECT_EQ(Fake.CallsOf("keyboard", "SetDataFormat").at(0).Format, &c_dfDIKeyboard);
  EXPECT_EQ(Fake.CallsOf("mouse", "SetDataFormat").at(0).Format, &c_dfDIMouseRelAxes);
  EXPECT_EQ(Fake.CallsOf("joystick 1", "SetDataFormat").at(0).Format, &c_dfDIJoystick);

  const auto enumerations = Fake.CallsOf("dinput", "EnumDevices");
  ASSERT_EQ(enumerations.size(), 2u);
  EXPECT_EQ(enumerations[0].Value, DIEDFL_ATTACHEDONLY | DIEDFL_FORCEFEEDBACK);
  EXPECT_EQ(enumerations[1].Value, DIEDFL_ATTACHEDONLY);
  for (const TFakeCall& call : enumerations) EXPECT_EQ(call.Value2, DI8DEVCLASS_GAMECTRL);

  const auto ranges = Fake.CallsOf("joystick 0", "SetProperty");
  ASSERT_EQ(ranges.size(), 8u);
  // The axes are LONGs at the start of DIJOYSTATE, so axis i lies at offset i * 4, from 0 for X to
  // 28 for the second slider.
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(ranges[i].Guid, DIPROP_RANGE);
    EXPECT_EQ(ranges[i].Value, i * 4);
    EXPECT_EQ(ranges[i].Value2, DIPH_BYOFFSET);
    EXPECT_EQ(ranges[i].Min, -32768);
    EXPECT_EQ(ranges[i].Max, 32767);
  }

  EXPECT_EQ(Quorex->JoystickCount, 2);
  EXPECT_EQ(Names(*Quorex), (std::vector<std::string>{"Rumble Pad", "Plain Pad"}));
  // The first and a late entry of the map, one for each of its two rows.
  EXPECT_EQ(Quorex->KeyMap[0][0], DIK_Z);
  EXPECT_EQ(Quorex->KeyMap[1][39], DIK_NUMPAD3);
}

// One row of the table: the two inputs, the level expected for both keyboard and mouse, and the
// levels tried on the controller in order.
struct TLevelCase {
  bool BackGround;
  bool RefuseExclusive;
  DWORD SystemLevel;
  std::vector<DWORD> JoystickLevels;
};

// The levels are sums of DISCL flags: exclusive 1, non-exclusive 2, foreground 4, background 8. In
// the foreground, keyboard and mouse get 4 + 2 = 6, and a controller is tried with 4 + 1 = 5, then
// with 6 if that is refused. BackGround swaps the 4 for an 8, giving 10, 9 and 10.
TEST_F(TQuorexSetup, CooperativeLevelsFollowBackGround) {
  const TLevelCase cases[] = {
      {false, false, 6, {5}},
      {false, true, 6, {5, 6}},
      {true, false, 10, {9}},
      {true, true, 10, {9, 10}},
  };
  for (const TLevelCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "BackGround " << c.BackGround << ", refused " << c.RefuseExclusive);
    // A new fake for each case starts the call list afresh. It is declared before the component,
    // so it is still there when the component releases its devices into it.
    TFakeDirectInput fake;
    fake.AddJoystick("Pad");
    // Next scripts the coming call only, so the second, non-exclusive try succeeds; Default would
    // refuse that one too.
    if (c.RefuseExclusive) fake.Joysticks[0].SetCooperativeLevel.Next = {DIERR_UNSUPPORTED};
    TQUOREX quorex(&Owner);
    quorex.SetDebugOption({dioDebugMessage});
    quorex.BackGround = c.BackGround;
    quorex.Initialize();
    for (const char* device : {"keyboard", "mouse"}) {
      const auto calls = fake.CallsOf(device, "SetCooperativeLevel");
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].Value, c.SystemLevel);
      EXPECT_EQ(calls[0].Window, nullptr);  // the owner is no window
    }
    std::vector<DWORD> levels;
    for (const TFakeCall& call : fake.CallsOf("joystick 0", "SetCooperativeLevel")) {
      levels.push_back(call.Value);
    }
    EXPECT_EQ(levels, c.JoystickLevels);
    // A refused exclusive try is not reported; the controller is opened all the same.
    EXPECT_EQ(DebugCount, 0);
    EXPECT_EQ(quorex.JoystickCount, 1);
  }
}

// The name list exists but is empty after Initialize, unlike before it. Poll succeeds as long as
// one device it is asked for can be read, here the keyboard, while PollDevice on the missing
// controller alone fails.
TEST_F(TQuorexSetup, NoControllerAttached) {
  Quorex->Initialize();
  EXPECT_EQ(Quorex->JoystickCount, 0);
  ASSERT_NE(Quorex->JoystickNames, nullptr);
  EXPECT_EQ(Quorex->JoystickNames->Count(), 0);
  EXPECT_FALSE(Quorex->PollDevice(false, 2));
  Fake.Keyboard.SetKeys({DIK_Z});
  EXPECT_TRUE(Quorex->Poll({2, 0}));
  EXPECT_TRUE(Quorex->ButtonDown(0));
}

TEST_F(TQuorexSetup, ForceFeedbackControllersTakeTheLowestSlots) {
  Fake.AddJoystick("Plain Pad");
  Fake.AddJoystick("Wheel", true);
  Fake.AddJoystick("Stick");
  // Without this the default zone of 30 would centre a tilt as small as 111, and the value could
  // not identify the controller.
  Quorex->DeadZone = 0;
  Fake.Joysticks[1].SetState(Stick(111, 0));
  Quorex->Initialize();
  EXPECT_EQ(Names(*Quorex), (std::vector<std::string>{"Wheel", "Plain Pad", "Stick"}));
  EXPECT_TRUE(Quorex->ForceFeedbackFound[2]);
  EXPECT_FALSE(Quorex->ForceFeedbackFound[3]);
  EXPECT_FALSE(Quorex->ForceFeedbackFound[4]);
  ASSERT_TRUE(Quorex->PollDevice(false, 2));
  EXPECT_EQ(Quorex->InputState.lX, 111);
  // The second pass meets the wheel again and must not create it a second time.
  EXPECT_EQ(Fake.CountOf("joystick 1", "CreateDevice"), 1);
}

// The name is how the second pass recognises controllers the force-feedback pass has already
// opened. It is compared with those only, so plain twins both get a slot.
TEST_F(TQuorexSetup, SameNameRuleSkipsOnlyTwinsOfForceFeedbackControllers) {
  // Two plain controllers of one make: both opened, in the order listed.
  {
    TFakeDirectInput fake;
    fake.AddJoystick("Twin");
    fake.AddJoystick("Twin");
    fake.Joysticks[1].SetState(Stick(0, 32767));
    TQUOREX quorex(&Owner);
    quorex.SetDebugOption({});
    quorex.Initialize();
    EXPECT_EQ(Names(quorex), (std::vector<std::string>{"Twin", "Twin"}));
    ASSERT_TRUE(quorex.PollDevice(false, 3));
    EXPECT_EQ(quorex.InputState.lY, 32767);
    // Read after device 3 on purpose: the 32767 must not linger in the state.
    EXPECT_TRUE(quorex.PollDevice(false, 2));
    EXPECT_EQ(quorex.InputState.lY, 0);
  }
  // A plain controller named like a force-feedback one is not opened; the name must match
  // exactly.
  {
    TFakeDirectInput fake;
    fake.AddJoystick("Pad");
    fake.AddJoystick("Pad", true);
    fake.AddJoystick("pad");
    fake.AddJoystick("Pad ");
    TQUOREX quorex(&Owner);
    quorex.SetDebugOption({});
    quorex.Initialize();
    // Joystick 0 shares its name with the force-feedback pad and is dropped. "pad" differs in case
    // and "Pad " by a trailing blank, so both are kept.
    EXPECT_EQ(Names(quorex), (std::vector<std::string>{"Pad", "pad", "Pad "}));
    EXPECT_EQ(fake.CountOf("joystick 0", "CreateDevice"), 0);
    EXPECT_TRUE(quorex.ForceFeedbackFound[2]);
  }
}

// Sixteen slots start at device 2, so the last one is 2 + 15 = 17, and the controller at index 15
// has to answer there. The seventeenth is turned away before creation, which leaves nothing of it
// to release.
TEST_F(TQuorexSetup, SeventeenthControllerIsNeverCreated) {
  for (int i = 0; i < 17; ++i) Fake.AddJoystick("Pad " + std::to_string(i));
  Fake.Joysticks[15].SetState(Stick(0, -32768));
  Quorex->Initialize();
  EXPECT_EQ(Quorex->JoystickCount, 16);
  EXPECT_EQ(Quorex->JoystickNames->Count(), 16);
  EXPECT_EQ(Fake.CountOf("joystick 16", "CreateDevice"), 0);
  ASSERT_TRUE(Quorex->PollDevice(false, 17));
  EXPECT_EQ(Quorex->InputState.lY, -32768);
  DestroyQuorex();
  EXPECT_TRUE(Fake.AllReleasedOnce());
}

// Both ways of reporting are switched on, so a result that was reported would show as an
// exception, a message or a log. A controller loses its slot only when it cannot be created: Shy
// keeps one without any range set, and Good keeps one without being acquired.
TEST_F(TQuorexSetup, UnreportedResultsNeitherLogNorStopTheSetUp) {
  Quorex->SetDebugOption({dioDebugMessage, dioExceptOnError});
  Fake.AddJoystick("Broken");
  Fake.AddJoystick("Shy");
  Fake.AddJoystick("Good");
  Fake.Joysticks[0].CreateDevice.Default = DIERR_DEVICENOTREG;
  Fake.Joysticks[1].SetCooperativeLevel.Next = {DIERR_OTHERAPPHASPRIO};  // exclusive refused
  Fake.Joysticks[1].SetProperty.Default = DIERR_OBJECTNOTFOUND;
  Fake.Joysticks[2].Acquire.Default = DIERR_OTHERAPPHASPRIO;
  Fake.Keyboard.Acquire.Default = DIERR_OTHERAPPHASPRIO;
  Fake.Mouse.Acquire.Default = DIERR_OTHERAPPHASPRIO;
  ASSERT_NO_THROW(Quorex->Initialize());
  EXPECT_EQ(Names(*Quorex), (std::vector<std::string>{"Shy", "Good"}));
  EXPECT_EQ(DebugCount, 0);
  EXPECT_FALSE(LogExists());

  // A failing enumeration lists nothing and is not reported either.
  Fake.EnumDevices.Default = DIERR_GENERIC;
  ASSERT_NO_THROW(Quorex->Initialize());
  EXPECT_EQ(Quorex->JoystickCount, 0);
  // One call from each Initialize: the second also reached its last step despite the failed
  // enumeration.
  EXPECT_EQ(Fake.CountOf("mouse", "Acquire"), 2);
  EXPECT_FALSE(LogExists());

  // Neither are the results of releasing.
  Fake.Keyboard.Unacquire.Default = DIERR_GENERIC;
  Fake.Mouse.Unacquire.Default = DIERR_GENERIC;
  ASSERT_NO_THROW(DestroyQuorex());
  EXPECT_TRUE(Fake.AllReleasedOnce());
}

// Initialize may be called again to pick up controllers that came or went. It releases the old
// objects, empties the slots and numbers again from device 2, so "Second" moves from device 3 to
// 2. Callers must not keep a device number across it.
TEST_F(TQuorexSetup, SecondInitializeStartsOverFromSlotZero) {
  Fake.AddJoystick("First");
  Fake.AddJoystick("Second");
  Fake.AddJoystick("Third");
  Quorex->Initialize();
  ASSERT_EQ(Quorex->JoystickCount, 3);
  Fake.Keyboard.SetKeys({DIK_Z});
  ASSERT_TRUE(Quorex->Poll({0}));
  Quorex->KeyMap[0][0] = DIK_Q;  // only Initialize writes the map; it must put it back

  // Marks where the objects of the first set-up end in the fake's list, so they can be checked
  // apart from the new ones.
  const std::size_t generation = Fake.Objects().size();
  Fake.Joysticks[0].Attached = false;  // "First" and "Third" leave
  Fake.Joysticks[2].Attached = false;
  Fake.AddJoystick("Fourth");
  Quorex->Initialize();
  // Neither the merged state nor the key state is cleared.
  EXPECT_TRUE(Quorex->ButtonDown(0));
  // 0x80 is the bit DirectInput sets for a key that is down. It is left from the poll before, as
  // nothing has been polled since.
  EXPECT_EQ(Quorex->KeyState[DIK_Z], 0x80);
  EXPECT_EQ(Quorex->KeyMap[0][0], DIK_Z);
  // Every object of the first set-up was released once.
  for (std::size_t i = 0; i < generation; ++i) {
    const auto& record = *Fake.Objects()[i];
    EXPECT_EQ(record.Releases, 1) << record.Name;
    // Checked as well as the releases: an object with an extra reference would show one release
    // and still be alive.
    EXPECT_EQ(record.References, 0) << record.Name;
  }
  EXPECT_EQ(Quorex->JoystickCount, 2);
  EXPECT_EQ(Names(*Quorex), (std::vector<std::string>{"Second", "Fourth"}));
  EXPECT_FALSE(Quorex->PollDevice(false, 4));  // the old third slot reads as empty
  Fake.Joysticks[1].SetState(Stick(0, 32767));
  Quorex->DeadZone = 0;
  ASSERT_TRUE(Quorex->PollDevice(false, 2));
  EXPECT_EQ(Quorex->InputState.lY, 32767);
  EXPECT_EQ(Fake.CountOf("dinput", "DirectInput8Create"), 2);
  DestroyQuorex();
  EXPECT_TRUE(Fake.AllReleasedOnce());
}

TEST_F(TQuorexSetup, DestructionUnacquiresAndReleasesEachObjectOnce) {
  Fake.AddJoystick("A", true);
  Fake.AddJoystick("B");
  Quorex->Initialize();
  // Calls from here on belong to the destruction alone.
  const std::size_t mark = Fake.Calls.size();
  DestroyQuorex();
  EXPECT_TRUE(Fake.AllReleasedOnce());
  std::vector<std::string> released;
  for (std::size_t i = mark; i < Fake.Calls.size(); ++i) {
    released.push_back(Fake.Calls[i].Object + " " + Fake.Calls[i].Operation);
  }
  // Each device is unacquired before its release, in slot order, and the DirectInput object that
  // created them goes last.
  EXPECT_EQ(released, (std::vector<std::string>{
                          "keyboard Unacquire", "keyboard Release", "mouse Unacquire",
                          "mouse Release", "joystick 0 Unacquire", "joystick 0 Release",
                          "joystick 1 Unacquire", "joystick 1 Release", "dinput Release"}));
}

// One component goes through three set-ups over one fake, whose counts add up. A count of 1 may
// therefore come from an earlier round.
TEST_F(TQuorexSetup, StepsAfterAFailedCreationLeaveTheMissingObjectAlone) {
  // No DirectInput object: nothing else is asked of it.
  Fake.Create.Default = DIERR_OUTOFMEMORY;
  Fake.AddJoystick("Pad");
  Quorex->Initialize();
  EXPECT_EQ(Steps(Fake), (std::vector<std::string>{"dinput DirectInput8Create"}));
  EXPECT_EQ(Quorex->DInput, nullptr);
  EXPECT_FALSE(Quorex->Poll({2, 0, 1}));

  // No keyboard: its format, level and acquiring are left out; the rest goes on.
  Fake.Create.Default = DI_OK;
  Fake.Keyboard.CreateDevice.Default = DIERR_INVALIDPARAM;
  Quorex->Initialize();
  EXPECT_EQ(Fake.CountOf("keyboard", "SetDataFormat"), 0);
  EXPECT_EQ(Fake.CountOf("keyboard", "SetCooperativeLevel"), 0);
  EXPECT_EQ(Fake.CountOf("keyboard", "Acquire"), 0);
  // The first of its kind: the round before never got as far as a mouse.
  EXPECT_EQ(Fake.CountOf("mouse", "Acquire"), 1);
  EXPECT_EQ(Quorex->JoystickCount, 1);
  EXPECT_FALSE(Quorex->PollDevice(false, 0));
  EXPECT_TRUE(Quorex->PollDevice(false, 1));

  // No mouse.
  Fake.Keyboard.CreateDevice.Default = DI_OK;
  Fake.Mouse.CreateDevice.Default = DIERR_NOINTERFACE;
  Quorex->Initialize();
  EXPECT_EQ(Fake.CountOf("mouse", "SetDataFormat"), 1);  // from the set-up before
  EXPECT_EQ(Fake.CountOf("mouse", "SetCooperativeLevel"), 1);
  EXPECT_EQ(Fake.CountOf("mouse", "Acquire"), 1);
  // From this round only, as the one before had no keyboard.
  EXPECT_EQ(Fake.CountOf("keyboard", "Acquire"), 1);
  EXPECT_TRUE(Quorex->PollDevice(false, 0));
  EXPECT_FALSE(Quorex->PollDevice(false, 1));
  DestroyQuorex();
  EXPECT_TRUE(Fake.AllReleasedOnce());
}

// A refused data format is reported, unlike the results in the test of unreported ones, and here
// that means EQUOR is thrown from inside the enumeration. The component stays usable as far as it
// got: Good was opened and acquired before Bad was tried, so it can still be polled, while
// keyboard and mouse were never acquired.
TEST_F(TQuorexSetup, ExceptionFromAControllerLeavesEnumerationAndInitialize) {
  Quorex->SetDebugOption({dioExceptOnError});
  Fake.AddJoystick("Good");
  Fake.AddJoystick("Bad");
  Fake.AddJoystick("Never");
  Fake.Joysticks[1].SetDataFormat.Default = DIERR_INVALIDPARAM;
  EXPECT_THROW(Quorex->Initialize(), EQUOR);
  EXPECT_EQ(Quorex->JoystickCount, 1);
  EXPECT_EQ(Fake.CountOf("joystick 2", "CreateDevice"), 0);
  EXPECT_EQ(Fake.CountOf("dinput", "EnumDevices"), 2);  // stopped inside the full pass
  EXPECT_EQ(Fake.CountOf("keyboard", "Acquire"), 0);
  // The half-opened controller was let go at once and takes no slot.
  EXPECT_EQ(Fake.CountOf("joystick 1", "Release"), 1);
  EXPECT_FALSE(Quorex->PollDevice(false, 3));
  EXPECT_TRUE(Quorex->PollDevice(false, 2));
  DestroyQuorex();
  EXPECT_TRUE(Fake.AllReleasedOnce());
}

// The flag is consulted by Loaded alone. An explicit Initialize opens the devices even while it is
// false.
TEST_F(TQuorexSetup, AutoInitializeOffOpensNothingUntilAsked) {
  Fake.AddJoystick("Pad");
  Quorex->AutoInitialize = false;
  Quorex->Loaded();
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_FALSE(Quorex->Poll({2, 0}));
  Quorex->Initialize();
  EXPECT_TRUE(Quorex->Poll({2, 0}));
}

}  // namespace
