// The scene objects and the frame on the headless desktop: the star field from
// its seed, placing and orienting models, the grid, and the device states the
// frame relies on.
#include <cmath>
#include <cstring>

#include "app/frame.h"
#include "app/globe_model.h"
#include "gfx/mesh/gx_mesh.h"
#include "app/placed_model.h"
#include "app/scene_build.h"
#include "app/scene_random.h"
#include "app/star_sprite.h"
#include "app_fixture.h"

namespace apptest {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

GxVector3 TransformPoint(const GxMatrix& m, const GxVector3& v) {
  GxVector3 out;
  GxVec3TransformCoord(&out, &v, &m);
  return out;
}

float Distance(const GxVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(SceneRandomTest, GivesTheClassicSequenceOfItsSeed) {
  // The first draws after a seed of 1 on the C library this sky was made with.
  SceneRandom random(1);
  std::vector<int> draws;
  for (int i = 0; i < 10; ++i) draws.push_back(random.Next());
  EXPECT_THAT(draws, ElementsAre(41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464));
}

TEST(StarPositionsTest, FollowTheSignsThenTheCoordinatesOfTheSequence) {
  // Seed 1: signs from 41, 18467, 6334 (+, +, -), then 26500 % 200, 19169 % 200
  // and 15724 % 200, already farther than 200 from the origin.
  const auto positions = StarPositions(1);
  EXPECT_THAT(positions[0], Near3(100.0f, 169.0f, -124.0f));
}

TEST(StarPositionsTest, EveryStarLiesBetween200And199TimesRoot3) {
  for (uint32_t seed : {0u, 1u, 100000u, 0xFFFFFFFFu}) {
    const auto positions = StarPositions(seed);
    int octants[8] = {};
    for (const GxVector3& p : positions) {
      EXPECT_GE(Distance(p), 200.0f);
      EXPECT_LE(Distance(p), 199.0f * std::sqrt(3.0f) + 1e-3f);
      for (float c : {p.x, p.y, p.z}) EXPECT_EQ(c, std::trunc(c));
      ++octants[(p.x > 0) + 2 * (p.y > 0) + 4 * (p.z > 0)];
    }
    // 300 stars over 8 octants: a generator stuck on one sign would show here.
    for (int count : octants) EXPECT_GT(count, 10) << "seed " << seed;
  }
}

TEST(PlacedModelTest, PlaceTurnsScalesAndMoves) {
  PlacedModel model;
  model.boundRadius = 0.5f;
  // The globe's placing: its z poles onto the y axis, then a spin about y.
  model.Place(GxVector3(1.0f, 2.0f, 3.0f), -90.0f, 90.0f, 0.0f, 10.0f);
  EXPECT_FLOAT_EQ(model.scale, 20.0f);
  EXPECT_THAT(TransformPoint(model.world, GxVector3(0.0f, 0.0f, 1.0f)), Near3(1.0f, 22.0f, 3.0f));
  // +x spun 90 degrees about y goes to -z.
  EXPECT_THAT(TransformPoint(model.world, GxVector3(1.0f, 0.0f, 0.0f)), Near3(1.0f, 2.0f, -17.0f));
  EXPECT_THAT(TransformPoint(model.world, GxVector3(0.0f, 0.0f, 0.0f)), Near3(1.0f, 2.0f, 3.0f));
}

TEST(PlacedModelTest, PlaceRotatesAboutZThenXThenY) {
  PlacedModel model;
  // z by 90: +x -> +y; then x by 90: +y -> +z; then y by 90: +z -> +x. The
  // other order would take +x to -x.
  model.Place(GxVector3(0.0f, 0.0f, 0.0f), 90.0f, 90.0f, 90.0f, 1.0f);
  EXPECT_THAT(TransformPoint(model.world, GxVector3(1.0f, 0.0f, 0.0f)), Near3(1.0f, 0.0f, 0.0f));
  EXPECT_THAT(TransformPoint(model.world, GxVector3(0.0f, 1.0f, 0.0f)), Near3(0.0f, 0.0f, 1.0f));
}

TEST(PlacedModelTest, OrientPointsMinusZAtTheTargetAndPutsTheOriginAtScalePlusOneTimesEye) {
  PlacedModel model;
  model.boundRadius = 2.0f;
  const GxVector3 eye(0.0f, 0.0f, 20.0f);
  model.Orient(eye, GxVector3(0.0f, 0.0f, 0.0f), GxVector3(0.0f, 1.0f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(model.scale, 0.5f);
  EXPECT_THAT(TransformPoint(model.world, GxVector3(0.0f, 0.0f, 0.0f)), Near3(0.0f, 0.0f, 30.0f));
  // The model's -z axis (scaled by 0.5) points toward the origin, +y stays up.
  EXPECT_THAT(TransformPoint(model.world, GxVector3(0.0f, 0.0f, -1.0f)), Near3(0.0f, 0.0f, 29.5f));
  EXPECT_THAT(TransformPoint(model.world, GxVector3(0.0f, 1.0f, 0.0f)), Near3(0.0f, 0.5f, 30.0f));
}

TEST(GridBarsTest, CountAndPlaceTheBarsOfBothViews) {
  const struct {
    int extent;
    size_t perSet;
  } cases[] = {{1, 21}, {10, 201}};
  for (const auto& c : cases) {
    const std::vector<GridBar> bars = GridBars(c.extent);
    ASSERT_THAT(bars, SizeIs(2 * c.perSet));
    const float reach = 100.0f * static_cast<float>(c.extent);
    // First the bars along z at x = i, turned about x; then those along x at z = i, turned about z.
    EXPECT_THAT(bars.front().position, Near3(-reach, 0.0f, 0.0f));
    EXPECT_THAT(bars[c.perSet - 1].position, Near3(reach, 0.0f, 0.0f));
    EXPECT_THAT(bars[c.perSet].position, Near3(0.0f, 0.0f, -reach));
    EXPECT_THAT(bars.back().position, Near3(0.0f, 0.0f, reach));
    for (size_t i = 0; i < bars.size(); ++i) {
      const bool alongZ = i < c.perSet;
      EXPECT_EQ(bars[i].angleX, alongZ ? 90.0f : 0.0f);
      EXPECT_EQ(bars[i].angleZ, alongZ ? 0.0f : 90.0f);
      const float at = -reach + 10.0f * static_cast<float>(i % c.perSet);
      EXPECT_EQ(alongZ ? bars[i].position.x : bars[i].position.z, at);
    }
  }
}

TEST(GridBarsTest, APlacedBarLiesAlongItsAxisInThePlaneYZero) {
  // A bar along its own y axis from -1 to 1, placed as the grid places it.
  PlacedModel bar;
  for (const GridBar& g : GridBars(1)) {
    bar.Place(g.position, g.angleX, 0.0f, g.angleZ, 100.0f);
    const GxVector3 a = TransformPoint(bar.world, GxVector3(0.0f, -1.0f, 0.0f));
    const GxVector3 b = TransformPoint(bar.world, GxVector3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(a.y, 0.0f, 1e-3f);
    EXPECT_NEAR(b.y, 0.0f, 1e-3f);
    if (g.angleX != 0.0f) {  // parallel to z at x = i
      EXPECT_NEAR(a.x, g.position.x, 1e-3f);
      EXPECT_NEAR(std::abs(a.z - b.z), 200.0f, 1e-2f);
    } else {  // parallel to x at z = i
      EXPECT_NEAR(a.z, g.position.z, 1e-3f);
      EXPECT_NEAR(std::abs(a.x - b.x), 200.0f, 1e-2f);
    }
  }
}

class SceneTest : public AppTest {};

TEST_F(SceneTest, StarsAreSeededFromTheClockAndLightTheirPositions) {
  Start();
  const auto expected = StarPositions(now);
  for (int i = 0; i < kStarCount; ++i) {
    ASSERT_NE(stars[i], nullptr);
    const StarSprite& star = *stars[i];
    const GxVector3& p = expected[static_cast<size_t>(i)];
    EXPECT_EQ(star.texture, nullptr);
    EXPECT_EQ(star.light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(star.light.Position.x, p.x);
    EXPECT_EQ(star.light.Position.y, p.y);
    EXPECT_EQ(star.light.Position.z, p.z);
    EXPECT_EQ(star.light.Range, 100.0f);
    EXPECT_EQ(star.light.Attenuation0, 0.0f);
    EXPECT_EQ(star.light.Attenuation1, 0.1f);
    EXPECT_EQ(star.light.Attenuation2, 0.0f);
    EXPECT_FLOAT_EQ(star.light.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(star.light.Diffuse.g, 1.0f);
    EXPECT_EQ(star.light.Diffuse.b, 0.0f);
    EXPECT_EQ(star.light.Diffuse.a, 1.0f);
    EXPECT_EQ(std::memcmp(&star.light.Ambient, &star.light.Diffuse, sizeof(D3DCOLORVALUE)), 0);

    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(star.vertexBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 192u);
    EXPECT_EQ(desc.FVF, kStarVertexFormat);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    BYTE* data = nullptr;
    ASSERT_EQ(star.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    StarVertex vertex;
    std::memcpy(&vertex, data, sizeof vertex);
    star.vertexBuffer->Unlock();
    EXPECT_THAT(GxVector3(vertex.x, vertex.y, vertex.z), Near3(p.x, p.y, p.z));
    EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
  }
}

TEST_F(SceneTest, EveryFrameEnablesTheStarLightsAfterLightZero) {
  Start();
  Passes(1);
  for (DWORD index : {1u, 150u, 300u}) {
    BOOL enabled = FALSE;
    ASSERT_EQ(app->device->GetLightEnable(index, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    D3DLIGHT8 light{};
    ASSERT_EQ(app->device->GetLight(index, &light), D3D_OK);
    EXPECT_EQ(std::memcmp(&light, &stars[index - 1]->light, sizeof light), 0);
    EXPECT_EQ(stars[index - 1]->lightIndex, index);
  }
  D3DLIGHT8 unused{};
  EXPECT_NE(app->device->GetLight(301, &unused), D3D_OK);
}

// The states InitRenderStates fixes for the run, and light 0.
void ExpectFixedStates(IDirect3DDevice8* device) {
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } renderStates[] = {{D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_AMBIENT, 0xFF404040},
                      {D3DRS_NORMALIZENORMALS, TRUE}};
  for (const auto& s : renderStates) {
    DWORD value = 0;
    device->GetRenderState(s.state, &value);
    EXPECT_EQ(value, s.value) << "render state " << s.state;
  }
  const struct {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  } stageStates[] = {{D3DTSS_MIPFILTER, D3DTEXF_LINEAR}, {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
                     {D3DTSS_MINFILTER, D3DTEXF_LINEAR}, {D3DTSS_COLOROP, D3DTOP_MODULATE},
                     {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE}};
  for (const auto& s : stageStates) {
    DWORD value = 0;
    device->GetTextureStageState(0, s.state, &value);
    EXPECT_EQ(value, s.value) << "stage state " << s.state;
  }
  D3DLIGHT8 light{};
  ASSERT_EQ(device->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  // The direction of the start-up eye, whatever the camera did since.
  EXPECT_EQ(light.Direction.x, 0.0f);
  EXPECT_EQ(light.Direction.y, -5.0f);
  EXPECT_EQ(light.Direction.z, -30.0f);
  BOOL enabled = FALSE;
  device->GetLightEnable(0, &enabled);
  EXPECT_TRUE(enabled);
}

TEST_F(SceneTest, InitRenderStatesFixesTheStatesOfTheRun) {
  Start();
  ExpectFixedStates(app->device);
}

TEST_F(SceneTest, AResetAfterAFailedPresentRestoresTheStatesTheFrameNeeds) {
  D3D8TestInstallProfile(D3D8TestQuirkProfile(D3D8_TEST_PRESENT_FAILS_ONCE));
  Start();
  PressKey(VK_LEFT);  // the camera moves; light 0 must not follow it
  ASSERT_EQ(FramesPresented(), 0u);  // that frame's present failed and reset the device
  ExpectFixedStates(app->device);
  Passes(1);
  EXPECT_EQ(FramesPresented(), 1u);
}

TEST_F(SceneTest, FillModesLeaveTheStarsSolid) {
  Start();
  // Rows above the globe and below the frame-rate text show only stars.
  std::vector<std::vector<uint32_t>> bands;
  for (int command : {ID_FILL_SOLID, ID_FILL_POINT, ID_FILL_WIREFRAME}) {
    Win32TestMenuCommand(app->window, static_cast<UINT>(command));
    Passes(1, 0);  // the clock stands still: the same sky each time
    UINT width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(Win32TestGetFrame(app->window, &width, &height, &pixels));
    DWORD fill = 0;
    app->device->GetRenderState(D3DRS_FILLMODE, &fill);
    EXPECT_EQ(fill, static_cast<DWORD>(D3DFILL_SOLID));
    bands.emplace_back(pixels.begin() + 34 * width, pixels.begin() + 90 * width);
  }
  size_t lit = 0;
  for (uint32_t p : bands[0]) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 0u) << "no star in the band";
  EXPECT_EQ(bands[1], bands[0]);
  EXPECT_EQ(bands[2], bands[0]);
}

TEST_F(SceneTest, GlobeHasTheModelFormatAndTextureCoordinatesAroundZ) {
  Start();
  ASSERT_NE(globe, nullptr);
  ASSERT_NE(globe->mesh, nullptr);
  IGxMesh* mesh = globe->mesh;
  EXPECT_EQ(mesh->GetVertexFormat(), kModelVertexFormat);
  ASSERT_EQ(mesh->GetVertexCount(), 554u);  // 24 slices, 24 stacks
  EXPECT_NEAR(globe->boundRadius, 1.0f, 1e-4f);
  Passes(1);  // the frame places the globe at a radius of 10
  EXPECT_NEAR(globe->scale, 10.0f, 1e-3f);

  struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  BYTE* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  std::vector<Vertex> vertices(mesh->GetVertexCount());
  std::memcpy(vertices.data(), data, vertices.size() * sizeof(Vertex));
  mesh->UnlockVertexBuffer();

  EXPECT_NEAR(vertices.front().v, 0.0f, 1e-6f);  // +z pole
  EXPECT_NEAR(vertices.back().v, 1.0f, 1e-6f);   // -z pole
  int onPlusY = 0, onMinusY = 0;
  for (const Vertex& p : vertices) {
    EXPECT_NEAR(p.v, 1.0f - (p.z + 1.0f) * 0.5f, 1e-6f);
    EXPECT_GT(p.u, -0.5f - 1e-6f);
    EXPECT_LE(p.u, 0.5f + 1e-6f);
    EXPECT_NEAR(p.u, std::atan2(p.x, p.y) / (2.0f * 3.1415927f), 1e-6f);
    if (std::abs(p.x) < 1e-6f && p.y > 1e-3f) {
      EXPECT_NEAR(p.u, 0.0f, 1e-6f);
      ++onPlusY;
    }
    if (std::abs(p.x) < 1e-6f && p.y < -1e-3f) {
      EXPECT_NEAR(std::abs(p.u), 0.5f, 1e-6f);
      ++onMinusY;
    }
  }
  EXPECT_EQ(onPlusY, 23);  // one per ring
  EXPECT_EQ(onMinusY, 23);
}

}  // namespace
}  // namespace apptest
