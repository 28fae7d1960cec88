// A model loaded from an X file: one mesh, one material and texture per
// attribute group.
#pragma once

#include <vector>

#include "app/placed_model.h"

class XFileModel : public PlacedModel {
 public:
  XFileModel() = default;
  ~XFileModel() { Destroy(); }

  // 1 when the file gave a mesh, 0 (and an empty model) otherwise. Texture
  // names are used as the file writes them, relative to the current directory.
  int Load(const char* path, IDirect3DDevice8* device);
  // Multiplies `transform` onto the world matrix of the last Place or Orient
  // and draws every material's group; a failing call is shown in a box.
  void Draw(IDirect3DDevice8* device, const GxMatrix& transform);
  void Destroy();

  std::vector<IDirect3DTexture8*> textures;  // one per material, null where it names none
  std::vector<D3DMATERIAL8> materials;
  GxVector3 boundCenter{};
  DWORD materialCount = 0;
};
