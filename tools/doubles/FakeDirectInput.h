#pragma once
// A scripted DirectInput for tests: every result code, the attached controllers and every
// state a read returns are chosen beforehand; every call is recorded with its arguments (while
// RecordCalls is on).
// While a TFakeDirectInput lives, DirectInput8Create creates its objects.
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/DirectInput.h"

// The results of one operation, call by call: queued results first, then Default.
struct TFakeResults {
  HRESULT Default = DI_OK;
  std::deque<HRESULT> Next;
  HRESULT Take();
};

// How one device behaves; a device created twice (a second set-up) follows the same script.
struct TFakeDeviceScript {
  TFakeResults CreateDevice, SetDataFormat, SetCooperativeLevel, SetProperty, Acquire, Unacquire,
      Poll, GetDeviceState;
  // What a successful read copies: the next queued state, or State when none is queued.
  std::vector<std::uint8_t> State;
  std::deque<std::vector<std::uint8_t>> NextStates;

  template <class T>
  void SetState(const T& state) {
    State = Bytes(state);
  }
  template <class T>
  void QueueState(const T& state) {
    NextStates.push_back(Bytes(state));
  }
  // Keyboard helpers: the keys that read as down (0x80), all others up.
  void SetKeys(std::initializer_list<BYTE> keys);
  void QueueKeys(std::initializer_list<BYTE> keys);

 private:
  template <class T>
  static std::vector<std::uint8_t> Bytes(const T& state) {
    std::vector<std::uint8_t> bytes(sizeof state);
    std::memcpy(bytes.data(), &state, sizeof state);
    return bytes;
  }
};

// An attached game controller as enumeration lists it.
struct TFakeJoystick : TFakeDeviceScript {
  std::string Name;
  GUID Instance{};
  bool ForceFeedback = false;
  bool Attached = true;  // a detached controller is not listed
};

// One recorded call. Object names: "dinput", "keyboard", "mouse", "joystick N" (N the
// position in TFakeDirectInput::Joysticks).
struct TFakeCall {
  std::string Object;
  std::string Operation;  // DirectInput8Create, CreateDevice, EnumDevices, SetDataFormat,
                          // SetCooperativeLevel, SetProperty, Acquire, Unacquire, Poll,
                          // GetDeviceState, AddRef, Release
  HRESULT Result = DI_OK;
  DWORD Value = 0;   // version, enumeration flags, cooperative level, property object, size
  DWORD Value2 = 0;  // device class, property "how"
  HWND Window = nullptr;
  GUID Guid{};  // interface, device or property
  const DIDATAFORMAT* Format = nullptr;
  LONG Min = 0, Max = 0;  // of a DIPROPRANGE
  bool AfterRelease = false;
};

// A reference-counted object the fake handed out; it stays for inspection after its last
// Release.
struct TFakeObjectRecord {
  std::string Name;
  int References = 1;
  int Releases = 0;
  int CallsAfterRelease = 0;
};

class TFakeObject {
 public:
  virtual ~TFakeObject() = default;
};

class TFakeDirectInput {
 public:
  TFakeDirectInput();
  ~TFakeDirectInput();
  TFakeDirectInput(const TFakeDirectInput&) = delete;
  TFakeDirectInput& operator=(const TFakeDirectInput&) = delete;

  TFakeResults Create;  // DirectInput8Create
  TFakeResults EnumDevices;
  TFakeDeviceScript Keyboard;
  TFakeDeviceScript Mouse;
  // In the order enumeration lists them. Objects refer to their controller by position, so
  // controllers are detached, never erased.
  std::vector<TFakeJoystick> Joysticks;

  // Appends an attached controller with a fresh instance GUID and returns its position.
  std::size_t AddJoystick(const std::string& name, bool forceFeedback = false);

  std::vector<TFakeCall> Calls;
  // Whether calls go into Calls. A long headless game turns this off once its devices are
  // open: every poll would otherwise add to the record for as long as the game runs.
  bool RecordCalls = true;
  // The calls of one object and operation, in order.
  std::vector<TFakeCall> CallsOf(const std::string& object, const std::string& operation) const;
  int CountOf(const std::string& object, const std::string& operation) const;
  // Every object created so far, in creation order.
  const std::vector<std::unique_ptr<TFakeObjectRecord>>& Objects() const { return FRecords; }
  // Every object has been released exactly once and none was used afterwards.
  bool AllReleasedOnce() const;
  // Position in Calls of the first call matching, or -1.
  int IndexOf(const std::string& object, const std::string& operation) const;

  // Used by the fake objects.
  TFakeObjectRecord& NewRecord(const std::string& name);
  void Record(TFakeCall call) {
    if (RecordCalls) Calls.push_back(std::move(call));
  }
  // Keeps a fake object alive until the fake itself goes.
  template <class T>
  T* Keep(std::unique_ptr<T> object) {
    T* raw = object.get();
    FObjects.push_back(std::move(object));
    return raw;
  }

 private:
  HRESULT CreateObject(HINSTANCE instance, DWORD version, REFIID riid, void** out, void* outer);

  std::vector<std::unique_ptr<TFakeObjectRecord>> FRecords;
  std::vector<std::unique_ptr<TFakeObject>> FObjects;
  TDirectInput8CreateFunction FPrevious;
  std::uint32_t FNextInstance = 1;
};
