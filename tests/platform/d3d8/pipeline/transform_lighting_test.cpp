#include "transform_lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scene_support.h"

using namespace d3d8pipe;

namespace {

// Lights one vertex at the origin with normal (0, 0, 1) and returns its diffuse colour.
ClipVertex LightVertex(DrawContext& c, DWORD fvf, const FetchedVertex& in) {
  VertexProcessor processor;
  processor.Configure(c, DecodeFvf(fvf));
  ClipVertex out{};
  processor.Process(in, out);
  return out;
}

FetchedVertex At(float x, float y, float z) {
  FetchedVertex v{};
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.position[3] = 1;
  v.normal[2] = 1;
  v.diffuse = 0xFFFFFFFF;
  return v;
}

class LightingTest : public ::testing::Test {
 protected:
  LightingTest() {
    SetDefaultStates(c);
    c.viewport = {0, 0, 100, 100, 0, 1};
    c.material.Diffuse = {1, 0.5f, 0.25f, 0.75f};
    c.material.Ambient = {1, 1, 1, 1};
    c.renderStates[D3DRS_AMBIENT] = 0xFF333333;  // 0.2
    c.renderStates[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_MATERIAL;
    light.Diffuse = {1, 1, 1, 1};
    c.lights = &light;
    c.lightCount = 1;
  }
  DrawContext c;
  D3DLIGHT8 light{};
};

TEST_F(LightingTest, DirectionalLightFollowsLambertAndAmbient) {
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, -1, -1};  // 45° onto the normal
  const ClipVertex v = LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL, At(0, 0, 0));
  const float lambert = std::sqrt(0.5f);
  EXPECT_NEAR(v.attr[0], std::min(1.0f, 0.2f + lambert), 1e-3);
  EXPECT_NEAR(v.attr[1], 0.2f + 0.5f * lambert, 1e-3);
  EXPECT_NEAR(v.attr[2], 0.2f + 0.25f * lambert, 1e-3);
  EXPECT_NEAR(v.attr[3], 0.75f, 1e-6);  // alpha from the diffuse material
}

TEST_F(LightingTest, LightFromBehindGivesOnlyAmbient) {
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, 0, 1};
  const ClipVertex v = LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL, At(0, 0, 0));
  EXPECT_NEAR(v.attr[1], 0.2f, 1e-3);
}

TEST_F(LightingTest, PointLightAttenuatesAndStopsAtItsRange) {
  light.Type = D3DLIGHT_POINT;
  light.Position = {0, 0, 2};
  light.Range = 3;
  light.Attenuation0 = 1;
  light.Attenuation1 = 0.5f;
  c.renderStates[D3DRS_AMBIENT] = 0;
  EXPECT_NEAR(LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL, At(0, 0, 0)).attr[0], 1.0f / (1 + 0.5f * 2), 1e-4);
  light.Range = 1.5f;
  EXPECT_EQ(LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL, At(0, 0, 0)).attr[0], 0.0f);
  // At the range itself the vertex is lit; a hair less, or a range just inside
  // the margin that lets far vertices skip the square root, leaves it dark.
  struct Case {
    float range;
    bool lit;
  };
  for (const Case& edge : {Case{2.0f, true}, Case{std::nextafter(2.0f, 0.0f), false}, Case{2.0f * (1 - 5e-5f), false},
                           Case{2.0f * (1 + 5e-5f), true}}) {
    light.Range = edge.range;
    EXPECT_EQ(LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL, At(0, 0, 0)).attr[0] > 0.0f, edge.lit) << edge.range;
  }
}

TEST_F(LightingTest, SpotLightConeHasFullInnerAndDarkOuterPart) {
  light.Type = D3DLIGHT_SPOT;
  light.Position = {0, 0, 1};
  light.Direction = {0, 0, -1};
  light.Range = 10;
  light.Attenuation0 = 1;
  light.Theta = 0.5f;
  light.Phi = 1.0f;
  light.Falloff = 1;
  c.renderStates[D3DRS_AMBIENT] = 0;
  const float inside = LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL, At(0, 0, 0)).attr[0];
  const float outside = LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL, At(2, 0, 0)).attr[0];  // 63° off the axis
  EXPECT_NEAR(inside, 1.0f, 1e-4);
  EXPECT_EQ(outside, 0.0f);
}

TEST_F(LightingTest, LightsCulledByRangePerDrawLeaveEveryVertexAsItWas) {
  // A directional light, a point light that reaches only the vertex at x = 4
  // (scaled by the world matrix to x = 40), and many far lights that reach
  // nothing, as the star lights of a frame.
  std::vector<D3DLIGHT8> lights(1);
  lights[0].Type = D3DLIGHT_DIRECTIONAL;
  lights[0].Diffuse = {0.3f, 0.3f, 0.3f, 1};
  lights[0].Direction = {0, 0, -1};
  D3DLIGHT8 near{};
  near.Type = D3DLIGHT_POINT;
  near.Diffuse = {1, 1, 0, 1};
  near.Ambient = {0.1f, 0.1f, 0, 1};
  near.Position = {40, 0, 5};
  near.Range = 5.5f;
  near.Attenuation1 = 0.1f;
  lights.push_back(near);
  for (int i = 0; i < 40; ++i) {
    D3DLIGHT8 far = near;
    far.Position = {200.0f + static_cast<float>(i), -300.0f, 250.0f};
    far.Range = 100;
    lights.push_back(far);
  }
  c.lights = lights.data();
  c.lightCount = static_cast<UINT>(lights.size());
  c.world = D3DMATRIX{{{10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 1}}};
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  const FetchedVertex vertices[] = {At(-4, 0, 0), At(0, 1, 0), At(4, 0, 0)};

  VertexProcessor all, culled;
  all.Configure(c, DecodeFvf(fvf));
  culled.Configure(c, DecodeFvf(fvf));
  ASSERT_TRUE(culled.CullsLights());
  const float lo[3] = {-4, 0, 0}, hi[3] = {4, 1, 0};
  culled.CullLights(lo, hi);
  EXPECT_EQ(culled.ActiveLightCount(), 2u);  // the directional light and the near one
  EXPECT_EQ(all.ActiveLightCount(), lights.size());
  for (const FetchedVertex& v : vertices) {
    ClipVertex a{}, b{};
    all.Process(v, a);
    culled.Process(v, b);
    EXPECT_EQ(std::memcmp(a.attr, b.attr, sizeof a.attr), 0) << "vertex x " << v.position[0];
  }
  ClipVertex lit{}, unlit{};
  culled.Process(vertices[2], lit);
  culled.Process(vertices[0], unlit);
  EXPECT_GT(lit.attr[0], unlit.attr[0]);  // the near light does reach x = 40

  // A box out of every light's reach keeps only the directional light; the
  // next draw's Configure gives all lights back.
  const float farLo[3] = {-100, -100, -100}, farHi[3] = {-99, -99, -99};
  culled.CullLights(farLo, farHi);
  EXPECT_EQ(culled.ActiveLightCount(), 1u);
  culled.Configure(c, DecodeFvf(fvf));
  EXPECT_EQ(culled.ActiveLightCount(), lights.size());
}

TEST_F(LightingTest, ThinBoxesKeepOnlyTheLightsThatReachTheBoxItself) {
  // A bar from y = -1 to 1, scaled by 100 and turned onto z: lights beside
  // its middle but out of range are left out although they lie within reach
  // of its bounding sphere; a light near one end is kept, and so is a light
  // whose range is NaN, which no vertex test ever exceeds.
  D3DLIGHT8 base{};
  base.Type = D3DLIGHT_POINT;
  base.Diffuse = {1, 1, 1, 1};
  base.Range = 10;
  base.Attenuation0 = 1;
  std::vector<D3DLIGHT8> lights;
  for (float side : {-30.0f, 30.0f, 60.0f}) {  // beside the middle, out of range
    D3DLIGHT8 l = base;
    l.Position = {side, 0, 0};
    lights.push_back(l);
  }
  D3DLIGHT8 nearEnd = base;
  nearEnd.Position = {0, 5, 96};
  lights.push_back(nearEnd);
  D3DLIGHT8 nan = base;
  nan.Position = {0, 500, 0};
  nan.Range = std::nanf("");
  lights.push_back(nan);
  c.lights = lights.data();
  c.lightCount = static_cast<UINT>(lights.size());
  // Scale 100, then 90 degrees about x: model y goes to world z.
  c.world = D3DMATRIX{{{100, 0, 0, 0, 0, 0, 100, 0, 0, -100, 0, 0, 0, 0, 0, 1}}};
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  VertexProcessor all, culled;
  all.Configure(c, DecodeFvf(fvf));
  culled.Configure(c, DecodeFvf(fvf));
  const float lo[3] = {-0.001f, -1, -0.001f}, hi[3] = {0.001f, 1, 0.001f};
  culled.CullLights(lo, hi);
  EXPECT_EQ(culled.ActiveLightCount(), 2u);
  for (float y : {-1.0f, 0.0f, 0.96f, 1.0f}) {
    ClipVertex a{}, b{};
    all.Process(At(0.001f, y, 0.001f), a);
    culled.Process(At(0.001f, y, 0.001f), b);
    EXPECT_EQ(std::memcmp(a.attr, b.attr, sizeof a.attr), 0) << "y " << y;
  }
}

TEST_F(LightingTest, VertexColourAsMaterialSourceAndUnlitVertices) {
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, 0, -1};
  c.renderStates[D3DRS_AMBIENT] = 0;
  c.renderStates[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  FetchedVertex in = At(0, 0, 0);
  in.diffuse = 0x80FF0000;
  const ClipVertex lit = LightVertex(c, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, in);
  EXPECT_NEAR(lit.attr[0], 1.0f, 1e-4);
  EXPECT_NEAR(lit.attr[1], 0.0f, 1e-4);
  EXPECT_NEAR(lit.attr[3], 128 / 255.0f, 1e-4);
  c.renderStates[D3DRS_LIGHTING] = FALSE;
  in.diffuse = 0xFF00FF00;
  const ClipVertex unlit = LightVertex(c, D3DFVF_XYZ | D3DFVF_DIFFUSE, in);
  EXPECT_NEAR(unlit.attr[1], 1.0f, 1e-6);
  EXPECT_NEAR(unlit.attr[0], 0.0f, 1e-6);
}

TEST_F(LightingTest, TransformUsesRowVectorsWorldViewProjection) {
  c.renderStates[D3DRS_LIGHTING] = FALSE;
  c.world = Translation(1, 0, 0);
  c.view = Translation(0, 2, 0);
  c.projection = Scaling(2, 2, 2);
  const ClipVertex v = LightVertex(c, D3DFVF_XYZ, At(1, 1, 1));
  EXPECT_FLOAT_EQ(v.pos[0], 4);  // (1 + 1) × 2
  EXPECT_FLOAT_EQ(v.pos[1], 6);  // (1 + 2) × 2
  EXPECT_FLOAT_EQ(v.pos[2], 2);
  EXPECT_FLOAT_EQ(v.pos[3], 1);
}

// One processor serves draw after draw: a matrix or light that changes in
// place between draws must take effect, and one that changes back too.
TEST_F(LightingTest, ReusedProcessorFollowsChangedMatricesAndLights) {
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, 0, -1};  // straight onto the normal
  VertexProcessor processor;
  auto run = [&] {
    processor.Configure(c, DecodeFvf(D3DFVF_XYZ | D3DFVF_NORMAL));
    ClipVertex out{};
    processor.Process(At(1, 1, 1), out);
    return out;
  };
  EXPECT_FLOAT_EQ(run().pos[0], 1);
  c.world = Translation(2, 0, 0);
  EXPECT_FLOAT_EQ(run().pos[0], 3);
  c.projection = Scaling(2, 2, 2);
  EXPECT_FLOAT_EQ(run().pos[0], 6);
  c.view = Translation(0, 0, 1);
  EXPECT_FLOAT_EQ(run().pos[2], 4);
  c.world = c.view = c.projection = Translation(0, 0, 0);
  EXPECT_FLOAT_EQ(run().pos[0], 1);

  EXPECT_NEAR(run().attr[0], 1.0f, 1e-5);  // 0.2 ambient + full diffuse, clamped
  light.Diffuse = {0.25f, 0.25f, 0.25f, 1};
  EXPECT_NEAR(run().attr[0], 0.45f, 1e-5);
  c.view = Scaling(1, 1, -1);  // the camera turns the light and the normal alike
  EXPECT_NEAR(run().attr[0], 0.45f, 1e-5);
  light.Direction = {0, 0, 1};  // from behind: ambient only
  EXPECT_NEAR(run().attr[0], 0.2f, 1e-5);
  light.Direction = {0, 0, -1};
  c.lightCount = 0;
  EXPECT_NEAR(run().attr[0], 0.2f, 1e-5);

  // Lists numbered as the device numbers them: a new number brings the new
  // contents, and a list without a number is compared again.
  c.view = Translation(0, 0, 0);
  c.lightCount = 1;
  c.lightListSerial = NewLightListSerial();
  EXPECT_NEAR(run().attr[0], 0.45f, 1e-5);
  light.Diffuse = {1, 1, 1, 1};
  c.lightListSerial = NewLightListSerial();
  EXPECT_NEAR(run().attr[0], 1.0f, 1e-5);
  EXPECT_NE(c.lightListSerial, 0u);
  light.Diffuse = {0.25f, 0.25f, 0.25f, 1};
  c.lightListSerial = 0;
  EXPECT_NEAR(run().attr[0], 0.45f, 1e-5);
}

TEST_F(LightingTest, PointSizeScalesWithDistanceAndIsClamped) {
  c.renderStates[D3DRS_LIGHTING] = FALSE;
  c.renderStates[D3DRS_POINTSCALEENABLE] = TRUE;
  c.renderStates[D3DRS_POINTSIZE] = FloatBits(2.0f);
  c.renderStates[D3DRS_POINTSCALE_A] = FloatBits(0.0f);
  c.renderStates[D3DRS_POINTSCALE_C] = FloatBits(1.0f);
  // 100-pixel viewport × 2 / distance 10.
  EXPECT_NEAR(LightVertex(c, D3DFVF_XYZ, At(0, 0, -10)).pointSize, 20.0f, 1e-3);
  c.renderStates[D3DRS_POINTSIZE_MAX] = FloatBits(8.0f);
  EXPECT_NEAR(LightVertex(c, D3DFVF_XYZ, At(0, 0, -10)).pointSize, 8.0f, 1e-6);
}

}  // namespace
