// What the surface and volume locks share: their option bits, and the widening
// of a partial area to the whole blocks or pixel pairs a format stores.
#pragma once

#include <cstdint>

#include "d3d8_types.h"

// The pixels are only read: lock read-only, never write a shadow back.
constexpr uint32_t SURFACE_LOCK_READ = 0x1;
// Always work on a system-memory shadow copy (surfaces only).
constexpr uint32_t SURFACE_LOCK_FORCE_SHADOW = 0x10000;
// A whole, writable lock of a dynamic resource may discard without asking the container.
constexpr uint32_t SURFACE_LOCK_DISCARD = 0x20000;

// DXT1 to DXT5.
bool IsBlockCompressedFormat(uint32_t format);
// YUY2 and UYVY: two pixels share one chroma pair.
bool IsPixelPairFormat(uint32_t format);

// Widens the x and y span of `area` in place for `format`: to multiples of 4
// for block formats (right and bottom limited to `limitWidth` and `limitHeight`),
// to whole pixel pairs for the 4:2:2 formats (right limited to `limitWidth`).
void WidenLockArea(uint32_t format, uint32_t limitWidth, uint32_t limitHeight, D3DBOX* area);
