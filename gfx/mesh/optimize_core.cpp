#include "gfx/mesh/optimize_core.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "gfx/mesh/face_nodes.h"
#include "gfx/mesh/face_reorder.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

// Flags as the core runs them, or D3DERR_INVALIDCALL. Every refusal comes
// before anything is changed.
HRESULT EffectiveFlags(const OptimizeInput& in, DWORD* effective) {
  DWORD flags = in.flags;
  if (flags == 0 || (flags & 0x00FFEFFFu) || (in.adjacencyOut && !in.adjacencyIn)) return D3DERR_INVALIDCALL;
  flags |= GX_MESHOPT_COMPACT;
  if (flags & (GX_MESHOPT_VERTEXCACHE | GX_MESHOPT_STRIPREORDER)) flags |= GX_MESHOPT_ATTRIBUTESORT;
  // Without cache information strips are the best there is.
  if ((flags & GX_MESHOPT_VERTEXCACHE) && in.cacheSize == 0)
    flags = (flags & ~GX_MESHOPT_VERTEXCACHE) | GX_MESHOPT_STRIPREORDER;
  const DWORD reorder = flags & (GX_MESHOPT_VERTEXCACHE | GX_MESHOPT_STRIPREORDER);
  if (reorder == (GX_MESHOPT_VERTEXCACHE | GX_MESHOPT_STRIPREORDER)) return D3DERR_INVALIDCALL;
  if (reorder && !in.adjacencyIn) return D3DERR_INVALIDCALL;
  *effective = flags;
  return S_OK;
}

// Every index names a vertex (removed faces aside) and every neighbour a face.
// Written without early exits so that the loops vectorise.
HRESULT CheckInput(const OptimizeInput& in) {
  const size_t faces = in.indices.size() / 3;
  const DWORD* indices = in.indices.data();
  const DWORD vertexCount = in.vertexCount;
  DWORD outside = 0;
  for (size_t f = 0; f < faces; ++f) {
    const DWORD* v = indices + f * 3;
    const DWORD largest = std::max(v[0], std::max(v[1], v[2]));
    outside |= static_cast<DWORD>(v[0] != kNone) & static_cast<DWORD>(largest >= vertexCount);
  }
  if (outside) return GXERR_INVALID_MESH;
  if (in.adjacencyIn) {
    // kNone + 1 wraps to 0: "none" always passes; the largest entry decides.
    // Blocks of a fixed length, which the compiler turns into vector code.
    constexpr size_t kBlock = 16;
    const size_t entries = faces * 3;
    DWORD largest = 0;
    size_t i = 0;
    for (; i + kBlock <= entries; i += kBlock)
      for (size_t j = 0; j < kBlock; ++j) largest = std::max(largest, in.adjacencyIn[i + j] + 1u);
    for (; i < entries; ++i) largest = std::max(largest, in.adjacencyIn[i] + 1u);
    if (largest > faces) return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

// Gives every attribute group its own vertices: a vertex used by faces of
// several ids keeps the first id and gets one duplicate per further id.
// `source` receives, per duplicate, the vertex it copies.
HRESULT SplitVertices(WorkingVector<DWORD>& indices, const DWORD* attributes, DWORD vertexCount, bool ignoreVerts,
                      WorkingVector<DWORD>* source) {
  const size_t faces = indices.size() / 3;
  // One id everywhere (the common case): no vertex is ever shared between ids.
  bool oneId = true;
  for (size_t f = 1; oneId && f < faces; ++f) oneId = attributes[f] == attributes[0];
  if (oneId) return S_OK;
  WorkingVector<DWORD> owner(vertexCount, kNone);
  WorkingVector<BYTE> owned(vertexCount, 0);
  WorkingVector<DWORD> chain(vertexCount, kNone);  // next duplicate of a vertex, by vertex number
  WorkingVector<DWORD> duplicateId;
  chain.reserve(size_t{vertexCount} + 256);
  source->reserve(256);
  duplicateId.reserve(256);
  for (size_t f = 0; f < faces; ++f) {
    if (indices[f * 3] == kNone) continue;
    const DWORD id = attributes[f];
    for (size_t k = 0; k < 3; ++k) {
      const DWORD v = indices[f * 3 + k];
      if (!owned[v]) {
        owned[v] = 1;
        owner[v] = id;
        continue;
      }
      if (owner[v] == id) continue;
      DWORD w = chain[v];
      while (w != kNone && duplicateId[w - vertexCount] != id) w = chain[w];
      if (w == kNone) {
        if (ignoreVerts) return GXERR_CANNOT_ATTRIBUTE_SORT;
        w = vertexCount + static_cast<DWORD>(source->size());
        source->push_back(v);
        duplicateId.push_back(id);
        chain.push_back(chain[v]);
        chain[v] = w;
      }
      indices[f * 3 + k] = w;
    }
  }
  return S_OK;
}

struct Sorted {
  WorkingVector<DWORD> faceOrder;  // sorted position -> face index before
  WorkingVector<DWORD> vertexMap;  // vertex (with duplicates) -> new number, kNone when dropped
  DWORD vertexCount = 0;
  std::vector<GxAttributeRange> table;
};

// The faces that are not removed, in their order.
WorkingVector<DWORD> KeptFaces(const WorkingVector<DWORD>& indices) {
  const DWORD faces = static_cast<DWORD>(indices.size() / 3);
  WorkingVector<DWORD> kept;
  kept.reserve(faces);
  for (DWORD f = 0; f < faces; ++f)
    if (indices[size_t{f} * 3] != kNone) kept.push_back(f);
  return kept;
}

// Numbers the vertices that the kept faces use in their order; returns how many.
DWORD NumberUsedVertices(const WorkingVector<DWORD>& indices, const WorkingVector<DWORD>& kept,
                         WorkingVector<DWORD>& vertexMap) {
  for (DWORD f : kept)
    for (size_t k = 0; k < 3; ++k) vertexMap[indices[size_t{f} * 3 + k]] = 0;
  DWORD next = 0;
  for (DWORD& v : vertexMap)
    if (v != kNone) v = next++;
  return next;
}

// Compaction and, with `sort`, the attribute sort.
HRESULT CompactAndSort(const WorkingVector<DWORD>& indices, const DWORD* attributes, DWORD totalVertices,
                       DWORD originalVertices, bool sort, bool ignoreVerts,
                       const std::vector<GxAttributeRange>* oldTable, Sorted* out) {
  WorkingVector<DWORD> kept = KeptFaces(indices);
  out->vertexMap.assign(totalVertices, kNone);

  if (!sort) {
    out->faceOrder = std::move(kept);
    if (ignoreVerts) {
      for (DWORD v = 0; v < originalVertices; ++v) out->vertexMap[v] = v;
      out->vertexCount = originalVertices;
      return S_OK;
    }
    out->vertexCount = NumberUsedVertices(indices, out->faceOrder, out->vertexMap);
    return S_OK;
  }

  // a. The ids, in table order or ascending.
  WorkingVector<DWORD> ids;
  const bool keepTable = ignoreVerts && oldTable;
  if (keepTable) {
    for (const GxAttributeRange& r : *oldTable) ids.push_back(r.AttribId);
  } else {
    // Meshes hold few ids, usually in runs: a sorted list that a run skips.
    DWORD last = kNone;
    for (DWORD f : kept) {
      const DWORD id = attributes[f];
      if (id == last && !ids.empty()) continue;
      last = id;
      const auto at = std::lower_bound(ids.begin(), ids.end(), id);
      if (at == ids.end() || *at != id) ids.insert(at, id);
    }
  }
  // One group (the common case): the faces keep their order and the vertices
  // are numbered as plain compaction numbers them.
  if (ids.size() == 1 && !ignoreVerts) {
    out->vertexCount = NumberUsedVertices(indices, kept, out->vertexMap);
    out->table = {{ids[0], 0, static_cast<DWORD>(kept.size()), 0, out->vertexCount}};
    out->faceOrder = std::move(kept);
    return S_OK;
  }
  std::unordered_map<DWORD, DWORD> groupOf;
  for (DWORD g = 0; g < ids.size(); ++g) groupOf.emplace(ids[g], g);
  // b. Faces and vertices per group; a vertex belongs to its first face's group.
  const size_t groups = ids.size();
  WorkingVector<DWORD> faceCount(groups, 0), vertexCount(groups, 0);
  WorkingVector<DWORD> vertexGroup(totalVertices, kNone);
  WorkingVector<DWORD> faceGroup(kept.size());
  DWORD lastId = kNone, lastGroup = kNone;
  for (size_t i = 0; i < kept.size(); ++i) {
    const DWORD id = attributes[kept[i]];
    if (id != lastId || lastGroup == kNone) {
      const auto it = groupOf.find(id);
      if (it == groupOf.end()) return GXERR_CANNOT_ATTRIBUTE_SORT;  // an id the kept table has no entry for
      lastId = id;
      lastGroup = it->second;
    }
    const DWORD g = lastGroup;
    faceGroup[i] = g;
    ++faceCount[g];
    for (size_t k = 0; k < 3; ++k) {
      const DWORD v = indices[size_t{kept[i]} * 3 + k];
      if (vertexGroup[v] == kNone) {
        vertexGroup[v] = g;
        ++vertexCount[g];
      }
    }
  }
  // c. The table.
  out->table.resize(groups);
  DWORD faceStart = 0, vertexStart = 0;
  for (size_t g = 0; g < groups; ++g) {
    out->table[g] = {ids[g], faceStart, faceCount[g], vertexStart, vertexCount[g]};
    if (keepTable) {
      out->table[g].VertexStart = (*oldTable)[g].VertexStart;
      out->table[g].VertexCount = (*oldTable)[g].VertexCount;
    }
    faceStart += faceCount[g];
    vertexStart += vertexCount[g];
  }
  // d. Faces group by group, in their order inside a group.
  WorkingVector<DWORD> nextFace(groups);
  for (size_t g = 0; g < groups; ++g) nextFace[g] = out->table[g].FaceStart;
  out->faceOrder.assign(kept.size(), kNone);
  for (size_t i = 0; i < kept.size(); ++i) out->faceOrder[nextFace[faceGroup[i]]++] = kept[i];
  // e. Vertices.
  if (ignoreVerts) {
    for (DWORD v = 0; v < totalVertices; ++v) {
      const DWORD g = vertexGroup[v];
      if (g != kNone) {
        const GxAttributeRange& r = out->table[g];
        if (v < r.VertexStart || v - r.VertexStart >= r.VertexCount) return GXERR_CANNOT_ATTRIBUTE_SORT;
      }
    }
    for (DWORD v = 0; v < originalVertices; ++v) out->vertexMap[v] = v;
    out->vertexCount = originalVertices;
  } else {
    WorkingVector<DWORD> nextVertex(groups);
    for (size_t g = 0; g < groups; ++g) nextVertex[g] = out->table[g].VertexStart;
    for (DWORD v = 0; v < totalVertices; ++v)
      if (vertexGroup[v] != kNone) out->vertexMap[v] = nextVertex[vertexGroup[v]]++;
    out->vertexCount = vertexStart;
  }
  return S_OK;
}

// Reorders the faces inside each range of `table` by the walk `flags` ask
// for. `faces` counts the faces before compaction; `indices` are the sorted
// faces, which the reordered ones replace;
// `faceOrder` (sorted position -> face before) becomes the new order, and
// vertices are renumbered by first use unless `ignoreVerts`.
void ReorderFaces(const OptimizeInput& in, DWORD flags, DWORD faces, const std::vector<GxAttributeRange>& table,
                  bool sameFaces, DWORD vertexCount, WorkingVector<DWORD>& indices, WorkingVector<DWORD>& faceOrder,
                  WorkingVector<DWORD>& vertexMap) {
  const DWORD keptFaces = static_cast<DWORD>(faceOrder.size());
  std::vector<FaceRange> ranges;
  for (const GxAttributeRange& r : table) ranges.push_back({r.FaceStart, r.FaceCount});
  FaceNodes nodes;
  {
    // The caller's adjacency names faces as they were: it is read through the
    // maps only when sorting moved faces.
    WorkingVector<DWORD> originalToSorted;
    if (!sameFaces) {
      originalToSorted.assign(faces, kNone);
      for (DWORD s = 0; s < keptFaces; ++s) originalToSorted[faceOrder[s]] = s;
    }
    const FaceNodeSource source{indices.data(), keptFaces, sameFaces ? nullptr : faceOrder.data(),
                                sameFaces ? nullptr : originalToSorted.data(), in.adjacencyIn};
    nodes = BuildFaceNodes(source, ranges.data(), ranges.size());
  }
  // The nodes hold the faces now: the walk writes the new faces over the
  // sorted ones, and the new order over an identity order.
  WorkingVector<DWORD> sequence;
  if (sameFaces) sequence = std::move(faceOrder);
  else sequence.resize(keptFaces);
  // Vertices by first use, unless they keep their numbers.
  const bool renumber = !(flags & GX_MESHOPT_IGNOREVERTS);
  WorkingVector<DWORD> firstUse;
  if (renumber) firstUse.assign(vertexCount, kNone);
  PlacedFaces placed{sequence.data(), indices.data(), renumber ? firstUse.data() : nullptr};
  if (flags & GX_MESHOPT_VERTEXCACHE)
    VertexCacheOrder(nodes, vertexCount, ranges, in.cacheSize, in.cacheMagic, placed);
  else
    StripOrder(nodes, ranges, placed);
  if (!sameFaces) {
    for (DWORD& s : sequence) s = faceOrder[s];
  }
  faceOrder = std::move(sequence);
  if (!renumber) return;
  for (DWORD& v : vertexMap)
    if (v != kNone) v = firstUse[v];
}

}  // namespace

HRESULT OptimizeCore(OptimizeInput& in, OptimizeResult* out) {
  DWORD flags = 0;
  HRESULT hr = EffectiveFlags(in, &flags);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = CheckInput(in))) return hr;
  const bool ignoreVerts = flags & GX_MESHOPT_IGNOREVERTS;
  const bool sort = flags & GX_MESHOPT_ATTRIBUTESORT;
  const DWORD faces = static_cast<DWORD>(in.indices.size() / 3);
  try {
    // 2. Vertex split.
    WorkingVector<DWORD>& indices = in.indices;  // split in place: the input is the core's to change
    WorkingVector<DWORD> duplicateSource;
    if (sort && FAILED(hr = SplitVertices(indices, in.attributes, in.vertexCount, ignoreVerts, &duplicateSource)))
      return hr;
    const DWORD totalVertices = in.vertexCount + static_cast<DWORD>(duplicateSource.size());
    // 3-5. Compaction and attribute sort.
    Sorted sorted;
    if (FAILED(hr = CompactAndSort(indices, in.attributes, totalVertices, in.vertexCount, sort, ignoreVerts, in.table,
                                   &sorted)))
      return hr;
    // 6. The sorted faces under the new vertex numbers.
    const DWORD keptFaces = static_cast<DWORD>(sorted.faceOrder.size());
    // Often neither map moves anything (nothing removed, one attribute): then
    // the faces are the input's, without a jump to memory per corner.
    bool sameFaces = keptFaces == faces, sameVertices = true;
    for (DWORD s = 0; sameFaces && s < keptFaces; ++s) sameFaces = sorted.faceOrder[s] == s;
    for (DWORD v = 0; sameVertices && v < totalVertices; ++v) sameVertices = sorted.vertexMap[v] == v;
    WorkingVector<DWORD> newIndices;
    if (sameFaces && sameVertices) {
      newIndices = std::move(indices);
    } else {
      newIndices.resize(size_t{keptFaces} * 3);
      for (size_t s = 0; s < keptFaces; ++s)
        for (size_t k = 0; k < 3; ++k)
          newIndices[s * 3 + k] = sorted.vertexMap[indices[size_t{sorted.faceOrder[s]} * 3 + k]];
    }
    WorkingVector<DWORD> faceOrder = std::move(sorted.faceOrder);
    WorkingVector<DWORD> vertexMap = std::move(sorted.vertexMap);

    // 7. Reordering inside each group, then vertices by first use.
    if (flags & (GX_MESHOPT_VERTEXCACHE | GX_MESHOPT_STRIPREORDER))
      ReorderFaces(in, flags, faces, sorted.table, sameFaces, sorted.vertexCount, newIndices, faceOrder, vertexMap);

    // 8-9. What moved.
    out->ignoreVerts = ignoreVerts;
    out->duplicated = !duplicateSource.empty();
    out->vertexCount = sorted.vertexCount;
    out->vertexRemap.assign(totalVertices, kNone);
    for (DWORD v = 0; v < totalVertices; ++v) {
      if (vertexMap[v] == kNone) continue;
      out->vertexRemap[vertexMap[v]] = v < in.vertexCount ? v : duplicateSource[v - in.vertexCount];
    }
    // One group: every kept face has its id, and no list is needed.
    if (sort && sorted.table.size() == 1) {
      out->sharedAttribute = sorted.table[0].AttribId;
    } else {
      out->attributes.resize(keptFaces);
      for (DWORD i = 0; i < keptFaces; ++i) out->attributes[i] = in.attributes[faceOrder[i]];
    }
    out->indices = std::move(newIndices);
    out->sorted = sort;
    out->table = std::move(sorted.table);
    if (in.adjacencyOut) {
      WorkingVector<DWORD> newOf(faces, kNone);
      for (DWORD i = 0; i < keptFaces; ++i) newOf[faceOrder[i]] = i;
      out->adjacency.resize(size_t{keptFaces} * 3);
      for (DWORD i = 0; i < keptFaces; ++i)
        for (size_t k = 0; k < 3; ++k) {
          const DWORD n = in.adjacencyIn[size_t{faceOrder[i]} * 3 + k];
          out->adjacency[size_t{i} * 3 + k] = n == kNone ? kNone : newOf[n];
        }
    }
    out->faceRemap = std::move(faceOrder);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
