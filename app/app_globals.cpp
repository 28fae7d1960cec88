/*
 * Defines the process-wide variables with null or zero start values. ResetProcessVariables puts
 * all of them except theApp back to those values, but it does not release anything they point to.
 */
#include "app/app_globals.h"

SimulatorApp* theApp = nullptr;
GlobeModel* globe = nullptr;
XFileModel* satelliteModel = nullptr;
XFileModel* barModel = nullptr;
StarSprite* stars[kStarCount] = {};
IDirect3DTexture8* starTexture = nullptr;
IGxFont* fpsFont = nullptr;
KeyboardDevice* keyboard = nullptr;
MouseDevice* mouse = nullptr;
int shownFps = 0;
float earthSpin = 0.0f;
float launchSpeed = 0.0f;

void ResetProcessVariables() {
  globe = nullptr;
  satelliteModel = nullptr;
  barModel = nullptr;
  // The reference makes the assignment clear each array slot rather than a copy.
  for (StarSprite*& star : stars) star = nullptr;
  starTexture = nullptr;
  fpsFont = nullptr;
  keyboard = nullptr;
  mouse = nullptr;
  shownFps = 0;
  earthSpin = 0.0f;
  launchSpeed = 0.0f;
}
