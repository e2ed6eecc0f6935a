# The Linux desktop's own: the quit signals' thread, the GPU probe (the kernel's render nodes),
# X11 (the window manager's hints, held keys, the display connection, the running game's window
# for the launcher) and fontconfig.
zelvrand_sources(DisplayConnection.cpp FontLookup.cpp GameWindow.cpp GpuDevice.cpp QuitSignals.cpp
                 WindowX11.cpp)
