/*
 * Reads the keyboard, the mouse and game controllers through DirectInput and folds them into one
 * InputState laid out like a joystick's. Initialize opens the devices, by default from Loaded. A
 * Poll then reads the devices asked for, PollDevice fetching one and MergeReading adding it.
 * GetDirection and ButtonDown answer from that state without touching a device, so they show the
 * last poll. Set-up failures that go through CheckResult are logged, thrown or end the program,
 * according to three global flags that SetDebugOption fills.
 */
#include "input/Quorex.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Forms.h"

// These flags are process-wide, not per component: the last SetDebugOption call decides for every
// TQUOREX.
bool HaltOnErrorFlag = false;
bool DebugMessageFlag = false;
bool ExceptOnErrorFlag = false;
// Numbers the log entries; while it is 0, the next report starts the log file afresh.
std::int32_t DebugCount = 0;

namespace {

const char* const MessageCreate = "DirectInputの作成に失敗しました";
const char* const MessageKeyboard = "DirectInputDevice(キーボード)の作成に失敗しました";
const char* const MessageKeyboardFormat =
    "DirectInputDeviceのデータフォーマット(キーボード)の指定に失敗しました";
const char* const MessageCooperativeLevel = "DirectInputDeviceの協調レベルの設定に失敗しました";
const char* const MessageMouse = "DirectInputDevice(マウス)の作成に失敗しました";
const char* const MessageMouseFormat =
    "DirectInputDeviceのデータフォーマット(マウス)の指定に失敗しました";
const char* const MessageJoystickFormat =
    "DirectInputDeviceのデータフォーマット(ジョイスティック)の指定に失敗しました";
const char* const MessageTwoOnOneForm =
    "QUOREXコンポーネントを、同一フォームに2つ以上貼る事はできません";

constexpr std::int32_t AxisFull = 32767;

std::string& LogFolderOverride() {
  static std::string folder;
  return folder;
}

// The 32-bit arithmetic of the dead zone, wrapping as 32-bit integers do, without ever
// overflowing a signed type: every step is taken in 64 bits and cut back to 32.
std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(value);
}

// Cuts out the zone low to high and stretches the rest back over the full range, so the value
// starts near 0 at the zone's edge instead of jumping. With d = 30 the zone is -9830 to 9830: 9000
// gives 0, 9831 gives 100 / 70 = 1, 20000 gives 1017000 / 70 = 14528, and 32767 gives 2293700 / 70
// = 32767.
std::int32_t DeadZoneValue(std::int32_t v, std::int32_t d, std::int32_t low, std::int32_t high) {
  if (d == 0) return v;
  if (low <= v && v <= high) return 0;
  // Not covered by the range test above: for a very large d the products behind low and high wrap,
  // and the zone may then miss v.
  if (d >= 100) return 0;
  // 100 - d is never 0 or -1 here, so the division cannot trap.
  const std::int32_t divisor = Wrap32(100 - static_cast<std::int64_t>(d));
  const std::int32_t edge = v < 0 ? low : high;
  const std::int32_t stretched =
      Wrap32(static_cast<std::int64_t>(Wrap32(std::int64_t{v} - edge)) * 100);
  return stretched / divisor;
}

// An object handed back with a non-zero result counts as not created.
template <class T>
T* Created(HRESULT result, T* object) {
  if (result == DI_OK) return object;
  if (object != nullptr) object->Release();
  return nullptr;
}

// Takes the pointer by reference and clears it, so a second release, as when the destructor
// follows Initialize's own clean-up, does nothing.
void UnacquireAndRelease(IDirectInputDevice8A*& device) {
  if (device == nullptr) return;
  device->Unacquire();
  device->Release();
  device = nullptr;
}

// The six axes and the two sliders of a controller state, in the order of the record.
template <class TState>
auto AxesOf(TState& state) {
  // The pointers lead into the caller's record, so writes through them change it. X, Y and Z must
  // stay first: MergeReading counts on it for the mouse.
  return std::array{&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                    &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
}

}  // namespace

EInOutError::EInOutError(int errorCode)
    : Exception("I/O error " + std::to_string(errorCode)), ErrorCode(errorCode) {}

std::string DebugLogPath() {
  std::string folder = LogFolderOverride();
  if (folder.empty()) folder = ExecutableFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "quor.debug";
}

void SetDebugLogFolder(const std::string& folder) {
  // Takes effect at the next report. After a first report DebugCount is no longer 0, so a log in
  // the new folder is appended to, not emptied.
  LogFolderOverride() = folder;
}

// Any non-zero code counts as a failure, even one that COM regards as a success. The code is shown
// as unsigned hexadecimal: -2147024809 becomes "(Error Code(80070057))".
std::int32_t CheckResult(std::int32_t code, const std::string& message) {
  if (code == 0) return 0;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "(Error Code(%X))", static_cast<std::uint32_t>(code));
  const std::string text = message + suffix;
  // With ExceptOnErrorFlag set this throws, so the halt below is not reached; a log that cannot be
  // written throws from here too.
  ReportError(text);
  if (HaltOnErrorFlag) {
    // A failed set-up must not look like a clean exit to whoever started the game, so the
    // halt says why on standard error and ends with a failure status.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    Halt(1);
  }
  return code;
}

void ReportError(const std::string& message) {
  if (DebugMessageFlag) {
    const std::string path = DebugLogPath();
    std::FILE* file = std::fopen(path.c_str(), DebugCount == 0 ? "wb" : "ab");
    if (file == nullptr) throw EInOutError(errno);
    ++DebugCount;
    char number[16];
    std::snprintf(number, sizeof number, "%.5d", DebugCount);
    const std::string line = std::string("debug#") + number + " ... " + message + "\r\n";
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // Saved at once, because fclose may overwrite errno. The result of fclose counts as well: a
    // buffered line may reach the disk, and fail, only there.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) throw EInOutError(writeError);
    if (!closed) throw EInOutError(errno);
  }
  // Comes after the log, so the entry is written before the exception leaves. If logging fails,
  // the caller gets EInOutError instead of EQUOR.
  if (ExceptOnErrorFlag) throw EQUOR(message);
}

TQUOREX::TQUOREX(TComponent* owner) : TComponent(owner) {
  if (Designing() && owner != nullptr) {
    int count = 0;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      if (dynamic_cast<TQUOREX*>(owner->Components(i)) != nullptr) ++count;
    }
    // The limit is 2 because the count is meant to include this component, which the base
    // constructor has already put on its owner's list.
    if (count >= 2) throw Exception(MessageTwoOnOneForm);
  }
  DeadZone = 30;
  AutoInitialize = true;
  JoystickNames.reset();
  BackGround = false;
  SetDebugOption({dioHaltOnError});
}

TQUOREX::~TQUOREX() {
  if (Designing()) return;
  ReleaseDevices();
  JoystickNames.reset();
}

void TQUOREX::Loaded() {
  TComponent::Loaded();
  if (Designing()) return;
  // Applied again because the flags are global and another component may have changed them since;
  // Initialize should report under this component's options.
  SetDebugOption(FDebugOption);
  if (AutoInitialize) Initialize();
}

void TQUOREX::SetDebugOption(TQUORDebugOption option) {
  FDebugOption = option;
  DebugMessageFlag = option.Contains(dioDebugMessage);
  ExceptOnErrorFlag = option.Contains(dioExceptOnError);
  HaltOnErrorFlag = option.Contains(dioHaltOnError);
}

HWND TQUOREX::OwnerHandle() {
  auto* form = dynamic_cast<TForm*>(Owner());
  return form != nullptr ? form->Handle() : nullptr;
}

void TQUOREX::ReleaseDevices() {
  UnacquireAndRelease(Keyboard);
  UnacquireAndRelease(Mouse);
  // Every slot, not only those below JoystickCount: a slot left empty reads as no controller.
  for (IDirectInputDevice8A*& joystick : Joysticks) UnacquireAndRelease(joystick);
  // Last, after the devices that were created from it.
  if (DInput != nullptr) {
    DInput->Release();
    DInput = nullptr;
  }
}

// The two rows hold alternative keys for the same entry, and either one triggers it: entry 1,
// which slows the player, is X or Escape. Entries left at 0 name no key, since DIK codes start at
// 1. The four diagonals exist only on the numeric pad.
void TQUOREX::WriteDefaultKeyMap() {
  std::memset(KeyMap, 0, sizeof KeyMap);
  KeyMap[0][0] = DIK_Z;
  KeyMap[1][0] = DIK_SPACE;
  KeyMap[0][1] = DIK_X;
  KeyMap[1][1] = DIK_ESCAPE;
  KeyMap[0][2] = DIK_C;
  KeyMap[0][3] = DIK_A;
  KeyMap[0][4] = DIK_S;
  KeyMap[0][5] = DIK_D;
  // Relies on the digit row having consecutive DIK codes: button 6 is key 1 and button 15 is key
  // 0.
  for (int i = 0; i < 10; ++i) KeyMap[0][6 + i] = DIK_1 + i;  // 1 to 9, then 0
  KeyMap[0][KeyMapUp] = DIK_UP;
  KeyMap[1][KeyMapUp] = DIK_NUMPAD8;
  KeyMap[0][KeyMapDown] = DIK_DOWN;
  KeyMap[1][KeyMapDown] = DIK_NUMPAD2;
  KeyMap[0][KeyMapLeft] = DIK_LEFT;
  KeyMap[1][KeyMapLeft] = DIK_NUMPAD4;
  KeyMap[0][KeyMapRight] = DIK_RIGHT;
  KeyMap[1][KeyMapRight] = DIK_NUMPAD6;
  KeyMap[1][KeyMapUpLeft] = DIK_NUMPAD7;
  KeyMap[1][KeyMapUpRight] = DIK_NUMPAD9;
  KeyMap[1][KeyMapDownLeft] = DIK_NUMPAD1;
  KeyMap[1][KeyMapDownRight] = DIK_NUMPAD3;
}

// May be called again: it drops all devices and starts over, which also puts the key map back to
// its defaults.
void TQUOREX::Initialize() {
  ReleaseDevices();
  WriteDefaultKeyMap();

  void* created = nullptr;
  HRESULT result =
      DirectInput8Create(HInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr);
  // Stored before the result is checked, because CheckResult may throw; ReleaseDevices can then
  // still find and free what exists.
  DInput = Created(result, static_cast<IDirectInput8A*>(created));
  CheckResult(result, MessageCreate);

  // A step whose object was never created is left out; its failure was reported already.
  if (DInput != nullptr) {
    IDirectInputDevice8A* device = nullptr;
    result = DInput->CreateDevice(GUID_SysKeyboard, &device, nullptr);
    Keyboard = Created(result, device);
    CheckResult(result, MessageKeyboard);
  }
  if (Keyboard != nullptr) {
    CheckResult(Keyboard->SetDataFormat(&c_dfDIKeyboard), MessageKeyboardFormat);
  }
  const DWORD level = DISCL_NONEXCLUSIVE | (BackGround ? DISCL_BACKGROUND : DISCL_FOREGROUND);
  const HWND window = OwnerHandle();
  if (Keyboard != nullptr) {
    CheckResult(Keyboard->SetCooperativeLevel(window, level), MessageCooperativeLevel);
  }
  if (DInput != nullptr) {
    IDirectInputDevice8A* device = nullptr;
    result = DInput->CreateDevice(GUID_SysMouse, &device, nullptr);
    Mouse = Created(result, device);
    CheckResult(result, MessageMouse);
  }
  if (Mouse != nullptr) {
    // Relative axes: a read gives the movement since the previous one, not a position.
    CheckResult(Mouse->SetDataFormat(&c_dfDIMouseRelAxes), MessageMouseFormat);
    CheckResult(Mouse->SetCooperativeLevel(window, level), MessageCooperativeLevel);
  }

  std::memset(ForceFeedbackFound, 0, sizeof ForceFeedbackFound);
  JoystickNames = std::make_unique<TStringList>();
  JoystickCount = 0;

  // Two passes, so force-feedback controllers take the lowest slots. EnumJoystick tells the passes
  // apart by this flag and, in the second, skips the controllers the first one found.
  EnumeratingForceFeedback = true;
  if (DInput != nullptr) {
    DInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoystick, this,
                        DIEDFL_ATTACHEDONLY | DIEDFL_FORCEFEEDBACK);
  }
  EnumeratingForceFeedback = false;
  if (DInput != nullptr) {
    DInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoystick, this, DIEDFL_ATTACHEDONLY);
  }

  // The results are ignored: acquiring may fail while the window is not in front, and the read
  // methods try again.
  if (Keyboard != nullptr) Keyboard->Acquire();
  if (Mouse != nullptr) Mouse->Acquire();
}

BOOL TQUOREX::EnumJoystick(const DIDEVICEINSTANCEA* instance, void* component) {
  auto* self = static_cast<TQUOREX*>(component);
  if (self->DInput == nullptr || self->JoystickNames == nullptr) return DIENUM_CONTINUE;
  const std::string name(instance->tszProductName,
                         strnlen(instance->tszProductName, sizeof instance->tszProductName));

  if (!self->EnumeratingForceFeedback) {
    // Controllers are matched by product name. Names are indexed by slot, but ForceFeedbackFound
    // by device index, hence the offset.
    for (std::int32_t k = 0; k < self->JoystickCount; ++k) {
      if (self->ForceFeedbackFound[FirstJoystickIndex + k] && self->JoystickNames->Get(k) == name) {
        return DIENUM_CONTINUE;
      }
    }
  }
  // A controller beyond the last slot is not even created.
  if (self->JoystickCount >= MaxJoysticks) return DIENUM_CONTINUE;

  IDirectInputDevice8A* device = nullptr;
  const HRESULT result = self->DInput->CreateDevice(instance->guidInstance, &device, nullptr);
  device = Created(result, device);
  if (device == nullptr) return DIENUM_CONTINUE;
  // JoystickCount is raised only at the very end. Until then it names the slot being opened, which
  // SetAxisRange relies on, and a failure leaves the slot for the next controller.
  const std::int32_t slot = self->JoystickCount;
  self->Joysticks[slot] = device;

  try {
    CheckResult(device->SetDataFormat(&c_dfDIJoystick), MessageJoystickFormat);
    const HWND window = self->OwnerHandle();
    const DWORD base = self->BackGround ? DISCL_BACKGROUND : DISCL_FOREGROUND;
    // Exclusive access is tried first, as force feedback needs it; only a failure of the shared
    // fallback is reported.
    if (device->SetCooperativeLevel(window, base | DISCL_EXCLUSIVE) != DI_OK) {
      CheckResult(device->SetCooperativeLevel(window, base | DISCL_NONEXCLUSIVE),
                  MessageCooperativeLevel);
    }
  } catch (...) {
    // The report leaves the enumeration; a half-opened controller takes no slot.
    self->Joysticks[slot] = nullptr;
    device->Release();
    throw;
  }

  for (DWORD offset : {DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ,
                       DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)}) {
    self->SetAxisRange(offset);
  }
  self->JoystickNames->Add(name);
  // Must follow the set-up above, since DirectInput refuses a new data format, cooperative level
  // or axis range on an acquired device.
  device->Acquire();
  self->ForceFeedbackFound[FirstJoystickIndex + slot] = self->EnumeratingForceFeedback;
  ++self->JoystickCount;
  return DIENUM_CONTINUE;
}

void TQUOREX::SetAxisRange(DWORD offset) {
  if (JoystickCount < 0 || JoystickCount >= MaxJoysticks) return;
  IDirectInputDevice8A* device = Joysticks[JoystickCount];
  if (device == nullptr) return;
  DIPROPRANGE range{};
  range.diph.dwSize = sizeof(DIPROPRANGE);
  range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  range.diph.dwObj = offset;
  range.diph.dwHow = DIPH_BYOFFSET;
  // A range around 0 lets the sign alone give the direction and fits the bounds ReadJoystick
  // computes.
  range.lMin = -32768;
  range.lMax = 32767;
  device->SetProperty(DIPROP_RANGE, &range.diph);
}

bool TQUOREX::Poll(std::initializer_list<std::int32_t> indices) {
  return Poll(std::span<const std::int32_t>(indices.begin(), indices.size()));
}

// True if at least one device could be read. The first index clears the old state and later ones
// add to it; an empty list leaves the state as it was and gives false.
bool TQUOREX::Poll(std::span<const std::int32_t> indices) {
  bool result = false;
  bool first = true;
  for (std::int32_t index : indices) {
    // Every device is read, so no short-circuit here.
    result = PollDevice(!first, index) || result;
    first = false;
  }
  return result;
}

bool TQUOREX::PollDevice(bool accumulate, std::int32_t index) {
  // Cleared before the read, so if the device fails, its keys and axes read as released instead of
  // staying stuck.
  if (!accumulate) std::memset(&InputState, 0, sizeof InputState);
  DIJOYSTATE reading{};
  bool read = false;
  int storedAxes = 0;
  if (index == KeyboardIndex) {
    read = ReadKeyboard(reading);
  } else if (index == MouseIndex) {
    read = ReadMouse(reading);
    // The mouse's movement counts replace what earlier devices put on the first three axes.
    storedAxes = 3;
  } else if (index >= FirstJoystickIndex && index < DeviceCount) {
    read = ReadJoystick(index - FirstJoystickIndex, reading);
  }
  if (read) MergeReading(reading, storedAxes);
  return read;
}

BYTE TQUOREX::KeyDown(std::int32_t code) const {
  // A code outside the keyboard's 256 keys names no key: it reads as up.
  return code >= 0 && code < 256 ? KeyState[code] : 0;
}

bool TQUOREX::ReadKeyboard(DIJOYSTATE& reading) {
  if (Keyboard == nullptr) return false;
  if (Keyboard->GetDeviceState(sizeof KeyState, KeyState) != DI_OK) {
    // Access is lost when the window loses focus. The keyboard is read again within the same poll,
    // while mouse and joystick only reacquire and wait for the next one.
    Keyboard->Acquire();
    if (Keyboard->GetDeviceState(sizeof KeyState, KeyState) != DI_OK) return false;
  }
  const auto key = [this](int entry) {
    return KeyDown(KeyMap[0][entry]) | KeyDown(KeyMap[1][entry]);
  };
  for (int i = 0; i < KeyMapButtons; ++i) reading.rgbButtons[i] = key(i);
  const auto on = [&](int entry) { return (key(entry) & 0x80) != 0; };
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The tests are joined by ||, so Up together with numeric 7 still gives -32767, not twice that.
  // Opposite directions cancel to 0.
  if (on(KeyMapUp) || on(KeyMapUpLeft) || on(KeyMapUpRight)) y -= AxisFull;
  if (on(KeyMapDown) || on(KeyMapDownLeft) || on(KeyMapDownRight)) y += AxisFull;
  if (on(KeyMapLeft) || on(KeyMapUpLeft) || on(KeyMapDownLeft)) x -= AxisFull;
  if (on(KeyMapRight) || on(KeyMapUpRight) || on(KeyMapDownRight)) x += AxisFull;
  reading.lX = x;
  reading.lY = y;
  return true;
}

bool TQUOREX::ReadMouse(DIJOYSTATE& reading) {
  if (Mouse == nullptr) return false;
  DIMOUSESTATE2 mouse{};
  if (Mouse->GetDeviceState(sizeof mouse, &mouse) != DI_OK) {
    Mouse->Acquire();
    return false;
  }
  reading.lX = mouse.lX;
  reading.lY = mouse.lY;
  reading.lZ = mouse.lZ;
  for (int i = 0; i < 8; ++i) reading.rgbButtons[i] = mouse.rgbButtons[i];
  return true;
}

bool TQUOREX::ReadJoystick(std::int32_t slot, DIJOYSTATE& reading) {
  const std::int32_t d = DeadZone;
  // DeadZone is a percentage of the full deflection: 30 gives -983040 / 100 = -9830, and 9830 on
  // the other side.
  const std::int32_t low = Wrap32(std::int64_t{d} * -32768) / 100;
  const std::int32_t high = Wrap32(std::int64_t{d} * 32767) / 100;
  IDirectInputDevice8A* joystick = Joysticks[slot];
  if (joystick == nullptr) return false;
  // Some controllers deliver fresh data only after this call.
  joystick->Poll();
  if (joystick->GetDeviceState(sizeof reading, &reading) != DI_OK) {
    joystick->Acquire();
    return false;
  }
  for (LONG* value : AxesOf(reading)) *value = DeadZoneValue(*value, d, low, high);
  return true;
}

void TQUOREX::MergeReading(const DIJOYSTATE& reading, int storedAxes) {
  // Every member is ORed in; after a replacing poll's clear that is a plain copy. A device
  // leaves zero in what it does not read, so the rest of the state keeps what it held.
  const auto into = AxesOf(InputState);
  const auto from = AxesOf(reading);
  // ORed axes are good for their sign only, which is what GetDirection uses: the result is
  // negative if either value is, so 32767 | -32767 = -1 and left beats right. Replaced axes take
  // even a 0, so a resting mouse wipes the X, Y and Z of devices polled before it; the order of
  // the indices matters.
  for (std::size_t i = 0; i < into.size(); ++i) {
    *into[i] = static_cast<int>(i) < storedAxes ? *from[i] : *into[i] | *from[i];
  }
  for (int i = 0; i < 4; ++i) InputState.rgdwPOV[i] |= reading.rgdwPOV[i];
  for (int i = 0; i < 32; ++i) InputState.rgbButtons[i] |= reading.rgbButtons[i];
}

// Axes shrink to -1, 0 or 1, with negative Y meaning up; the POV values are passed on unchanged.
void TQUOREX::GetDirection(TInputDirections& directions) const {
  const auto sign = [](LONG v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  directions.X = sign(InputState.lX);
  directions.Y = sign(InputState.lY);
  directions.Z = sign(InputState.lZ);
  directions.RX = sign(InputState.lRx);
  directions.RY = sign(InputState.lRy);
  directions.RZ = sign(InputState.lRz);
  directions.Slider[0] = sign(InputState.rglSlider[0]);
  directions.Slider[1] = sign(InputState.rglSlider[1]);
  for (int i = 0; i < 4; ++i) directions.POV[i] = InputState.rgdwPOV[i];
}

bool TQUOREX::ButtonDown(std::int32_t index) const {
  if (index < 0 || index > 31) return false;
  // DirectInput marks a pressed button by the top bit, which survives the ORing of several
  // devices.
  return InputState.rgbButtons[index] >= 0x80;
}
