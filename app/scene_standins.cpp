// STAND-INS, see scene_standins.h.
#include "app/scene_standins.h"

#include "app/app_globals.h"
#include "app/globe_model.h"
#include "app/screen_text.h"
#include "app/simulator_app.h"
#include "app/xfile_model.h"

float GlobeBoundRadius() { return globe ? globe->boundRadius : 1.0f; }

// STAND-INS until X-file loading exists: the models stay empty.
int XFileModel::Load(const char*, IDirect3DDevice8*) { return 0; }
void XFileModel::Draw(IDirect3DDevice8*, const GxMatrix&) {}
void XFileModel::Destroy() {}

// STAND-INS until fonts exist: no font, no text.
void SimulatorApp::CreateFpsFont() {}
void ReleaseFpsFont() {}
void DrawScreenText(int, int, const char*, int, int, int) {}
