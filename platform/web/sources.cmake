# The page's own: presenting paced by the page's animation frames, the message box as an
# element over the canvas, the bundled faces, the page's focus, hiding and storage, and the
# parts a page does without (signals, a display connection, a window manager).
zelvrand_sources(
  Dialog.cpp
  DisplayConnection.cpp
  FontLookup.cpp
  Page.cpp
  QuitSignals.cpp
  Video.cpp
  WindowSystem.cpp)
