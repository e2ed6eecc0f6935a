#pragma once
// The SDL event queue as the application's event source (platform/Events.h), with listeners
// inside the backend that see SDL's own events first.
#include <cstdint>
#include <functional>

union SDL_Event;

// Every SDL event that the event source takes is shown to these before it becomes a
// TPlatformEvent, except the events of an open message box, which the box keeps to itself.
// The SDL mouse devices count motion, wheel and buttons this way. Returns a handle for
// RemoveSdlEventListener.
int AddSdlEventListener(std::function<void(const SDL_Event& event)> listener);
void RemoveSdlEventListener(int handle);
