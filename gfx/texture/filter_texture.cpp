// Mip filtering: every level below a source level rebuilt from it.
#include "gfx/texture/gx_texture.h"
#include "gfx/texture/texture_levels.h"

namespace {

// Zero is excluded because 0 & (0 - 1) is 0, which would otherwise pass as a power of two.
bool IsPow2(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

// Box filtering for power-of-two textures, where each level halves exactly;
// triangle with dither otherwise.
HRESULT DefaultFilter(IDirect3DBaseTexture8* texture, D3DRESOURCETYPE type, DWORD* filter) {
  // Only level 0's size decides the filter: 256x128 gets box, 100x64 gets triangle with dither.
  // For volumes, depth must also be a power of two.
  bool pow2 = false;
  if (type == D3DRTYPE_VOLUMETEXTURE) {
    D3DVOLUME_DESC desc{};
    if (const HRESULT hr = static_cast<IDirect3DVolumeTexture8*>(texture)->GetLevelDesc(0, &desc); FAILED(hr))
      return hr;
    pow2 = IsPow2(desc.Width) && IsPow2(desc.Height) && IsPow2(desc.Depth);
  } else {
    D3DSURFACE_DESC desc{};
    const HRESULT hr = type == D3DRTYPE_TEXTURE ? static_cast<IDirect3DTexture8*>(texture)->GetLevelDesc(0, &desc)
                                                : static_cast<IDirect3DCubeTexture8*>(texture)->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    pow2 = IsPow2(desc.Width) && IsPow2(desc.Height);
  }
  *filter = pow2 ? GX_FILTER_BOX : (GX_FILTER_TRIANGLE | GX_FILTER_DITHER);
  return S_OK;
}

// A set volume selects the volume loader. Both levels are fetched from the same texture, so they
// are of the same kind. The same palette serves both sides, and a colour key of 0 means none.
HRESULT LoadLevel(const TextureLevel& dest, const TextureLevel& source, const PALETTEENTRY* palette, DWORD filter) {
  if (dest.volume)
    return GxLoadVolumeFromVolume(dest.volume.Get(), palette, nullptr, source.volume.Get(), palette, nullptr, filter, 0);
  return GxLoadSurfaceFromSurface(dest.surface.Get(), palette, nullptr, source.surface.Get(), palette, nullptr, filter,
                                  0);
}

}  // namespace

HRESULT GxFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, UINT sourceLevel, DWORD filter) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  const D3DRESOURCETYPE type = texture->GetType();
  if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_VOLUMETEXTURE && type != D3DRTYPE_CUBETEXTURE)
    return D3DERR_INVALIDCALL;
  if (filter == GX_DEFAULT) {
    if (const HRESULT hr = DefaultFilter(texture, type, &filter); FAILED(hr)) return hr;
    // The mirror flags are added only to the default filter; an explicit filter reaches the
    // loaders exactly as passed.
    if (type == D3DRTYPE_CUBETEXTURE) filter |= GX_FILTER_MIRROR_U | GX_FILTER_MIRROR_V | GX_FILTER_MIRROR_W;
  }
  const UINT levels = texture->GetLevelCount();
  // GX_DEFAULT maps to 0 before the range check. On a one-level texture, source 0 passes the
  // check, the level loop is empty, and the call returns S_OK.
  if (sourceLevel == GX_DEFAULT) sourceLevel = 0;
  if (sourceLevel >= levels) return D3DERR_INVALIDCALL;
  // Point and box halve the level just made; the others resample the source
  // level straight to each size.
  const DWORD type8 = filter & 0xFF;
  const bool chain = type8 == GX_FILTER_POINT || type8 == GX_FILTER_BOX;

  // Each face is rebuilt on its own, starting again from that face's source level.
  for (UINT face = 0; face < FaceCount(type); ++face) {
    TextureLevel source;
    if (const HRESULT hr = GetTextureLevel(texture, type, face, sourceLevel, &source); FAILED(hr)) return hr;
    for (UINT level = sourceLevel + 1; level < levels; ++level) {
      TextureLevel dest;
      if (const HRESULT hr = GetTextureLevel(texture, type, face, level, &dest); FAILED(hr)) return hr;
      if (const HRESULT hr = LoadLevel(dest, source, palette, filter); FAILED(hr)) return hr;
      // With chaining on a 4-level texture from level 0, each new level is read from the one just
      // written: 0→1, 1→2, 2→3. Without chaining, every level is read from level 0: 0→1, 0→2, 0→3.
      if (chain) source = std::move(dest);
    }
  }
  return S_OK;
}
