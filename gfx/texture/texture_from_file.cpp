// The texture-from-file entry points: map the file, then the shared body.
#include "gfx/image/mapped_file.h"
#include "gfx/texture/gx_texture.h"
#include "gfx/texture/texture_from_image.h"

// Builds a 2-D texture from an encoded image already in memory by calling CreateTextureFromImage
// with depth 1 and type D3DRTYPE_TEXTURE. The base pointer can be narrowed to IDirect3DTexture8
// because that type makes CreateKind call CreateTexture. On failure *texture is left as it was.
HRESULT GxCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                        DWORD mipFilter, D3DCOLOR colorKey, GxImageInfo* info, PALETTEENTRY* palette,
                                        IDirect3DTexture8** texture) {
  // Only the output pointer is checked here; device, data and size are checked by
  // CreateTextureFromImage.
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture8* made = nullptr;
  const HRESULT hr = CreateTextureFromImage(device, data, size, width, height, 1, mipLevels, usage, format, pool, filter,
                                            mipFilter, colorKey, info, palette, D3DRTYPE_TEXTURE, &made);
  if (FAILED(hr)) return hr;
  *texture = static_cast<IDirect3DTexture8*>(made);
  return S_OK;
}

HRESULT GxCreateTextureFromFile(IDirect3DDevice8* device, const char* path, UINT width, UINT height, UINT mipLevels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                D3DCOLOR colorKey, GxImageInfo* info, PALETTEENTRY* palette,
                                IDirect3DTexture8** texture) {
  // The caller's pointers are checked before the file is mapped, so a bad call never touches the
  // file.
  if (device == nullptr || path == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
  MappedFile file;
  HRESULT hr = file.Open(path, FALSE);
  if (SUCCEEDED(hr))
    hr = GxCreateTextureFromFileInMemory(device, file.data(), file.bytes(), width, height, mipLevels, usage, format,
                                         pool, filter, mipFilter, colorKey, info, palette, texture);
  // The mapping is closed on every path, whether opening failed, loading failed or both succeeded.
  // It is closed only after the texture has been filled from its bytes.
  file.Close();
  return hr;
}
