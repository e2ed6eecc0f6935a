# Windows' own: the quit signals (console and session end), files with Windows' calls, the
# executable's folder, the face lookup, UTF-8 and UTF-16 names, and the window system's and the
# display connection's parts that Windows does without.
zelvrand_sources(
  DisplayConnection.cpp
  Executable.cpp
  FontLookup.cpp
  GpuDevice.cpp
  QuitSignals.cpp
  StringListFiles.cpp
  Text.cpp
  WindowSystem.cpp)
