# The SDL backend, the desktop's and the page's: windows, events, surfaces, faces, pacing and
# the input devices.
zelvrand_sources(
  Events.cpp
  Fonts.cpp
  Icon.cpp
  Pacing.cpp
  Scaling.cpp
  Sdl.cpp
  SdlDirectInput.cpp
  SessionLoss.cpp
  Surface.cpp
  Window.cpp)
