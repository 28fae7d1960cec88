// Showing rendered frames in a window.
#pragma once

#include <cstdint>

#include "win_types.h"

// Puts one frame into the window's client area: `pixels` are rows of 32-bit
// X8R8G8B8 values (bytes B, G, R, X in memory), `pitchBytes` apart. The frame is
// shown at once, scaled to the client area; the window is not asked to paint
// (no WM_PAINT comes of it). FALSE for an unknown window, a null or too small
// pitch, a zero or oversized frame, or when memory runs out.
BOOL PresentFrameToWindow(HWND window, const void* pixels, UINT width, UINT height, UINT pitchBytes);

// The same for a render target's rows whose X byte may hold anything: the
// window keeps every pixel with X set to 0xFF, so its frame is opaque without
// the caller copying it first.
BOOL PresentOpaqueFrameToWindow(HWND window, const void* pixels, UINT width, UINT height, UINT pitchBytes);

// The frame the window shows (rows packed, width x height), valid until the
// next present into the window or its destruction; null for an unknown window
// or one that has been shown no frame.
const uint32_t* WindowFramePixels(HWND window, UINT* width, UINT* height);
