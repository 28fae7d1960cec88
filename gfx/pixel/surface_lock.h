// SurfaceLock: locks one rectangle of a Direct3D surface and describes it as a
// PixelRegion for the blitter. Surfaces that cannot be locked directly
// (levels of default-pool textures, surfaces the runtime refuses to lock) and
// any surface when asked are reached through a system-memory shadow copy.
#pragma once

#include <cstdint>

#include "com_ptr.h"
#include "d3d8.h"
#include "gfx/pixel/lock_area.h"
#include "gfx/pixel/pixel_region.h"

class SurfaceLock {
 public:
  SurfaceLock() = default;
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  ~SurfaceLock() { Unlock(); }

  // Locks `rect` (null: the whole surface) and fills `region`; palette and
  // colour key are copied into it and its box is the rectangle relative to the
  // locked memory. D3DERR_INVALIDCALL for a null region or surface and for a
  // rectangle that is empty, inverted or outside the surface; failures of the
  // runtime are returned as they are. A previous lock is released first.
  HRESULT Lock(PixelRegion* region, IDirect3DSurface8* surface, const PALETTEENTRY* palette, const RECT* rect,
               uint32_t colorKey, uint32_t options);
  // Unlocks, writes a shadow back unless the lock was read-only, and lets go
  // of everything held. Always S_OK; does nothing when nothing is locked.
  HRESULT Unlock();
  // Unlocks without writing a shadow back: what was written into the locked
  // memory is dropped where the surface is reached through a shadow. For
  // transfers that failed, so that a surface keeps its pixels.
  void Abandon();

  // Whether the current lock works on a shadow copy.
  bool shadowed() const { return static_cast<bool>(shadow_); }

 private:
  HRESULT MakeShadow(const D3DSURFACE_DESC& desc, bool fill);
  void Release(bool writeBack);

  uint32_t options_ = 0;
  IDirect3DSurface8* surface_ = nullptr;  // the locked surface, not counted
  IDirect3DSurface8* locked_ = nullptr;   // what LockRect succeeded on: the surface or the shadow
  ComPtr<IDirect3DSurface8> shadow_;
  ComPtr<IDirect3DDevice8> device_;
};
