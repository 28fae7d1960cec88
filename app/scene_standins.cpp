// STAND-INS, see scene_standins.h.
#include "app/scene_standins.h"

#include "app/app_globals.h"
#include "app/globe_model.h"
#include "app/scene_texture.h"
#include "app/screen_text.h"
#include "app/simulator_app.h"
#include "app/xfile_model.h"

float GlobeBoundRadius() { return globe ? globe->boundRadius : 1.0f; }

// STAND-IN until textures from files exist: no texture is made.
HRESULT LoadSceneTexture(IDirect3DDevice8*, const char*, IDirect3DTexture8**) { return E_NOTIMPL; }

// STAND-INS until the sphere and the mesh object exist: the globe has no mesh.
void GlobeModel::Build(IDirect3DDevice8*, float, UINT, UINT) {}
void GlobeModel::Draw(IDirect3DDevice8*, const GxMatrix&) {}
void GlobeModel::Destroy() {}

// STAND-INS until X-file loading exists: the models stay empty.
int XFileModel::Load(const char*, IDirect3DDevice8*) { return 0; }
void XFileModel::Draw(IDirect3DDevice8*, const GxMatrix&) {}
void XFileModel::Destroy() {}

// STAND-INS until fonts exist: no font, no text.
void SimulatorApp::CreateFpsFont() {}
void ReleaseFpsFont() {}
void DrawScreenText(int, int, const char*, int, int, int) {}
