#pragma once
// The Linux answer to whether there is a GPU (platform/GpuDevice.h): the kernel's render nodes.
#include <string>

// True when `deviceFolder`/dri holds a render node (renderD128, renderD129, ...) that this
// process can open for reading and writing. Drivers that can draw make one; display-only
// drivers (a firmware frame buffer, simpledrm) have none, and a container without the
// machine's GPU has no such folder. A few virtual adapters make one without drawing in
// hardware: the renderer they give has to be judged when it has been made.
bool RenderNodePresent(const std::string& deviceFolder);
