// Vertex formats: an FVF decoded into sizes and offsets, the FVF as a vertex
// shader declaration and back, and the conversion of vertices between formats.
// Pure functions on memory; no device is needed.
#pragma once

#include <cstdint>

#include "win_types.h"

// The decoded FVF: sixteen 32-bit values. An absent element has offset 0.
struct VertexLayout {
  DWORD fvf = 0;
  DWORD vertexSize = 0;
  DWORD normalOffset = 0;
  DWORD pointSizeOffset = 0;
  DWORD diffuseOffset = 0;
  DWORD specularOffset = 0;
  DWORD texCoordOffset[8] = {};
  DWORD blendWeightCount = 0;  // weight slots, the packed indices' slot included
  DWORD texCoordCount = 0;     // clamped to 8
};
static_assert(sizeof(VertexLayout) == 16 * sizeof(DWORD));

VertexLayout DecodeVertexLayout(DWORD fvf);
// Bytes of texture coordinate set `set` of `fvf` (8, 12, 16 or 4).
DWORD TexCoordSetSize(DWORD fvf, DWORD set);

// The most tokens FvfToDeclaration writes, the end token included.
constexpr DWORD kMaxFvfDeclarationTokens = 17;
constexpr DWORD kDeclarationEnd = 0xFFFFFFFFu;

// Writes the stream-0 declaration of `fvf` into `tokens` (room for 17).
// D3DERR_INVALIDCALL for reserved bits, more than 8 texture sets or five
// weights without packed indices; nothing is written then.
HRESULT FvfToDeclaration(DWORD fvf, DWORD* tokens);
// The FVF a declaration describes, or D3DERR_INVALIDCALL (as a DWORD) when it
// describes none. Reads at most the tokens up to the first one that does not
// fit, so a declaration without its end token is never overrun past that.
DWORD DeclarationToFvf(const DWORD* tokens);
constexpr DWORD kInvalidDeclaration = 0x8876086Cu;

// Converts vertices of one FVF into another; what is derived from the pair is
// worked out once, in the constructor.
class VertexConverter {
 public:
  VertexConverter(DWORD sourceFvf, DWORD targetFvf);

  void Convert(const void* sourceVertex, void* targetVertex) const;

  const VertexLayout& Source() const { return source_; }
  const VertexLayout& Target() const { return target_; }

 private:
  VertexLayout source_;
  VertexLayout target_;
  DWORD sourceWeightsOffset_ = 12;
  DWORD targetWeightsOffset_ = 12;
  DWORD copiedWeights_ = 0;
  bool writeRemainderWeight_ = false;
  bool copyIndices_ = false;  // packed blend indices in both; only in the target they stay 0
  DWORD sourceIndicesOffset_ = 0;
  DWORD targetIndicesOffset_ = 0;
  bool copyNormal_ = false, copyPointSize_ = false, copyDiffuse_ = false, copySpecular_ = false;
  DWORD texCopyBytes_[8] = {};
};
