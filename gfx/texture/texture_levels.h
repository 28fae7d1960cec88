// One level of one face of a 2-D, volume or cube texture, so that the texture
// loader and mip filtering are written once for all three kinds.
#pragma once

#include "com_ptr.h"
#include "d3d8.h"

struct TextureLevel {
  ComPtr<IDirect3DSurface8> surface;  // 2-D and cube textures
  ComPtr<IDirect3DVolume8> volume;    // volume textures
};

// Six for cube textures, else one.
inline UINT FaceCount(D3DRESOURCETYPE type) { return type == D3DRTYPE_CUBETEXTURE ? 6 : 1; }

// `texture` must be of `type` (D3DRTYPE_TEXTURE, _VOLUMETEXTURE or _CUBETEXTURE).
inline HRESULT GetTextureLevel(IDirect3DBaseTexture8* texture, D3DRESOURCETYPE type, UINT face, UINT level,
                               TextureLevel* out) {
  switch (type) {
    case D3DRTYPE_TEXTURE:
      return static_cast<IDirect3DTexture8*>(texture)->GetSurfaceLevel(level, out->surface.ReleaseAndGetAddressOf());
    case D3DRTYPE_VOLUMETEXTURE:
      return static_cast<IDirect3DVolumeTexture8*>(texture)->GetVolumeLevel(level,
                                                                            out->volume.ReleaseAndGetAddressOf());
    case D3DRTYPE_CUBETEXTURE:
      return static_cast<IDirect3DCubeTexture8*>(texture)->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level,
                                                                             out->surface.ReleaseAndGetAddressOf());
    default:
      return D3DERR_INVALIDCALL;
  }
}
