/*
 * Calls OnTimer from the application's idle handler with the milliseconds since the previous tick.
 * Loaded registers an activation listener, through which the handler is attached and detached as
 * the application gains and loses activation while ActiveOnly is set.
 */
#include "platform/DXClass.h"

#include <chrono>

#include "platform/Forms.h"

namespace {
// The system's millisecond clock; only differences are used.
std::uint32_t MilliClock() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

TDXTimer::TDXTimer(TComponent* owner) : TComponent(owner) {}

TDXTimer::~TDXTimer() {
  Detach();
  // The listener captures this, so it must not outlive the timer.
  if (FListener != 0 && Application != nullptr) Application->RemoveActivationListener(FListener);
}

void TDXTimer::SetEnabled(bool enabled) {
  // Before Loaded has registered the listener only the flag is stored; Loaded then acts on it.
  FEnabled = enabled;
  if (!enabled)
    Detach();
  else if (!Designing() && FListener != 0)
    Attach();
}

void TDXTimer::Loaded() {
  TComponent::Loaded();
  if (Designing() || Application == nullptr) return;
  if (FListener == 0)
    FListener = Application->AddActivationListener([this](bool active) { OnActivation(active); });
  if (FEnabled && (!ActiveOnly || Application->Active())) Attach();
}

void TDXTimer::Attach() {
  if (FAttached || Application == nullptr) return;
  FAttached = true;
  // Restarting the clock here keeps time spent detached out of the first lag.
  FOldTime = MilliClock();
  Application->OnIdle = [this](TComponent*, bool& done) {
    DoTimer();
    // Unfinished idle work: the loop comes straight back instead of waiting for a message.
    done = false;
  };
}

void TDXTimer::Detach() {
  if (!FAttached) return;
  FAttached = false;
  if (Application != nullptr) Application->OnIdle = nullptr;
}

void TDXTimer::OnActivation(bool active) {
  if (!ActiveOnly || !FEnabled) return;
  if (active)
    Attach();
  else
    Detach();
}

void TDXTimer::DoTimer() {
  const std::uint32_t now = MilliClock();
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32.
  std::int32_t lag = static_cast<std::int32_t>(now - FOldTime);
  if (lag < 1) lag = 1;
  FOldTime = now;
  if (OnTimer) OnTimer(this, lag);
}
