#pragma once
// Whether the machine has a GPU to draw with, asked of the system before any renderer is made
// (and as cheaply as the system allows): the desktop's video output (platform/desktop/Video.cpp)
// chooses between SDL's accelerated renderer and the window's own surface from it. One answer per
// system folder: platform/linux/ looks for the kernel's render nodes; platform/win32/ asks Direct3D
// whether the desktop's adapter draws in software (and, under Wine, the host's OpenGL).
bool GpuDevicePresent();

// Whether the system composes the desktop and offers a wait for its next composition, which
// follows the display's refresh (Windows: while composition is on); where it does not, the
// video output paces the window's surface itself.
bool DisplayRefreshWaitAvailable();
// Waits for that next composition (DwmFlush); false when the wait fails.
bool WaitForDisplayRefresh();

// Returns once the window system has taken what the last update of a window's surface sent
// from its pixels, which the next frame is then drawn straight into (Windows: GDI may keep the
// copy to the screen in its batch, flushed here). Nothing to wait for elsewhere: SDL's X11
// update ends with a round trip, after which the server has read the pixels.
void FinishWindowUpdate();
