// The materials buffer: n GxMaterial records, then their texture names packed
// in record order, every name pointer pointing into the same buffer.
#include <cstring>
#include <string>
#include <vector>

#include "gfx/mesh/xfile_mesh_records.h"

namespace xfile_mesh {

// Sizes the buffer in 64 bits so the sum cannot wrap: the records, then each name with its
// terminator. For two records, one named "a.bmp" and one without a name, that is 2 *
// sizeof(GxMaterial) + 6. More than 32 bits' worth fails with E_OUTOFMEMORY before anything is
// created.
HRESULT MakeMaterialsBuffer(const GxMaterial* records, DWORD count, ComPtr<IGxBuffer>* out) {
  uint64_t size = uint64_t{count} * sizeof(GxMaterial);
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].pTextureFilename != nullptr) size += std::strlen(records[i].pTextureFilename) + 1;
  }
  if (size > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  ComPtr<IGxBuffer> buffer;
  if (HRESULT hr = GxCreateBuffer(static_cast<DWORD>(size), buffer.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  auto* materials = static_cast<GxMaterial*>(buffer->GetData());
  char* names = reinterpret_cast<char*>(materials + count);
  for (DWORD i = 0; i < count; ++i) {
    materials[i] = records[i];
    if (records[i].pTextureFilename != nullptr) {
      const size_t length = std::strlen(records[i].pTextureFilename) + 1;
      std::memcpy(names, records[i].pTextureFilename, length);
      // Each copy points at its own name inside this buffer, so the result no longer depends on
      // the records' strings; a null name stays null through the record copy.
      materials[i].pTextureFilename = names;
      names += length;
    }
  }
  *out = std::move(buffer);
  return S_OK;
}

HRESULT MaterialsFromRecords(const std::vector<MaterialRecord>& materials, ComPtr<IGxBuffer>* out) {
  std::vector<GxMaterial> records(materials.size());
  for (size_t i = 0; i < materials.size(); ++i) {
    records[i].MatD3D = materials[i].material;
    // These pointers only need to live until MakeMaterialsBuffer has copied the text into the new
    // buffer.
    records[i].pTextureFilename = materials[i].hasTexture ? const_cast<char*>(materials[i].texture.c_str()) : nullptr;
  }
  return MakeMaterialsBuffer(records.data(), static_cast<DWORD>(records.size()), out);
}

// The records copied from a and b still point at names inside a and b, so both must stay alive
// until MakeMaterialsBuffer has copied the text; a null buffer adds no records.
HRESULT ConcatenateMaterials(IGxBuffer* a, DWORD countA, IGxBuffer* b, DWORD countB, ComPtr<IGxBuffer>* out) {
  std::vector<GxMaterial> records;
  records.reserve(size_t{countA} + countB);
  if (a != nullptr) {
    const auto* first = static_cast<const GxMaterial*>(a->GetData());
    records.insert(records.end(), first, first + countA);
  }
  if (b != nullptr) {
    const auto* first = static_cast<const GxMaterial*>(b->GetData());
    records.insert(records.end(), first, first + countB);
  }
  return MakeMaterialsBuffer(records.data(), static_cast<DWORD>(records.size()), out);
}

}  // namespace xfile_mesh
