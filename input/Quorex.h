#pragma once
// PLACEHOLDER: the input helper replaces this file with the full component.
// The frame loop relies on exactly these members.
#include <cstdint>
#include <initializer_list>

#include "platform/Classes.h"

struct TInputDirections {
  std::int32_t X, Y, Z, RX, RY, RZ;
  std::int32_t Slider[2];
  std::uint32_t POV[4];
};

class TQUOREX : public TComponent {
 public:
  explicit TQUOREX(TComponent* owner);
  ~TQUOREX() override;
  void Initialize();
  bool Poll(std::initializer_list<std::int32_t> indices);
  bool PollDevice(bool accumulate, std::int32_t index);
  void GetDirection(TInputDirections& directions) const;
  bool ButtonDown(std::int32_t index) const;
};
