// The process-wide variables of the application. The window and dialog
// procedure trampolines reach the one SimulatorApp through `theApp`.
#pragma once

#include "app/platform_api.h"

class SimulatorApp;
class KeyboardDevice;
class MouseDevice;
class GlobeModel;
class XFileModel;
class StarSprite;
struct IGxFont;

constexpr int kStarCount = 300;

extern SimulatorApp* theApp;
extern GlobeModel* globe;               // the Earth
extern XFileModel* satelliteModel;      // the satellite
extern XFileModel* barModel;            // one grid bar, drawn many times
extern StarSprite* stars[kStarCount];   // the star field
extern IDirect3DTexture8* starTexture;  // texture of all star sprites
extern IGxFont* fpsFont;                // font of the frame-rate text
extern KeyboardDevice* keyboard;
extern MouseDevice* mouse;
extern int shownFps;        // frames drawn by the main loop in the last full second
extern float earthSpin;     // Earth spin angle in degrees; only ever grows
extern float launchSpeed;   // V, the entered launch speed in world units per step

// Sets every variable above except `theApp` to its initial value.
void ResetProcessVariables();
