/*
 * Implements DirectInput's keyboard, mouse and joystick devices on SDL. PlatformDirectInput8Create
 * starts the SDL subsystems and makes the TSdlDirectInput object, whose CreateDevice hands out
 * devices. They share the format, acquisition and focus rules of TSdlDevice, and each fills in its
 * own state in ReadState. Keyboard and joystick state is asked of SDL at the read, while mouse
 * motion is summed from events the parent object hears. A caller sets the data format, acquires,
 * then reads, and acquires again after losing the input. Each device holds a reference on its
 * parent, so the two may be released in either order.
 */
#include "platform/sdl/SdlDirectInput.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/Window.h"
#include "platform/sdl/Events.h"

namespace {

// Several scancodes may share one Dik, as the two mute keys do, but a scancode listed twice would
// keep only its last Dik.
struct TScancodePair {
  SDL_Scancode Scancode;
  BYTE Dik;
};

// A standard 105/109-key keyboard with its numeric keypad, the Japanese and Brazilian extra
// keys and the common media and browser keys.
constexpr TScancodePair ScancodePairs[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    // The key left of Enter on ISO layouts sends the same code as the backslash key.
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_F13, DIK_F13},
    {SDL_SCANCODE_F14, DIK_F14},
    {SDL_SCANCODE_F15, DIK_F15},
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK},
    {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_MUTE, DIK_MUTE},
    {SDL_SCANCODE_AUDIOMUTE, DIK_MUTE},
    {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE},
    {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN},
    {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME},
    {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH},
    {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH},
    {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD},
    {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER},
    {SDL_SCANCODE_MAIL, DIK_MAIL},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT},
};

// Spreads the pairs into an array indexed by scancode, so a lookup is a single read. Entries
// without a pair stay 0, which the readers take as "no DirectInput key".
const std::array<BYTE, SDL_NUM_SCANCODES> ScancodeToDik = [] {
  std::array<BYTE, SDL_NUM_SCANCODES> table{};
  for (const auto& pair : ScancodePairs) table[pair.Scancode] = pair.Dik;
  return table;
}();

// The orders differ: SDL numbers left, middle, right as 1, 2, 3, while DirectInput's array has
// left, right, middle at 0, 1, 2. A button beyond the fifth gives -1 and is ignored by the caller.
int MouseButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      return -1;
  }
}

// One wheel notch, in DirectInput's wheel units.
constexpr LONG WheelDelta = 120;

class TSdlDirectInput;

// Holds what the devices have in common: the reference count, the data format check, the
// cooperative level and the acquired flag. A subclass must supply ReadState and may override
// OnAcquire and RefuseLevel; the public calls do the checking before they reach these.
class TSdlDevice : public IDirectInputDevice8A {
 public:
  // Constructor and destructor are defined further down, where TSdlDirectInput is a complete type
  // and its reference count can be used.
  TSdlDevice(TSdlDirectInput* parent, DWORD stateSize);
  ~TSdlDevice() override;

  DWORD AddRef() override { return ++FReferences; }
  DWORD Release() override {
    // The count is kept in a local because the member no longer exists after the delete.
    const DWORD left = --FReferences;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    // Only the total size is compared with the device's own state structure; ReadState then writes
    // that fixed layout.
    if (format == nullptr || format->dwDataSize != FStateSize) return DIERR_INVALIDPARAM;
    if (FAcquired) return DIERR_ACQUIRED;
    FFormatSet = true;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
    const bool foreground = (flags & DISCL_FOREGROUND) != 0;
    // Exactly one flag of each pair must be given. With both or neither the two sides are equal
    // and the call is refused.
    if (exclusive == ((flags & DISCL_NONEXCLUSIVE) != 0)) return DIERR_INVALIDPARAM;
    if (foreground == ((flags & DISCL_BACKGROUND) != 0)) return DIERR_INVALIDPARAM;
    if (foreground && window == nullptr) return DIERR_INVALIDPARAM;
    // Nothing is stored before the last check, so a refused call leaves the earlier window and
    // level in force.
    const HRESULT refused = RefuseLevel(exclusive, foreground);
    if (refused != DI_OK) return refused;
    FWindow = window;
    FForeground = foreground;
    return DI_OK;
  }

  // The keyboard and the mouse take no properties; the joystick overrides this for its axis
  // ranges.
  HRESULT SetProperty(REFGUID, const DIPROPHEADER*) override { return DIERR_UNSUPPORTED; }

  HRESULT Acquire() override {
    if (!FFormatSet) return DIERR_INVALIDPARAM;
    // The focus is tested before the acquired flag, so a foreground device without the focus is
    // refused even when it was acquired earlier.
    if (!HasFocus()) return DIERR_OTHERAPPHASPRIO;
    if (FAcquired) return DI_NOEFFECT;
    FAcquired = true;
    // Runs only on the step from not acquired to acquired; a repeated Acquire returns above and so
    // does not wipe motion the mouse has already gathered.
    OnAcquire();
    return DI_OK;
  }

  HRESULT Unacquire() override {
    if (!FAcquired) return DI_NOEFFECT;
    FAcquired = false;
    return DI_OK;
  }

  HRESULT Poll() override {
    if (!FAcquired) return DIERR_NOTACQUIRED;
    // Keyboard and mouse have nothing to fetch here: their state changes as SDL's events are
    // processed.
    return DI_NOEFFECT;
  }

  HRESULT GetDeviceState(DWORD size, void* data) override {
    // The size must match exactly, because ReadState is given no size and writes FStateSize bytes.
    if (data == nullptr || !FFormatSet || size != FStateSize) return DIERR_INVALIDPARAM;
    if (!FAcquired) return DIERR_NOTACQUIRED;
    if (!HasFocus()) {
      // Losing the focus takes the device away; the owner has to acquire it again.
      FAcquired = false;
      return DIERR_INPUTLOST;
    }
    return ReadState(data);
  }

 protected:
  TSdlDirectInput& Parent() const { return *FParent; }
  // A level this device cannot give, or DI_OK.
  virtual HRESULT RefuseLevel(bool exclusive, bool foreground) {
    // A shared keyboard or mouse is the only kind that can be read in the background.
    return exclusive && !foreground ? DIERR_UNSUPPORTED : DI_OK;
  }
  // Called by Acquire after the flag is set, for a device that has to drop what it gathered
  // before.
  virtual void OnAcquire() {}
  // Fills `data`, which holds FStateSize bytes. GetDeviceState calls it only for an acquired
  // device that has the focus it needs.
  virtual HRESULT ReadState(void* data) = 0;
  bool Acquired() const { return FAcquired; }

 private:
  // A background device always passes. So does one whose level was never set, since FForeground
  // starts false.
  bool HasFocus() const { return !FForeground || (FWindow != nullptr && FWindow->HasFocus()); }

  TSdlDirectInput* FParent;
  DWORD FStateSize;
  // The first reference belongs to whoever called CreateDevice, so no AddRef follows the
  // construction.
  DWORD FReferences = 1;
  bool FFormatSet = false;
  bool FAcquired = false;
  bool FForeground = false;
  // Asked for the focus at each Acquire and GetDeviceState of a foreground device, so the window
  // must still exist at those calls.
  HWND FWindow = nullptr;
};

// The state is 256 bytes, one for each possible DIK code, with 0x80 for a key that is down.
class TSdlKeyboard : public TSdlDevice {
 public:
  explicit TSdlKeyboard(TSdlDirectInput* parent) : TSdlDevice(parent, 256) {}

 protected:
  HRESULT ReadState(void* data) override {
    auto* keys = static_cast<BYTE*>(data);
    // Cleared first because the loop writes only the keys that are down.
    std::memset(keys, 0, 256);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // Keeps the index inside ScancodeToDik, whatever length SDL reports.
    count = std::min(count, static_cast<int>(SDL_NUM_SCANCODES));
    for (int scancode = 0; scancode < count; ++scancode) {
      const BYTE dik = ScancodeToDik[scancode];
      // Nothing is written for a key that is up, so where two scancodes share a DIK code, the one
      // that is up cannot erase the one that is down.
      if (dik != 0 && state[scancode] != 0) keys[dik] = 0x80;
    }
    return DI_OK;
  }
};

// Counts the motion and wheel events its DirectInput object hears between two reads.
class TSdlMouse : public TSdlDevice {
 public:
  explicit TSdlMouse(TSdlDirectInput* parent);
  ~TSdlMouse() override;

  // SDL reports motion relative to the last event, so the steps are summed: events of 3 and -1
  // read as 2.
  void Moved(LONG dx, LONG dy) {
    FX += dx;
    FY += dy;
  }
  // Two notches forward add 240, and one back takes 120 away again.
  void Wheel(LONG notches) { FZ += notches * WheelDelta; }

 protected:
  // A mouse is registered with its parent from construction on and counts events even while not
  // acquired; clearing here keeps that motion out of the first read.
  void OnAcquire() override { FX = FY = FZ = 0; }
  HRESULT ReadState(void* data) override;

 private:
  LONG FX = 0, FY = 0, FZ = 0;
};

// The instance GUID of an attached joystick carries SDL's instance id, which differs between
// two controllers of the same make and is never reused while the program runs.
constexpr std::uint16_t JoystickGuidData2 = 0x5344;
// Together with JoystickGuidData2 this marks a GUID as made here; IsJoystickInstanceGuid tests
// both fields.
constexpr std::uint16_t JoystickGuidData3 = 0x4C4A;

// `deviceIndex` is only a position in SDL's current list and can shift when a controller is
// plugged in or removed, while the instance id in Data1 stays with the controller.
GUID JoystickInstanceGuid(int deviceIndex) {
  GUID guid{};
  guid.Data1 = static_cast<std::uint32_t>(SDL_JoystickGetDeviceInstanceID(deviceIndex));
  guid.Data2 = JoystickGuidData2;
  guid.Data3 = JoystickGuidData3;
  const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(deviceIndex);
  // Data4 has room for only the first 8 of the product GUID's 16 bytes.
  std::memcpy(guid.Data4, product.data, sizeof guid.Data4);
  return guid;
}

// Recognises the form only; whether such a joystick is still attached shows when CreateDevice
// searches for it.
bool IsJoystickInstanceGuid(const GUID& guid) {
  return guid.Data2 == JoystickGuidData2 && guid.Data3 == JoystickGuidData3;
}

// Owns the opened SDL joystick handed to it and reports it as a DIJOYSTATE, with every axis scaled
// to the range set for it.
class TSdlJoystick : public TSdlDevice {
 public:
  TSdlJoystick(TSdlDirectInput* parent, SDL_Joystick* joystick)
      : TSdlDevice(parent, sizeof(DIJOYSTATE)), FJoystick(joystick) {
    // DirectInput's range until the owner sets one.
    FRanges.fill({0, 65535});
  }
  // The joystick is closed before the base destructor releases the parent, which may be the last
  // reference and shut down SDL's joystick subsystem.
  ~TSdlJoystick() override { SDL_JoystickClose(FJoystick); }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    const HRESULT result = TSdlDevice::SetCooperativeLevel(window, flags);
    // SDL drops joystick input while none of our windows has the focus unless told otherwise.
    // A hint SDL does not take leaves the controller reading in the foreground only.
    if (result == DI_OK && (flags & DISCL_BACKGROUND) != 0) {
      // The hint holds for the whole program, not just this joystick, and is not taken back when
      // the level changes.
      SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    return result;
  }

  // Sets the range of all axes (DIPH_DEVICE) or of a single one (DIPH_BYOFFSET). No other property
  // is taken.
  HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
    if (!(property == DIPROP_RANGE)) return DIERR_UNSUPPORTED;
    if (header == nullptr || header->dwSize != sizeof(DIPROPRANGE) ||
        header->dwHeaderSize != sizeof(DIPROPHEADER)) {
      return DIERR_INVALIDPARAM;
    }
    // The DIPROPHEADER is the first member of DIPROPRANGE, and dwSize was checked above, so the
    // whole structure can be read through its header.
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
    // DIJOYSTATE has eight axis values, six axes and two sliders, so further SDL axes are left
    // out.
    const int axes = std::min(SDL_JoystickNumAxes(FJoystick), 8);
    if (header->dwHow == DIPH_DEVICE && header->dwObj == 0) {
      for (int i = 0; i < axes; ++i) FRanges[i] = {range->lMin, range->lMax};
      return DI_OK;
    }
    if (header->dwHow != DIPH_BYOFFSET) return DIERR_UNSUPPORTED;
    // An axis is named by its byte offset in DIJOYSTATE, four bytes each from 0: offset 8 is axis
    // 2, lZ. The max keeps a negative count, SDL's error result, from turning into a huge unsigned
    // limit.
    if (header->dwObj % 4 != 0 || header->dwObj / 4 >= static_cast<DWORD>(std::max(axes, 0))) {
      return DIERR_OBJECTNOTFOUND;
    }
    FRanges[header->dwObj / 4] = {range->lMin, range->lMax};
    return DI_OK;
  }

  HRESULT Poll() override {
    if (!Acquired()) return DIERR_NOTACQUIRED;
    // Fetches the controller's current state from SDL. ReadState does not do this itself, so a
    // caller polls before it reads.
    SDL_JoystickUpdate();
    return DI_OK;
  }

 protected:
  // Every combination of exclusive or shared, foreground or background is accepted for a joystick,
  // unlike the base rule.
  HRESULT RefuseLevel(bool, bool) override { return DI_OK; }

  HRESULT ReadState(void* data) override {
    // An unplugged controller reports lost input instead of stale values.
    if (!SDL_JoystickGetAttached(FJoystick)) return DIERR_INPUTLOST;
    DIJOYSTATE state{};
    // SDL's axis numbers are matched to these fields purely by order: axis 0 is lX, axis 6 the
    // first slider.
    LONG* axisValues[8] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                           &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
    const int axes = std::min(SDL_JoystickNumAxes(FJoystick), 8);
    // Axes the joystick does not have stay 0, whatever their range.
    for (int i = 0; i < axes; ++i) {
      *axisValues[i] = Scale(SDL_JoystickGetAxis(FJoystick, i), FRanges[i]);
    }
    const int hats = SDL_JoystickNumHats(FJoystick);
    for (int i = 0; i < 4; ++i) {
      // A hat that does not exist reads the same as a centred one.
      state.rgdwPOV[i] = i < hats ? SdlHatToPov(SDL_JoystickGetHat(FJoystick, i)) : 0xFFFFFFFFu;
    }
    // DIJOYSTATE has 32 button bytes; buttons past that are not reported.
    const int buttons = std::min(SDL_JoystickNumButtons(FJoystick), 32);
    for (int i = 0; i < buttons; ++i) {
      state.rgbButtons[i] = SDL_JoystickGetButton(FJoystick, i) ? 0x80 : 0;
    }
    std::memcpy(data, &state, sizeof state);
    return DI_OK;
  }

 private:
  struct TRange {
    LONG Min, Max;
  };

  // SDL's -32768..32767 spread linearly over the range, both ends included.
  static LONG Scale(Sint16 value, const TRange& range) {
    // Taken in 64 bits, since the distance between two LONGs may not fit in 32.
    const std::int64_t span = static_cast<std::int64_t>(range.Max) - range.Min;
    // With a range of -1000 to 1000 the span is 2000: -32768 gives -1000, 0 gives -1000 + 1000 =
    // 0, and 32767 gives 1000.
    return static_cast<LONG>(range.Min + (static_cast<std::int64_t>(value) + 32768) * span / 65535);
  }

  SDL_Joystick* FJoystick;
  std::array<TRange, 8> FRanges;
};

// The parent of all devices: it hears SDL's mouse events, finds joysticks and keeps SDL's
// subsystems running. It deletes itself at the last Release, which comes only after all its
// devices are gone, because each holds a reference.
class TSdlDirectInput : public IDirectInput8A {
 public:
  explicit TSdlDirectInput(bool hapticStarted) : FHapticStarted(hapticStarted) {
    // The listener captures `this`, so the destructor has to remove it before the object goes.
    FListener = AddSdlEventListener([this](const SDL_Event& event) { Heard(event); });
  }
  ~TSdlDirectInput() override {
    RemoveSdlEventListener(FListener);
    // SDL counts the starts of a subsystem, so haptic may be quit only if its start succeeded;
    // joystick was started in any case.
    if (FHapticStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  // The mice created from this object count the events it hears.
  void AddMouse(TSdlMouse* mouse) { FMice.push_back(mouse); }
  // Called from the mouse's destructor, so FMice never keeps a pointer to a deleted mouse.
  void RemoveMouse(TSdlMouse* mouse) { std::erase(FMice, mouse); }
  // Bit i: DirectInput mouse button i is down.
  std::uint8_t MouseButtons() const { return FMouseButtons; }

  DWORD AddRef() override { return ++FReferences; }
  DWORD Release() override {
    const DWORD left = --FReferences;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void* outer) override {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (outer != nullptr) return DIERR_NOAGGREGATION;
    if (guid == GUID_SysKeyboard) {
      *device = new TSdlKeyboard(this);
      return DI_OK;
    }
    if (guid == GUID_SysMouse) {
      *device = new TSdlMouse(this);
      return DI_OK;
    }
    if (IsJoystickInstanceGuid(guid)) {
      // Searches the current list by GUID, because the index seen during EnumDevices may belong to
      // another controller by now. One unplugged since then is not found and ends in
      // DIERR_DEVICENOTREG.
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!(JoystickInstanceGuid(i) == guid)) continue;
        // On success the open handle passes to the new TSdlJoystick, which closes it.
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (joystick == nullptr) return DIERR_GENERIC;
        *device = new TSdlJoystick(this, joystick);
        return DI_OK;
      }
    }
    return DIERR_DEVICENOTREG;
  }

  HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, void* ref,
                      DWORD flags) override {
    if (callback == nullptr) return DIERR_INVALIDPARAM;
    // Asking for another device class is no error: the call succeeds without a callback.
    if (devType != DI8DEVCLASS_GAMECTRL && devType != DI8DEVCLASS_ALL) return DI_OK;
    // The list is complete before the first callback, so a callback that throws leaves no
    // joystick open behind it.
    const std::vector<DIDEVICEINSTANCEA> instances = Joysticks((flags & DIEDFL_FORCEFEEDBACK) != 0);
    for (const auto& instance : instances) {
      // The instance lives in the local vector, so a callback that needs it later must copy it.
      if (callback(&instance, ref) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

 private:
  std::vector<DIDEVICEINSTANCEA> Joysticks(bool forceFeedbackOnly) const {
    std::vector<DIDEVICEINSTANCEA> instances;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      // Opened only to ask about force feedback. SDL counts the opens of a joystick, so the close
      // below does not take it away from a device already using it.
      SDL_Joystick* joystick = SDL_JoystickOpen(i);
      if (joystick == nullptr) continue;
      // Rumble is enough to count as force feedback; the haptic query is made only when that
      // subsystem started.
      const bool forceFeedback =
          SDL_JoystickHasRumble(joystick) || (FHapticStarted && SDL_JoystickIsHaptic(joystick) > 0);
      SDL_JoystickClose(joystick);
      if (forceFeedbackOnly && !forceFeedback) continue;

      DIDEVICEINSTANCEA instance{};
      instance.dwSize = sizeof instance;
      instance.guidInstance = JoystickInstanceGuid(i);
      const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(i);
      static_assert(sizeof product.data == sizeof instance.guidProduct);
      // The product GUID is copied whole and may be equal for two controllers of one model;
      // guidInstance tells them apart.
      std::memcpy(&instance.guidProduct, product.data, sizeof product.data);
      instance.dwDevType = SDL_JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_GAMECONTROLLER
                               ? DI8DEVTYPE_GAMEPAD
                               : DI8DEVTYPE_JOYSTICK;
      const char* name = SDL_JoystickNameForIndex(i);
      if (name == nullptr) name = "";
      // Longer names are cut to fit the field, and the terminating null is always written.
      SDL_strlcpy(instance.tszProductName, name, sizeof instance.tszProductName);
      SDL_strlcpy(instance.tszInstanceName, name, sizeof instance.tszInstanceName);
      instances.push_back(instance);
    }
    return instances;
  }

  // Mouse motion, wheel and buttons, gathered for the mice until their next read.
  void Heard(const SDL_Event& event) {
    switch (event.type) {
      case SDL_MOUSEMOTION:
        for (TSdlMouse* mouse : FMice) mouse->Moved(event.motion.xrel, event.motion.yrel);
        break;
      case SDL_MOUSEWHEEL: {
        // With a flipped wheel SDL delivers the opposite sign, so it is turned back: a y of -1
        // counts as +1 notch.
        const LONG notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        for (TSdlMouse* mouse : FMice) mouse->Wheel(notches);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Buttons are held once for all mice, as their present state and not as a sum, so reading
        // does not clear them and Acquire does not either.
        const int index = MouseButtonIndex(event.button.button);
        if (index < 0) break;
        // The right button has index 1 and so bit value 2.
        const auto bit = static_cast<std::uint8_t>(1u << index);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
          FMouseButtons |= bit;
        } else {
          FMouseButtons &= static_cast<std::uint8_t>(~bit);
        }
        break;
      }
      default:
        break;
    }
  }

  bool FHapticStarted;
  DWORD FReferences = 1;
  int FListener = 0;
  // Not owned: a mouse enters itself when constructed and leaves when destroyed.
  std::vector<TSdlMouse*> FMice;
  std::uint8_t FMouseButtons = 0;
};

TSdlDevice::TSdlDevice(TSdlDirectInput* parent, DWORD stateSize)
    : FParent(parent), FStateSize(stateSize) {
  // A device keeps its DirectInput object, and with it SDL's joystick subsystem, alive.
  FParent->AddRef();
}

// This may delete the parent, so nothing may use Parent() afterwards.
TSdlDevice::~TSdlDevice() {
  FParent->Release();
}

TSdlMouse::TSdlMouse(TSdlDirectInput* parent) : TSdlDevice(parent, sizeof(DIMOUSESTATE2)) {
  // The base constructor has already taken the reference, so the parent outlives this entry in its
  // list.
  parent->AddMouse(this);
}

// Runs before the base destructor gives up the reference, so the parent still exists here.
TSdlMouse::~TSdlMouse() {
  Parent().RemoveMouse(this);
}

// Hands over the motion since the last read or Acquire and starts again from zero: a second read
// with no events between gives 0 for all three axes but the same buttons.
HRESULT TSdlMouse::ReadState(void* data) {
  DIMOUSESTATE2 state{};
  state.lX = FX;
  state.lY = FY;
  state.lZ = FZ;
  const std::uint8_t buttons = Parent().MouseButtons();
  // A mask of 5 sets bytes 0 and 2, left and middle. Bytes 5 to 7 stay 0, as MouseButtonIndex
  // gives no index above 4.
  for (int i = 0; i < 8; ++i) state.rgbButtons[i] = (buttons >> i) & 1 ? 0x80 : 0;
  FX = FY = FZ = 0;
  std::memcpy(data, &state, sizeof state);
  return DI_OK;
}

}  // namespace

// Checks every argument before starting anything in SDL, so a refused call leaves no subsystem
// running. On success the caller owns the object's single reference.
HRESULT PlatformDirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, void** out,
                                   void* outer) {
  if (out == nullptr) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer != nullptr) return DIERR_NOAGGREGATION;
  if (instance == nullptr) return DIERR_INVALIDPARAM;
  // Only the exact version passes: a lower one is reported as too old, a higher one as a beta.
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
  if (!(riid == IID_IDirectInput8A)) return DIERR_NOINTERFACE;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return DIERR_GENERIC;
  // Failing here is not an error; force feedback is then judged by rumble alone.
  const bool hapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  *out = static_cast<IDirectInput8A*>(new TSdlDirectInput(hapticStarted));
  return DI_OK;
}

BYTE SdlScancodeToDik(SDL_Scancode scancode) {
  // Guards the table read against values outside SDL's range; they give 0, as an unmapped key
  // does.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return ScancodeToDik[scancode];
}

// Gives the direction in hundredths of a degree, clockwise from up, so right is 9000. The centred
// hat, and any value that is not one of the eight directions, gives 0xFFFFFFFF.
DWORD SdlHatToPov(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return 0xFFFFFFFFu;
  }
}
