#pragma once
// Whether the machine has a GPU to draw with, asked of the system without starting any
// graphics library: the desktop's video output (platform/desktop/Video.cpp) chooses between
// SDL's accelerated renderer and the window's own surface from it. One answer per system
// folder: platform/linux/ looks for the kernel's render nodes; on Windows the system's renderer
// is there on every desktop, and says so itself when it is software.
bool GpuDevicePresent();
