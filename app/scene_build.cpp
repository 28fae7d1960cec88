// The scene, built once before the main loop: the Earth, the two models, the
// star field and its texture, and the frame-rate font.
#include "app/scene_build.h"

#include <cmath>

#include "app/globe_model.h"
#include "app/scene_random.h"
#include "app/scene_texture.h"
#include "app/simulator_app.h"
#include "app/star_sprite.h"
#include "app/xfile_model.h"

namespace {
constexpr D3DCOLOR kStarVertexColour = 0xFFFFFFFF;  // white sprites
constexpr D3DCOLOR kStarLightColour = 0xFFFFFF00;   // yellow light

float Sign(SceneRandom& random) { return random.Next() % 2 == 1 ? 1.0f : -1.0f; }
}  // namespace

std::array<GxVector3, kStarCount> StarPositions(uint32_t seed) {
  SceneRandom random(seed);
  std::array<GxVector3, kStarCount> positions;
  for (GxVector3& position : positions) {
    const float sx = Sign(random), sy = Sign(random), sz = Sign(random);
    float x, y, z;
    do {
      x = static_cast<float>(random.Next() % kStarFieldRadius) * sx;
      y = static_cast<float>(random.Next() % kStarFieldRadius) * sy;
      z = static_cast<float>(random.Next() % kStarFieldRadius) * sz;
    } while (std::sqrt(x * x + y * y + z * z) < static_cast<float>(kStarFieldRadius));
    position = GxVector3(x, y, z);
  }
  return positions;
}

// No result is tested: a missing file leaves its object without mesh or
// texture, and the program runs on without it.
void SimulatorApp::BuildScene() {
  globe = new GlobeModel;
  globe->Build(device, 1.0f, 24, 24);
  globe->SetMaterial(1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  globe->LoadTexture("graphics/earth.jpg", device);

  satelliteModel = new XFileModel;
  satelliteModel->Load("graphics/satellite.x", device);
  barModel = new XFileModel;
  barModel->Load("graphics/bar.x", device);

  const std::array<GxVector3, kStarCount> positions = StarPositions(timeGetTime());
  for (int i = 0; i < kStarCount; ++i) {
    stars[i] = new StarSprite;
    stars[i]->Create(device, nullptr);
    stars[i]->Setup(positions[static_cast<size_t>(i)], kStarVertexColour, kStarLightColour);
  }
  LoadSceneTexture(device, "graphics/star.bmp", &starTexture);
}
