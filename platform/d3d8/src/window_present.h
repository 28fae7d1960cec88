// The runtime's link to the Win32 layer's windows.
#pragma once

#include <vector>

#include "win_types.h"

// Shows 0xFFRRGGBB pixels in the window's client area, scaled; false for a
// window that cannot show them (destroyed, unknown).
bool ShowFrameInWindow(HWND window, const std::vector<DWORD>& pixels, UINT width, UINT height);
// Shows rows of X8R8G8B8 or A8R8G8B8 pixels, `pitch` bytes apart, straight from
// a surface: the window keeps them opaque. False as above.
bool ShowSurfaceRowsInWindow(HWND window, const BYTE* rows, UINT width, UINT height, UINT pitch);
// The frame the window shows now (0xFFRRGGBB or as the presenter left it, rows
// packed); null when it shows none or is gone. Valid until the window changes.
const DWORD* WindowFrame(HWND window, UINT* width, UINT* height);
// The client area's size; false for an unknown window.
bool WindowClientSize(HWND window, UINT* width, UINT* height);
// The desktop's size (a usual one when the Win32 layer has no screen to ask).
void ScreenSize(UINT* width, UINT* height);
