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

  // Every idle call of the message loop is a tick, and the idle work is reported unfinished so
  // that the loop never waits: the timer has no interval of its own (a stored Interval other
  // than 0 is refused when the form is read).
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  bool ActiveOnly = true;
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
