// Fuzz target for the X-file parser. The input is a file body; the target puts
// the header in front (text; binary with 32- or 64-bit floats; compressed text
// or binary, chosen by the first input byte), opens it with a few standard
// templates registered and walks every object: data, members, children and
// resolved references.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dxfile.h"

namespace {

// These templates are registered before each parse, in text form with their own header. Besides
// the standard mesh and frame templates, Mixed declares members of further primitive types, a
// two-dimensional array and a string array.
const char kTemplates[] = R"(xof 0303txt 0032
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [ ... ] }
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433> DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3> DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [ ... ] }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [ ... ] }
template Mixed { <11111111-2222-3333-4455-66778899AABB> WORD w; SWORD s; UCHAR c; CHAR d; DOUBLE e; SDWORD f; array float m[2][3]; array STRING names[2]; }
)";

// Reads one data object and then its subtree depth-first. Return values are ignored except those
// that steer the walk.
void Walk(IDirectXFileData* data, int depth) {
  DWORD size = 0;
  void* bytes = nullptr;
  // A null member name asks for the object's whole data block.
  if (data->GetData(nullptr, &size, &bytes) == DXFILE_OK && size != 0) {
    // Touch every byte so that a short buffer shows up.
    volatile uint8_t sum = 0;
    for (DWORD i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t*>(bytes)[i]);
  }
  // Looks up a member by name; of the registered templates only Mesh has this member, so other
  // objects take the lookup's failure path.
  data->GetData("nVertices", &size, &bytes);
  char name[64];
  // GetName receives the buffer size in length, and a name in the file can be longer than these 64
  // bytes.
  DWORD length = sizeof(name);
  data->GetName(name, &length);
  const GUID* type = nullptr;
  data->GetType(&type);
  IDirectXFileObject* child = nullptr;
  // Children are either data objects, which are walked recursively, or references, which are
  // resolved once; any other kind of child is only released.
  while (data->GetNextObject(&child) == DXFILE_OK) {
    IDirectXFileData* childData = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    if (child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData)) == S_OK) {
      Walk(childData, depth + 1);
      childData->Release();
    } else if (child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)) == S_OK) {
      IDirectXFileData* target = nullptr;
      if (ref->Resolve(&target) == DXFILE_OK) {
        // A reference may point up the tree: read it, do not walk into it again.
        target->GetData(nullptr, &size, &bytes);
        target->Release();
      }
      ref->Release();
    }
    child->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(XFILE_FORM_TEXT)
  std::string header = "xof 0303txt 0032";
#elif defined(XFILE_FORM_BINARY)
  if (size == 0) return 0;
  // The first byte picks the header and is then dropped from the body: odd selects 64-bit floats,
  // even 32-bit.
  std::string header = data[0] & 1 ? "xof 0302bin 0064" : "xof 0302bin 0032";
  ++data;
  --size;
#else
  if (size == 0) return 0;
  // Odd selects compressed binary and even compressed text.
  std::string header = data[0] & 1 ? "xof 0303bzip0032" : "xof 0303tzip0032";
  ++data;
  --size;
#endif
  std::vector<uint8_t> file(header.begin(), header.end());
  // The file is the 16-byte header followed by the body.
  file.insert(file.end(), data, data + size);

  IDirectXFile* parser = nullptr;
  if (DirectXFileCreate(&parser) != DXFILE_OK) return 0;
  // The templates are fixed, so a registration failure traps whatever the input. The length leaves
  // out the terminating NUL.
  if (parser->RegisterTemplates(const_cast<char*>(kTemplates), sizeof(kTemplates) - 1) != DXFILE_OK) __builtin_trap();
  DXFILELOADMEMORY memory{file.data(), static_cast<DWORD>(file.size())};
  IDirectXFileEnumObject* objects = nullptr;
  // Only top-level data objects are enumerated, and each is walked and released before the next is
  // asked for.
  if (parser->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects) == DXFILE_OK) {
    IDirectXFileData* object = nullptr;
    while (objects->GetNextDataObject(&object) == DXFILE_OK) {
      Walk(object, 0);
      object->Release();
    }
    objects->Release();
  }
  parser->Release();
  return 0;
}
