// One frame: the Earth, the satellite, the grid, the star field and the
// frame-rate text, then the present.
#include "app/frame.h"

#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/globe_model.h"
#include "app/screen_text.h"
#include "app/simulator_app.h"
#include "app/star_sprite.h"
#include "app/xfile_model.h"

namespace {

constexpr D3DCOLOR kOpaqueBlack = 0xFF000000;
constexpr float kGlobeSize = 10.0f;
constexpr float kSatelliteSize = 1.0f;
constexpr float kBarSize = 100.0f;
constexpr float kStarSpriteSize = 2.0f;

constexpr D3DFILLMODE FillModeOf(int fillMode) {
  return fillMode == 1 ? D3DFILL_POINT : fillMode == 2 ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
}

constexpr GxMatrix Identity() { return GxMatrix::Identity(); }

}  // namespace

void SimulatorApp::Render() {
  if (!device) return;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOpaqueBlack, 1.0f, 0);
  device->BeginScene();
  const int gridExtent = SetupViewProjection();
  const GxMatrix identity = Identity();
  device->SetTransform(D3DTS_WORLD, &identity);

  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetRenderState(D3DRS_FILLMODE, FillModeOf(fillMode));
  // Lights 1 to 300 are the stars'; they are set and enabled every frame.
  for (int i = 0; i < kStarCount; ++i)
    if (stars[i]) stars[i]->EnableLight(device, static_cast<DWORD>(i + 1));

  // The sphere's poles are turned onto the y axis; the Earth spins about it.
  device->SetRenderState(D3DRS_WRAP0, D3DWRAPCOORD_0);
  if (globe) {
    globe->Place(GxVector3(0.0f, 0.0f, 0.0f), -90.0f, earthSpin, 0.0f, kGlobeSize);
    globe->Draw(device, identity);
  }
  device->SetRenderState(D3DRS_WRAP0, 0);

  if (launched && viewMode == 0 && satelliteModel) {
    satelliteModel->Orient(satPosition, GxVector3(0.0f, 0.0f, 0.0f), up, kSatelliteSize);
    satelliteModel->Draw(device, identity);
  }

  // The grid, the stars and the text are solid whatever the fill mode.
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  if (gridVisible) DrawGrid(gridExtent);
  DrawStars();
  DrawFrameRate();
  device->SetTexture(0, nullptr);
  device->EndScene();

  // A failed present resets the device and the next frame tries again. The
  // reset puts every state back to its default, so the fixed ones are set anew.
  if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr))) {
    if (SUCCEEDED(device->Reset(&presentParams))) RestoreStatesAfterReset();
  }
}

std::vector<GridBar> GridBars(int extent) {
  std::vector<GridBar> bars;
  const int reach = kGridHalfExtent * extent;
  for (int i = -reach; i <= reach; i += kGridSpacing)
    bars.push_back({GxVector3(static_cast<float>(i), 0.0f, 0.0f), 90.0f, 0.0f});
  for (int i = -reach; i <= reach; i += kGridSpacing)
    bars.push_back({GxVector3(0.0f, 0.0f, static_cast<float>(i)), 0.0f, 90.0f});
  return bars;
}

void SimulatorApp::DrawGrid(int extent) {
  if (!barModel) return;
  const GxMatrix identity = Identity();
  for (const GridBar& bar : GridBars(extent)) {
    barModel->Place(bar.position, bar.angleX, 0.0f, bar.angleZ, kBarSize);
    barModel->Draw(device, identity);
  }
}

void SimulatorApp::DrawStars() {
  device->SetTexture(0, starTexture);
  const GxMatrix identity = Identity();
  device->SetTransform(D3DTS_WORLD, &identity);
  if (!stars[0]) return;
  stars[0]->BeginPointSprites(device, kStarSpriteSize);
  for (StarSprite* star : stars)
    if (star) star->Draw(device);
  stars[0]->EndPointSprites(device);
}

void SimulatorApp::DrawFrameRate() {
  DrawScreenText(0, 0, "FPS:", 255, 255, 0);
  DrawScreenText(60, 0, std::to_string(shownFps).c_str(), 255, 255, 0);
}
