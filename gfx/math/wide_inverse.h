// The matrix inverse in double precision, for the determinants whose float
// reciprocal the SSE routines' estimate cannot give.
#pragma once

#include "gfx/math/gx_math_types.h"

namespace gx_math {

// Inverse of m when the refined reciprocal estimate cannot invert the float
// determinant `det` the caller computed. Exactly 0 is singular: null, nothing
// stored. Otherwise the determinant is formed again in double precision, where
// products of floats neither overflow nor underflow: when that one is finite
// and not 0 it is stored (rounded to float: a denormal, or infinity above the
// float range) and the inverse is written, each entry rounded to float once.
// This also covers a finite matrix whose float determinant came out NaN from
// an overflowing intermediate (infinity times 0). Infinite or NaN entries, or
// a float determinant made only of rounding errors, give null, nothing stored.
GxMatrix* InverseBeyondEstimate(GxMatrix* out, float* determinant, const GxMatrix* m, float det);

}  // namespace gx_math
