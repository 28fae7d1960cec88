// CreateDIBSection: 32-bit sections in process memory, with a Cairo surface
// over the same pixels.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "gdi_objects.h"

namespace {

constexpr LONG kMaxSide = 32767;               // Cairo's limit for an image surface
constexpr size_t kMaxBytes = size_t{1} << 30;  // one section never takes more than 1 GiB

}  // namespace

// Only uncompressed 32-bit sections with memory of their own are made; a section handle, a bad
// usage or any other format gives null.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (!info || section || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB) {
    return nullptr;
  }
  // A negative height asks for a top-down section; e.g. -100 gives height 100 with topDown set.
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight < -kMaxSide || h.biHeight > kMaxSide) {
    return nullptr;
  }
  auto dib = std::make_shared<gdi::Dib>();
  dib->width = h.biWidth;
  dib->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  dib->topDown = h.biHeight < 0;
  // The product is computed in size_t so it cannot wrap. 32767 × 32767 × 4 is about 4.3e9 and is
  // refused, while 16384 × 16384 × 4 equals the 1 GiB limit and is allowed.
  const size_t bytes = static_cast<size_t>(dib->width) * static_cast<size_t>(dib->height) * 4;
  if (bytes > kMaxBytes) return nullptr;
  dib->bits = static_cast<BYTE*>(std::calloc(bytes, 1));
  if (!dib->bits) return nullptr;
  // The surface works on the section's own zeroed memory with a stride of width × 4, so GDI
  // callers and Cairo see the same pixels.
  dib->surface = cairo_image_surface_create_for_data(dib->bits, CAIRO_FORMAT_RGB24, dib->width, dib->height,
                                                     dib->width * 4);
  if (cairo_surface_status(dib->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  std::lock_guard lock(gdi::Lock());
  HGDIOBJ handle = gdi::AddDib(dib);
  if (bits) *bits = dib->bits;
  return static_cast<HBITMAP>(handle);
}
