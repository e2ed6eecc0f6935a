/*
 * Supplies the constant data a DirectInput client hands to a device, and the switch that decides
 * who creates the DirectInput object. The identifiers feed the object tables, and the tables feed
 * the three data formats, all linked by pointer, so each has static storage and outlives its
 * users. Creation consults one shared factory slot on every call, so a replacement affects only
 * later calls.
 */
#include "platform/DirectInput.h"

#include <array>
#include <utility>

namespace {

constexpr GUID ObjectGuid(std::uint32_t data1) {
  return {data1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}
constexpr GUID SystemDeviceGuid(std::uint32_t data1) {
  return {data1, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}

// Any byte will do: only its address is handed around.
const char ModuleInstance = 0;

}  // namespace

// The cast only fits the address to HINSTANCE, a plain void*; the byte is const and must not be
// written through it.
const HINSTANCE HInstance = const_cast<char*>(&ModuleInstance);

namespace DirectInputGuids {

const GUID GUID_XAxis = ObjectGuid(0xA36D02E0);
const GUID GUID_YAxis = ObjectGuid(0xA36D02E1);
const GUID GUID_ZAxis = ObjectGuid(0xA36D02E2);
const GUID GUID_RxAxis = ObjectGuid(0xA36D02F4);
const GUID GUID_RyAxis = ObjectGuid(0xA36D02F5);
const GUID GUID_RzAxis = ObjectGuid(0xA36D02E3);
const GUID GUID_Slider = ObjectGuid(0xA36D02E4);
const GUID GUID_Button = ObjectGuid(0xA36D02F0);
const GUID GUID_POV = ObjectGuid(0xA36D02F2);
// Spelled out because its second field, 0xD33C, matches neither helper above.
const GUID GUID_Key = {0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const GUID GUID_SysMouse = SystemDeviceGuid(0x6F1D2B60);
const GUID GUID_SysKeyboard = SystemDeviceGuid(0x6F1D2B61);
const GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
// Predefined properties are small numbers rather than real identifiers.
const GUID DIPROP_RANGE = {4, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace DirectInputGuids

namespace {

const std::array<DIOBJECTDATAFORMAT, 256> KeyboardObjects = [] {
  std::array<DIOBJECTDATAFORMAT, 256> objects{};
  for (DWORD i = 0; i < objects.size(); ++i) {
    // Offset and instance number are both the key code: DIK_ESCAPE (1) reads byte 1 and carries
    // instance bits 0x100.
    objects[i] = {&GUID_Key, i, DIDFT_OPTIONAL | DIDFT_BUTTON | DIDFT_MAKEINSTANCE(i), 0};
  }
  return objects;
}();

const std::array<DIOBJECTDATAFORMAT, 44> JoystickObjects = [] {
  std::array<DIOBJECTDATAFORMAT, 44> objects{};
  // The order follows the LONGs of DIJOYSTATE, so entry i lands at offset i * 4; the two sliders
  // take 24 and 28.
  const GUID* axes[8] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                         &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
  std::size_t n = 0;
  for (DWORD i = 0; i < 8; ++i) {
    objects[n++] = {axes[i], i * 4, DIDFT_OPTIONAL | DIDFT_AXIS | DIDFT_ANYINSTANCE,
                    DIDOI_ASPECTPOSITION};
  }
  for (DWORD i = 0; i < 4; ++i) {
    objects[n++] = {&GUID_POV, DIJOFS_POV(i), DIDFT_OPTIONAL | DIDFT_POV | DIDFT_ANYINSTANCE, 0};
  }
  for (DWORD i = 0; i < 32; ++i) {
    objects[n++] = {nullptr, DIJOFS_BUTTON(i), DIDFT_OPTIONAL | DIDFT_BUTTON | DIDFT_ANYINSTANCE,
                    0};
  }
  return objects;
}();

const std::array<DIOBJECTDATAFORMAT, 9> MouseObjects = [] {
  std::array<DIOBJECTDATAFORMAT, 9> objects{};
  // The one entry without DIDFT_OPTIONAL: a device needs a relative axis to match this format.
  objects[0] = {nullptr, 0, DIDFT_RELAXIS | DIDFT_ANYINSTANCE, 0};
  for (DWORD i = 0; i < 8; ++i) {
    objects[i + 1] = {&GUID_Button, 12 + i, DIDFT_OPTIONAL | DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0};
  }
  return objects;
}();

// A local static is built on first use, so the slot is ready even during another file's static
// initialisation. It starts empty.
TDirectInput8CreateFunction& Factory() {
  static TDirectInput8CreateFunction factory;
  return factory;
}

}  // namespace

const DIDATAFORMAT c_dfDIKeyboard = {
    sizeof(DIDATAFORMAT),  sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256, 256,
    KeyboardObjects.data()};
const DIDATAFORMAT c_dfDIJoystick = {
    sizeof(DIDATAFORMAT),  sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, sizeof(DIJOYSTATE), 44,
    JoystickObjects.data()};
const DIDATAFORMAT c_dfDIMouseRelAxes = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE2), 9,
    MouseObjects.data()};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, void** out,
                           void* outer) {
  // Calling an empty std::function would throw, hence the test first.
  if (Factory()) return Factory()(instance, version, riid, out, outer);
  return PlatformDirectInput8Create(instance, version, riid, out, outer);
}

TDirectInput8CreateFunction SetDirectInput8Factory(TDirectInput8CreateFunction factory) {
  // Passing the returned value back later reinstates the earlier state, even when that was empty.
  return std::exchange(Factory(), std::move(factory));
}
