// VolumeLock: locks one box of a Direct3D volume and describes it as a
// PixelRegion for the blitter. Volumes have no shadow path: a volume that the
// runtime keeps out of reach (default pool, not dynamic) cannot be locked.
#pragma once

#include <cstdint>

#include "d3d8.h"
#include "gfx/pixel/lock_area.h"
#include "gfx/pixel/pixel_region.h"

class VolumeLock {
 public:
  VolumeLock() = default;
  VolumeLock(const VolumeLock&) = delete;
  VolumeLock& operator=(const VolumeLock&) = delete;
  ~VolumeLock() { Unlock(); }

  // Locks `box` (null: the whole volume) and fills `region`, the box made
  // relative to the locked memory. D3DERR_INVALIDCALL for a null region or
  // volume, a box that is empty, inverted or outside the volume, and a
  // default-pool volume that is not dynamic; runtime failures as they are.
  HRESULT Lock(PixelRegion* region, IDirect3DVolume8* volume, const PALETTEENTRY* palette, const D3DBOX* box,
               uint32_t colorKey, uint32_t options);
  // Always S_OK; does nothing when nothing is locked.
  HRESULT Unlock();

 private:
  IDirect3DVolume8* volume_ = nullptr;  // locked, not counted
};
