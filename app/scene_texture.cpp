/*
 * Loads an image file as a scene texture with the shared settings, passing the library's result
 * straight back.
 */
#include "app/scene_texture.h"

#include "gfx/texture/gx_texture.h"

namespace {
constexpr D3DCOLOR kOpaqueBlackKey = 0xFF000000;
}

HRESULT LoadSceneTexture(IDirect3DDevice8* device, const char* path, IDirect3DTexture8** texture) {
  return GxCreateTextureFromFile(device, path, 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, GX_FILTER_LINEAR,
                                 GX_FILTER_LINEAR, kOpaqueBlackKey, nullptr, nullptr, texture);
}
