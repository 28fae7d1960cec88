// Memory DCs and what is selected into them; DeleteObject; GetDeviceCaps.
#include <mutex>

#include "gdi_objects.h"

namespace {

constexpr int kPixelsPerInch = 96;

// Detaches the DC's DIB, if it has one. This lowers the DIB's count so that DeleteObject or
// another DC can take it, and points the DC back at the placeholder.
void ReleaseBitmap(gdi::Dc& dc) {
  if (dc.bitmap) --dc.bitmap->selectedCount;
  dc.bitmap.reset();
  dc.bitmapHandle = gdi::PlaceholderBitmap();
}

}  // namespace

// The reference DC is ignored. Each new DC starts on the placeholder bitmap and the stock system
// font, with colours and modes taken from Dc's defaults.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<gdi::Dc>();
  dc->bitmapHandle = gdi::PlaceholderBitmap();
  dc->fontHandle = GetStockObject(SYSTEM_FONT);
  std::lock_guard lock(gdi::Lock());
  dc->font = gdi::FindFont(dc->fontHandle);
  return gdi::AddDc(std::move(dc));
}

BOOL DeleteDC(HDC handle) {
  std::lock_guard lock(gdi::Lock());
  gdi::Dc* dc = gdi::FindDc(handle);
  if (!dc) return FALSE;
  // The bitmap is released before removal so the DIB's count drops to zero. Without this it could
  // never be deleted or selected again.
  ReleaseBitmap(*dc);
  return gdi::RemoveDc(handle) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  std::lock_guard lock(gdi::Lock());
  gdi::Dc* dc = gdi::FindDc(handle);
  if (!dc || !object) return nullptr;
  // Fonts are tried first, then the placeholder, then DIBs; any other handle selects nothing and
  // returns null.
  if (auto font = gdi::FindFont(object)) {
    HGDIOBJ previous = dc->fontHandle;
    dc->font = std::move(font);
    dc->fontHandle = object;
    return previous;
  }
  if (object == gdi::PlaceholderBitmap()) {
    HGDIOBJ previous = dc->bitmapHandle;
    ReleaseBitmap(*dc);
    return previous;
  }
  if (auto dib = gdi::FindDib(object)) {
    // Reselecting the DIB already held returns it and leaves its count at one.
    if (dib == dc->bitmap) return object;
    if (dib->selectedCount > 0) return nullptr;  // a bitmap lives in one DC at a time
    HGDIOBJ previous = dc->bitmapHandle;
    ReleaseBitmap(*dc);
    ++dib->selectedCount;
    dc->bitmap = std::move(dib);
    dc->bitmapHandle = object;
    return previous;
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(gdi::Lock());
  if (!object) return FALSE;
  // Stock objects report success but are left in place.
  if (gdi::IsStockObject(object)) return TRUE;
  // A font is removed even while selected; DCs that hold it keep their own shared reference.
  if (gdi::RemoveFont(object)) return TRUE;
  if (auto dib = gdi::FindDib(object)) {
    if (dib->selectedCount > 0) return FALSE;
    return gdi::RemoveDib(object) ? TRUE : FALSE;
  }
  return FALSE;
}

int SetBkMode(HDC handle, int mode) {
  std::lock_guard lock(gdi::Lock());
  gdi::Dc* dc = gdi::FindDc(handle);
  // 0 is the failure value, and an unknown mode leaves the DC unchanged.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  std::lock_guard lock(gdi::Lock());
  gdi::Dc* dc = gdi::FindDc(handle);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->bkColor;
  // Only the low 24 bits, red, green and blue, are kept.
  dc->bkColor = color & 0xFFFFFF;
  return previous;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  std::lock_guard lock(gdi::Lock());
  gdi::Dc* dc = gdi::FindDc(handle);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->textColor;
  dc->textColor = color & 0xFFFFFF;
  return previous;
}

// The lock covers only the handle check; the answers are fixed or come from system metrics.
int GetDeviceCaps(HDC handle, int index) {
  {
    std::lock_guard lock(gdi::Lock());
    if (!gdi::FindDc(handle)) return 0;
  }
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kPixelsPerInch;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    default:
      return 0;
  }
}

BOOL GdiFlush() { return TRUE; }
