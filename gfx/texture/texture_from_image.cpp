/*
 * Turns an encoded image in memory into a 2-D, volume or cube texture. SourceImage parses the
 * bytes into a list in which nextFace links the faces and nextLevel links the mip levels of each
 * face. CreateTextureFromImage resolves GX_DEFAULT arguments, picks a format and builds a working
 * palette, then lets CheckResourceRequirements adjust the sizes, level count and format. It then
 * creates the texture. For a non-dynamic default-pool texture it also creates a system-memory
 * copy, fills that copy through FillLevels, and uploads it with UpdateTexture. GxFilterTexture
 * generates the mip levels the image lacks when mip filtering applies.
 */
#include "gfx/texture/texture_from_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gfx/image/source_image.h"
#include "gfx/pixel/format_info.h"
#include "gfx/texture/gx_texture.h"
#include "gfx/texture/resource_requirements.h"
#include "gfx/texture/texture_levels.h"

namespace {

// Cube textures get these flags on both the load filter and the mip filter.
constexpr DWORD kAllMirrors = GX_FILTER_MIRROR_U | GX_FILTER_MIRROR_V | GX_FILTER_MIRROR_W;

using Palette = std::array<PALETTEENTRY, 256>;

// Counts the levels of one face by walking nextLevel. The face itself counts, so the result is at
// least 1.
UINT CountLevels(const SourceImage& face) {
  UINT levels = 0;
  for (const SourceImage* level = &face; level != nullptr; level = level->nextLevel.get()) ++levels;
  return levels;
}

// Counts faces by walking nextFace. Cube textures require exactly six.
UINT CountFaces(const SourceImage& image) {
  UINT faces = 0;
  for (const SourceImage* face = &image; face != nullptr; face = face->nextFace.get()) ++faces;
  return faces;
}

// Keyed images without alpha get the nearest table format with one alpha bit.
D3DFORMAT ChooseFormat(const SourceImage& image, D3DCOLOR colorKey, DWORD usage, D3DRESOURCETYPE type, D3DPOOL pool) {
  uint32_t format = image.format;
  const FormatInfo& row = *GetFormatInfo(format);
  const bool keyable = row.formatClass == FORMAT_CLASS_RGB || row.formatClass == FORMAT_CLASS_PALETTE ||
                       row.formatClass == FORMAT_CLASS_LUMINANCE;
  // A colorKey of 0 turns keying off. Only RGB, palette and luminance sources with no alpha bits
  // take part. A copy of the format row with format unknown and one alpha bit is handed to
  // GxFindClosestDeviceFormat. If nothing matches, the source format stays.
  if (colorKey != 0 && keyable && row.alphaBits == 0) {
    FormatInfo withAlpha = row;
    withAlpha.format = D3DFMT_UNKNOWN;
    withAlpha.alphaBits = 1;
    if (const D3DFORMAT keyed = GxFindClosestDeviceFormat(nullptr, usage, type, withAlpha); keyed != D3DFMT_UNKNOWN)
      format = keyed;
  }
  // After the public format is chosen, R8G8B8 becomes X8R8G8B8 in every pool except kUnboundPool.
  format = ToPublicFormat(format);
  if (format == D3DFMT_R8G8B8 && pool != kUnboundPool) format = D3DFMT_X8R8G8B8;
  return static_cast<D3DFORMAT>(format);
}

// The image's palette with the key's entries made transparent black (the key
// is then done in the palette), or all opaque white.
void BuildWorkingPalette(const SourceImage& image, D3DCOLOR* colorKey, Palette* palette) {
  // Without a source palette the key is left unchanged, so the per-pixel loads apply it instead.
  if (image.palette == nullptr) {
    palette->fill({255, 255, 255, 255});
    return;
  }
  std::copy_n(image.palette, 256, palette->begin());
  // The key is unpacked as ARGB. For example, 0xFF00FF00 gives alpha 255, red 0, green 255 and
  // blue 0, and alpha is compared with peFlags.
  const BYTE keyRed = (*colorKey >> 16) & 0xFF, keyGreen = (*colorKey >> 8) & 0xFF, keyBlue = *colorKey & 0xFF,
             keyAlpha = *colorKey >> 24;
  // All 256 entries are compared, so duplicate entries of the key colour are all cleared. The key
  // is then zeroed so that the later loads do not apply it a second time.
  for (PALETTEENTRY& entry : *palette)
    if (entry.peRed == keyRed && entry.peGreen == keyGreen && entry.peBlue == keyBlue && entry.peFlags == keyAlpha)
      entry = {0, 0, 0, 0};
  *colorKey = 0;
}

// A volume texture uses w, h and d, a cube texture uses only w as its edge, and any other type
// falls to CreateTexture with w and h. *out changes only on success.
HRESULT CreateKind(IDirect3DDevice8* device, D3DRESOURCETYPE type, UINT w, UINT h, UINT d, UINT levels, DWORD usage,
                   D3DFORMAT format, D3DPOOL pool, ComPtr<IDirect3DBaseTexture8>* out) {
  HRESULT hr = E_FAIL;
  if (type == D3DRTYPE_VOLUMETEXTURE) {
    IDirect3DVolumeTexture8* made = nullptr;
    hr = device->CreateVolumeTexture(w, h, d, levels, usage, format, pool, &made);
    if (SUCCEEDED(hr)) *out = ComPtr<IDirect3DBaseTexture8>(made);
  } else if (type == D3DRTYPE_CUBETEXTURE) {
    IDirect3DCubeTexture8* made = nullptr;
    hr = device->CreateCubeTexture(w, levels, usage, format, pool, &made);
    if (SUCCEEDED(hr)) *out = ComPtr<IDirect3DBaseTexture8>(made);
  } else {
    IDirect3DTexture8* made = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, format, pool, &made);
    if (SUCCEEDED(hr)) *out = ComPtr<IDirect3DBaseTexture8>(made);
  }
  return hr;
}

// A volume level is loaded with the image's box and slice pitch. A surface level takes the box cut
// down to a RECT, so its front and back are dropped. sourcePalette decodes paletted sources, and
// destPalette serves paletted targets.
HRESULT LoadLevelFromImage(const TextureLevel& level, const SourceImage& image, const PALETTEENTRY* destPalette,
                           const PALETTEENTRY* sourcePalette, DWORD filter, D3DCOLOR colorKey) {
  if (level.volume)
    return GxLoadVolumeFromMemory(level.volume.Get(), destPalette, nullptr, image.pixels, image.format, image.rowPitch,
                                  image.slicePitch, sourcePalette, &image.box, filter, colorKey);
  const RECT rect{static_cast<LONG>(image.box.Left), static_cast<LONG>(image.box.Top),
                  static_cast<LONG>(image.box.Right), static_cast<LONG>(image.box.Bottom)};
  return GxLoadSurfaceFromMemory(level.surface.Get(), destPalette, nullptr, image.pixels, image.format, image.rowPitch,
                                 sourcePalette, &rect, filter, colorKey);
}

// Every level of every face: the image's own levels first, then (without
// mip filtering) the rest resampled from the last image level.
HRESULT FillLevels(IDirect3DBaseTexture8* texture, D3DRESOURCETYPE type, const SourceImage& image,
                   const PALETTEENTRY* destPalette, const Palette& palette, DWORD filter, D3DCOLOR colorKey,
                   bool mipByFiltering) {
  // CheckResourceRequirements may have cut the level count below the image's, in which case the
  // extra image levels are skipped.
  const UINT textureLevels = texture->GetLevelCount();
  const SourceImage* face = &image;
  // The loop stops at FaceCount or when the image runs out of faces, so 2-D and volume textures
  // use only the first face.
  for (UINT f = 0; f < FaceCount(type) && face != nullptr; ++f, face = face->nextFace.get()) {
    const SourceImage* last = face;
    UINT i = 0;
    for (const SourceImage* level = face; level != nullptr && i < textureLevels; level = level->nextLevel.get(), ++i) {
      TextureLevel target;
      if (const HRESULT hr = GetTextureLevel(texture, type, f, i, &target); FAILED(hr)) return hr;
      if (const HRESULT hr = LoadLevelFromImage(target, *level, destPalette, palette.data(), filter, colorKey);
          FAILED(hr))
        return hr;
      // last ends as the smallest level the image supplied, which is the source for the resampled
      // levels.
      last = level;
    }
    // With mip filtering the missing levels stay empty here. CreateTextureFromImage fills them
    // afterwards with GxFilterTexture.
    if (mipByFiltering) continue;
    // Each remaining level is scaled from last. For example, one image level and nine texture
    // levels gives levels 1 to 8, each loaded from level 0.
    for (; i < textureLevels; ++i) {
      TextureLevel target;
      if (const HRESULT hr = GetTextureLevel(texture, type, f, i, &target); FAILED(hr)) return hr;
      if (const HRESULT hr = LoadLevelFromImage(target, *last, destPalette, palette.data(), filter, colorKey);
          FAILED(hr))
        return hr;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT CreateTextureFromImage(IDirect3DDevice8* device, const void* data, UINT size, UINT width, UINT height,
                               UINT depth, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                               DWORD mipFilter, D3DCOLOR colorKey, GxImageInfo* info, PALETTEENTRY* palette,
                               D3DRESOURCETYPE resourceType, IDirect3DBaseTexture8** texture) {
  if (device == nullptr || data == nullptr || size == 0 || texture == nullptr) return D3DERR_INVALIDCALL;
  GxImageInfo localInfo{};
  // Load always gets somewhere to write. The resource type is read from it when the caller passes
  // GX_DEFAULT.
  if (info == nullptr) info = &localInfo;

  SourceImage image;
  if (const HRESULT hr = image.Load(data, size, info, TRUE); FAILED(hr)) return hr;
  D3DRESOURCETYPE type = resourceType == static_cast<D3DRESOURCETYPE>(GX_DEFAULT) ? info->ResourceType : resourceType;
  if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_VOLUMETEXTURE && type != D3DRTYPE_CUBETEXTURE)
    return D3DERR_INVALIDCALL;
  const UINT imageLevels = CountLevels(image);
  if (type == D3DRTYPE_CUBETEXTURE && CountFaces(image) != 6) return E_FAIL;

  // Both 0 and GX_DEFAULT mean the image's own size; the same holds for height and depth.
  if (width == 0 || width == GX_DEFAULT) width = image.width;
  if (height == 0 || height == GX_DEFAULT) height = image.height;
  if (depth == 0 || depth == GX_DEFAULT) depth = image.depth;
  if (usage == GX_DEFAULT) usage = 0;
  if (filter == GX_DEFAULT) filter = GX_FILTER_TRIANGLE | GX_FILTER_DITHER;
  if (mipFilter == GX_DEFAULT) mipFilter = GX_FILTER_BOX;
  if (type == D3DRTYPE_CUBETEXTURE) {
    filter |= kAllMirrors;
    mipFilter |= kAllMirrors;
  }
  // The low byte selects the filter type, and the higher bits carry flags such as dither and
  // mirroring. Mip levels come from GxFilterTexture when the load filter is none or the mip filter
  // is point or box. Otherwise FillLevels scales them directly from the image.
  const DWORD filterType = filter & 0xFF, mipFilterType = mipFilter & 0xFF;
  const bool mipByFiltering =
      filterType == GX_FILTER_NONE || mipFilterType == GX_FILTER_POINT || mipFilterType == GX_FILTER_BOX;

  if (format == D3DFMT_UNKNOWN) format = ChooseFormat(image, colorKey, usage, type, pool);
  Palette working;
  // After this call colorKey is 0 whenever the image had a palette.
  BuildWorkingPalette(image, &colorKey, &working);
  // The caller's palette is written at the end, on success only; until then
  // the working palette stands for it as the destination palette.
  const PALETTEENTRY* destPalette = palette != nullptr ? working.data() : nullptr;
  // Without a caller palette, paletted targets are replaced. A8P8 always becomes A8R8G8B8. P8
  // becomes A8R8G8B8 only if some working entry has peFlags other than 255, such as a keyed entry
  // set to 0; otherwise it becomes X8R8G8B8.
  if (palette == nullptr && format == D3DFMT_A8P8) {
    format = D3DFMT_A8R8G8B8;
  } else if (palette == nullptr && format == D3DFMT_P8) {
    const bool translucent =
        std::any_of(working.begin(), working.end(), [](const PALETTEENTRY& e) { return e.peFlags != 255; });
    format = translucent ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }

  // Whether a staging copy is needed is decided from the caller's pool and usage.
  // CheckResourceRequirements receives the pool by value, so the pool cannot change afterwards.
  const bool staging = pool == D3DPOOL_DEFAULT && (usage & D3DUSAGE_DYNAMIC) == 0;
  // This call may change width, height, depth, mipLevels and format, and both creations below use
  // the changed values.
  if (const HRESULT hr = CheckResourceRequirements(usage, device, &width, &height, &depth, &mipLevels, &format, pool,
                                                   type);
      FAILED(hr))
    return hr;

  ComPtr<IDirect3DBaseTexture8> made, stage;
  if (const HRESULT hr = CreateKind(device, type, width, height, depth, mipLevels, usage, format, pool, &made);
      FAILED(hr))
    return hr;
  if (staging) {
    // The staging copy matches the texture in type, size, levels and format, but has usage 0 and
    // lives in system memory.
    if (const HRESULT hr = CreateKind(device, type, width, height, depth, mipLevels, 0, format, D3DPOOL_SYSTEMMEM,
                                      &stage);
        FAILED(hr))
      return hr;
  }
  IDirect3DBaseTexture8* filled = staging ? stage.Get() : made.Get();
  if (const HRESULT hr = FillLevels(filled, type, image, destPalette, working, filter, colorKey, mipByFiltering);
      FAILED(hr))
    return hr;
  // imageLevels - 1 is the index of the last level loaded from the image. For example, one image
  // level and nine texture levels filters from level 0. The test skips filtering when the image
  // already supplied every level.
  if (mipByFiltering && imageLevels < filled->GetLevelCount()) {
    if (const HRESULT hr = GxFilterTexture(filled, working.data(), imageLevels - 1, mipFilter); FAILED(hr)) return hr;
  }
  if (staging) {
    // The fully filled system-memory copy is uploaded to the default-pool texture.
    if (const HRESULT hr = device->UpdateTexture(stage.Get(), made.Get()); FAILED(hr)) return hr;
  }
  // The caller's palette is written only once everything has succeeded.
  if (palette != nullptr) std::copy(working.begin(), working.end(), palette);
  *texture = made.Detach();
  return S_OK;
}
