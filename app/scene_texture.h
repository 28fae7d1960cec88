// Every texture of the scene is loaded the same way: the file's own size and
// a full mip chain, A8R8G8B8 in the managed pool, linear filtering, and the
// colour key opaque black, so black pixels of the image become transparent.
#pragma once

#include "app/platform_api.h"

// The texture is stored only on success; the result is the library's.
HRESULT LoadSceneTexture(IDirect3DDevice8* device, const char* path, IDirect3DTexture8** texture);
