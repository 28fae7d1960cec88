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
