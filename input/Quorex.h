#pragma once
// TQUOREX: the input component. It opens the keyboard, the mouse and up to sixteen game
// controllers through DirectInput and folds them into one joystick-shaped state, so the game
// asks only "which way is the player pushing" and "is button N down". It knows DirectInput's
// interfaces only (platform/DirectInput.h): the platform's devices or the tests' scripted ones
// stand behind them.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "platform/Classes.h"
#include "platform/DirectInput.h"
#include "platform/System.h"

// What GetDirection fills: the sign (-1, 0, +1) of each axis and slider, the hats as read.
struct TInputDirections {
  std::int32_t X, Y, Z, RX, RY, RZ;
  std::int32_t Slider[2];
  std::uint32_t POV[4];
};

enum TQUORDebugOptionItem : std::uint8_t { dioHaltOnError, dioDebugMessage, dioExceptOnError };

// A set of TQUORDebugOptionItem in one byte: bit 0 dioHaltOnError, bit 1 dioDebugMessage,
// bit 2 dioExceptOnError.
class TQUORDebugOption {
 public:
  constexpr TQUORDebugOption() = default;
  constexpr TQUORDebugOption(std::initializer_list<TQUORDebugOptionItem> items) {
    for (TQUORDebugOptionItem item : items) FBits |= static_cast<std::uint8_t>(1u << item);
  }
  static constexpr TQUORDebugOption FromBits(std::uint8_t bits) {
    TQUORDebugOption option;
    option.FBits = bits & 7;
    return option;
  }
  constexpr bool Contains(TQUORDebugOptionItem item) const { return (FBits >> item) & 1; }
  constexpr std::uint8_t Bits() const { return FBits; }
  friend constexpr bool operator==(TQUORDebugOption, TQUORDebugOption) = default;

 private:
  std::uint8_t FBits = 0;
};

// A failed DirectInput set-up step, raised under dioExceptOnError; the message is the report.
class EQUOR : public Exception {
 public:
  using Exception::Exception;
};

// The debug log could not be created, opened, written or closed ("I/O error N", N the
// operating system's error number).
class EInOutError : public Exception {
 public:
  explicit EInOutError(int errorCode);
  int ErrorCode;
};

// Process-wide reporting switches, copied from whichever component's DebugOption was written
// last; all false when the program starts.
extern bool HaltOnErrorFlag;
extern bool DebugMessageFlag;
extern bool ExceptOnErrorFlag;
// Lines written to the debug log in this run; the first report of a run empties the log.
extern std::int32_t DebugCount;

// Where "quor.debug" is written: the running executable's folder unless a folder was set.
std::string DebugLogPath();
// Puts the log into `folder` instead; an empty folder restores the executable's folder.
void SetDebugLogFolder(const std::string& folder);

// Reports a non-zero code as Message + "(Error Code(%X))" through ReportError, then, with
// HaltOnErrorFlag, writes the text to standard error and ends the program with exit code 1.
// Returns the code; 0 does nothing at all.
std::int32_t CheckResult(std::int32_t code, const std::string& message);
// Appends "debug#%.5d ... message" CR LF to the log under DebugMessageFlag (EInOutError when
// that fails, and then nothing else happens), then raises EQUOR under ExceptOnErrorFlag.
void ReportError(const std::string& message);

class TQUOREX : public TComponent {
 public:
  // Device indices: the keyboard, the mouse, then one per controller slot.
  static constexpr std::int32_t KeyboardIndex = 0;
  static constexpr std::int32_t MouseIndex = 1;
  static constexpr std::int32_t FirstJoystickIndex = 2;
  // Controller slots: a controller beyond the sixteenth is not opened.
  static constexpr std::int32_t MaxJoysticks = 16;
  // Devices in all (keyboard, mouse and the controller slots): indices 0 to 17.
  static constexpr std::int32_t DeviceCount = FirstJoystickIndex + MaxJoysticks;
  // The key map's entries: one per button (0 to 31), then the eight directions.
  static constexpr int KeyMapButtons = 32;
  static constexpr int KeyMapUp = 32, KeyMapDown = 33, KeyMapLeft = 34, KeyMapRight = 35,
                       KeyMapUpLeft = 36, KeyMapUpRight = 37, KeyMapDownLeft = 38,
                       KeyMapDownRight = 39;
  static constexpr int KeyMapEntries = 40;

  // Sets the defaults (DeadZone 30, AutoInitialize, foreground, [dioHaltOnError]); opens
  // nothing. In the designer a second one on the same owner raises Exception.
  explicit TQUOREX(TComponent* owner);
  // Unacquires and releases every device, then the DirectInput object.
  ~TQUOREX() override;

  // After the owner's stored settings are read: re-applies DebugOption and, with
  // AutoInitialize, opens the devices. Does nothing in the designer.
  void Loaded() override;

  // Releases what an earlier call opened, writes the default key map and opens DirectInput,
  // the keyboard, the mouse and the attached controllers (force feedback ones first). A failed
  // step is reported through CheckResult; EQUOR from it passes out of here.
  void Initialize();

  // Reads the listed devices (0 keyboard, 1 mouse, 2 to 17 controller slots) in order: the
  // first replaces InputState, the others are merged in. True when any device was read; an
  // empty list reads nothing and leaves InputState as it was.
  bool Poll(std::initializer_list<std::int32_t> indices);
  bool Poll(std::span<const std::int32_t> indices);
  // Reads one device; without `accumulate` InputState is cleared first, whatever happens.
  // False for a missing device, an index outside 0 to 17, or a failed read (which acquires the
  // device again; the keyboard also reads once more at once).
  bool PollDevice(bool accumulate, std::int32_t index);
  // The signs of InputState's axes and sliders and its hats; reads no device.
  void GetDirection(TInputDirections& directions) const;
  // Whether merged button `index` (0 to 31) has bit 7 set; false outside that range.
  bool ButtonDown(std::int32_t index) const;

  // Stores the set and copies it into the process-wide flags.
  void SetDebugOption(TQUORDebugOption option);
  TQUORDebugOption DebugOption() const { return FDebugOption; }

  // The enumeration callback: opens the controller `instance` into the next free slot of the
  // TQUOREX `component`, unless it was opened in the force-feedback pass or all sixteen slots
  // are taken. Always DIENUM_CONTINUE.
  static BOOL EnumJoystick(const DIDEVICEINSTANCEA* instance, void* component);
  // Sets -32768..32767 on the axis at byte `offset` of the controller being opened.
  void SetAxisRange(DWORD offset);

  // Published settings.
  std::int32_t DeadZone = 30;  // percent of each half of the axis range read as centred
  bool AutoInitialize = true;
  bool BackGround = false;  // background instead of foreground access; read by Initialize

  // The component's state; only the component writes it.
  IDirectInput8A* DInput = nullptr;
  IDirectInputDevice8A* Keyboard = nullptr;
  IDirectInputDevice8A* Mouse = nullptr;
  std::unique_ptr<TStringList> JoystickNames;          // product name of each filled slot
  IDirectInputDevice8A* Joysticks[MaxJoysticks] = {};  // an empty slot holds nothing
  // DIK_ codes, two keys per entry (KeyMapButtons, KeyMapUp ...); a code outside 0-255 is no
  // key.
  std::int32_t KeyMap[2][KeyMapEntries] = {};
  DIJOYSTATE InputState = {};
  std::int32_t JoystickCount = 0;
  bool ForceFeedbackFound[DeviceCount] = {};  // by device index
  BYTE KeyState[256] = {};                    // last keyboard read; bit 7 = down
  bool EnumeratingForceFeedback = false;

 private:
  void ReleaseDevices();
  void WriteDefaultKeyMap();
  // The readers of PollDevice: each fills `reading` (zeroed by the caller) with what its
  // device contributes, false when there is no device or its read failed.
  bool ReadKeyboard(DIJOYSTATE& reading);
  bool ReadMouse(DIJOYSTATE& reading);
  bool ReadJoystick(std::int32_t slot, DIJOYSTATE& reading);
  // Folds a reading into InputState: bitwise OR, except the first `storedAxes` axes, which
  // are stored over what was there.
  void MergeReading(const DIJOYSTATE& reading, int storedAxes);
  // KeyState of a key-map code; 0 (up) for a code outside 0 to 255.
  BYTE KeyDown(std::int32_t code) const;
  HWND OwnerHandle();

  TQUORDebugOption FDebugOption;
};
