/*
 * Rounds a lock area outward to whole 4x4 blocks for DXT formats, or to whole horizontal pixel
 * pairs for YUY2 and UYVY, keeping right and bottom within the given limits.
 */
#include "gfx/pixel/lock_area.h"

#include <algorithm>

bool IsBlockCompressedFormat(uint32_t format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

bool IsPixelPairFormat(uint32_t format) { return format == D3DFMT_YUY2 || format == D3DFMT_UYVY; }

void WidenLockArea(uint32_t format, uint32_t limitWidth, uint32_t limitHeight, D3DBOX* area) {
  if (IsBlockCompressedFormat(format)) {
    area->Left &= ~3u;
    area->Top &= ~3u;
    // The checked area lies inside the surface, whose size is below 2^32 - 3.
    area->Right = std::min((area->Right + 3) & ~3u, limitWidth);
    area->Bottom = std::min((area->Bottom + 3) & ~3u, limitHeight);
  } else if (IsPixelPairFormat(format)) {
    // Pixel pairs span columns only, so Top and Bottom stay as given.
    area->Left &= ~1u;
    area->Right = std::min((area->Right + 1) & ~1u, limitWidth);
  }
}
