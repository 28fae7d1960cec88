// What the frame draws, where a test can see it.
#pragma once

#include <vector>

#include "gfx/math/gx_math.h"

// Grid bars lie every 10 units out to 100 x the grid extent factor (1 in
// camera view, 10 in satellite view) on both sides of the origin.
constexpr int kGridSpacing = 10;
constexpr int kGridHalfExtent = 100;

// One bar of the grid: where the bar model is placed and how it is turned
// (about x, about z, in degrees) so that its own y axis lies along z or x.
struct GridBar {
  GxVector3 position;
  float angleX;
  float angleZ;
};

// The bars in drawing order: first those along z at x = i, then those along
// x at z = i, for i = -100 x extent, -100 x extent + 10, ... up to 100 x extent.
std::vector<GridBar> GridBars(int extent);
