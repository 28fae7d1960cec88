// Reading one Mesh data object and its children into working records. Every
// count and index from the file is checked against the data it came with.
#include <clocale>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "com_ptr.h"
#include "dxfile.h"
#include "gfx/mesh/vertex_layout.h"
#include "gfx/mesh/xfile_mesh_records.h"
#include "gfx/mesh/xfile_templates.h"

namespace xfile_mesh {
namespace {

// Numbers in X data use "." whatever the process locale says: the numeric
// category is "C" while a mesh is read, and put back afterwards.
class NumericLocaleGuard {
 public:
  // The locale is switched only when the current numeric locale is not already "C"; if the switch
  // fails, switched_ stays false and the destructor does nothing.
  NumericLocaleGuard() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current != nullptr && std::strcmp(current, "C") != 0) {
      // The name is copied into a std::string because the pointer setlocale returns may be
      // overwritten by the next setlocale call.
      saved_ = current;
      switched_ = std::setlocale(LC_NUMERIC, "C") != nullptr;
    }
  }
  ~NumericLocaleGuard() {
    if (switched_) std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  NumericLocaleGuard(const NumericLocaleGuard&) = delete;
  NumericLocaleGuard& operator=(const NumericLocaleGuard&) = delete;

 private:
  std::string saved_;
  bool switched_ = false;
};

// Bounds-checked reads from an object's data.
class DataReader {
 public:
  DataReader(const void* data, DWORD size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}
  // Comparing against the remaining bytes cannot wrap around: at_ never exceeds size_, and a
  // 64-bit `bytes` is compared without truncation.
  bool Has(uint64_t bytes) const { return bytes <= size_ - at_; }
  bool Dword(DWORD* v) { return Copy(v, 4); }
  bool Float(float* v) { return Copy(v, 4); }
  bool Vector(GxVector3* v) { return Copy(&v->x, 4) && Copy(&v->y, 4) && Copy(&v->z, 4); }
  // Material reads string members this way: the data holds a pointer, and only the pointer value
  // is copied, not the text.
  bool Pointer(const char** v) { return Copy(v, sizeof(*v)); }
  bool Skip(uint64_t bytes) {
    if (!Has(bytes)) return false;
    // The cast is exact because Has has just proved `bytes` fits in what remains of a DWORD-sized
    // buffer.
    at_ += static_cast<DWORD>(bytes);
    return true;
  }
  DWORD Offset() const { return at_; }
  bool AtEnd() const { return at_ == size_; }
  const uint8_t* Here() const { return p_ + at_; }

 private:
  bool Copy(void* out, DWORD bytes) {
    if (!Has(bytes)) return false;
    std::memcpy(out, p_ + at_, bytes);
    at_ += bytes;
    return true;
  }
  const uint8_t* p_;
  DWORD size_;
  DWORD at_ = 0;
};

HRESULT DataOf(IDirectXFileData* object, DataReader* reader) {
  DWORD size = 0;
  void* data = nullptr;
  // With no member name the whole object's data is returned; the reader points into it rather than
  // copying, which is why records hold the objects they point into.
  if (HRESULT hr = object->GetData(nullptr, &size, &data); FAILED(hr)) return hr;
  *reader = DataReader(data, size);
  return S_OK;
}

// The next child that is a data object, a reference resolved when `resolve`;
// S_FALSE when there are no more.
HRESULT NextChild(IDirectXFileData* parent, bool resolve, ComPtr<IDirectXFileData>* child) {
  // Children that are neither data objects nor, with `resolve`, references are skipped. Any
  // failure of GetNextObject ends the walk as S_FALSE, while a failed Resolve is returned as it
  // is.
  for (;;) {
    ComPtr<IDirectXFileObject> object;
    if (FAILED(parent->GetNextObject(object.ReleaseAndGetAddressOf()))) return S_FALSE;
    if (SUCCEEDED(object->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(child->ReleaseAndGetAddressOf())))) {
      return S_OK;
    }
    if (!resolve) continue;
    ComPtr<IDirectXFileDataReference> ref;
    if (SUCCEEDED(object->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(ref.ReleaseAndGetAddressOf())))) {
      return ref->Resolve(child->ReleaseAndGetAddressOf());
    }
  }
}

// A type that cannot be read counts as no match, so callers skip that child.
bool TypeIs(IDirectXFileData* object, const GUID& id) {
  const GUID* type = nullptr;
  return SUCCEEDED(object->GetType(&type)) && type != nullptr && IsEqualGUID(*type, id);
}

// memcpy keeps the read valid at any alignment of the parser's data.
DWORD DwordAt(const uint8_t* at) {
  DWORD v;
  std::memcpy(&v, at, 4);
  return v;
}

class MeshReader {
 public:
  MeshReader(MeshRecords& r) : r_(r) {}

  HRESULT Read(IDirectXFileData* mesh);

 private:
  HRESULT Geometry(DataReader& data);
  HRESULT TextureCoords(IDirectXFileData* child);
  HRESULT VertexColors(IDirectXFileData* child);
  HRESULT Normals(IDirectXFileData* child);
  HRESULT Duplicates(IDirectXFileData* child);
  HRESULT Adjacency(IDirectXFileData* child);
  HRESULT MaterialList(IDirectXFileData* child);
  HRESULT Material(IDirectXFileData* child, MaterialRecord* out);
  HRESULT FvfData(IDirectXFileData* child);
  HRESULT VertexFormat();

  MeshRecords& r_;
  // The Mesh's faces, checked when read: each a count of at least 3, then its indices.
  const uint8_t* faces_ = nullptr;
  // Both are set by Geometry before any child is read; Normals and MaterialList walk faces_ in
  // step with their own per-face data and take faceCount_ as its length.
  DWORD faceCount_ = 0;
};

HRESULT MeshReader::Read(IDirectXFileData* mesh) {
  // The Mesh object is held first so that `positions`, which points into its data, stays valid
  // after reading.
  r_.held.push_back(ComPtr<IDirectXFileData>::Share(mesh));
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(mesh, &data); FAILED(hr)) return hr;
  // Anything but S_OK stops here, GXERR_EMPTY_MESH included, because every child handler relies on
  // the vertex count, faces and triangles that Geometry sets.
  if (HRESULT hr = Geometry(data); hr != S_OK) return hr;
  ComPtr<IDirectXFileData> child;
  while (NextChild(mesh, false, &child) == S_OK) {
    HRESULT hr = S_OK;
    if (TypeIs(child.Get(), kTidMeshTextureCoords)) {
      hr = TextureCoords(child.Get());
    } else if (TypeIs(child.Get(), kTidMeshVertexColors)) {
      hr = VertexColors(child.Get());
    } else if (TypeIs(child.Get(), kTidMeshNormals)) {
      hr = Normals(child.Get());
    } else if (TypeIs(child.Get(), kTidVertexDuplicationIndices)) {
      hr = Duplicates(child.Get());
    } else if (TypeIs(child.Get(), kTidFaceAdjacency)) {
      hr = Adjacency(child.Get());
    } else if (TypeIs(child.Get(), kTidMeshMaterialList)) {
      hr = MaterialList(child.Get());
    } else if (TypeIs(child.Get(), kTidFVFData)) {
      hr = FvfData(child.Get());
    }
    if (FAILED(hr)) return hr;
  }
  return VertexFormat();
}

HRESULT MeshReader::Geometry(DataReader& data) {
  DWORD nVertices = 0;
  if (!data.Dword(&nVertices)) return E_FAIL;
  // The extra 4 bytes cover nFaces, which is why the Skip and the Dword read just below need no
  // check.
  if (!data.Has(uint64_t{nVertices} * 12 + 4)) return E_FAIL;
  const uint8_t* vertexData = data.Here();
  data.Skip(uint64_t{nVertices} * 12);
  DWORD nFaces = 0;
  data.Dword(&nFaces);
  if (nVertices == 0 || nFaces == 0) return GXERR_EMPTY_MESH;
  // Each face takes at least its 4-byte count, so an nFaces the data cannot hold is rejected
  // before looping.
  if (!data.Has(uint64_t{nFaces} * 4)) return E_FAIL;
  const uint8_t* faces = data.Here();
  uint64_t triangles = 0;
  for (DWORD f = 0; f < nFaces; ++f) {
    DWORD n = 0;
    // This first pass checks only the layout, a count of at least 3 and room for its indices; a
    // face of n corners adds n - 2 triangles, so a quad adds 2.
    if (!data.Dword(&n) || n < 3) return E_FAIL;
    if (!data.Skip(uint64_t{n} * 4)) return E_FAIL;
    triangles += n - 2;
  }
  // Bytes left after the last face make the whole object invalid.
  if (!data.AtEnd()) return E_FAIL;
  r_.fileVertices = nVertices;
  r_.positions = vertexData;
  faces_ = faces;
  faceCount_ = nFaces;

  // Fan triangulation, straight from the faces.
  r_.triangles.resize(static_cast<size_t>(triangles) * 3);
  // The second pass trusts the layout checked above but checks every index against nVertices; a
  // quad i0 i1 i2 i3 becomes (i0, i1, i2) and (i0, i2, i3).
  DWORD* out = r_.triangles.data();
  const uint8_t* face = faces;
  for (DWORD f = 0; f < nFaces; ++f) {
    const DWORD n = DwordAt(face);
    const uint8_t* indices = face + 4;
    const DWORD i0 = DwordAt(indices);
    if (i0 >= nVertices) return E_FAIL;
    DWORD previous = DwordAt(indices + 4);
    if (previous >= nVertices) return E_FAIL;
    for (DWORD k = 2; k < n; ++k) {
      const DWORD next = DwordAt(indices + 4 * k);
      if (next >= nVertices) return E_FAIL;
      out[0] = i0;
      out[1] = previous;
      out[2] = next;
      out += 3;
      previous = next;
    }
    // Advance past the count and its n indices to the next face.
    face = indices + 4 * size_t{n};
  }
  return S_OK;
}

HRESULT MeshReader::TextureCoords(IDirectXFileData* child) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(child, &data); FAILED(hr)) return hr;
  DWORD n = 0;
  // There must be exactly one u, v pair of two floats (8 bytes) per file vertex; bytes after them
  // are not checked.
  if (!data.Dword(&n) || n != r_.fileVertices || !data.Has(uint64_t{n} * 8)) return E_FAIL;
  // Held because texCoords points into this child's data.
  r_.held.push_back(ComPtr<IDirectXFileData>::Share(child));
  r_.texCoords = data.Here();
  r_.hasTexCoords = true;
  return S_OK;
}

// A channel that is not a number counts as 0 (converting it would be undefined).
float Quantized(float value) {
  // Inside (0, 1) a value rounds to the nearest multiple of 1/255: 0.5 gives int(128.0) = 128, so
  // 128/255.
  if (value >= 1.0f) return 1.0f;
  if (!(value > 0.0f)) return 0.0f;
  return static_cast<float>(static_cast<int>(value * 255.0f + 0.5f)) / 255.0f;
}

HRESULT MeshReader::VertexColors(IDirectXFileData* child) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(child, &data); FAILED(hr)) return hr;
  DWORD n = 0;
  // Each entry is a DWORD index and four floats, 20 bytes, so after this check the unchecked reads
  // in the loop cannot fail.
  if (!data.Dword(&n) || !data.Has(uint64_t{n} * 20)) return E_FAIL;
  // Vertices without an entry keep the default colour, also under a later block.
  if (r_.colors.empty()) r_.colors.resize(r_.fileVertices);
  for (DWORD i = 0; i < n; ++i) {
    DWORD index = 0;
    float rgba[4];
    data.Dword(&index);
    for (float& c : rgba) data.Float(&c);
    // Entries may name vertices in any order, and a repeated index keeps the colour of its last
    // entry.
    if (index >= r_.fileVertices) return E_FAIL;
    for (int c = 0; c < 4; ++c) r_.colors[index].rgba[c] = Quantized(rgba[c]);
  }
  r_.hasColors = true;
  return S_OK;
}

HRESULT MeshReader::Normals(IDirectXFileData* child) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(child, &data); FAILED(hr)) return hr;
  DWORD nNormals = 0;
  // Twelve bytes per normal vector.
  if (!data.Dword(&nNormals) || !data.Has(uint64_t{nNormals} * 12)) return E_FAIL;
  const uint8_t* normals = data.Here();
  data.Skip(uint64_t{nNormals} * 12);
  DWORD nFaceNormals = 0;
  // There must be one normal face per Mesh face, not per triangle.
  if (!data.Dword(&nFaceNormals) || nFaceNormals != faceCount_) return E_FAIL;
  const uint8_t* normalFaces = data.Here();
  // Face by face beside the Mesh's faces: as many indices, each a normal.
  const uint8_t* face = faces_;
  for (DWORD f = 0; f < nFaceNormals; ++f) {
    const DWORD meshCount = DwordAt(face);
    face += 4 + 4 * size_t{meshCount};
    DWORD n = 0;
    // Each normal face must have as many corners as the Mesh face at the same position, so corner
    // k of a face has both a vertex index and a normal index.
    if (!data.Dword(&n) || n < 3 || n != meshCount || !data.Has(uint64_t{n} * 4)) return E_FAIL;
    const uint8_t* indices = data.Here();
    data.Skip(uint64_t{n} * 4);
    for (DWORD k = 0; k < n; ++k) {
      // Every normal index must name one of the nNormals vectors.
      if (DwordAt(indices + 4 * k) >= nNormals) return E_FAIL;
    }
  }
  // Held only after every check has passed, since normals and normalFaces point into this child's
  // data.
  r_.held.push_back(ComPtr<IDirectXFileData>::Share(child));
  r_.normals = normals;
  r_.normalFaces = normalFaces;
  r_.hasNormals = true;
  return S_OK;
}

HRESULT MeshReader::Duplicates(IDirectXFileData* child) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(child, &data); FAILED(hr)) return hr;
  DWORD nIndices = 0, nOriginal = 0;
  if (!data.Dword(&nIndices) || !data.Dword(&nOriginal)) return E_FAIL;
  // A count that does not match the Mesh's vertices is reported as an invalid call, unlike the
  // E_FAIL used for short data.
  if (nIndices != r_.fileVertices || nOriginal > nIndices) return D3DERR_INVALIDCALL;
  if (!data.Has(uint64_t{nIndices} * 4)) return E_FAIL;
  // A second block replaces the first: start again from single-vertex rings.
  std::vector<DWORD>& reps = r_.representatives;
  std::vector<DWORD>& ring = r_.ringNext;
  reps.resize(nIndices);
  ring.resize(nIndices);
  // Every vertex starts as its own representative in a ring of one.
  for (DWORD i = 0; i < nIndices; ++i) reps[i] = ring[i] = i;
  for (DWORD i = 0; i < nIndices; ++i) {
    DWORD rep = 0;
    data.Dword(&rep);
    if (rep >= r_.fileVertices) return E_FAIL;
    reps[i] = rep;
    // Vertex i is spliced into its representative's ring right after the representative: with reps
    // 0, 0, 0 the ring is 0→1→0 after i = 1 and 0→2→1→0 after i = 2.
    if (rep != i) {
      ring[i] = ring[rep];
      ring[rep] = i;
    }
  }
  for (DWORD i = 0; i < nIndices; ++i) {
    // Each representative must be its own representative, so rings are one level deep; reps 0, 0,
    // 1 fail because vertex 2 points at 1, whose representative is 0.
    if (reps[reps[i]] != reps[i]) return D3DERR_INVALIDCALL;
  }
  r_.hasDuplicates = true;
  return S_OK;
}

HRESULT MeshReader::Adjacency(IDirectXFileData* child) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(child, &data); FAILED(hr)) return hr;
  DWORD n = 0;
  if (!data.Dword(&n)) return E_FAIL;
  // The count is in fan triangles made by Geometry, not in file faces: three entries per triangle.
  const size_t triangles = r_.TriangleCount();
  if (uint64_t{n} != uint64_t{triangles} * 3) return D3DERR_INVALIDCALL;
  if (!data.Has(uint64_t{n} * 4)) return E_FAIL;
  std::vector<DWORD> adjacency(n);
  for (DWORD& a : adjacency) {
    // The Has check above covers all n reads.
    data.Dword(&a);
    // A neighbour that does not exist would be read out of bounds when faces are renumbered.
    if (a != kNoIndex && a >= triangles) return E_FAIL;
  }
  r_.adjacency = std::move(adjacency);
  r_.hasAdjacency = true;
  return S_OK;
}

HRESULT MeshReader::Material(IDirectXFileData* object, MaterialRecord* out) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(object, &data); FAILED(hr)) return hr;
  float c[11];  // faceColor rgba, power, specularColor rgb, emissiveColor rgb
  for (float& v : c) {
    if (!data.Float(&v)) return E_FAIL;
  }
  D3DMATERIAL8& m = out->material;
  // Face colour becomes diffuse, alpha included; specular and emissive get alpha 1, and ambient is
  // black because the template carries none.
  m.Diffuse = {c[0], c[1], c[2], c[3]};
  m.Power = c[4];
  m.Specular = {c[5], c[6], c[7], 1.0f};
  m.Emissive = {c[8], c[9], c[10], 1.0f};
  m.Ambient = {0, 0, 0, 1.0f};
  ComPtr<IDirectXFileData> child;
  for (;;) {
    // References are resolved here, so a TextureFilename given by reference counts too; a later
    // one replaces an earlier one, and a null string clears hasTexture.
    const HRESULT hr = NextChild(object, true, &child);
    if (hr == S_FALSE) break;
    if (FAILED(hr)) return hr;
    if (!TypeIs(child.Get(), kTidTextureFilename)) continue;
    DataReader name(nullptr, 0);
    if (HRESULT nhr = DataOf(child.Get(), &name); FAILED(nhr)) return nhr;
    const char* text = nullptr;
    // The string member is stored in the data as a pointer, so a pointer-sized read yields the
    // text.
    if (!name.Pointer(&text)) return E_FAIL;
    out->hasTexture = text != nullptr;
    out->texture = text != nullptr ? text : "";
  }
  return S_OK;
}

HRESULT MeshReader::MaterialList(IDirectXFileData* child) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(child, &data); FAILED(hr)) return hr;
  DWORD nMaterials = 0, nFaceIndexes = 0;
  // The face indices are bounds-checked as a whole here, so the reads in the loop stay within
  // them.
  if (!data.Dword(&nMaterials) || !data.Dword(&nFaceIndexes) || !data.Has(uint64_t{nFaceIndexes} * 4)) return E_FAIL;
  // With no materials the list is ignored, and attributes and materials keep what they held.
  if (nMaterials == 0) return S_OK;
  // Every triangle of a face takes the face's material; faces past the list take 0.
  std::vector<DWORD> materialOfTriangle(r_.TriangleCount(), 0);
  const uint8_t* face = faces_;
  size_t triangle = 0;
  for (DWORD f = 0; f < nFaceIndexes; ++f) {
    DWORD material = 0;
    data.Dword(&material);
    if (material >= nMaterials) return E_FAIL;
    // Indices past the Mesh's faces are still range-checked but assign nothing.
    if (f >= faceCount_) continue;
    const DWORD n = DwordAt(face);
    face += 4 + 4 * size_t{n};
    // j + 2 < n runs n - 2 times, once per fan triangle of the face and in the order Geometry made
    // them; a quad fills two entries.
    for (DWORD j = 0; j + 2 < n; ++j) materialOfTriangle[triangle++] = material;
  }
  std::vector<MaterialRecord> materials;
  ComPtr<IDirectXFileData> object;
  for (;;) {
    const HRESULT hr = NextChild(child, true, &object);
    if (hr == S_FALSE) break;
    if (FAILED(hr)) return hr;
    // Only Material children count, and their number must equal nMaterials exactly.
    if (!TypeIs(object.Get(), kTidMaterial)) continue;
    MaterialRecord record;
    if (HRESULT mhr = Material(object.Get(), &record); FAILED(mhr)) return mhr;
    materials.push_back(std::move(record));
  }
  if (materials.size() != nMaterials) return E_FAIL;
  // Results are stored only once everything is checked, so a failed list leaves the records
  // unchanged.
  r_.attributes = std::move(materialOfTriangle);
  r_.materials = std::move(materials);
  return S_OK;
}

HRESULT MeshReader::FvfData(IDirectXFileData* child) {
  DataReader data(nullptr, 0);
  if (HRESULT hr = DataOf(child, &data); FAILED(hr)) return hr;
  DWORD fvf = 0, nDWords = 0;
  if (!data.Dword(&fvf) || !data.Dword(&nDWords) || !data.Has(uint64_t{nDWords} * 4)) return E_FAIL;
  // A format without a position still places its vertices by the Mesh's positions.
  if ((fvf & D3DFVF_POSITION_MASK) == 0) fvf |= D3DFVF_XYZ;
  const VertexLayout layout = DecodeVertexLayout(fvf);
  // fileVertices is never 0 here because Geometry stops the read on an empty mesh before any child
  // is seen. nDWords 24 over 4 vertices gives 24 * 4 / 4 = 24 bytes per vertex, and any remainder
  // is dropped; the vertexSize < 12 test keeps the subtraction below from wrapping.
  const DWORD blockSize = static_cast<DWORD>(uint64_t{nDWords} * 4 / r_.fileVertices);
  // Each vertex's block holds the format's elements after the position.
  if (layout.vertexSize < 12 || blockSize < layout.vertexSize - 12) return E_FAIL;
  // Unlike positions and normals, this data is copied, so the child need not be held.
  r_.fvfData.assign(data.Here(), data.Here() + uint64_t{nDWords} * 4);
  r_.fvfDataFvf = fvf;
  r_.fvfBlockSize = blockSize;
  r_.hasFvfData = true;
  return S_OK;
}

HRESULT MeshReader::VertexFormat() {
  DWORD fvf = r_.hasFvfData ? r_.fvfDataFvf : D3DFVF_XYZ;
  if (r_.hasNormals) fvf |= D3DFVF_NORMAL;
  if (r_.hasColors) fvf |= D3DFVF_DIFFUSE;
  if (r_.hasTexCoords) {
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The mesh's own texture coordinates take set 0, so FVFData may bring at most 7 sets.
    if (sets >= 8) return D3DERR_INVALIDCALL;
    // Set 0 becomes two floats; the FVFData's sets and their size codes move up by one.
    const DWORD sizeCodes = (fvf >> 16) & 0xFFFF;
    // Size codes take two bits per set in the high word, and shifting them left by 2 gives set 0
    // code 0, two floats. For one FVFData set with code 1 (three floats), sets goes from 1 to 2
    // and the codes from 1 to 4, so that set, now set 1, keeps its three floats.
    fvf = (fvf & 0xFFFF & ~D3DFVF_TEXCOUNT_MASK) | ((sets + 1) << D3DFVF_TEXCOUNT_SHIFT) | ((sizeCodes << 2) << 16);
  }
  r_.fvf = fvf;
  return S_OK;
}

}  // namespace

HRESULT ReadMeshObject(IDirectXFileData* data, MeshRecords* records) {
  // The guard is declared outside the try, so the locale is restored on every return and on any
  // exception.
  NumericLocaleGuard locale;
  try {
    MeshReader reader(*records);
    return reader.Read(data);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace xfile_mesh
