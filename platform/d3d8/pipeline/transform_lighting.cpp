#include "transform_lighting.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "texture_stages.h"

namespace {
// Far wider than any target, yet small enough that the corners of a point
// whose centre is drawn at all stay where the rasterizer can snap them.
constexpr float kMaxPointPixels = 262144.0f;
}  // namespace

namespace d3d8pipe {

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

float StateFloat(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

namespace {

Vec3 TransformPoint(const D3DMATRIX& m, float x, float y, float z) {
  return {x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42,
          x * m._13 + y * m._23 + z * m._33 + m._43};
}

Vec3 TransformDirection(const D3DMATRIX& m, const Vec3& v) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
          v.x * m._13 + v.y * m._23 + v.z * m._33};
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline __attribute__((always_inline)) Vec3 Normalized(const Vec3& v) {
  const float length = std::sqrt(Dot(v, v));
  if (length <= 0.0f) return {0, 0, 0};
  return {v.x / length, v.y / length, v.z / length};
}

D3DCOLORVALUE FromColor(D3DCOLOR c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

// Clamps the colour to [0, 1], four channels at once; a NaN channel stays NaN
// (maxps and minps return their second operand when one is NaN).
inline void StoreColor(float* attr, __m128 rgba) {
  _mm_storeu_ps(attr, _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), rgba)));
}
inline void StoreColor(float* attr, float r, float g, float b, float a) { StoreColor(attr, _mm_setr_ps(r, g, b, a)); }

// A colour value as four lanes r, g, b, a.
inline __m128 Lanes(const D3DCOLORVALUE& c) { return _mm_setr_ps(c.r, c.g, c.b, c.a); }

// rgb from `color`, alpha replaced.
inline __m128 WithAlpha(__m128 color, float alpha) {
  const __m128 rgbMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  return _mm_or_ps(_mm_and_ps(rgbMask, color), _mm_andnot_ps(rgbMask, _mm_set1_ps(alpha)));
}

// Inverse transpose of the upper 3x3 part, for normals; a singular matrix
// falls back to the matrix itself.
void NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
  const float c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
  const float c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
  const float det = a * c00 + b * c01 + c * c02;
  if (std::fabs(det) < 1e-30f) {
    const float copy[3][3] = {{a, b, c}, {d, e, f}, {g, h, i}};
    std::memcpy(out, copy, sizeof copy);
    return;
  }
  // Row-vector convention: n' = n * (M^-1)^T, and (M^-1)^T = cofactor matrix / det.
  const float inv = 1.0f / det;
  const float cof[3][3] = {{c00, c01, c02}, {c10, c11, c12}, {c20, c21, c22}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r][k] = cof[r][k] * inv;
}

bool SameBits(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void VertexProcessor::DeriveMatrices(const DrawContext& context) {
  if (matricesMade_ && SameBits(context.world, world_) && SameBits(context.view, view_) &&
      SameBits(context.projection, projection_))
    return;
  world_ = context.world;
  view_ = context.view;
  projection_ = context.projection;
  worldView_ = Multiply(context.world, context.view);
  worldViewProjection_ = Multiply(worldView_, context.projection);
  NormalMatrix(worldView_, normalMatrix_);
  matricesMade_ = true;
}

uint64_t NewLightListSerial() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void VertexProcessor::DeriveLights(const DrawContext& context) {
  const size_t count = context.lights != nullptr ? context.lightCount : 0;
  const bool sameList =
      (context.lightListSerial != 0 && context.lightListSerial == lightsSerial_) ||
      (count == lightsSource_.size() &&
       (count == 0 || std::memcmp(context.lights, lightsSource_.data(), count * sizeof(D3DLIGHT8)) == 0));
  if (lightsMade_ && SameBits(context.view, lightsView_) && sameList) {
    lightsSerial_ = context.lightListSerial;
    return;
  }
  lightsSerial_ = context.lightListSerial;
  lightsView_ = context.view;
  lightsSource_.assign(context.lights, context.lights + count);
  lights_.clear();
  for (const D3DLIGHT8& l : lightsSource_) {
    if (l.Type != D3DLIGHT_POINT && l.Type != D3DLIGHT_SPOT && l.Type != D3DLIGHT_DIRECTIONAL) continue;
    CameraLight c{};
    c.type = l.Type;
    c.diffuse = l.Diffuse;
    c.specular = l.Specular;
    c.ambient = l.Ambient;
    c.position = TransformPoint(context.view, l.Position.x, l.Position.y, l.Position.z);
    const Vec3 direction = Normalized(TransformDirection(context.view, {l.Direction.x, l.Direction.y, l.Direction.z}));
    c.toLight = {-direction.x, -direction.y, -direction.z};
    c.spotAxis = direction;
    c.range = l.Range;
    // A margin far above a float's rounding: where d² exceeds it, sqrt(d²)
    // exceeds the range too (and any distance exceeds a negative range).
    const float bound = std::fabs(l.Range) * 1.0001f;
    c.beyondRangeSquared = bound * bound;
    c.att0 = l.Attenuation0;
    c.att1 = l.Attenuation1;
    c.att2 = l.Attenuation2;
    c.cosHalfTheta = std::cos(l.Theta * 0.5f);
    c.cosHalfPhi = std::cos(l.Phi * 0.5f);
    c.falloff = l.Falloff;
    lights_.push_back(c);
  }
  positionedLights_ = 0;
  lightX_.clear();
  lightY_.clear();
  lightZ_.clear();
  lightReach_.clear();
  for (const CameraLight& light : lights_) {
    positionedLights_ += light.type != D3DLIGHT_DIRECTIONAL;
    lightX_.push_back(light.position.x);
    lightY_.push_back(light.position.y);
    lightZ_.push_back(light.position.z);
    // A NaN range is never exceeded at a vertex: such a light always reaches.
    lightReach_.push_back(std::isnan(light.range) ? INFINITY : light.range * 1.001f + 1e-4f);
  }
  // CullLights reads whole groups of four.
  const size_t padded = (lights_.size() + 3) & ~size_t{3};
  for (std::vector<float>* lane : {&lightX_, &lightY_, &lightZ_, &lightReach_}) lane->resize(padded, 0.0f);
  lightNear_.assign(padded / 4, 0);
  lightDirectional_.assign(padded / 4, 0);
  for (size_t i = 0; i < lights_.size(); ++i)
    if (lights_[i].type == D3DLIGHT_DIRECTIONAL) lightDirectional_[i / 4] |= static_cast<uint8_t>(1u << (i % 4));
  allLightsActive_ = false;
  lightsMade_ = true;
}

void VertexProcessor::UseAllLights() {
  if (allLightsActive_) return;
  activeLights_.clear();
  for (const CameraLight& light : lights_) activeLights_.push_back(&light);
  allLightsActive_ = true;
}

void VertexProcessor::CullLights(const float lo[3], const float hi[3]) {
  // Two tests, each conservative. First the box's bounding sphere in camera
  // space: the 3x3 part of worldView stretches no length by more than its
  // Frobenius norm. Then, when that part is a rotation with one scale (as
  // world and view matrices made of rotations, uniform scalings and
  // translations are), the light's distance to the box itself, measured in
  // model space and scaled: long thin boxes (a grid of bars) are reached by
  // far fewer lights than their bounding spheres.
  const D3DMATRIX& m = worldView_;
  const Vec3 centre = TransformPoint(m, 0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2]));
  const Vec3 half{0.5f * (hi[0] - lo[0]), 0.5f * (hi[1] - lo[1]), 0.5f * (hi[2] - lo[2])};
  const Vec3 rows[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
  const float stretch = Dot(rows[0], rows[0]) + Dot(rows[1], rows[1]) + Dot(rows[2], rows[2]);
  // A little slack covers the rounding of the per-vertex distances.
  const float radius = std::sqrt(Dot(half, half) * stretch) * 1.001f + 1e-4f;
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) || !std::isfinite(radius)) {
    UseAllLights();
    return;
  }
  float squares[3];
  for (int k = 0; k < 3; ++k) squares[k] = Dot(rows[k], rows[k]);
  const float largest = std::max({squares[0], squares[1], squares[2]});
  const float smallest = std::min({squares[0], squares[1], squares[2]});
  const float skew = std::max({std::fabs(Dot(rows[0], rows[1])), std::fabs(Dot(rows[0], rows[2])),
                               std::fabs(Dot(rows[1], rows[2]))});
  const bool conformal = smallest > 0.0f && largest - smallest <= 1e-4f * largest && skew <= 1e-4f * largest;
  // The smallest stretch of a near-rotation, less a margin for its skew.
  const float scale = conformal ? std::sqrt(smallest) * 0.998f : 0.0f;
  const Vec3 origin{m._41, m._42, m._43};

  // Both tests over the lights' positions and reaches side by side (laid out
  // when the lights were derived, padded to whole groups of four), four
  // lights at a time. Every lane does the scalar tests' IEEE operations in
  // their order, so the lights kept are exactly those the tests keep.
  const size_t count = lights_.size();
  const __m128 cx = _mm_set1_ps(centre.x), cy = _mm_set1_ps(centre.y), cz = _mm_set1_ps(centre.z);
  const __m128 radiusLanes = _mm_set1_ps(radius), slack = _mm_set1_ps(1e-3f * radius);
  const __m128 ox = _mm_set1_ps(origin.x), oy = _mm_set1_ps(origin.y), oz = _mm_set1_ps(origin.z);
  __m128 row[3][3], square[3], lower[3], upper[3];
  for (int k = 0; k < 3; ++k) {
    row[k][0] = _mm_set1_ps(rows[k].x);
    row[k][1] = _mm_set1_ps(rows[k].y);
    row[k][2] = _mm_set1_ps(rows[k].z);
    square[k] = _mm_set1_ps(squares[k]);
    lower[k] = _mm_set1_ps(lo[k]);
    upper[k] = _mm_set1_ps(hi[k]);
  }
  const __m128 scaleLanes = _mm_set1_ps(scale);
  for (size_t i = 0; i < count; i += 4) {
    const __m128 x = _mm_loadu_ps(&lightX_[i]), y = _mm_loadu_ps(&lightY_[i]), z = _mm_loadu_ps(&lightZ_[i]);
    const __m128 reach = _mm_loadu_ps(&lightReach_[i]);
    const __m128 dx = _mm_sub_ps(x, cx), dy = _mm_sub_ps(y, cy), dz = _mm_sub_ps(z, cz);
    const __m128 sphereReach = _mm_add_ps(reach, radiusLanes);
    const __m128 distance2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    __m128 far = _mm_cmpgt_ps(distance2, _mm_mul_ps(sphereReach, sphereReach));
    // Four lights out of the sphere's reach need no second look (most of a
    // frame's far lights are).
    if (conformal && _mm_movemask_ps(far) != 0xF) {
      // The light in model space: p = (p' - t) rows^T / |row|^2 for orthogonal rows.
      const __m128 rx = _mm_sub_ps(x, ox), ry = _mm_sub_ps(y, oy), rz = _mm_sub_ps(z, oz);
      __m128 sum = _mm_setzero_ps();
      for (int k = 0; k < 3; ++k) {
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, row[k][0]), _mm_mul_ps(ry, row[k][1])),
                                      _mm_mul_ps(rz, row[k][2]));
        const __m128 model = _mm_div_ps(dot, square[k]);
        // c < lo ? lo - c : c > hi ? c - hi : 0
        const __m128 below = _mm_cmplt_ps(model, lower[k]), above = _mm_cmpgt_ps(model, upper[k]);
        const __m128 outside =
            _mm_or_ps(_mm_and_ps(below, _mm_sub_ps(lower[k], model)),
                      _mm_andnot_ps(below, _mm_and_ps(above, _mm_sub_ps(model, upper[k]))));
        sum = _mm_add_ps(sum, _mm_mul_ps(outside, outside));
      }
      const __m128 boxDistance = _mm_mul_ps(_mm_sqrt_ps(sum), scaleLanes);
      far = _mm_or_ps(far, _mm_cmpgt_ps(boxDistance, _mm_add_ps(reach, slack)));
    }
    lightNear_[i / 4] = static_cast<uint8_t>(~_mm_movemask_ps(far) & 0xF);
  }
  // The kept lights in order: directional ones always, the others when near.
  activeLights_.clear();
  allLightsActive_ = false;
  for (size_t group = 0; group < lightNear_.size(); ++group) {
    unsigned keep = lightNear_[group] | lightDirectional_[group];
    while (keep != 0) {
      const size_t i = group * 4 + static_cast<size_t>(__builtin_ctz(keep));
      keep &= keep - 1;
      if (i < count) activeLights_.push_back(&lights_[i]);
    }
  }
}

void VertexProcessor::Configure(const DrawContext& context, const FvfLayout& layout, bool choosesLights) {
  layout_ = layout;
  const DWORD* rs = context.renderStates;
  DeriveMatrices(context);
  lighting_ = !layout.pretransformed && rs[D3DRS_LIGHTING] != FALSE;
  normalize_ = rs[D3DRS_NORMALIZENORMALS] != FALSE;
  specularOn_ = rs[D3DRS_SPECULARENABLE] != FALSE;
  localViewer_ = rs[D3DRS_LOCALVIEWER] != FALSE;
  const bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
  auto source = [&](D3DRENDERSTATETYPE state) -> DWORD {
    const DWORD s = rs[state];
    if (!colorVertex) return D3DMCS_MATERIAL;
    if (s == D3DMCS_COLOR1 && layout.diffuse >= 0) return D3DMCS_COLOR1;
    if (s == D3DMCS_COLOR2 && layout.specular >= 0) return D3DMCS_COLOR2;
    return D3DMCS_MATERIAL;
  };
  diffuseSource_ = source(D3DRS_DIFFUSEMATERIALSOURCE);
  specularSource_ = source(D3DRS_SPECULARMATERIALSOURCE);
  ambientSource_ = source(D3DRS_AMBIENTMATERIALSOURCE);
  emissiveSource_ = source(D3DRS_EMISSIVEMATERIALSOURCE);
  vertexColorSource_ = diffuseSource_ != D3DMCS_MATERIAL || specularSource_ != D3DMCS_MATERIAL ||
                       ambientSource_ != D3DMCS_MATERIAL || emissiveSource_ != D3DMCS_MATERIAL;
  material_ = context.material;
  globalAmbient_ = FromColor(rs[D3DRS_AMBIENT]);
  if (lighting_) {
    DeriveLights(context);
    if (!choosesLights || !CullsLights()) UseAllLights();
  }

  for (UINT s = 0; s < kD3DTextureStageCount; ++s) {
    stageSet_[s] = context.stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFFu;
    if (stageSet_[s] >= D3DDP_MAXTEXCOORD) stageSet_[s] = 0;
  }
  // Coordinates of the stages the pixel work runs; later attributes are not read.
  stageCount_ = ActiveStageCount(context.stageStates);

  pointScale_ = rs[D3DRS_POINTSCALEENABLE] != FALSE && !layout.pretransformed;
  pointSize_ = StateFloat(rs[D3DRS_POINTSIZE]);
  pointMin_ = StateFloat(rs[D3DRS_POINTSIZE_MIN]);
  pointMax_ = StateFloat(rs[D3DRS_POINTSIZE_MAX]);
  pointA_ = StateFloat(rs[D3DRS_POINTSCALE_A]);
  pointB_ = StateFloat(rs[D3DRS_POINTSCALE_B]);
  pointC_ = StateFloat(rs[D3DRS_POINTSCALE_C]);
  viewportHeight_ = static_cast<float>(context.viewport.Height);

  // The camera-space position matters to point sizes, to lights with a
  // position and to the specular term with a local viewer.
  needsEye_ = pointScale_ || (lighting_ && (positionedLights_ != 0 || (specularOn_ && localViewer_)));
}

void VertexProcessor::Process(const FetchedVertex& in, ClipVertex& out) const {
  const float* p = in.position;
  Vec3 eye{0, 0, 0};
  if (layout_.pretransformed) {
    out.pos[0] = p[0];
    out.pos[1] = p[1];
    out.pos[2] = p[2];
    out.pos[3] = p[3] > 0.0f && std::isfinite(p[3]) ? 1.0f / p[3] : 1.0f;
  } else {
    // x·row0 + y·row1 + z·row2 + row3, the four outputs in lanes.
    const D3DMATRIX& m = worldViewProjection_;
    const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), _mm_loadu_ps(m.m[0])),
                                 _mm_mul_ps(_mm_set1_ps(p[1]), _mm_loadu_ps(m.m[1])));
    const __m128 xyz = _mm_add_ps(xy, _mm_mul_ps(_mm_set1_ps(p[2]), _mm_loadu_ps(m.m[2])));
    _mm_storeu_ps(out.pos, _mm_add_ps(xyz, _mm_loadu_ps(m.m[3])));
    if (needsEye_) eye = TransformPoint(worldView_, p[0], p[1], p[2]);
  }

  if (lighting_) {
    Light(in, eye, out);
  } else {
    Unlit(in, out);
  }

  for (int s = 0; s < stageCount_; ++s) {
    const float* t = in.texCoord[stageSet_[s]];
    out.attr[kTexAttr + 2 * s] = t[0];
    out.attr[kTexAttr + 2 * s + 1] = t[1];
  }

  float size = layout_.pointSize >= 0 ? in.pointSize : pointSize_;
  if (pointScale_) {
    const float distance = std::sqrt(Dot(eye, eye));
    const float denominator = pointA_ + pointB_ * distance + pointC_ * distance * distance;
    size = denominator > 0.0f ? viewportHeight_ * size * std::sqrt(1.0f / denominator) : pointMax_;
  }
  // Saturated (NaN to the minimum) and never so large that the square's
  // corners leave the range the rasterizer can snap.
  const float low = std::max(pointMin_, 0.0f);
  const float high = std::min(std::max(pointMax_, pointMin_), kMaxPointPixels);
  out.pointSize = !(size > low) ? low : (size < high ? size : high);
}

void VertexProcessor::Unlit(const FetchedVertex& in, ClipVertex& out) const {
  const D3DCOLORVALUE d = FromColor(in.diffuse);
  const D3DCOLORVALUE s = FromColor(in.specular);
  StoreColor(out.attr + kDiffuseAttr, d.r, d.g, d.b, d.a);
  StoreColor(out.attr + kSpecularAttr, s.r, s.g, s.b, s.a);
}

void VertexProcessor::Light(const FetchedVertex& in, const Vec3& position, ClipVertex& out) const {
  const float* n = in.normal;
  Vec3 normal{n[0] * normalMatrix_[0][0] + n[1] * normalMatrix_[1][0] + n[2] * normalMatrix_[2][0],
              n[0] * normalMatrix_[0][1] + n[1] * normalMatrix_[1][1] + n[2] * normalMatrix_[2][1],
              n[0] * normalMatrix_[0][2] + n[1] * normalMatrix_[1][2] + n[2] * normalMatrix_[2][2]};
  if (normalize_) normal = Normalized(normal);

  D3DCOLORVALUE md = material_.Diffuse, ma = material_.Ambient, ms = material_.Specular, me = material_.Emissive;
  if (vertexColorSource_) {
    auto pick = [&](DWORD source, D3DCOLORVALUE& color) {
      if (source == D3DMCS_COLOR1) color = FromColor(in.diffuse);
      if (source == D3DMCS_COLOR2) color = FromColor(in.specular);
    };
    pick(diffuseSource_, md);
    pick(ambientSource_, ma);
    pick(specularSource_, ms);
    pick(emissiveSource_, me);
  }

  // The three colour channels side by side in lanes, each with the operations
  // of the scalar sums in the same order.
  __m128 ambient = Lanes(globalAmbient_);
  __m128 diffuse = _mm_setzero_ps(), specular = _mm_setzero_ps();
  // Only the specular term looks toward the eye.
  Vec3 toEye{0, 0, 1};
  if (specularOn_ && localViewer_) toEye = Normalized({-position.x, -position.y, -position.z});

  for (const CameraLight* active : activeLights_) {
    const CameraLight& light = *active;
    Vec3 toLight = light.toLight;
    float attenuation = 1.0f;
    if (light.type != D3DLIGHT_DIRECTIONAL) {
      const Vec3 d{light.position.x - position.x, light.position.y - position.y, light.position.z - position.z};
      const float squared = Dot(d, d);
      if (squared > light.beyondRangeSquared) continue;
      const float distance = std::sqrt(squared);
      if (distance > light.range) continue;
      const float denominator = light.att0 + light.att1 * distance + light.att2 * distance * distance;
      attenuation = denominator > 0.0f ? 1.0f / denominator : 1.0f;
      toLight = distance > 0.0f ? Vec3{d.x / distance, d.y / distance, d.z / distance} : Vec3{0, 0, 0};
      if (light.type == D3DLIGHT_SPOT) {
        const float rho = -Dot(toLight, light.spotAxis);
        if (rho <= light.cosHalfPhi) continue;
        if (rho <= light.cosHalfTheta) {
          const float span = light.cosHalfTheta - light.cosHalfPhi;
          const float t = span > 0.0f ? (rho - light.cosHalfPhi) / span : 1.0f;
          attenuation *= light.falloff == 1.0f ? t : std::pow(t, light.falloff);
        }
      }
    }
    ambient = _mm_add_ps(ambient, _mm_mul_ps(_mm_set1_ps(attenuation), Lanes(light.ambient)));
    const float lambert = Dot(normal, toLight);
    if (lambert <= 0.0f) continue;
    diffuse = _mm_add_ps(diffuse, _mm_mul_ps(_mm_set1_ps(attenuation * lambert), Lanes(light.diffuse)));
    if (specularOn_) {
      const Vec3 half = Normalized({toEye.x + toLight.x, toEye.y + toLight.y, toEye.z + toLight.z});
      const float nh = Dot(normal, half);
      if (nh > 0.0f) {
        const float power = material_.Power > 0.0f ? std::pow(nh, material_.Power) : 1.0f;
        specular = _mm_add_ps(specular, _mm_mul_ps(_mm_set1_ps(attenuation * power), Lanes(light.specular)));
      }
    }
  }

  const __m128 lit = _mm_add_ps(_mm_add_ps(Lanes(me), _mm_mul_ps(Lanes(ma), ambient)), _mm_mul_ps(Lanes(md), diffuse));
  StoreColor(out.attr + kDiffuseAttr, WithAlpha(lit, md.a));
  StoreColor(out.attr + kSpecularAttr, WithAlpha(_mm_mul_ps(Lanes(ms), specular), ms.a));
}

}  // namespace d3d8pipe
