#pragma once
// The frame timer: the application's idle handler, one tick per idle call.
#include <cstdint>
#include <functional>

#include "platform/Classes.h"

using TDXTimerEvent = std::function<void(TComponent* sender, std::int32_t lagCount)>;

class TDXTimer : public TComponent {
 public:
  explicit TDXTimer(TComponent* owner);
  ~TDXTimer() override;

  // With Interval 0 every idle call of the message loop is a tick, and the idle work is
  // reported unfinished so that the loop never waits.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool ActiveOnly = true;
  std::uint32_t Interval = 0;
  TDXTimerEvent OnTimer;

  // Attaches to idle processing (called when the owner has loaded its settings).
  void Loaded() override;
  // One tick: LagCount := ms since the previous tick, at least 1, then OnTimer.
  void DoTimer();

 private:
  void Attach();
  void Detach();
  void OnActivation(bool active);
  bool FEnabled = true;
  bool FAttached = false;
  int FListener = 0;
  std::uint32_t FOldTime = 0;
};
