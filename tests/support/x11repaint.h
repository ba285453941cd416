#pragma once

#include <cstdint>

// Tells whether another program's window still repaints: the window is raised, a corner of
// it is painted over in magenta, then marked as exposed, as when a window that covered it
// goes away. Only a program whose event loop runs paints it again.
namespace X11Repaint {
// True when the corner shows the window's own pixels again within timeoutMs.
bool repaints(uint32_t window, int timeoutMs);
}
