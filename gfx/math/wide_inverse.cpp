/*
 * Inverts a 4x4 float matrix in double precision by expanding along its first two rows: six 2x2
 * minors from rows 0–1 and six from rows 2–3 give both the determinant and all sixteen cofactors.
 * The adjugate is then divided by that determinant.
 */
#include "gfx/math/wide_inverse.h"

#include <cmath>

namespace gx_math {

GxMatrix* InverseBeyondEstimate(GxMatrix* out, float* determinant, const GxMatrix* m, float det) {
  if (det == 0.0f) return nullptr;
  // Copying m first lets out be the same matrix as m.
  double a[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = m->m[i][j];
  const double s0 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  const double s1 = a[0][0] * a[1][2] - a[0][2] * a[1][0];
  const double s2 = a[0][0] * a[1][3] - a[0][3] * a[1][0];
  const double s3 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  const double s4 = a[0][1] * a[1][3] - a[0][3] * a[1][1];
  const double s5 = a[0][2] * a[1][3] - a[0][3] * a[1][2];
  const double c0 = a[2][0] * a[3][1] - a[2][1] * a[3][0];
  const double c1 = a[2][0] * a[3][2] - a[2][2] * a[3][0];
  const double c2 = a[2][0] * a[3][3] - a[2][3] * a[3][0];
  const double c3 = a[2][1] * a[3][2] - a[2][2] * a[3][1];
  const double c4 = a[2][1] * a[3][3] - a[2][3] * a[3][1];
  const double c5 = a[2][2] * a[3][3] - a[2][3] * a[3][2];
  // Each term pairs a top minor with its complementary bottom minor, with the alternating sign of
  // the two-row Laplace expansion.
  const double wide_det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (wide_det == 0.0 || !std::isfinite(wide_det)) return nullptr;
  // The adjugate is the transposed cofactor matrix, so adj[i][j] / wide_det is inverse[i][j]; for
  // example, adj[0][1] is the cofactor of a[1][0], -(a01·c5 - a02·c4 + a03·c3).
  const double adj[4][4] = {
      {a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3, -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3,
       a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3, -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3},
      {-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1, a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1,
       -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1, a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1},
      {a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0, -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0,
       a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0, -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0},
      {-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0, a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0,
       -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0, a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0},
  };
  if (determinant) *determinant = static_cast<float>(wide_det);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(adj[i][j] / wide_det);
  return out;
}

}  // namespace gx_math
