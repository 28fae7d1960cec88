// The adaptation of a texture request to a device, for 2-D, volume and cube
// textures alike.
#pragma once

#include "d3d8.h"

// The pool value outside the device's limits: no format probe, no caps.
constexpr D3DPOOL kUnboundPool = static_cast<D3DPOOL>(3);

// Every in/out pointer may be null (GX_DEFAULT); outputs are written only on
// success. D3DERR_INVALIDCALL for no device, an unknown usage bit or pool, or
// a size that cannot be rounded; D3DERR_NOTAVAILABLE when no format fits.
HRESULT CheckResourceRequirements(DWORD usage, IDirect3DDevice8* device, UINT* width, UINT* height, UINT* depth,
                                  UINT* mipLevels, D3DFORMAT* format, D3DPOOL pool, D3DRESOURCETYPE resourceType);

// The length of the mip chain down to 1x1 for the largest side.
UINT MipChainLength(UINT width, UINT height, UINT depth);
