#pragma once
// The DirectInput 8 interfaces the input component talks to: the DirectInput object, its
// devices, their state records, data formats, key codes and result codes. The object comes from
// DirectInput8Create, which goes through a replaceable factory (the platform's devices by
// default).
#include <cstddef>
#include <cstdint>
#include <functional>

class TPlatformWindow;
// The handle of a window (the same type as in platform/Forms.h).
using HWND = TPlatformWindow*;
using HINSTANCE = void*;
using HRESULT = std::int32_t;
using BOOL = std::int32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
  friend bool operator==(const GUID&, const GUID&) = default;
};
using REFGUID = const GUID&;
using REFIID = const GUID&;

// The program's module instance handle, as handed to DirectInput8Create.
extern const HINSTANCE HInstance;

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// Result codes: 0 is success; failures are negative, a few successes with a remark positive.
constexpr HRESULT ResultCode(std::uint32_t bits) {
  return static_cast<HRESULT>(bits);
}
constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOTATTACHED = 1;
constexpr HRESULT DI_BUFFEROVERFLOW = 1;
constexpr HRESULT DI_PROPNOEFFECT = 1;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DI_POLLEDDEVICE = 2;
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = ResultCode(0x8007047E);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = ResultCode(0x80070481);
constexpr HRESULT DIERR_BADDRIVERVER = ResultCode(0x80070077);
constexpr HRESULT DIERR_DEVICENOTREG = ResultCode(0x80040154);
constexpr HRESULT DIERR_NOTFOUND = ResultCode(0x80070002);
constexpr HRESULT DIERR_OBJECTNOTFOUND = ResultCode(0x80070002);
constexpr HRESULT DIERR_INVALIDPARAM = ResultCode(0x80070057);
constexpr HRESULT DIERR_NOINTERFACE = ResultCode(0x80004002);
constexpr HRESULT DIERR_GENERIC = ResultCode(0x80004005);
constexpr HRESULT DIERR_OUTOFMEMORY = ResultCode(0x8007000E);
constexpr HRESULT DIERR_UNSUPPORTED = ResultCode(0x80004001);
constexpr HRESULT DIERR_NOTINITIALIZED = ResultCode(0x80070015);
constexpr HRESULT DIERR_ALREADYINITIALIZED = ResultCode(0x800704DF);
constexpr HRESULT DIERR_NOAGGREGATION = ResultCode(0x80040110);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = ResultCode(0x80070005);
constexpr HRESULT DIERR_INPUTLOST = ResultCode(0x8007001E);
constexpr HRESULT DIERR_ACQUIRED = ResultCode(0x800700AA);
constexpr HRESULT DIERR_NOTACQUIRED = ResultCode(0x8007000C);
constexpr HRESULT DIERR_READONLY = ResultCode(0x80070005);
constexpr HRESULT DIERR_HANDLEEXISTS = ResultCode(0x80070005);
constexpr HRESULT DIERR_PENDING = ResultCode(0x8000000A);
constexpr HRESULT DIERR_INSUFFICIENTPRIVS = ResultCode(0x80040200);
constexpr HRESULT DIERR_DEVICEFULL = ResultCode(0x80040201);
constexpr HRESULT DIERR_MOREDATA = ResultCode(0x80040202);
constexpr HRESULT DIERR_NOTDOWNLOADED = ResultCode(0x80040203);
constexpr HRESULT DIERR_HASEFFECTS = ResultCode(0x80040204);
constexpr HRESULT DIERR_NOTEXCLUSIVEACQUIRED = ResultCode(0x80040205);
constexpr HRESULT DIERR_INCOMPLETEEFFECT = ResultCode(0x80040206);
constexpr HRESULT DIERR_NOTBUFFERED = ResultCode(0x80040207);
constexpr HRESULT DIERR_EFFECTPLAYING = ResultCode(0x80040208);
constexpr HRESULT DIERR_UNPLUGGED = ResultCode(0x80040209);
constexpr HRESULT DIERR_REPORTFULL = ResultCode(0x8004020A);
constexpr HRESULT DIERR_MAPFILEFAIL = ResultCode(0x8004020B);

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x01;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;
constexpr DWORD DISCL_NOWINKEY = 0x10;

// Device classes and enumeration flags.
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_DEVICE = 1;
constexpr DWORD DI8DEVCLASS_POINTER = 2;
constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ALLDEVICES = 0x00000000;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x00000001;
constexpr DWORD DIEDFL_FORCEFEEDBACK = 0x00000100;
constexpr DWORD DIEDFL_INCLUDEALIASES = 0x00010000;
constexpr DWORD DIEDFL_INCLUDEPHANTOMS = 0x00020000;
constexpr DWORD DIEDFL_INCLUDEHIDDEN = 0x00040000;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// Device types (low byte of dwDevType).
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;

// Object types and flags of data formats.
constexpr DWORD DIDFT_ALL = 0x00000000;
constexpr DWORD DIDFT_RELAXIS = 0x00000001;
constexpr DWORD DIDFT_ABSAXIS = 0x00000002;
constexpr DWORD DIDFT_AXIS = 0x00000003;
constexpr DWORD DIDFT_PSHBUTTON = 0x00000004;
constexpr DWORD DIDFT_TGLBUTTON = 0x00000008;
constexpr DWORD DIDFT_BUTTON = 0x0000000C;
constexpr DWORD DIDFT_POV = 0x00000010;
constexpr DWORD DIDFT_ANYINSTANCE = 0x00FFFF00;
constexpr DWORD DIDFT_OPTIONAL = 0x80000000;
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) {
  return n << 8;
}
constexpr DWORD DIDF_ABSAXIS = 0x00000001;
constexpr DWORD DIDF_RELAXIS = 0x00000002;
constexpr DWORD DIDOI_ASPECTPOSITION = 0x00000100;

// Property headers: how dwObj names the object.
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;
constexpr DWORD DIPH_BYUSAGE = 3;

// Byte offsets of the members of DIJOYSTATE.
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;
constexpr DWORD DIJOFS_Z = 8;
constexpr DWORD DIJOFS_RX = 12;
constexpr DWORD DIJOFS_RY = 16;
constexpr DWORD DIJOFS_RZ = 20;
constexpr DWORD DIJOFS_SLIDER(DWORD n) {
  return 24 + n * 4;
}
constexpr DWORD DIJOFS_POV(DWORD n) {
  return 32 + n * 4;
}
constexpr DWORD DIJOFS_BUTTON(DWORD n) {
  return 48 + n;
}

// The state of a game controller.
struct DIJOYSTATE {
  LONG lX, lY, lZ;
  LONG lRx, lRy, lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];  // hundredths of degrees clockwise from up; 0xFFFFFFFF when centred
  BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);

// The state of a mouse: relative counts since the last read, eight buttons.
struct DIMOUSESTATE2 {
  LONG lX, lY, lZ;
  BYTE rgbButtons[8];
};
static_assert(sizeof(DIMOUSESTATE2) == 20);

struct DIOBJECTDATAFORMAT {
  const GUID* pguid;  // object type, or none for any type
  DWORD dwOfs;
  DWORD dwType;
  DWORD dwFlags;
};

struct DIDATAFORMAT {
  DWORD dwSize;
  DWORD dwObjSize;
  DWORD dwFlags;
  DWORD dwDataSize;  // size of the state that GetDeviceState fills
  DWORD dwNumObjs;
  const DIOBJECTDATAFORMAT* rgodf;
};

struct DIPROPHEADER {
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  DWORD dwHow;
};

struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin;
  LONG lMax;
};
static_assert(sizeof(DIPROPHEADER) == 16 && sizeof(DIPROPRANGE) == 24);

constexpr std::size_t MAX_PATH = 260;

// What enumeration tells of one device.
struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;  // this device, unique among the attached ones
  GUID guidProduct;
  DWORD dwDevType;
  char tszInstanceName[MAX_PATH];
  char tszProductName[MAX_PATH];  // ends at the first NUL
  GUID guidFFDriver;
  WORD wUsagePage;
  WORD wUsage;
};

// Object types, system devices and interface identifiers. They have a namespace of their own:
// on Windows the system's DirectInput, which SDL links, defines the same names.
namespace DirectInputGuids {
extern const GUID GUID_XAxis, GUID_YAxis, GUID_ZAxis, GUID_RxAxis, GUID_RyAxis, GUID_RzAxis;
extern const GUID GUID_Slider, GUID_Button, GUID_Key, GUID_POV;
extern const GUID GUID_SysKeyboard, GUID_SysMouse;
extern const GUID IID_IDirectInput8A;
// Property identifiers for SetProperty.
extern const GUID DIPROP_RANGE;
}  // namespace DirectInputGuids
using namespace DirectInputGuids;

// The keyboard: 256 key bytes, one per DIK_ code.
extern const DIDATAFORMAT c_dfDIKeyboard;
// A game controller: the 80-byte DIJOYSTATE, 44 optional objects.
extern const DIDATAFORMAT c_dfDIJoystick;
// The mouse: relative axes, the 20-byte DIMOUSESTATE2; nine objects: one entry at offset 0 for
// any relative axis, then buttons 0 to 7 at offsets 12 to 19.
extern const DIDATAFORMAT c_dfDIMouseRelAxes;

class IDirectInputDevice8A {
 public:
  // Reference counting: the object is destroyed by the Release that takes the count to 0.
  virtual DWORD AddRef() = 0;
  virtual DWORD Release() = 0;
  // Chooses the layout of the state that GetDeviceState fills.
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  // Exclusive or shared, foreground (reads only while `window` has the focus) or background.
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
  // Starts or stops delivering input; reads of an unacquired device fail.
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // Fetches fresh data from a polled device.
  virtual HRESULT Poll() = 0;
  // Fills `size` bytes with the current state in the chosen data format.
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

 protected:
  virtual ~IDirectInputDevice8A() = default;
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* ref);

class IDirectInput8A {
 public:
  virtual DWORD AddRef() = 0;
  virtual DWORD Release() = 0;
  // Creates the device `guid` names (a system device or an enumerated guidInstance) with one
  // reference; on failure *device is empty.
  virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void* outer) = 0;
  // Calls `callback` for each device of `devType` that `flags` select, on this thread, until it
  // returns DIENUM_STOP. An exception thrown by the callback passes out of EnumDevices.
  virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, void* ref,
                              DWORD flags) = 0;

 protected:
  virtual ~IDirectInput8A() = default;
};

// Creates the DirectInput object (IID_IDirectInput8A) with one reference into *out.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, void** out, void* outer);

using TDirectInput8CreateFunction =
    std::function<HRESULT(HINSTANCE instance, DWORD version, REFIID riid, void** out, void* outer)>;
// Replaces what DirectInput8Create runs and returns the previous one; an empty function
// restores the platform's devices.
TDirectInput8CreateFunction SetDirectInput8Factory(TDirectInput8CreateFunction factory);

// The devices of the platform beneath (platform/sdl/SdlDirectInput.cpp): what
// DirectInput8Create runs while no factory is set.
HRESULT PlatformDirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, void** out,
                                   void* outer);

// Key codes: the keyboard state is indexed by these.
enum : BYTE {
  DIK_ESCAPE = 0x01,
  DIK_1 = 0x02,
  DIK_2 = 0x03,
  DIK_3 = 0x04,
  DIK_4 = 0x05,
  DIK_5 = 0x06,
  DIK_6 = 0x07,
  DIK_7 = 0x08,
  DIK_8 = 0x09,
  DIK_9 = 0x0A,
  DIK_0 = 0x0B,
  DIK_MINUS = 0x0C,
  DIK_EQUALS = 0x0D,
  DIK_BACK = 0x0E,
  DIK_TAB = 0x0F,
  DIK_Q = 0x10,
  DIK_W = 0x11,
  DIK_E = 0x12,
  DIK_R = 0x13,
  DIK_T = 0x14,
  DIK_Y = 0x15,
  DIK_U = 0x16,
  DIK_I = 0x17,
  DIK_O = 0x18,
  DIK_P = 0x19,
  DIK_LBRACKET = 0x1A,
  DIK_RBRACKET = 0x1B,
  DIK_RETURN = 0x1C,
  DIK_LCONTROL = 0x1D,
  DIK_A = 0x1E,
  DIK_S = 0x1F,
  DIK_D = 0x20,
  DIK_F = 0x21,
  DIK_G = 0x22,
  DIK_H = 0x23,
  DIK_J = 0x24,
  DIK_K = 0x25,
  DIK_L = 0x26,
  DIK_SEMICOLON = 0x27,
  DIK_APOSTROPHE = 0x28,
  DIK_GRAVE = 0x29,
  DIK_LSHIFT = 0x2A,
  DIK_BACKSLASH = 0x2B,
  DIK_Z = 0x2C,
  DIK_X = 0x2D,
  DIK_C = 0x2E,
  DIK_V = 0x2F,
  DIK_B = 0x30,
  DIK_N = 0x31,
  DIK_M = 0x32,
  DIK_COMMA = 0x33,
  DIK_PERIOD = 0x34,
  DIK_SLASH = 0x35,
  DIK_RSHIFT = 0x36,
  DIK_MULTIPLY = 0x37,
  DIK_LMENU = 0x38,
  DIK_SPACE = 0x39,
  DIK_CAPITAL = 0x3A,
  DIK_F1 = 0x3B,
  DIK_F2 = 0x3C,
  DIK_F3 = 0x3D,
  DIK_F4 = 0x3E,
  DIK_F5 = 0x3F,
  DIK_F6 = 0x40,
  DIK_F7 = 0x41,
  DIK_F8 = 0x42,
  DIK_F9 = 0x43,
  DIK_F10 = 0x44,
  DIK_NUMLOCK = 0x45,
  DIK_SCROLL = 0x46,
  DIK_NUMPAD7 = 0x47,
  DIK_NUMPAD8 = 0x48,
  DIK_NUMPAD9 = 0x49,
  DIK_SUBTRACT = 0x4A,
  DIK_NUMPAD4 = 0x4B,
  DIK_NUMPAD5 = 0x4C,
  DIK_NUMPAD6 = 0x4D,
  DIK_ADD = 0x4E,
  DIK_NUMPAD1 = 0x4F,
  DIK_NUMPAD2 = 0x50,
  DIK_NUMPAD3 = 0x51,
  DIK_NUMPAD0 = 0x52,
  DIK_DECIMAL = 0x53,
  DIK_OEM_102 = 0x56,
  DIK_F11 = 0x57,
  DIK_F12 = 0x58,
  DIK_F13 = 0x64,
  DIK_F14 = 0x65,
  DIK_F15 = 0x66,
  DIK_KANA = 0x70,
  DIK_ABNT_C1 = 0x73,
  DIK_CONVERT = 0x79,
  DIK_NOCONVERT = 0x7B,
  DIK_YEN = 0x7D,
  DIK_ABNT_C2 = 0x7E,
  DIK_NUMPADEQUALS = 0x8D,
  DIK_PREVTRACK = 0x90,
  DIK_AT = 0x91,
  DIK_COLON = 0x92,
  DIK_UNDERLINE = 0x93,
  DIK_KANJI = 0x94,
  DIK_STOP = 0x95,
  DIK_AX = 0x96,
  DIK_UNLABELED = 0x97,
  DIK_NEXTTRACK = 0x99,
  DIK_NUMPADENTER = 0x9C,
  DIK_RCONTROL = 0x9D,
  DIK_MUTE = 0xA0,
  DIK_CALCULATOR = 0xA1,
  DIK_PLAYPAUSE = 0xA2,
  DIK_MEDIASTOP = 0xA4,
  DIK_VOLUMEDOWN = 0xAE,
  DIK_VOLUMEUP = 0xB0,
  DIK_WEBHOME = 0xB2,
  DIK_NUMPADCOMMA = 0xB3,
  DIK_DIVIDE = 0xB5,
  DIK_SYSRQ = 0xB7,
  DIK_RMENU = 0xB8,
  DIK_PAUSE = 0xC5,
  DIK_HOME = 0xC7,
  DIK_UP = 0xC8,
  DIK_PRIOR = 0xC9,
  DIK_LEFT = 0xCB,
  DIK_RIGHT = 0xCD,
  DIK_END = 0xCF,
  DIK_DOWN = 0xD0,
  DIK_NEXT = 0xD1,
  DIK_INSERT = 0xD2,
  DIK_DELETE = 0xD3,
  DIK_LWIN = 0xDB,
  DIK_RWIN = 0xDC,
  DIK_APPS = 0xDD,
  DIK_POWER = 0xDE,
  DIK_SLEEP = 0xDF,
  DIK_WAKE = 0xE3,
  DIK_WEBSEARCH = 0xE5,
  DIK_WEBFAVORITES = 0xE6,
  DIK_WEBREFRESH = 0xE7,
  DIK_WEBSTOP = 0xE8,
  DIK_WEBFORWARD = 0xE9,
  DIK_WEBBACK = 0xEA,
  DIK_MYCOMPUTER = 0xEB,
  DIK_MAIL = 0xEC,
  DIK_MEDIASELECT = 0xED,
  // Other names for the same keys.
  DIK_BACKSPACE = DIK_BACK,
  DIK_NUMPADSTAR = DIK_MULTIPLY,
  DIK_LALT = DIK_LMENU,
  DIK_CAPSLOCK = DIK_CAPITAL,
  DIK_NUMPADMINUS = DIK_SUBTRACT,
  DIK_NUMPADPLUS = DIK_ADD,
  DIK_NUMPADPERIOD = DIK_DECIMAL,
  DIK_NUMPADSLASH = DIK_DIVIDE,
  DIK_RALT = DIK_RMENU,
  DIK_UPARROW = DIK_UP,
  DIK_PGUP = DIK_PRIOR,
  DIK_LEFTARROW = DIK_LEFT,
  DIK_RIGHTARROW = DIK_RIGHT,
  DIK_DOWNARROW = DIK_DOWN,
  DIK_PGDN = DIK_NEXT,
  DIK_CIRCUMFLEX = DIK_PREVTRACK,
};
