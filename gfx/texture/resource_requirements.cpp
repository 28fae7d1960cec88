/*
 * Adapts a requested texture, volume or cube size, format and mip count to what a device accepts,
 * and creates 2-D textures from the adapted request. CheckResourceRequirements works in a fixed
 * order: it validates usage and pool, picks a format through GxFindClosestDeviceFormat, fills in
 * default sizes, clamps and rounds them to the device caps, and then counts mip levels. It writes
 * its outputs only after every step has passed. GxCheckTextureRequirements and GxCreateTexture are
 * 2-D wrappers over it, and the latter passes the adapted values to the device's CreateTexture.
 * The unbound pool skips the format probe and the caps, so it keeps the requested format and the
 * full mip chain.
 */
#include "gfx/texture/resource_requirements.h"

#include <algorithm>
#include <cstdint>

#include "gfx/pixel/format_info.h"
#include "gfx/pixel/lock_area.h"
#include "gfx/texture/gx_texture.h"

namespace {

// A usage bit outside this set makes the request fail with D3DERR_INVALIDCALL.
constexpr DWORD kAcceptedUsage = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;

struct TypeCaps {
  DWORD pow2;
  DWORD mip;
};

TypeCaps CapsFor(D3DRESOURCETYPE type) {
  if (type == D3DRTYPE_VOLUMETEXTURE) return {D3DPTEXTURECAPS_VOLUMEMAP_POW2, D3DPTEXTURECAPS_MIPVOLUMEMAP};
  if (type == D3DRTYPE_CUBETEXTURE) return {D3DPTEXTURECAPS_CUBEMAP_POW2, D3DPTEXTURECAPS_MIPCUBEMAP};
  return {D3DPTEXTURECAPS_POW2, D3DPTEXTURECAPS_MIPMAP};
}

bool IsPow2(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Returns the smallest power of two not below v: 0 and 1 both give 1, and 100 gives 128.
uint64_t NextPow2(uint64_t v) {
  uint64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// A null pointer reads as GX_DEFAULT, so an absent in/out value takes its default.
UINT Read(const UINT* p) { return p != nullptr ? *p : GX_DEFAULT; }

}  // namespace

// Counts halvings of the largest side until it reaches zero. For 256x64x1 the sides run 256, 128,
// …, 1, giving 9 levels; all-zero sizes still give 1.
UINT MipChainLength(UINT width, UINT height, UINT depth) {
  UINT largest = std::max({width, height, depth});
  UINT count = 0;
  for (; largest != 0; largest >>= 1) ++count;
  return std::max(count, 1u);
}

HRESULT CheckResourceRequirements(DWORD usage, IDirect3DDevice8* device, UINT* width, UINT* height, UINT* depth,
                                  UINT* mipLevels, D3DFORMAT* format, D3DPOOL pool, D3DRESOURCETYPE resourceType) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  if (usage == GX_DEFAULT) usage = 0;
  // Values 0 to 2 are device pools and 3 is kUnboundPool; anything higher is rejected.
  if ((usage & ~kAcceptedUsage) != 0 || static_cast<uint32_t>(pool) > 3) return D3DERR_INVALIDCALL;
  const bool unbound = pool == kUnboundPool;

  // Format.
  const D3DFORMAT wanted = format != nullptr ? *format : D3DFMT_UNKNOWN;
  D3DFORMAT chosen = wanted;
  if (!unbound) {
    // A request of D3DFMT_UNKNOWN also goes through the nearest-format search when the pool is
    // bound.
    chosen = GxFindClosestDeviceFormat(device, usage, resourceType, *GetFormatInfo(wanted));
    if (chosen == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
  } else if (chosen == D3DFMT_UNKNOWN) {
    chosen = D3DFMT_A8R8G8B8;
  }

  // Size, in 64 bits so that rounding cannot wrap.
  uint64_t w = Read(width), h = Read(height), d = Read(depth);
  // A missing side copies the other one, and both missing give 256x256. For example, width 100
  // with height GX_DEFAULT becomes 100x100.
  if (w != GX_DEFAULT) {
    if (h == GX_DEFAULT) h = w;
  } else if (h == GX_DEFAULT) {
    w = h = 256;
  } else {
    w = h;
  }
  w = std::max<uint64_t>(w, 1);
  h = std::max<uint64_t>(h, 1);
  // Cube faces are made square from the larger side: 64x128 becomes 128x128.
  if (resourceType == D3DRTYPE_CUBETEXTURE) w = h = std::max(w, h);
  if (d == GX_DEFAULT || d == 0) d = 1;

  D3DCAPS8 caps{};
  const TypeCaps typeCaps = CapsFor(resourceType);
  if (!unbound) {
    if (const HRESULT hr = device->GetDeviceCaps(&caps); FAILED(hr)) return hr;
    // A limit of 0 is no limit the device could mean: it is left alone.
    const auto clamp = [](uint64_t& v, uint64_t limit) {
      if (limit != 0) v = std::min(v, limit);
    };
    if (resourceType == D3DRTYPE_VOLUMETEXTURE) {
      clamp(d, caps.MaxVolumeExtent);
      clamp(w, caps.MaxVolumeExtent);
      clamp(h, caps.MaxVolumeExtent);
    } else {
      clamp(w, caps.MaxTextureWidth);
      clamp(h, caps.MaxTextureHeight);
      if (resourceType == D3DRTYPE_TEXTURE) {
        // Square-only devices are treated as a ratio of 1. With ratio 8, 1024x16 becomes w =
        // min(1024, 128) = 128, and h then stays 16 because the second line uses the
        // already-clamped w.
        const uint64_t ratio = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : caps.MaxTextureAspectRatio;
        if (ratio != 0) {
          w = std::min(w, h * ratio);
          h = std::min(h, w * ratio);
        }
      }
    }
    // Rounding happens after clamping: for example, 100 becomes 128.
    if (caps.TextureCaps & typeCaps.pow2) {
      w = NextPow2(w);
      h = NextPow2(h);
      d = NextPow2(d);
    }
  }
  // Block-compressed sizes are rounded up to whole 4x4 blocks, so 5 becomes 8.
  if (IsBlockCompressedFormat(chosen)) {
    w = (w + 3) & ~uint64_t{3};
    h = (h + 3) & ~uint64_t{3};
  }
  // The 64-bit intermediates let an oversized result be detected here instead of wrapping in UINT.
  if (w > UINT32_MAX || h > UINT32_MAX || d > UINT32_MAX) return D3DERR_INVALIDCALL;

  // Mip levels.
  const bool volume = resourceType == D3DRTYPE_VOLUMETEXTURE;
  const UINT full = MipChainLength(static_cast<UINT>(w), static_cast<UINT>(h), volume ? static_cast<UINT>(d) : 1);
  UINT levels = 1;
  // The full chain is allowed only when the device mipmaps this resource type and either has no
  // non-power-of-two condition or every side is a power of two. Otherwise only one level is
  // allowed.
  if (unbound) {
    levels = full;
  } else if ((caps.TextureCaps & typeCaps.mip) &&
             (!(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ||
              (IsPow2(w) && IsPow2(h) && (!volume || IsPow2(d))))) {
    levels = full;
  }
  const UINT requested = Read(mipLevels);
  // A request can only shorten the chain. If 9 levels are allowed, a request of 3 gives 3, while a
  // request of 0 or 12 keeps 9.
  if (requested != 0 && requested < levels) levels = requested;

  if (width != nullptr) *width = static_cast<UINT>(w);
  if (height != nullptr) *height = static_cast<UINT>(h);
  if (depth != nullptr) *depth = static_cast<UINT>(d);
  if (mipLevels != nullptr) *mipLevels = levels;
  if (format != nullptr) *format = chosen;
  return S_OK;
}

HRESULT GxCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* mipLevels, DWORD usage,
                                   D3DFORMAT* format, D3DPOOL pool) {
  // The depth pointer is null, so depth reads as GX_DEFAULT and becomes 1, which the 2-D mip count
  // ignores.
  return CheckResourceRequirements(usage, device, width, height, nullptr, mipLevels, format, pool, D3DRTYPE_TEXTURE);
}

HRESULT GxCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
  if (usage == GX_DEFAULT) usage = 0;
  if (const HRESULT hr = GxCheckTextureRequirements(device, &width, &height, &mipLevels, usage, &format, pool);
      FAILED(hr))
    return hr;
  IDirect3DTexture8* made = nullptr;
  // The adapted values go to the device. *texture is written only on success, and the caller then
  // owns that reference.
  if (const HRESULT hr = device->CreateTexture(width, height, mipLevels, usage, format, pool, &made); FAILED(hr))
    return hr;
  *texture = made;
  return S_OK;
}
