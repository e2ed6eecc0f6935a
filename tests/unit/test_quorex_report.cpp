// Reporting of failed set-up steps: the debug log, EQUOR and the halt, under every option.
#include <gmock/gmock.h>

#include <unistd.h>
#include <functional>
#include <memory>
#include <ostream>
#include <type_traits>

#include "QuorexTestSupport.h"

namespace {

// Checked at compile time: the build stops if EQUOR no longer derives from Exception.
static_assert(std::is_base_of_v<Exception, EQUOR>);

// Shared by the keyboard, mouse and joystick level cases; the text does not tell which device
// failed, so those cases differ in Object and Code.
const char* const Cooperative = "DirectInputDeviceの協調レベルの設定に失敗しました";

// Fail arms the fake with Code. Object, Operation and Occurrence then find the failing call again
// in the fake's record, and Text is the report expected for it.
struct TStepCase {
  const char* Name;
  std::function<void(TFakeDirectInput&, HRESULT)> Fail;
  HRESULT Code;
  std::string Text;  // the report
  std::string Object, Operation;
  int Occurrence;  // which call of that object and operation fails, from 0
};

// A failing step reads as what fails, not as the bytes of the case.
void PrintTo(const TStepCase& c, std::ostream* os) {
  *os << c.Name << " (" << c.Object << " " << c.Operation << " #" << c.Occurrence << " fails)";
}

// The codes also cover the hex formatting: 0x0000ABCD reads ABCD, without leading zeros, and the
// positive values 1 and 0x7FFFFFFF count as failures too, since what matters is being nonzero, not
// the sign.
const TStepCase StepCases[] = {
    {"Create", [](TFakeDirectInput& f, HRESULT c) { f.Create.Default = c; }, DIERR_INVALIDPARAM,
     "DirectInputの作成に失敗しました(Error Code(80070057))", "dinput", "DirectInput8Create", 0},
    {"KeyboardDevice", [](TFakeDirectInput& f, HRESULT c) { f.Keyboard.CreateDevice.Default = c; },
     DIERR_OUTOFMEMORY, "DirectInputDevice(キーボード)の作成に失敗しました(Error Code(8007000E))",
     "keyboard", "CreateDevice", 0},
    {"KeyboardFormat", [](TFakeDirectInput& f, HRESULT c) { f.Keyboard.SetDataFormat.Default = c; },
     1, "DirectInputDeviceのデータフォーマット(キーボード)の指定に失敗しました(Error Code(1))",
     "keyboard", "SetDataFormat", 0},
    {"KeyboardLevel",
     [](TFakeDirectInput& f, HRESULT c) { f.Keyboard.SetCooperativeLevel.Default = c; },
     DIERR_NOINTERFACE, std::string(Cooperative) + "(Error Code(80004002))", "keyboard",
     "SetCooperativeLevel", 0},
    {"MouseDevice", [](TFakeDirectInput& f, HRESULT c) { f.Mouse.CreateDevice.Default = c; },
     DIERR_GENERIC, "DirectInputDevice(マウス)の作成に失敗しました(Error Code(80004005))", "mouse",
     "CreateDevice", 0},
    {"MouseFormat", [](TFakeDirectInput& f, HRESULT c) { f.Mouse.SetDataFormat.Default = c; },
     0x7FFFFFFF,
     "DirectInputDeviceのデータフォーマット(マウス)の指定に失敗しました(Error Code(7FFFFFFF))",
     "mouse", "SetDataFormat", 0},
    {"MouseLevel", [](TFakeDirectInput& f, HRESULT c) { f.Mouse.SetCooperativeLevel.Default = c; },
     0x0000ABCD, std::string(Cooperative) + "(Error Code(ABCD))", "mouse", "SetCooperativeLevel",
     0},
    {"JoystickFormat",
     [](TFakeDirectInput& f, HRESULT c) { f.Joysticks[0].SetDataFormat.Default = c; },
     DIERR_UNSUPPORTED,
     "DirectInputDeviceのデータフォーマット(ジョイスティック)の指定に失敗しました(Error "
     "Code(80004001))",
     "joystick 0", "SetDataFormat", 0},
    {"JoystickLevel",
     [](TFakeDirectInput& f, HRESULT c) {
       // Two failures are lined up, and Occurrence 1 makes the second call the reported one. The
       // first failure brings no report of its own: the log tests expect a single line.
       f.Joysticks[0].SetCooperativeLevel.Next = {c, c};
     },
     DIERR_OTHERAPPHASPRIO, std::string(Cooperative) + "(Error Code(80070005))", "joystick 0",
     "SetCooperativeLevel", 1},
};

class QuorexStep : public TQuorexTest, public testing::WithParamInterface<TStepCase> {
 protected:
  void SetUp() override {
    TQuorexTest::SetUp();
    // The joystick must exist before Fail runs, because the joystick cases write to Joysticks[0].
    Fake.AddJoystick("Pad");
    GetParam().Fail(Fake, GetParam().Code);
  }

  // Position in the record of the failing call.
  int FailingCall(const TFakeDirectInput& fake) const {
    int seen = 0;
    for (std::size_t i = 0; i < fake.Calls.size(); ++i) {
      const TFakeCall& call = fake.Calls[i];
      // The counter moves only when object and operation both match, as && stops early. With
      // Occurrence 1 the first match compares 0 and goes on, the second compares 1 and returns its
      // index.
      if (call.Object == GetParam().Object && call.Operation == GetParam().Operation &&
          seen++ == GetParam().Occurrence) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  int FailingCall() const { return FailingCall(Fake); }
  // Calls after the failing one, leaving out releases.
  int CallsAfterFailure(const TFakeDirectInput& fake) const {
    int count = 0;
    // When the failing call is not found, -1 converted and increased by 1 wraps to 0, so the whole
    // record is counted. Callers therefore check FailingCall as well.
    for (std::size_t i = static_cast<std::size_t>(FailingCall(fake)) + 1; i < fake.Calls.size();
         ++i) {
      // Releases are clean-up, which may follow a failure even when the set-up has stopped.
      if (fake.Calls[i].Operation != "Release") ++count;
    }
    return count;
  }
  int CallsAfterFailure() const { return CallsAfterFailure(Fake); }
  // The whole expected log after exactly one report: number 1 padded to five digits, the text, and
  // a CR LF ending.
  std::string Line() const { return "debug#00001 ... " + GetParam().Text + "\r\n"; }
  bool IsCreate() const { return std::string(GetParam().Name) == "Create"; }
  void ExpectSetUpWentOn() const {
    // A fatal failure here leaves only this helper; the calling test carries on with its own
    // checks.
    ASSERT_GE(FailingCall(), 0);
    if (IsCreate()) {
      // Without the DirectInput object there is nothing further to call, so the failed creation is
      // the only entry.
      EXPECT_EQ(Fake.Calls.size(), 1u);
    } else {
      EXPECT_EQ(Fake.CountOf("dinput", "EnumDevices"), 2);
      EXPECT_GT(CallsAfterFailure(), 0);
    }
  }
};

TEST_P(QuorexStep, WithoutOptionsTheSetUpGoesOnSilently) {
  ASSERT_NO_THROW(Quorex->Initialize());
  ExpectSetUpWentOn();
  EXPECT_FALSE(LogExists());
  // The counter numbers logged lines, so a report that is not logged leaves it at 0.
  EXPECT_EQ(DebugCount, 0);
}

TEST_P(QuorexStep, DebugMessageLogsOneLineAndGoesOn) {
  Quorex->SetDebugOption({dioDebugMessage});
  ASSERT_NO_THROW(Quorex->Initialize());
  ExpectSetUpWentOn();
  EXPECT_EQ(LogText(), Line());
}

TEST_P(QuorexStep, ExceptOnErrorStopsInitializeAtTheFailingStep) {
  for (TQUORDebugOption option :
       {TQUORDebugOption{dioExceptOnError}, TQUORDebugOption{dioExceptOnError, dioHaltOnError}}) {
    SCOPED_TRACE(testing::Message() << "options " << int{option.Bits()});
    // Each option gets its own fake, so that one round's calls are not counted in the next. It is
    // declared before the component and so outlives it, even if the test leaves early.
    TFakeDirectInput fake;
    fake.AddJoystick("Pad");
    GetParam().Fail(fake, GetParam().Code);
    auto quorex = std::make_unique<TQUOREX>(nullptr);
    quorex->SetDebugOption(option);
    try {
      quorex->Initialize();
      ADD_FAILURE() << "no EQUOR";
    } catch (const EQUOR& error) {
      // The exception carries the bare text, without the number and line ending that the log adds.
      EXPECT_EQ(error.Message, GetParam().Text);
    }
    EXPECT_GE(FailingCall(fake), 0);
    EXPECT_EQ(CallsAfterFailure(fake), 0);
    EXPECT_FALSE(LogExists());
    // What was created before the report is still released exactly once.
    quorex.reset();
    EXPECT_TRUE(fake.AllReleasedOnce());
  }
}

TEST_P(QuorexStep, AllThreeOptionsLogThenRaiseAndDoNotHalt) {
  Quorex->SetDebugOption({dioHaltOnError, dioDebugMessage, dioExceptOnError});
  // That the test gets past this line shows the exception took precedence over the halt.
  EXPECT_THROW(Quorex->Initialize(), EQUOR);
  EXPECT_EQ(LogText(), Line());
  EXPECT_EQ(CallsAfterFailure(), 0);
}

TEST_P(QuorexStep, HaltEndsTheProgramWithFailureStatusAndWritesNothing) {
  // The statement runs in a child process, whose exit status and standard error are checked. The
  // fixture's objects in the parent stay as they were; only files are shared.
  EXPECT_EXIT(
      {
        Quorex->SetDebugOption({dioHaltOnError});
        Quorex->Initialize();
      },
      testing::ExitedWithCode(1), testing::HasSubstr(GetParam().Text + "\n"));
  EXPECT_FALSE(LogExists());
}

TEST_P(QuorexStep, HaltWithDebugMessageLogsBeforeEnding) {
  EXPECT_EXIT(
      {
        Quorex->SetDebugOption({dioHaltOnError, dioDebugMessage});
        Quorex->Initialize();
      },
      testing::ExitedWithCode(1), testing::HasSubstr(GetParam().Text));
  // The parent reads what the child wrote, so the line had reached the disk before the process
  // ended.
  EXPECT_EQ(LogText(), Line());
}

INSTANTIATE_TEST_SUITE_P(EveryReportedStep, QuorexStep, testing::ValuesIn(StepCases),
                         [](const testing::TestParamInfo<TStepCase>& info) {
                           // GoogleTest needs these names unique and made of letters, digits or
                           // underscores.
                           return std::string(info.param.Name);
                         });

using QuorexReport = TQuorexTest;

TEST_F(QuorexReport, ResultZeroDoesNothingWhateverTheOptions) {
  Quorex->SetDebugOption({dioHaltOnError, dioDebugMessage, dioExceptOnError});
  // The code comes back unchanged, as it does for failures that are only logged.
  EXPECT_EQ(CheckResult(0, "never shown"), 0);
  EXPECT_FALSE(LogExists());
  EXPECT_EQ(DebugCount, 0);
}

struct TCodeCase {
  std::int32_t Code;
  const char* Suffix;
};

TEST_F(QuorexReport, CodeIsWrittenAsUnsignedUpperCaseHex) {
  Quorex->SetDebugOption({dioDebugMessage});
  const TCodeCase cases[] = {{ResultCode(0x80070057), "(Error Code(80070057))"},
                             {1, "(Error Code(1))"},
                             {-1, "(Error Code(FFFFFFFF))"},
                             {0x00ABCDEF, "(Error Code(ABCDEF))"},
                             {0x10, "(Error Code(10))"}};
  std::string expected;
  int line = 0;
  for (const TCodeCase& c : cases) {
    EXPECT_EQ(CheckResult(c.Code, "m"), c.Code);
    // The precision pads to at least five digits, so 1 gives 00001; the buffer has room for seven
    // digits and the terminator.
    char number[8];
    std::snprintf(number, sizeof number, "%.5d", ++line);
    expected += std::string("debug#") + number + " ... m" + c.Suffix + "\r\n";
  }
  EXPECT_EQ(LogText(), expected);
}

TEST_F(QuorexReport, FirstReportOfARunEmptiesTheLogAndNumberingRunsOn) {
  {
    // The enclosing block closes the stream, so the old line is on disk before the first report.
    std::ofstream old(LogPath(), std::ios::binary);
    old << "debug#00007 ... from the last run\r\n";
  }
  Quorex->SetDebugOption({dioDebugMessage});
  ReportError("one");
  ReportError("二つ");
  Quorex->SetDebugOption({});
  ReportError("not logged");
  Quorex->SetDebugOption({dioDebugMessage});
  ReportError("three");
  EXPECT_EQ(LogText(), "debug#00001 ... one\r\ndebug#00002 ... 二つ\r\ndebug#00003 ... three\r\n");
  EXPECT_EQ(DebugCount, 3);

  // Five digits are a minimum, not a limit: the next number is 100000, and the line is added to
  // the existing log.
  DebugCount = 99999;
  ReportError("wide");
  EXPECT_THAT(LogText(), testing::EndsWith("debug#00003 ... three\r\ndebug#100000 ... wide\r\n"));
}

#if !defined(_WIN32)
// Windows tells the program's file otherwise: win32/test_system_win32.cpp.
TEST_F(QuorexReport, LogLivesBesideTheExecutableUnlessMovedForTests) {
  SetDebugLogFolder("");
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink writes no terminating zero, so the string is built from the returned length.
  const std::filesystem::path program(std::string(exe, static_cast<std::size_t>(n)));
  EXPECT_EQ(DebugLogPath(), (program.parent_path() / "quor.debug").string());
}
#endif

TEST_F(QuorexReport, UnwritableLogRaisesInOutErrorInsteadOfTheReport) {
  // The subfolder is never created, so the log file cannot be opened.
  SetDebugLogFolder((LogFolder / "missing").string());
  Quorex->SetDebugOption({dioHaltOnError, dioDebugMessage, dioExceptOnError});
  // Logging comes first, so its failure pre-empts both EQUOR and the halt; the number is not used
  // up either.
  EXPECT_THROW(CheckResult(DIERR_GENERIC, "m"), EInOutError);
  EXPECT_EQ(DebugCount, 0);
}

TEST_F(QuorexReport, LastWrittenOptionDecidesForEveryComponent) {
  Quorex->SetDebugOption({dioDebugMessage});
  TQUOREX second(&Owner);
  second.SetDebugOption({dioExceptOnError});
  Fake.Create.Default = DIERR_INVALIDPARAM;
  // Quorex itself was set to log, but the option written later through second applies to it too.
  EXPECT_THROW(Quorex->Initialize(), EQUOR);
  EXPECT_FALSE(LogExists());

  Quorex->SetDebugOption({dioDebugMessage});
  EXPECT_NO_THROW(second.Initialize());
  // Still number 1, because the report that was raised took none.
  EXPECT_EQ(LogText(), "debug#00001 ... DirectInputの作成に失敗しました(Error Code(80070057))\r\n");
  // The effective option is shared, yet each component still gives back the value it was set to.
  EXPECT_EQ(second.DebugOption(), TQUORDebugOption{dioExceptOnError});
}

}  // namespace
