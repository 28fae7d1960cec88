// The four surface and volume loaders: lock, describe, hand both regions to
// the blitter, unlock.
#include <cstring>
#include <new>
#include <vector>

#include "gfx/device/debug_mute.h"
#include "gfx/pixel/format_info.h"
#include "gfx/pixel/surface_blitter.h"
#include "gfx/pixel/surface_lock.h"
#include "gfx/pixel/volume_lock.h"
#include "gfx/texture/gx_texture.h"

namespace {

constexpr DWORD kDefaultFilter = GX_FILTER_TRIANGLE | GX_FILTER_DITHER;

// GX_DEFAULT is replaced by triangle with dither before validation, so the default always passes.
DWORD ResolveFilter(DWORD filter) { return filter == GX_DEFAULT ? kDefaultFilter : filter; }

// The filter words the blitter takes: a type from none to box and known flags.
bool ValidFilter(DWORD filter) {
  // The type must lie between none and box and bits 8–15 must be clear, which leaves the type in
  // the low byte. Bits 20–31 must also be clear, so flags can use only bits 16–19.
  const DWORD type = filter & 0xFFFF;
  return type >= GX_FILTER_NONE && type <= GX_FILTER_BOX && (filter & 0xFFF00000u) == 0 && (filter & 0xFF00u) == 0;
}

bool SamePalette(const PALETTEENTRY* a, const PALETTEENTRY* b) {
  // The same pointer, including two nulls, counts as equal. Exactly one null counts as different;
  // otherwise all 256 entries are compared.
  if (a == b) return true;
  return a != nullptr && b != nullptr && std::memcmp(a, b, 256 * sizeof(PALETTEENTRY)) == 0;
}

// The one object behind two interface pointers, compared as COM does.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (a == b) return true;
  IUnknown* ia = nullptr;
  IUnknown* ib = nullptr;
  bool same = false;
  // Both objects must answer for IUnknown. If either query fails, they count as different, and any
  // obtained reference is still released.
  if (SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ia))) &&
      SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ib))))
    same = ia == ib;
  if (ia != nullptr) ia->Release();
  if (ib != nullptr) ib->Release();
  return same;
}

// The given rectangle, or the whole surface; false when it is empty, inverted
// or reaches outside the surface.
bool ResolveRect(IDirect3DSurface8* surface, const RECT* rect, RECT* out) {
  D3DSURFACE_DESC desc{};
  if (FAILED(surface->GetDesc(&desc))) return false;
  if (rect == nullptr) {
    *out = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    return true;
  }
  *out = *rect;
  // For a 64x32 surface, {0,0,64,32} passes while {0,0,65,32} fails. Since left ≥ 0 and left <
  // right, right is positive, so the unsigned comparison is exact. *out is written even when the
  // check fails.
  return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
         static_cast<uint64_t>(rect->right) <= desc.Width && static_cast<uint64_t>(rect->bottom) <= desc.Height;
}

// The device's own copy; false when the runtime refuses it (different
// formats, rectangles off the format's blocks, ...).
bool TryCopyRects(IDirect3DSurface8* dest, const RECT& destRect, IDirect3DSurface8* source, const RECT& sourceRect) {
  IDirect3DDevice8* device = nullptr;
  // GetDevice adds a reference to the device, which is released after the copy.
  if (FAILED(source->GetDevice(&device)) || device == nullptr) return false;
  const POINT at{destRect.left, destRect.top};
  // A refused copy is an expected outcome that falls back to the blitter, so the debug runtime is
  // kept quiet for it.
  MuteDebugRuntime(TRUE);
  const HRESULT hr = device->CopyRects(source, &sourceRect, 1, dest, &at);
  MuteDebugRuntime(FALSE);
  device->Release();
  return SUCCEEDED(hr);
}

// Bytes of one row of `width` pixels (of whole blocks for block formats).
uint64_t RowBytes(uint32_t format, uint32_t width) {
  // DXT1 takes 8 bytes per 4-pixel-wide block and the other block formats take 16: a width of 10
  // in DXT5 is 3 blocks, or 48 bytes. At 24 bits per pixel, width 10 is (240 + 7) / 8 = 30 bytes.
  if (IsBlockCompressedFormat(format)) return uint64_t{(width + 3) / 4} * (format == D3DFMT_DXT1 ? 8 : 16);
  return (uint64_t{width} * GetFormatInfo(format)->bitsPerPixel + 7) / 8;
}

// Copies the locked memory from its origin to the end of the region's box
// into `copy`, rows packed, and describes the copy in `copied`.
HRESULT CopyLockedPixels(const PixelRegion& region, std::vector<uint8_t>* copy, PixelRegion* copied) {
  const bool blocks = IsBlockCompressedFormat(region.format);
  // Each row is measured from column 0 to box.Right, and rows from 0 to box.Bottom, so the copy
  // keeps the lock's origin and the same box coordinates still index it.
  const uint64_t rowBytes = RowBytes(region.format, region.box.Right);
  const uint64_t rows = blocks ? (uint64_t{region.box.Bottom} + 3) / 4 : region.box.Bottom;
  const uint64_t slices = region.box.Back;
  const uint64_t total = rowBytes * rows * slices;
  // Both a pitch too small to hold one row and a total above 4 GiB are reported as E_OUTOFMEMORY.
  if (rowBytes == 0 || rowBytes > region.rowPitch || total > (uint64_t{1} << 32)) return E_OUTOFMEMORY;
  try {
    copy->resize(static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (uint64_t z = 0; z < slices; ++z)
    for (uint64_t y = 0; y < rows; ++y)
      std::memcpy(copy->data() + (z * rows + y) * rowBytes, region.bits + z * region.slicePitch + y * region.rowPitch,
                  static_cast<size_t>(rowBytes));
  *copied = region;
  copied->bits = copy->data();
  copied->rowPitch = static_cast<uint32_t>(rowBytes);
  // One slice of the copy is exactly its packed rows, with no gap between slices.
  copied->slicePitch = static_cast<uint32_t>(rowBytes * rows);
  return S_OK;
}

}  // namespace

HRESULT GxLoadSurfaceFromMemory(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                const RECT* destRect, const void* sourceMemory, D3DFORMAT sourceFormat,
                                UINT sourcePitch, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                DWORD filter, D3DCOLOR colorKey) {
  if (destSurface == nullptr || sourceMemory == nullptr || sourceRect == nullptr) return D3DERR_INVALIDCALL;
  filter = ResolveFilter(filter);
  if (!ValidFilter(filter)) return D3DERR_INVALIDCALL;
  const RECT& r = *sourceRect;
  // Memory carries no size of its own, so the source rectangle is checked only for negative, empty
  // or inverted edges.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom) return D3DERR_INVALIDCALL;

  SurfaceLock lock;
  PixelRegion dest{};
  if (const HRESULT hr = lock.Lock(&dest, destSurface, destPalette, destRect, 0, 0); FAILED(hr)) {
    lock.Unlock();
    return hr;
  }
  // Memory is loaded as a single slice, with front 0 and back 1.
  const D3DBOX box{static_cast<UINT>(r.left), static_cast<UINT>(r.top), static_cast<UINT>(r.right),
                   static_cast<UINT>(r.bottom), 0, 1};
  PixelRegion source{};
  source.bits = static_cast<uint8_t*>(const_cast<void*>(sourceMemory));  // only read
  source.format = sourceFormat;
  source.rowPitch = sourcePitch;
  source.slicePitch = 0;
  source.extent = box;
  source.box = box;
  source.dither = 0;
  source.colorKey = colorKey;
  source.palette = sourcePalette;

  SurfaceBlitter blitter;
  const HRESULT hr = blitter.Blit(dest, source, filter);
  if (FAILED(hr)) {
    // Abandon releases the lock instead of Unlock, which is how a destination reached through a
    // shadow copy keeps its pixels after a failed blit.
    lock.Abandon();
    return hr;
  }
  lock.Unlock();
  return S_OK;
}

HRESULT GxLoadVolumeFromMemory(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette, const D3DBOX* destBox,
                               const void* sourceMemory, D3DFORMAT sourceFormat, UINT sourceRowPitch,
                               UINT sourceSlicePitch, const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox,
                               DWORD filter, D3DCOLOR colorKey) {
  if (destVolume == nullptr || sourceMemory == nullptr || sourceBox == nullptr) return D3DERR_INVALIDCALL;
  filter = ResolveFilter(filter);
  if (!ValidFilter(filter)) return D3DERR_INVALIDCALL;
  const D3DBOX& b = *sourceBox;
  if (b.Left >= b.Right || b.Top >= b.Bottom || b.Front >= b.Back) return D3DERR_INVALIDCALL;

  VolumeLock lock;
  PixelRegion dest{};
  if (const HRESULT hr = lock.Lock(&dest, destVolume, destPalette, destBox, 0, 0); FAILED(hr)) return hr;
  PixelRegion source{};
  source.bits = static_cast<uint8_t*>(const_cast<void*>(sourceMemory));  // only read
  source.format = sourceFormat;
  source.rowPitch = sourceRowPitch;
  source.slicePitch = sourceSlicePitch;
  source.extent = b;
  source.box = b;
  source.dither = 0;
  source.colorKey = colorKey;
  source.palette = sourcePalette;

  SurfaceBlitter blitter;
  const HRESULT hr = blitter.Blit(dest, source, filter);
  // The volume lock is released the same way whether the blit succeeded or failed.
  lock.Unlock();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT GxLoadSurfaceFromSurface(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                 const RECT* destRect, IDirect3DSurface8* sourceSurface,
                                 const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                 D3DCOLOR colorKey) {
  if (destSurface == nullptr || sourceSurface == nullptr) return D3DERR_INVALIDCALL;
  // The raw filter is passed on, and GxLoadSurfaceFromMemory resolves GX_DEFAULT again.
  if (!ValidFilter(ResolveFilter(filter))) return D3DERR_INVALIDCALL;
  RECT dest{}, source{};
  if (!ResolveRect(destSurface, destRect, &dest) || !ResolveRect(sourceSurface, sourceRect, &source))
    return D3DERR_INVALIDCALL;

  // A 64x64 to 64x64 point-filtered copy tries CopyRects first, while a 64x64 to 32x32 load always
  // goes through the blitter.
  if ((filter & 0xFFFF) != GX_FILTER_BOX && colorKey == 0 && SamePalette(destPalette, sourcePalette) &&
      dest.right - dest.left == source.right - source.left && dest.bottom - dest.top == source.bottom - source.top &&
      TryCopyRects(destSurface, dest, sourceSurface, source))
    return S_OK;

  // Reading a surface while writing it: the source comes from a copy.
  uint32_t options = SURFACE_LOCK_READ;
  // With the shadow forced, the source is read from a copy while the destination, which is the
  // same surface, is locked for writing.
  if (SameObject(destSurface, sourceSurface)) options |= SURFACE_LOCK_FORCE_SHADOW;
  SurfaceLock lock;
  PixelRegion region{};
  HRESULT hr = lock.Lock(&region, sourceSurface, sourcePalette, &source, 0, options);
  if (SUCCEEDED(hr)) {
    // The locked box is given relative to region.bits, so it serves as the source rectangle for
    // the memory load.
    const RECT locked{static_cast<LONG>(region.box.Left), static_cast<LONG>(region.box.Top),
                      static_cast<LONG>(region.box.Right), static_cast<LONG>(region.box.Bottom)};
    hr = GxLoadSurfaceFromMemory(destSurface, destPalette, &dest, region.bits, static_cast<D3DFORMAT>(region.format),
                                 region.rowPitch, sourcePalette, &locked, filter, colorKey);
  }
  // The source stays locked until the destination load has finished, and it is unlocked on every
  // path.
  lock.Unlock();
  return hr;
}

HRESULT GxLoadVolumeFromVolume(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette, const D3DBOX* destBox,
                               IDirect3DVolume8* sourceVolume, const PALETTEENTRY* sourcePalette,
                               const D3DBOX* sourceBox, DWORD filter, D3DCOLOR colorKey) {
  if (destVolume == nullptr || sourceVolume == nullptr) return D3DERR_INVALIDCALL;
  if (!ValidFilter(ResolveFilter(filter))) return D3DERR_INVALIDCALL;
  VolumeLock lock;
  PixelRegion region{};
  HRESULT hr = lock.Lock(&region, sourceVolume, sourcePalette, sourceBox, 0, SURFACE_LOCK_READ);
  if (FAILED(hr)) return hr;
  // For separate volumes, the destination is loaded directly while the source is still locked.
  if (!SameObject(destVolume, sourceVolume)) {
    hr = GxLoadVolumeFromMemory(destVolume, destPalette, destBox, region.bits, static_cast<D3DFORMAT>(region.format),
                                region.rowPitch, region.slicePitch, sourcePalette, &region.box, filter, colorKey);
    lock.Unlock();
    return FAILED(hr) ? hr : S_OK;
  }
  // Volumes have no shadow path and one volume cannot be locked twice: the
  // source box is read from a copy taken before the destination is locked.
  std::vector<uint8_t> copy;
  PixelRegion copied{};
  hr = CopyLockedPixels(region, &copy, &copied);
  lock.Unlock();
  if (FAILED(hr)) return hr;
  // copied.box keeps the locked coordinates, which index the packed copy in the same way they
  // indexed the lock.
  hr = GxLoadVolumeFromMemory(destVolume, destPalette, destBox, copied.bits, static_cast<D3DFORMAT>(copied.format),
                              copied.rowPitch, copied.slicePitch, sourcePalette, &copied.box, filter, colorKey);
  return FAILED(hr) ? hr : S_OK;
}
