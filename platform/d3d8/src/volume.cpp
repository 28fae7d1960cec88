/*
 * Wraps a `PixelImage` with depth slices as a D3D8 volume that always belongs to a container.
 * Creation, queries, description and unlocking follow the same pattern as `Surface`. `LockBox`
 * checks the depth range itself and converts the box's width and height into a `RECT`, so
 * `CheckRect` can test bounds and block alignment. It then finishes queued rasterizer work and
 * returns the pointer at the box's corner together with the row and slice pitches.
 */
#include "volume.h"

#include "debug_channel.h"
#include "device.h"
#include "draw_context.h"
#include "surface.h"
#include "test_faults.h"

Volume::Volume(Device* device, IUnknown* container, const VolumeParams& params)
    : DeviceObject(device, Ownership::kContained, container), lockable_(params.lockable) {
  desc_.Format = params.format;
  desc_.Type = D3DRTYPE_VOLUME;
  desc_.Usage = params.usage;
  desc_.Pool = params.pool;
  desc_.Size = 0;
  desc_.Width = params.width;
  desc_.Height = params.height;
  desc_.Depth = params.depth;
}

HRESULT Volume::Create(Device* device, IUnknown* container, const VolumeParams& params, Volume** volume) {
  PixelImage image;
  const HRESULT hr = image.Allocate(params.format, params.width, params.height, params.depth);
  // On failure nothing is constructed and `*volume` is left unwritten.
  if (FAILED(hr)) return Fail(hr, "Create volume", "not enough memory for the pixels");
  Volume* made = new (std::nothrow) Volume(device, container, params);
  // The allocated `image` is freed as it goes out of scope if the object cannot be made.
  if (made == nullptr) return E_OUTOFMEMORY;
  made->image_ = std::move(image);
  made->desc_.Size = static_cast<UINT>(made->image_.Size());
  *volume = made;
  return D3D_OK;
}

HRESULT Volume::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3DVolume8) {
    AddRef();
    *object = static_cast<IDirect3DVolume8*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT Volume::GetContainer(REFIID riid, void** container) {
  if (container == nullptr) return Fail(D3DERR_INVALIDCALL, "GetContainer", "null output");
  void* found = nullptr;
  // There is no fallback to the device here; the answer comes from the container given at
  // creation.
  const HRESULT hr = Container()->QueryInterface(riid, &found);
  if (FAILED(hr)) return Fail(hr, "GetContainer", "the container has no such interface");
  *container = found;
  return D3D_OK;
}

HRESULT Volume::GetDesc(D3DVOLUME_DESC* desc) {
  if (desc == nullptr) return Fail(D3DERR_INVALIDCALL, "GetDesc", "null output");
  *desc = desc_;
  return D3D_OK;
}

HRESULT Volume::LockBox(D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) {
  if (lockedVolume == nullptr) return Fail(D3DERR_INVALIDCALL, "LockBox", "null output");
  if (!ValidLockFlags(flags)) return Fail(D3DERR_INVALIDCALL, "LockBox", "unknown lock flags");
  if (locked_) return Fail(D3DERR_INVALIDCALL, "LockBox", "the volume is locked already");
  if (!lockable_) return Fail(D3DERR_INVALIDCALL, "LockBox", "this volume cannot be locked");
  if (const HRESULT injected = TestInjectedFailure(D3D8TestCall::kLockBox); FAILED(injected)) return injected;
  UINT x = 0, y = 0, z = 0;
  if (box != nullptr) {
    // Front equal to Back is accepted. Front above Back, or Back past the depth, is rejected.
    if (box->Front > box->Back || box->Back > desc_.Depth)
      return Fail(D3DERR_INVALIDCALL, "LockBox", "box outside the volume or inverted");
    // Keeps Right and Bottom at or below 0x7fffffff so they convert to non-negative `LONG` values.
    // 0x80000000 would otherwise become negative.
    if (box->Right > 0x7fffffffu || box->Bottom > 0x7fffffffu)
      return Fail(D3DERR_INVALIDCALL, "LockBox", "box outside the volume");
    const RECT rect{static_cast<LONG>(box->Left), static_cast<LONG>(box->Top), static_cast<LONG>(box->Right),
                    static_cast<LONG>(box->Bottom)};
    // Left and Top are checked before the rectangle built from them is used.
    if (box->Left > 0x7fffffffu || box->Top > 0x7fffffffu)
      return Fail(D3DERR_INVALIDCALL, "LockBox", "box outside the volume");
    // `CheckRect` catches Left above Right, Top above Bottom, bounds past the width or height, and
    // edges off the block grid.
    if (const char* why = CheckRect(desc_.Format, desc_.Width, desc_.Height, rect))
      return Fail(D3DERR_INVALIDCALL, "LockBox", why);
    x = box->Left;
    y = box->Top;
    z = box->Front;
  }
  d3d8pipe::FlushRasterizer();  // queued draws may sample this volume
  // Points at block (x, y) of slice z; the pitches let the caller walk rows and slices from there.
  lockedVolume->pBits = image_.At(x, y, z);
  lockedVolume->RowPitch = static_cast<INT>(image_.RowPitch());
  lockedVolume->SlicePitch = static_cast<INT>(image_.SlicePitch());
  locked_ = true;
  // The caller's box, or null for the whole volume, is journalled as given, Front and Back
  // included.
  TestRecordLock(static_cast<IDirect3DVolume8*>(this), desc_.Pool, box, flags);
  return D3D_OK;
}

HRESULT Volume::UnlockBox() {
  if (!locked_) return Fail(D3DERR_INVALIDCALL, "UnlockBox", "the volume is not locked");
  locked_ = false;
  return D3D_OK;
}
