/*
 * Locks a box of a Direct3D 8 volume and fills a PixelRegion whose extent and box are relative to
 * the locked memory. Lock checks the box and refuses default-pool volumes that are not dynamic. It
 * then picks the lock flags, lets WidenLockArea adjust the box for the format and calls LockBox.
 * Unlock releases the one lock held. The helper decides whether a whole-volume write may discard.
 */
#include "gfx/pixel/volume_lock.h"

#include "gfx/device/debug_mute.h"

namespace {

// True only when the volume belongs to a volume texture with a single level. GetContainer fails
// for a volume with no such container, so the debug runtime is muted around the call. The
// reference the call adds is released before returning.
bool OnlyLevelOfVolumeTexture(IDirect3DVolume8* volume) {
  void* container = nullptr;
  MuteDebugRuntime(TRUE);
  const HRESULT hr = volume->GetContainer(IID_IDirect3DVolumeTexture8, &container);
  MuteDebugRuntime(FALSE);
  if (FAILED(hr) || container == nullptr) return false;
  auto* texture = static_cast<IDirect3DVolumeTexture8*>(container);
  const bool single = texture->GetLevelCount() == 1;
  texture->Release();
  return single;
}

}  // namespace

HRESULT VolumeLock::Lock(PixelRegion* region, IDirect3DVolume8* volume, const PALETTEENTRY* palette, const D3DBOX* box,
                         uint32_t colorKey, uint32_t options) {
  // Releasing first means a call that fails still leaves nothing locked.
  Unlock();
  if (region == nullptr || volume == nullptr) return D3DERR_INVALIDCALL;
  D3DVOLUME_DESC desc{};
  if (const HRESULT hr = volume->GetDesc(&desc); FAILED(hr)) return hr;
  const D3DBOX whole{0, 0, desc.Width, desc.Height, 0, desc.Depth};
  const D3DBOX area = box != nullptr ? *box : whole;
  if (area.Left >= area.Right || area.Top >= area.Bottom || area.Front >= area.Back || area.Right > desc.Width ||
      area.Bottom > desc.Height || area.Back > desc.Depth)
    return D3DERR_INVALIDCALL;
  const bool dynamic = (desc.Usage & D3DUSAGE_DYNAMIC) != 0;
  if (desc.Pool == D3DPOOL_DEFAULT && !dynamic) return D3DERR_INVALIDCALL;

  const bool partial = area.Left != 0 || area.Top != 0 || area.Front != 0 || area.Right != desc.Width ||
                       area.Bottom != desc.Height || area.Back != desc.Depth;
  const bool readOnly = (options & SURFACE_LOCK_READ) != 0;
  DWORD flags = D3DLOCK_NOSYSLOCK | (readOnly ? D3DLOCK_READONLY : 0);
  // Discard is used only for a whole, writable, dynamic lock, and then only when the caller asked
  // for it or the volume is its texture's only level.
  if (!partial && !readOnly && dynamic && ((options & SURFACE_LOCK_DISCARD) != 0 || OnlyLevelOfVolumeTexture(volume)))
    flags |= D3DLOCK_DISCARD;

  D3DBOX locked = whole;
  if (partial) {
    locked = area;
    WidenLockArea(desc.Format, desc.Width, desc.Height, &locked);
  }
  const bool lockWhole = locked.Left == 0 && locked.Top == 0 && locked.Front == 0 && locked.Right == desc.Width &&
                         locked.Bottom == desc.Height && locked.Back == desc.Depth;
  // A widened box that reaches every edge is locked as the whole volume, with a null box.
  if (lockWhole) locked = whole;
  D3DLOCKED_BOX memory{};
  if (const HRESULT hr = volume->LockBox(&memory, lockWhole ? nullptr : &locked, flags); FAILED(hr)) return hr;
  volume_ = volume;

  region->bits = static_cast<uint8_t*>(memory.pBits);
  region->format = desc.Format;
  region->rowPitch = static_cast<uint32_t>(memory.RowPitch);
  region->slicePitch = static_cast<uint32_t>(memory.SlicePitch);
  region->extent = {0, 0, desc.Width - locked.Left, desc.Height - locked.Top, 0, desc.Depth - locked.Front};
  region->box = {area.Left - locked.Left,   area.Top - locked.Top,       area.Right - locked.Left,
                 area.Bottom - locked.Top,  area.Front - locked.Front,   area.Back - locked.Front};
  region->dither = 1;
  region->colorKey = colorKey;
  region->palette = palette;
  return S_OK;
}

HRESULT VolumeLock::Unlock() {
  if (volume_ != nullptr) volume_->UnlockBox();
  volume_ = nullptr;
  return S_OK;
}
