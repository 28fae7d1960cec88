#include "gfx/pixel/surface_lock.h"

#include "gfx/device/debug_mute.h"

namespace {

// Whether the surface is a level of a texture (the runtime keeps the levels of
// default-pool textures out of reach).
bool BelongsToTexture(IDirect3DSurface8* surface) {
  void* container = nullptr;
  MuteDebugRuntime(TRUE);
  const HRESULT hr = surface->GetContainer(IID_IDirect3DBaseTexture8, &container);
  MuteDebugRuntime(FALSE);
  if (FAILED(hr) || container == nullptr) return false;
  static_cast<IUnknown*>(container)->Release();
  return true;
}

// Whether the surface is the only level of a texture: then a whole lock may discard.
bool OnlyLevelOfTexture(IDirect3DSurface8* surface) {
  void* container = nullptr;
  MuteDebugRuntime(TRUE);
  const HRESULT hr = surface->GetContainer(IID_IDirect3DTexture8, &container);
  MuteDebugRuntime(FALSE);
  if (FAILED(hr) || container == nullptr) return false;
  auto* texture = static_cast<IDirect3DTexture8*>(container);
  const bool single = texture->GetLevelCount() == 1;
  texture->Release();
  return single;
}

// The rectangle, checked: inside the surface and neither empty nor inverted.
bool ReadArea(const RECT* rect, const D3DSURFACE_DESC& desc, D3DBOX* area) {
  if (rect == nullptr) {
    *area = {0, 0, desc.Width, desc.Height, 0, 1};
    return true;
  }
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom) return false;
  if (static_cast<uint64_t>(rect->right) > desc.Width || static_cast<uint64_t>(rect->bottom) > desc.Height) return false;
  *area = {static_cast<UINT>(rect->left), static_cast<UINT>(rect->top), static_cast<UINT>(rect->right),
           static_cast<UINT>(rect->bottom), 0, 1};
  return true;
}

uint32_t RoundUpToBlock(uint32_t size, uint32_t format) {
  return IsBlockCompressedFormat(format) ? (size + 3) & ~3u : size;
}

// The area to lock on a memory of limitWidth x limitHeight: the caller's
// area widened, or whole (null rectangle) when the widened area covers it all.
struct LockPlan {
  RECT rect;
  bool whole;
};

LockPlan PlanLock(const D3DBOX& area, bool partial, uint32_t format, uint32_t limitWidth, uint32_t limitHeight) {
  if (!partial) return {{0, 0, static_cast<LONG>(limitWidth), static_cast<LONG>(limitHeight)}, true};
  D3DBOX widened = area;
  WidenLockArea(format, limitWidth, limitHeight, &widened);
  const bool whole =
      widened.Left == 0 && widened.Top == 0 && widened.Right == limitWidth && widened.Bottom == limitHeight;
  return {{static_cast<LONG>(widened.Left), static_cast<LONG>(widened.Top), static_cast<LONG>(widened.Right),
           static_cast<LONG>(widened.Bottom)},
          whole};
}

void FillRegion(PixelRegion* region, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked, const LockPlan& plan,
                const D3DBOX& area, const PALETTEENTRY* palette, uint32_t colorKey) {
  const auto left = static_cast<uint32_t>(plan.rect.left);
  const auto top = static_cast<uint32_t>(plan.rect.top);
  region->bits = static_cast<uint8_t*>(locked.pBits);
  region->format = desc.Format;
  region->rowPitch = static_cast<uint32_t>(locked.Pitch);
  region->slicePitch = 0;
  // The surface measured from the locked memory's origin, so that codecs
  // working in whole blocks know where its real edge lies.
  region->extent = {0, 0, desc.Width - left, desc.Height - top, 0, 1};
  region->box = {area.Left - left, area.Top - top, area.Right - left, area.Bottom - top, 0, 1};
  region->dither = 1;
  region->colorKey = colorKey;
  region->palette = palette;
}

}  // namespace

HRESULT SurfaceLock::Lock(PixelRegion* region, IDirect3DSurface8* surface, const PALETTEENTRY* palette,
                          const RECT* rect, uint32_t colorKey, uint32_t options) {
  Unlock();
  if (region == nullptr || surface == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{};
  if (const HRESULT hr = surface->GetDesc(&desc); FAILED(hr)) return hr;
  D3DBOX area{};
  if (!ReadArea(rect, desc, &area)) return D3DERR_INVALIDCALL;
  const bool partial = !(area.Left == 0 && area.Top == 0 && area.Right == desc.Width && area.Bottom == desc.Height);
  const bool readOnly = (options & SURFACE_LOCK_READ) != 0;
  const bool dynamic = (desc.Usage & D3DUSAGE_DYNAMIC) != 0;

  bool shadow = (options & SURFACE_LOCK_FORCE_SHADOW) != 0;
  if (!shadow && desc.Pool == D3DPOOL_DEFAULT && !dynamic) shadow = BelongsToTexture(surface);
  DWORD flags = D3DLOCK_NOSYSLOCK | (readOnly ? D3DLOCK_READONLY : 0);

  options_ = options;
  surface_ = surface;
  if (!shadow) {
    DWORD directFlags = flags;
    if (!partial && !readOnly && dynamic && ((options & SURFACE_LOCK_DISCARD) != 0 || OnlyLevelOfTexture(surface)))
      directFlags |= D3DLOCK_DISCARD;
    const LockPlan plan = PlanLock(area, partial, desc.Format, desc.Width, desc.Height);
    D3DLOCKED_RECT locked{};
    const HRESULT hr = surface->LockRect(&locked, plan.whole ? nullptr : &plan.rect, directFlags);
    if (SUCCEEDED(hr)) {
      locked_ = surface;
      FillRegion(region, desc, locked, plan, area, palette, colorKey);
      return S_OK;
    }
    // Only a default-pool surface outside a texture may be one the runtime
    // will not lock (a render target made without lockability): it goes
    // through a shadow; any other refusal is the answer.
    if (desc.Pool != D3DPOOL_DEFAULT || dynamic) return hr;
  }

  const bool needOldPixels = readOnly || partial;
  if (const HRESULT hr = MakeShadow(desc, needOldPixels); FAILED(hr)) return hr;
  const LockPlan plan = PlanLock(area, partial, desc.Format, RoundUpToBlock(desc.Width, desc.Format),
                                 RoundUpToBlock(desc.Height, desc.Format));
  D3DLOCKED_RECT locked{};
  const HRESULT hr = shadow_->LockRect(&locked, plan.whole ? nullptr : &plan.rect, flags);
  if (FAILED(hr)) return hr;
  locked_ = shadow_.Get();
  FillRegion(region, desc, locked, plan, area, palette, colorKey);
  return S_OK;
}

HRESULT SurfaceLock::MakeShadow(const D3DSURFACE_DESC& desc, bool fill) {
  if (const HRESULT hr = surface_->GetDevice(device_.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  const HRESULT made =
      device_->CreateImageSurface(RoundUpToBlock(desc.Width, desc.Format), RoundUpToBlock(desc.Height, desc.Format),
                                  desc.Format, shadow_.ReleaseAndGetAddressOf());
  if (FAILED(made)) return made;
  if (!fill) return S_OK;
  return device_->CopyRects(surface_, nullptr, 0, shadow_.Get(), nullptr);
}

void SurfaceLock::Release(bool writeBack) {
  if (locked_ != nullptr) {
    locked_->UnlockRect();
    // The write-back is not checked: there is no one left to tell.
    if (writeBack && shadow_ && device_ && (options_ & SURFACE_LOCK_READ) == 0)
      device_->CopyRects(shadow_.Get(), nullptr, 0, surface_, nullptr);
  }
  locked_ = nullptr;
  surface_ = nullptr;
  options_ = 0;
  shadow_.Reset();
  device_.Reset();
}

HRESULT SurfaceLock::Unlock() {
  Release(true);
  return S_OK;
}

void SurfaceLock::Abandon() { Release(false); }
