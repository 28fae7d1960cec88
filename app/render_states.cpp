// The device states that stay fixed for the whole run.
#include "app/simulator_app.h"

void SimulatorApp::InitRenderStates() {
  ApplyFixedStates();
  // Light 0 shines from the initial camera position toward and past the
  // origin, and keeps that direction whatever the camera does later.
  light.Direction = {-eye.x, -eye.y, -eye.z};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
}

void SimulatorApp::ApplyFixedStates() {
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

// A reset puts every device state back to its default; the fixed states and
// light 0 (with the direction it got at start-up) are what the frame does not
// set again itself.
void SimulatorApp::RestoreStatesAfterReset() {
  ApplyFixedStates();
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
}
