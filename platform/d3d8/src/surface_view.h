// A pixel image as the pipeline reads and writes it.
#pragma once

#include "draw_context.h"
#include "pixel_image.h"

inline d3d8pipe::SurfaceView ViewOf(PixelImage& image) {
  return {image.Bytes(), static_cast<INT>(image.RowPitch()), image.Format(), image.Width(), image.Height()};
}
