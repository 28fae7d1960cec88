// How the scene's star field is placed.
#pragma once

#include <array>
#include <cstdint>

#include "app/app_globals.h"
#include "gfx/math/gx_math.h"

// Inner edge of the star field; every star lies at a distance from 200 up to
// 199 x sqrt(3) from the origin.
constexpr int kStarFieldRadius = 200;

// The positions of the 300 stars from `seed`, in array order: per star three
// signs (x, y, z), then coordinates drawn from 0..199 times the signs until
// the point lies at least 200 from the origin.
std::array<GxVector3, kStarCount> StarPositions(uint32_t seed);
