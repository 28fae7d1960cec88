/*
 * Thin bridges between the D3D8 runtime and the window layer. Frame pixels go to the presenter,
 * and the shown frame, client size and screen size come back, with `BOOL` results turned into
 * `bool`.
 */
#include "window_present.h"

#include "win32_present.h"
#include "win_window.h"

// The pitch is width * 4 because the vector's rows are packed with no padding.
bool ShowFrameInWindow(HWND window, const std::vector<DWORD>& pixels, UINT width, UINT height) {
  // 0xFFRRGGBB words lie in memory as the bytes B, G, R, X the window takes.
  return PresentFrameToWindow(window, pixels.data(), width, height, width * 4) != FALSE;
}

bool ShowSurfaceRowsInWindow(HWND window, const BYTE* rows, UINT width, UINT height, UINT pitch) {
  // The surface's pitch is passed through, so padded rows are shown correctly.
  return PresentOpaqueFrameToWindow(window, rows, width, height, pitch) != FALSE;
}

const DWORD* WindowFrame(HWND window, UINT* width, UINT* height) {
  static_assert(sizeof(DWORD) == sizeof(uint32_t));
  // The assertion guarantees that the cast from 32-bit words to `DWORD` keeps the element size.
  return reinterpret_cast<const DWORD*>(WindowFramePixels(window, width, height));
}

bool WindowClientSize(HWND window, UINT* width, UINT* height) {
  RECT client{};
  // On failure `*width` and `*height` are left untouched.
  if (!GetClientRect(window, &client)) return false;
  *width = static_cast<UINT>(client.right - client.left);
  *height = static_cast<UINT>(client.bottom - client.top);
  return true;
}

void ScreenSize(UINT* width, UINT* height) {
  // Non-positive metrics fall back to 1280 by 1024, so the result is never zero.
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  *width = w > 0 ? static_cast<UINT>(w) : 1280;
  *height = h > 0 ? static_cast<UINT>(h) : 1024;
}
