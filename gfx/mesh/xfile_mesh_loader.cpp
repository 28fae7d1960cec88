// GxLoadMeshFromX: reaches the X-file parser module by name, registers the
// template blocks, and turns every Mesh of the file, placed by the frames
// around it, into one merged mesh with its adjacency and materials.
#include <cstring>

#include "com_ptr.h"
#include "dxfile.h"
#include "gfx/math/gx_math.h"
#include "gfx/mesh/gx_xfile_mesh.h"
#include "gfx/mesh/vertex_layout.h"
#include "gfx/mesh/xfile_mesh_records.h"
#include "gfx/mesh/xfile_templates.h"
#include "win_file.h"
#include "win_module.h"

namespace xfile_mesh {
namespace {

HRESULT FromLastError() {
  const DWORD code = GetLastError();
  // A positive code is put into the Win32 facility with its low 16 bits, so 126 becomes
  // 0x8007007E; a code that is zero or negative as a 32-bit int is returned unchanged.
  return static_cast<int32_t>(code) > 0 ? static_cast<HRESULT>(0x80070000u | (code & 0xFFFF)) : static_cast<HRESULT>(code);
}

// The parser with the three template blocks registered.
HRESULT CreateParser(ComPtr<IDirectXFile>* out) {
  // A module already loaded in the process is used as it is; it is loaded only when absent.
  HMODULE module = GetModuleHandleA("xfile.dll");
  if (module == nullptr) module = LoadLibraryA("xfile.dll");
  if (module == nullptr) return FromLastError();
  const FARPROC entry = GetProcAddress(module, "DirectXFileCreate");
  if (entry == nullptr) return FromLastError();
  const auto create = reinterpret_cast<DirectXFileCreateFunction>(entry);
  ComPtr<IDirectXFile> parser;
  if (HRESULT hr = create(parser.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  const std::vector<uint8_t>& standard = StandardTemplatesBinary();
  const std::string& skin = SkinTemplatesText();
  const std::string& extra = ExtraTemplatesText();
  // The blocks are registered in order, the binary standard templates first; the first failure is
  // returned and *out is left untouched.
  if (HRESULT hr = parser->RegisterTemplates(const_cast<uint8_t*>(standard.data()), static_cast<DWORD>(standard.size()));
      FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = parser->RegisterTemplates(const_cast<char*>(skin.data()), static_cast<DWORD>(skin.size())); FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = parser->RegisterTemplates(const_cast<char*>(extra.data()), static_cast<DWORD>(extra.size()));
      FAILED(hr)) {
    return hr;
  }
  *out = std::move(parser);
  return S_OK;
}

bool TypeIs(IDirectXFileData* object, const GUID& id) {
  const GUID* type = nullptr;
  // False when GetType fails or yields no type, so such an object matches none of the known types
  // and is skipped.
  return SUCCEEDED(object->GetType(&type)) && type != nullptr && IsEqualGUID(*type, id);
}

HRESULT TransformVertices(IGxMesh* mesh, const GxMatrix& m) {
  // Outside any frame the matrix is the identity: the vertices stay exactly as read.
  const GxMatrix identity = GxMatrix::Identity();
  // Compared bit for bit, so a matrix that is only nearly the identity is still applied.
  if (std::memcmp(&m, &identity, sizeof(m)) == 0) return S_OK;
  const DWORD fvf = mesh->GetVertexFormat();
  const VertexLayout layout = DecodeVertexLayout(fvf);
  BYTE* vertices = nullptr;
  if (HRESULT hr = mesh->LockVertexBuffer(0, &vertices); FAILED(hr)) return hr;
  for (DWORD i = 0; i < mesh->GetVertexCount(); ++i) {
    BYTE* v = vertices + size_t{i} * layout.vertexSize;
    GxVector3 p;
    std::memcpy(&p, v, 12);
    // Positions take the full matrix, translation included; normals take it without translation
    // and are renormalised, since a scaling matrix changes their length.
    GxVec3TransformCoord(&p, &p, &m);
    std::memcpy(v, &p, 12);
    if (fvf & D3DFVF_NORMAL) {
      GxVector3 n;
      std::memcpy(&n, v + layout.normalOffset, 12);
      GxVec3TransformNormal(&n, &n, &m);
      GxVec3Normalize(&n, &n);
      std::memcpy(v + layout.normalOffset, &n, 12);
    }
  }
  return mesh->UnlockVertexBuffer();
}

HRESULT DefaultMaterial(LoadedMesh& result) {
  GxMaterial grey{};
  grey.MatD3D.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  grey.MatD3D.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  grey.pTextureFilename = nullptr;
  if (HRESULT hr = MakeMaterialsBuffer(&grey, 1, &result.materials); FAILED(hr)) return hr;
  result.materialCount = 1;
  return S_OK;
}

class Loader {
 public:
  Loader(DWORD options, IDirect3DDevice8* device) : options_(options), device_(device) {}

  // Processes one data object with the current matrix; a FrameTransformMatrix
  // changes the matrix of its enclosing frame for what follows it.
  HRESULT Object(IDirectXFileData* object, GxMatrix& m) {
    if (TypeIs(object, kTidMesh)) return Mesh(object, m);
    if (TypeIs(object, kTidFrameTransformMatrix)) {
      DWORD size = 0;
      void* data = nullptr;
      if (HRESULT hr = object->GetData(nullptr, &size, &data); FAILED(hr)) return hr;
      if (size < sizeof(GxMatrix)) return E_FAIL;
      GxMatrix frame;
      std::memcpy(&frame, data, sizeof(frame));
      // m becomes frame times m, so the frame's own matrix acts before those of the frames around
      // it; because m is the enclosing frame's copy, only objects after this one in that frame see
      // the change.
      GxMatrixMultiply(&m, &frame, &m);
      return S_OK;
    }
    if (TypeIs(object, kTidFrame)) {
      // A copy, so what the children change reaches neither the caller's matrix nor the siblings
      // of this frame.
      GxMatrix local = m;
      for (;;) {
        ComPtr<IDirectXFileObject> child;
        // Any failure here ends the children, the normal end included.
        if (FAILED(object->GetNextObject(child.ReleaseAndGetAddressOf()))) break;
        ComPtr<IDirectXFileData> data;
        if (FAILED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(data.ReleaseAndGetAddressOf())))) {
          continue;  // references are not followed here
        }
        // A child's failure is returned at once, ending the whole load.
        if (HRESULT hr = Object(data.Get(), local); FAILED(hr)) return hr;
      }
    }
    return S_OK;
  }

  LoadedMesh& result() { return result_; }
  bool hasMesh() const { return static_cast<bool>(result_.mesh); }

 private:
  HRESULT Mesh(IDirectXFileData* object, const GxMatrix& m) {
    LoadedMesh loaded;
    {
      // The records live in this scope only, so their memory is freed before the vertices are
      // transformed and merged.
      MeshRecords records;
      HRESULT hr = ReadMeshObject(object, &records);
      if (hr == S_OK) hr = BuildMesh(records, options_, device_, &loaded);
      // Only an exact S_OK goes on to building; an empty mesh from either step is dropped and the
      // load goes on.
      if (hr == GXERR_EMPTY_MESH) return S_OK;  // nothing to add, not an error
      if (FAILED(hr)) return hr;
    }
    // A mesh without materials gets the grey default as its own, so that its
    // faces keep a material of their own when later meshes bring theirs.
    if (loaded.materialCount == 0) {
      if (HRESULT hr = DefaultMaterial(loaded); FAILED(hr)) return hr;
    }
    if (HRESULT hr = TransformVertices(loaded.mesh.Get(), m); FAILED(hr)) return hr;
    // The first mesh with faces becomes the result as it is; each later one is merged into it.
    if (!result_.mesh) {
      result_ = std::move(loaded);
      return S_OK;
    }
    return MergeMeshes(result_, loaded, device_);
  }

  DWORD options_;
  IDirect3DDevice8* device_;
  LoadedMesh result_;
};

HRESULT Load(void* source, DXFILELOADOPTIONS from, DWORD options, IDirect3DDevice8* device, IGxBuffer** adjacency,
             IGxBuffer** materials, DWORD* materialCount, IGxMesh** mesh) {
  *mesh = nullptr;
  ComPtr<IDirectXFile> parser;
  if (HRESULT hr = CreateParser(&parser); FAILED(hr)) return hr;
  ComPtr<IDirectXFileEnumObject> objects;
  if (HRESULT hr = parser->CreateEnumObject(source, from, objects.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  Loader loader(options, device);
  for (;;) {
    ComPtr<IDirectXFileData> object;
    if (FAILED(objects->GetNextDataObject(object.ReleaseAndGetAddressOf()))) break;
    // Each top-level object starts from the identity, so frames never carry over between them.
    GxMatrix m = GxMatrix::Identity();
    if (HRESULT hr = loader.Object(object.Get(), m); FAILED(hr)) return hr;
  }
  // With no mesh at all the load fails and *mesh stays null.
  if (!loader.hasMesh()) return E_FAIL;
  LoadedMesh& result = loader.result();
  // Outputs are written only now that everything has succeeded.
  *mesh = result.mesh.Detach();
  if (adjacency != nullptr) *adjacency = result.adjacency.Detach();
  if (materials != nullptr) *materials = result.materials.Detach();
  if (materialCount != nullptr) *materialCount = result.materialCount;
  return S_OK;
}

}  // namespace
}  // namespace xfile_mesh

HRESULT GxLoadMeshFromX(const char* filename, DWORD options, IDirect3DDevice8* device, IGxBuffer** adjacency,
                        IGxBuffer** materials, DWORD* materialCount, IGxMesh** mesh) {
  // Only the mesh output and the source are required; the adjacency, materials and count outputs
  // may be null.
  if (mesh == nullptr || filename == nullptr) return D3DERR_INVALIDCALL;
  return xfile_mesh::Load(const_cast<char*>(filename), DXFILELOAD_FROMFILE, options, device, adjacency, materials,
                          materialCount, mesh);
}

HRESULT GxLoadMeshFromXInMemory(const void* data, DWORD size, DWORD options, IDirect3DDevice8* device,
                                IGxBuffer** adjacency, IGxBuffer** materials, DWORD* materialCount, IGxMesh** mesh) {
  if (mesh == nullptr || data == nullptr) return D3DERR_INVALIDCALL;
  // The bytes are not copied here: they are handed to the parser as they are.
  DXFILELOADMEMORY memory{const_cast<void*>(data), size};
  return xfile_mesh::Load(&memory, DXFILELOAD_FROMMEMORY, options, device, adjacency, materials, materialCount, mesh);
}
