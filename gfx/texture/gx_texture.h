// Public entry points of the library's texture subsystem: loading pixels into
// surfaces and volumes, choosing device formats, creating textures, textures
// from image files and mip filtering.
#pragma once

#include "d3d8.h"
#include "gfx/gx_common.h"
#include "gfx/image/gx_image.h"
#include "gfx/pixel/gx_filter.h"
#include "win_types.h"

// --- Loading surfaces and volumes -------------------------------------------
// `filter` is a GX_FILTER_ word or GX_DEFAULT (triangle with dither); a colour
// key of 0 is none. Rectangles and boxes must be inside their surface or
// volume and not empty. A failed load leaves nothing locked; where the
// destination is reached through a shadow copy it keeps its pixels.

// `sourceRect` is required: memory has no size of its own.
HRESULT GxLoadSurfaceFromMemory(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                const RECT* destRect, const void* sourceMemory, D3DFORMAT sourceFormat,
                                UINT sourcePitch, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                DWORD filter, D3DCOLOR colorKey);
// `sourceBox` is required.
HRESULT GxLoadVolumeFromMemory(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette, const D3DBOX* destBox,
                               const void* sourceMemory, D3DFORMAT sourceFormat, UINT sourceRowPitch,
                               UINT sourceSlicePitch, const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox,
                               DWORD filter, D3DCOLOR colorKey);
// Equal-size, same-palette, unkeyed copies that are not box-filtered go to the
// device's CopyRects first; everything else (and a refused CopyRects) through
// the blitter. Source and destination may be the same surface.
HRESULT GxLoadSurfaceFromSurface(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                 const RECT* destRect, IDirect3DSurface8* sourceSurface,
                                 const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                 D3DCOLOR colorKey);
HRESULT GxLoadVolumeFromVolume(IDirect3DVolume8* destVolume, const PALETTEENTRY* destPalette, const D3DBOX* destBox,
                               IDirect3DVolume8* sourceVolume, const PALETTEENTRY* sourcePalette,
                               const D3DBOX* sourceBox, DWORD filter, D3DCOLOR colorKey);

// --- Device formats and texture creation --------------------------------------
// The format of the table row nearest to `wanted` that the device accepts for
// the usage and resource type (every row when `device` is null); an exact
// match wins. D3DFMT_UNKNOWN when nothing fits.
struct FormatInfo;
D3DFORMAT GxFindClosestDeviceFormat(IDirect3DDevice8* device, DWORD usage, D3DRESOURCETYPE resourceType,
                                    const FormatInfo& wanted);
// Adapts a 2-D texture request to the device: format, size, mip count. Null
// or GX_DEFAULT in/out values ask for the defaults; outputs are written only
// on success.
HRESULT GxCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* mipLevels, DWORD usage,
                                   D3DFORMAT* format, D3DPOOL pool);
// Adapts the request as above and creates the texture; the caller owns it.
HRESULT GxCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);

// --- Textures from image files ------------------------------------------------
// Width, height and mip levels of 0 or GX_DEFAULT take the image's (mip levels:
// the full chain); format 0 is chosen from the image; filter GX_DEFAULT is
// triangle with dither, mipFilter GX_DEFAULT box; a colour key of 0 is none.
// `info` and `palette` (256 entries) may be null.
HRESULT GxCreateTextureFromFile(IDirect3DDevice8* device, const char* path, UINT width, UINT height, UINT mipLevels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                D3DCOLOR colorKey, GxImageInfo* info, PALETTEENTRY* palette,
                                IDirect3DTexture8** texture);
// The same for a file image in memory, which is only read during the call.
HRESULT GxCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                        DWORD mipFilter, D3DCOLOR colorKey, GxImageInfo* info, PALETTEENTRY* palette,
                                        IDirect3DTexture8** texture);
// Rebuilds every level below `sourceLevel` (GX_DEFAULT: 0) of a texture,
// volume texture or cube texture from that level.
HRESULT GxFilterTexture(IDirect3DBaseTexture8* texture, const PALETTEENTRY* palette, UINT sourceLevel, DWORD filter);
