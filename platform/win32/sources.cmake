# Windows' own: the quit signals (console and session end), files with Windows' calls, the
# executable's folder, fatal errors in Windows' own box, the face lookup, UTF-8 and UTF-16
# names, the GPU probe and the compositor's wait, the window system's hooks on SDL's windows,
# and the display connection's parts that Windows does without.
zelvrand_sources(
  DisplayConnection.cpp
  Executable.cpp
  FatalError.cpp
  FontLookup.cpp
  GpuDevice.cpp
  QuitSignals.cpp
  StringListFiles.cpp
  Text.cpp
  WindowSystem.cpp)
