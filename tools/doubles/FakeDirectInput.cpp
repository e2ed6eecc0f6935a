/*
 * Plays DirectInput 8 in memory: while a TFakeDirectInput lives, the factory it installs leads
 * creation to CreateObject, whose input object lists the scripted joysticks and hands out devices.
 * Devices answer from scripts held in the fake, with results and states a test sets beforehand or
 * changes between calls. The fake objects' methods log their arguments and result in one shared
 * list, which CallsOf, CountOf and IndexOf search afterwards. Reference counts live in records
 * owned by the fake, apart from the objects, and AllReleasedOnce judges them at the end.
 */
#include "FakeDirectInput.h"

#include <algorithm>

// Queued results are used up one per call, then Default answers from there on. With one failure
// queued and a Default of DI_OK, the first call fails and the later ones succeed.
HRESULT TFakeResults::Take() {
  if (Next.empty()) return Default;
  const HRESULT result = Next.front();
  Next.pop_front();
  return result;
}

// Replaces the whole lasting state, so a key not listed is up. DirectInput marks a key as down by
// the high bit of its byte, hence 0x80.
void TFakeDeviceScript::SetKeys(std::initializer_list<BYTE> keys) {
  State.assign(256, 0);
  for (BYTE key : keys) State[key] = 0x80;
}

// Adds a state for one successful read, ahead of the lasting one. After QueueKeys({k}) and
// QueueKeys({}), the first read shows k down, the second no key, and the third whatever State
// holds by then.
void TFakeDeviceScript::QueueKeys(std::initializer_list<BYTE> keys) {
  std::vector<std::uint8_t> state(256, 0);
  for (BYTE key : keys) state[key] = 0x80;
  NextStates.push_back(std::move(state));
}

namespace {

// Bookkeeping shared by the fake objects: reference counts and the call record.
class TFakeCounted : public TFakeObject {
 public:
  TFakeCounted(TFakeDirectInput& fake, const std::string& name)
      : FFake(fake), FRecord(fake.NewRecord(name)) {}

 protected:
  // Starts a log entry and must run before the count changes, since it judges by the count whether
  // the object was already released. Each Call is to be ended by Done, which stores the entry.
  TFakeCall Call(const char* operation) {
    TFakeCall call;
    call.Object = FRecord.Name;
    call.Operation = operation;
    call.AfterRelease = FRecord.References <= 0;
    if (call.AfterRelease) ++FRecord.CallsAfterRelease;
    return call;
  }
  HRESULT Done(TFakeCall call, HRESULT result) {
    call.Result = result;
    FFake.Record(std::move(call));
    return result;
  }
  DWORD DoAddRef() {
    Done(Call("AddRef"), DI_OK);
    return static_cast<DWORD>(++FRecord.References);
  }
  // Only counts; nothing is destroyed here, so a late call can still be noted. With one reference
  // left, the first Release brings the count to 0 and is in order; a second leaves it at 0 but
  // raises Releases and CallsAfterRelease.
  DWORD DoRelease() {
    Done(Call("Release"), DI_OK);
    ++FRecord.Releases;
    if (FRecord.References > 0) --FRecord.References;
    return static_cast<DWORD>(FRecord.References);
  }

  TFakeDirectInput& FFake;
  // A reference into the fake's records, so the fake must outlive the use of its objects.
  TFakeObjectRecord& FRecord;
};

class TFakeDevice : public TFakeCounted, public IDirectInputDevice8A {
 public:
  // `joystick` is the position in Joysticks, or -1 for the keyboard and the mouse.
  TFakeDevice(TFakeDirectInput& fake, const std::string& name, TFakeDeviceScript* system,
              int joystick, std::size_t stateSize)
      : TFakeCounted(fake, name), FSystem(system), FJoystick(joystick), FStateSize(stateSize) {}

  DWORD AddRef() override { return DoAddRef(); }
  DWORD Release() override { return DoRelease(); }

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    TFakeCall call = Call("SetDataFormat");
    call.Format = format;
    return Done(std::move(call), Script().SetDataFormat.Take());
  }
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    TFakeCall call = Call("SetCooperativeLevel");
    call.Window = window;
    call.Value = flags;
    return Done(std::move(call), Script().SetCooperativeLevel.Take());
  }
  HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
    TFakeCall call = Call("SetProperty");
    call.Guid = property;
    if (header != nullptr) {
      call.Value = header->dwObj;
      call.Value2 = header->dwHow;
      // The range fields lie behind the header, so they are read only when both sizes say that a
      // DIPROPRANGE was passed. For a DIPROPDWORD, which is smaller, Min and Max keep their
      // initial values.
      if (header->dwSize == sizeof(DIPROPRANGE) && header->dwHeaderSize == sizeof(DIPROPHEADER)) {
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        call.Min = range->lMin;
        call.Max = range->lMax;
      }
    }
    return Done(std::move(call), Script().SetProperty.Take());
  }
  HRESULT Acquire() override { return Done(Call("Acquire"), Script().Acquire.Take()); }
  HRESULT Unacquire() override { return Done(Call("Unacquire"), Script().Unacquire.Take()); }
  HRESULT Poll() override { return Done(Call("Poll"), Script().Poll.Take()); }
  HRESULT GetDeviceState(DWORD size, void* data) override {
    TFakeCall call = Call("GetDeviceState");
    call.Value = size;
    TFakeDeviceScript& script = Script();
    // The scripted result is taken before the arguments are checked, so a call with a wrong size
    // uses one up too. A queued state is used up only by a read that succeeds.
    HRESULT result = script.GetDeviceState.Take();
    if (result == DI_OK) {
      if (size != FStateSize || data == nullptr) {
        result = DIERR_INVALIDPARAM;
      } else {
        std::vector<std::uint8_t> state = script.State;
        if (!script.NextStates.empty()) {
          state = std::move(script.NextStates.front());
          script.NextStates.pop_front();
        }
        // A state set shorter than the device's format is filled up with zeros and a longer one
        // cut, so the copy below stays within both buffers.
        state.resize(FStateSize, 0);
        std::memcpy(data, state.data(), FStateSize);
      }
    }
    return Done(std::move(call), result);
  }

 private:
  // Looked up at each call, so that controllers added later do not leave it dangling.
  TFakeDeviceScript& Script() {
    return FJoystick >= 0 ? FFake.Joysticks[static_cast<std::size_t>(FJoystick)] : *FSystem;
  }

  TFakeDeviceScript* FSystem;
  // An index, not an identity: taking an entry out of Joysticks would lead the devices behind it
  // to another script.
  int FJoystick;
  std::size_t FStateSize;
};

class TFakeInput : public TFakeCounted, public IDirectInput8A {
 public:
  explicit TFakeInput(TFakeDirectInput& fake) : TFakeCounted(fake, "dinput") {}

  DWORD AddRef() override { return DoAddRef(); }
  DWORD Release() override { return DoRelease(); }

  HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, void* outer) override {
    TFakeCall call = Call("CreateDevice");
    call.Guid = guid;
    // Bad arguments are answered before any script is consulted, so they use up no scripted
    // result.
    if (device == nullptr || outer != nullptr) return Done(std::move(call), DIERR_INVALIDPARAM);
    *device = nullptr;
    TFakeDeviceScript* system = nullptr;
    int joystick = -1;
    std::string name;
    std::size_t stateSize = 0;
    if (guid == GUID_SysKeyboard) {
      system = &FFake.Keyboard;
      name = "keyboard";
      stateSize = 256;
    } else if (guid == GUID_SysMouse) {
      system = &FFake.Mouse;
      name = "mouse";
      stateSize = sizeof(DIMOUSESTATE2);
    } else {
      // Attached is not consulted here: a joystick that is no longer listed can still be created
      // unless its CreateDevice script fails.
      for (std::size_t i = 0; i < FFake.Joysticks.size(); ++i) {
        if (FFake.Joysticks[i].Instance == guid) {
          joystick = static_cast<int>(i);
          name = "joystick " + std::to_string(i);
          stateSize = sizeof(DIJOYSTATE);
        }
      }
      if (joystick < 0) return Done(std::move(call), DIERR_DEVICENOTREG);
    }
    TFakeDeviceScript& script =
        joystick >= 0 ? FFake.Joysticks[static_cast<std::size_t>(joystick)] : *system;
    // From here the entry goes under the device's name, so a test looks for "CreateDevice" of
    // "keyboard", not of "dinput". An unknown GUID has returned above and stays under "dinput".
    call.Object = name;
    const HRESULT result = script.CreateDevice.Take();
    if (result == DI_OK) {
      *device = FFake.Keep(std::make_unique<TFakeDevice>(FFake, name, system, joystick, stateSize));
    }
    return Done(std::move(call), result);
  }

  HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, void* ref,
                      DWORD flags) override {
    TFakeCall call = Call("EnumDevices");
    call.Value = flags;
    call.Value2 = devType;
    const HRESULT result = FFake.EnumDevices.Take();
    // Recorded before the callbacks run, so the record keeps the order of the calls.
    Done(call, result);
    if (result != DI_OK || callback == nullptr) return result;
    // Joysticks are all this fake lists, so other device classes succeed without a callback.
    if (devType != DI8DEVCLASS_GAMECTRL && devType != DI8DEVCLASS_ALL) return result;
    // The list is complete before the first callback runs, so a callback may add joysticks without
    // upsetting the loop.
    std::vector<DIDEVICEINSTANCEA> listed;
    for (const TFakeJoystick& joystick : FFake.Joysticks) {
      // Left out whatever the flags say, even without DIEDFL_ATTACHEDONLY.
      if (!joystick.Attached) continue;
      if ((flags & DIEDFL_FORCEFEEDBACK) != 0 && !joystick.ForceFeedback) continue;
      DIDEVICEINSTANCEA instance{};
      instance.dwSize = sizeof instance;
      instance.guidInstance = joystick.Instance;
      instance.dwDevType = DI8DEVTYPE_JOYSTICK;
      // Leaves room for the end of the string, which the zeroed structure supplies: of a
      // 300-character name, 259 fit into the 260 bytes.
      const std::size_t n = std::min(joystick.Name.size(), sizeof instance.tszProductName - 1);
      std::memcpy(instance.tszProductName, joystick.Name.data(), n);
      std::memcpy(instance.tszInstanceName, joystick.Name.data(), n);
      listed.push_back(instance);
    }
    for (const DIDEVICEINSTANCEA& instance : listed) {
      if (callback(&instance, ref) == DIENUM_STOP) break;
    }
    return result;
  }
};

}  // namespace

TFakeDirectInput::TFakeDirectInput() {
  Keyboard.State.assign(256, 0);
  Mouse.State.assign(sizeof(DIMOUSESTATE2), 0);
  // The factory captures this object's address, so the fake must stay where it is until its
  // destructor puts the previous factory back. Nested fakes must therefore end in reverse order.
  FPrevious = SetDirectInput8Factory(
      [this](HINSTANCE instance, DWORD version, REFIID riid, void** out, void* outer) {
        return CreateObject(instance, version, riid, out, outer);
      });
}

TFakeDirectInput::~TFakeDirectInput() {
  SetDirectInput8Factory(std::move(FPrevious));
}

std::size_t TFakeDirectInput::AddJoystick(const std::string& name, bool forceFeedback) {
  TFakeJoystick joystick;
  joystick.Name = name;
  joystick.ForceFeedback = forceFeedback;
  // The counter makes each GUID different, which is how CreateDevice tells joysticks apart.
  joystick.Instance = {FNextInstance++, 0x4A4F, 0x5953, {'F', 'A', 'K', 'E', 0, 0, 0, 0}};
  joystick.State.assign(sizeof(DIJOYSTATE), 0);
  Joysticks.push_back(std::move(joystick));
  // The position is also the number in the device's name: the first joystick added logs as
  // "joystick 0".
  return Joysticks.size() - 1;
}

std::vector<TFakeCall> TFakeDirectInput::CallsOf(const std::string& object,
                                                 const std::string& operation) const {
  std::vector<TFakeCall> found;
  for (const TFakeCall& call : Calls) {
    if (call.Object == object && call.Operation == operation) found.push_back(call);
  }
  return found;
}

int TFakeDirectInput::CountOf(const std::string& object, const std::string& operation) const {
  return static_cast<int>(CallsOf(object, operation).size());
}

// The first such call, or -1 when there was none. As -1 is below every position, a test of order
// must also check that the earlier call took place.
int TFakeDirectInput::IndexOf(const std::string& object, const std::string& operation) const {
  for (std::size_t i = 0; i < Calls.size(); ++i) {
    if (Calls[i].Object == object && Calls[i].Operation == operation) return static_cast<int>(i);
  }
  return -1;
}

// Stricter than a count of 0: an object given an extra AddRef and a matching Release fails, as its
// Releases is 2. True when no object was made.
bool TFakeDirectInput::AllReleasedOnce() const {
  return std::all_of(FRecords.begin(), FRecords.end(), [](const auto& record) {
    return record->References == 0 && record->Releases == 1 && record->CallsAfterRelease == 0;
  });
}

TFakeObjectRecord& TFakeDirectInput::NewRecord(const std::string& name) {
  // Each record is allocated by itself, so the references held by the objects stay good when the
  // vector grows.
  FRecords.push_back(std::make_unique<TFakeObjectRecord>());
  FRecords.back()->Name = name;
  return *FRecords.back();
}

HRESULT TFakeDirectInput::CreateObject(HINSTANCE instance, DWORD version, REFIID riid, void** out,
                                       void* outer) {
  TFakeCall call;
  call.Object = "dinput";
  call.Operation = "DirectInput8Create";
  call.Value = version;
  call.Guid = riid;
  // Notes whether the instance and outer arguments were as expected; wrong ones are logged, not
  // refused.
  call.Value2 = instance != nullptr && outer == nullptr ? 1 : 0;
  HRESULT result = out == nullptr ? DIERR_INVALIDPARAM : Create.Take();
  if (out != nullptr) *out = nullptr;
  if (result == DI_OK) {
    // The caller gets the address of the interface part, which differs from the object's own
    // because TFakeCounted is its first base; without the cast its calls would go astray.
    auto* input = Keep(std::make_unique<TFakeInput>(*this));
    *out = static_cast<IDirectInput8A*>(input);
  }
  call.Result = result;
  Record(std::move(call));
  return result;
}
