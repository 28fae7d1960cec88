// The body shared by the texture-from-file entry points, for 2-D, volume and
// cube textures alike.
#pragma once

#include "d3d8.h"
#include "gfx/image/gx_image.h"

// `resourceType` GX_DEFAULT takes the type the file describes; `texture`
// receives an IDirect3DTexture8, IDirect3DVolumeTexture8 or
// IDirect3DCubeTexture8 as that type says, owned by the caller.
HRESULT CreateTextureFromImage(IDirect3DDevice8* device, const void* data, UINT size, UINT width, UINT height,
                               UINT depth, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               DWORD mipFilter, D3DCOLOR colorKey, GxImageInfo* info, PALETTEENTRY* palette,
                               D3DRESOURCETYPE resourceType, IDirect3DBaseTexture8** texture);
