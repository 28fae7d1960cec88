/*
 * Translates FVF codes into byte layouts, into vertex-shader declaration tokens and back, and
 * converts vertices between two FVFs. DecodeVertexLayout places each attribute in FVF order.
 * VertexConverter decodes both layouts once in its constructor and decides there which attributes,
 * how many weights and how many texture bytes carry over. Convert then zeroes each target vertex
 * and copies only those parts.
 */
#include "gfx/mesh/vertex_layout.h"

#include <algorithm>
#include <cstring>

#include "d3d8_types.h"

namespace {

// Bytes of a texture set by its two-bit FVF format code: 0 is two floats, 1 three, 2 four, 3 one.
constexpr DWORD kTexSetBytes[4] = {8, 12, 16, 4};

DWORD PositionBytes(DWORD fvf) {
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position == 0) return 0;
  if (position == D3DFVF_XYZ) return 12;
  if (position == D3DFVF_XYZRHW) return 16;
  // A blended position code p carries p/2 − 2 weight floats after xyz: code 10 gives 3 slots and
  // 24 bytes.
  return 12 + 4 * (position / 2 - 2);
}

DWORD WeightSlots(DWORD fvf) {
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  return position >= D3DFVF_XYZB1 ? position / 2 - 2 : 0;
}

// With the UBYTE4 flag, the last weight slot holds four byte indices instead of a weight.
bool HasPackedIndices(DWORD fvf) { return (fvf & D3DFVF_LASTBETA_UBYTE4) && WeightSlots(fvf) >= 1; }

// Weights that are weights, not the slot holding packed indices.
DWORD RealWeights(DWORD fvf) { return WeightSlots(fvf) - (HasPackedIndices(fvf) ? 1 : 0); }

}  // namespace

DWORD TexCoordSetSize(DWORD fvf, DWORD set) { return kTexSetBytes[(fvf >> (16 + 2 * set)) & 3]; }

VertexLayout DecodeVertexLayout(DWORD fvf) {
  VertexLayout layout;
  layout.fvf = fvf;
  // Example: XYZ | NORMAL | TEX1 with format 0 puts the normal at 12 and set 0 at 24, for a
  // 32-byte vertex.
  DWORD offset = PositionBytes(fvf);
  layout.blendWeightCount = WeightSlots(fvf);
  if (fvf & D3DFVF_NORMAL) {
    layout.normalOffset = offset;
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    layout.pointSizeOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    layout.specularOffset = offset;
    offset += 4;
  }
  layout.texCoordCount = std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (DWORD set = 0; set < layout.texCoordCount; ++set) {
    layout.texCoordOffset[set] = offset;
    offset += TexCoordSetSize(fvf, set);
  }
  layout.vertexSize = offset;
  return layout;
}

namespace {
constexpr DWORD kStreamZero = 0x20000000u;
// Stream-data bit on top, the data type from bit 16, the register number low; types 0 to 3 are one
// to four floats.
constexpr DWORD Reg(DWORD reg, DWORD type) { return 0x40000000u | type << 16 | reg; }
constexpr DWORD kFloat1 = 0, kFloat3 = 2, kFloat4 = 3, kColor = 4, kUbyte4 = 5;
constexpr DWORD kNormalToken = Reg(3, kFloat3);
constexpr DWORD kPointSizeToken = Reg(4, kFloat1);
constexpr DWORD kDiffuseToken = Reg(5, kColor);
constexpr DWORD kSpecularToken = Reg(6, kColor);
constexpr DWORD kIndicesToken = Reg(2, kUbyte4);
// Float count of a texture set by its FVF format code.
constexpr DWORD kTexFloats[4] = {2, 3, 4, 1};
}  // namespace

HRESULT FvfToDeclaration(DWORD fvf, DWORD* tokens) {
  if (tokens == nullptr) return D3DERR_INVALIDCALL;
  const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if ((fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) || texCount > 8) return D3DERR_INVALIDCALL;
  const DWORD slots = WeightSlots(fvf);
  const bool packed = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
  // Five unpacked weights would need type slots − 1 = 4, which is the color type.
  if (slots == 5 && !packed) return D3DERR_INVALIDCALL;

  DWORD out[kMaxFvfDeclarationTokens];
  DWORD n = 0;
  out[n++] = kStreamZero;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position == D3DFVF_XYZRHW) {
    out[n++] = Reg(0, kFloat4);
  } else if (position != 0) {
    out[n++] = Reg(0, kFloat3);
  }
  if (packed && slots >= 1) {
    // Packed, the indices go to register 2 as UBYTE4 and the other slots − 1 weights go to
    // register 1, with float type slots − 2; XYZB1 with the flag writes only the indices token.
    if (slots > 1) out[n++] = Reg(1, slots - 2);
    out[n++] = kIndicesToken;
  } else if (slots >= 1) {
    out[n++] = Reg(1, slots - 1);
  }
  if (fvf & D3DFVF_NORMAL) out[n++] = kNormalToken;
  if (fvf & D3DFVF_PSIZE) out[n++] = kPointSizeToken;
  if (fvf & D3DFVF_DIFFUSE) out[n++] = kDiffuseToken;
  if (fvf & D3DFVF_SPECULAR) out[n++] = kSpecularToken;
  for (DWORD set = 0; set < texCount; ++set) {
    const DWORD floats = kTexFloats[(fvf >> (16 + 2 * set)) & 3];
    // Equal to Reg(7 + set, floats − 1): texture sets take registers 7 onwards in order.
    out[n++] = ((floats - 1) | 0x4000u) << 16 | (7 + set);
  }
  out[n++] = kDeclarationEnd;
  std::memcpy(tokens, out, n * sizeof(DWORD));
  return D3D_OK;
}

DWORD DeclarationToFvf(const DWORD* tokens) {
  if (tokens == nullptr) return kInvalidDeclaration;
  size_t i = 0;
  // A declaration holding only the end token is FVF 0; any other must open with stream 0, then a
  // FLOAT3 or FLOAT4 register 0.
  if (tokens[i] != kStreamZero) return tokens[i] == kDeclarationEnd ? 0 : kInvalidDeclaration;
  ++i;
  DWORD fvf = 0;
  if (tokens[i] == Reg(0, kFloat3)) {
    ++i;
    DWORD weights = 0;
    // The mask clears the two low type bits, so register 1 matches any of FLOAT1 to FLOAT4, and
    // the type code + 1 is the weight count.
    if ((tokens[i] & 0xFFFCFFFFu) == Reg(1, 0)) {
      weights = ((tokens[i] >> 16) & 3) + 1;
      ++i;
    }
    if (tokens[i] == kIndicesToken) {
      fvf |= D3DFVF_LASTBETA_UBYTE4;
      ++weights;
      ++i;
    }
    // Indices take a slot of their own: FLOAT2 weights plus indices make 3 slots, and (3 + 2)·2 =
    // 10, the three-slot code.
    fvf |= weights == 0 ? D3DFVF_XYZ : (weights + 2) * 2;
  } else if (tokens[i] == Reg(0, kFloat4)) {
    fvf |= D3DFVF_XYZRHW;
    ++i;
  } else {
    return kInvalidDeclaration;
  }
  if (tokens[i] == kNormalToken) fvf |= D3DFVF_NORMAL, ++i;
  if (tokens[i] == kPointSizeToken) fvf |= D3DFVF_PSIZE, ++i;
  if (tokens[i] == kDiffuseToken) fvf |= D3DFVF_DIFFUSE, ++i;
  if (tokens[i] == kSpecularToken) fvf |= D3DFVF_SPECULAR, ++i;
  DWORD sets = 0;
  // Sets must sit in consecutive registers from 7; the first other token ends them, and it must be
  // the end token.
  while (sets < 8 && (tokens[i] & 0xFFFCFFFFu) == Reg(7 + sets, 0)) {
    static constexpr DWORD kCodeByFloats[4] = {3, 0, 1, 2};  // FLOAT1..FLOAT4
    fvf |= kCodeByFloats[(tokens[i] >> 16) & 3] << (16 + 2 * sets);
    ++sets;
    ++i;
  }
  fvf |= sets << D3DFVF_TEXCOUNT_SHIFT;
  if (tokens[i] != kDeclarationEnd) return kInvalidDeclaration;
  return fvf;
}

VertexConverter::VertexConverter(DWORD sourceFvf, DWORD targetFvf)
    : source_(DecodeVertexLayout(sourceFvf)), target_(DecodeVertexLayout(targetFvf)) {
  const DWORD s = RealWeights(sourceFvf);
  const DWORD t = RealWeights(targetFvf);
  // Example: a packed three-slot source has 2 real weights, say 0.5 and 0.3. An unpacked four-slot
  // target has 4, so both are copied, the third gets 1 − 0.8 = 0.2 and the fourth stays 0.
  copiedWeights_ = std::min(s, t);
  // The weights not copied (and not the remainder) stay 0.
  writeRemainderWeight_ = HasPackedIndices(sourceFvf) && t > s;
  copyIndices_ = HasPackedIndices(sourceFvf) && HasPackedIndices(targetFvf);
  // Packed indices sit in the last weight slot, after the 12 position bytes.
  sourceIndicesOffset_ = 12 + 4 * (WeightSlots(sourceFvf) == 0 ? 0 : WeightSlots(sourceFvf) - 1);
  targetIndicesOffset_ = 12 + 4 * (WeightSlots(targetFvf) == 0 ? 0 : WeightSlots(targetFvf) - 1);
  // An attribute is copied only when its offset is nonzero in both layouts.
  copyNormal_ = source_.normalOffset && target_.normalOffset;
  copyPointSize_ = source_.pointSizeOffset && target_.pointSizeOffset;
  copyDiffuse_ = source_.diffuseOffset && target_.diffuseOffset;
  copySpecular_ = source_.specularOffset && target_.specularOffset;
  // A set present in both copies the shorter size: a two-float source set in a three-float target
  // leaves the third float 0.
  for (DWORD set = 0; set < target_.texCoordCount; ++set) {
    if (set < source_.texCoordCount)
      texCopyBytes_[set] = std::min(TexCoordSetSize(sourceFvf, set), TexCoordSetSize(targetFvf, set));
  }
}

void VertexConverter::Convert(const void* sourceVertex, void* targetVertex) const {
  const auto* src = static_cast<const BYTE*>(sourceVertex);
  auto* dst = static_cast<BYTE*>(targetVertex);
  // Everything not copied below is zero.
  std::memset(dst, 0, target_.vertexSize);
  if ((source_.fvf & D3DFVF_POSITION_MASK) && (target_.fvf & D3DFVF_POSITION_MASK)) std::memcpy(dst, src, 12);

  float sum = 0.0f;
  for (DWORD w = 0; w < copiedWeights_; ++w) {
    float weight;
    std::memcpy(&weight, src + sourceWeightsOffset_ + 4 * w, 4);
    std::memcpy(dst + targetWeightsOffset_ + 4 * w, &weight, 4);
    sum += weight;
  }
  if (writeRemainderWeight_) {
    const float rest = 1.0f - sum;
    std::memcpy(dst + targetWeightsOffset_ + 4 * copiedWeights_, &rest, 4);
  }
  if (copyIndices_) std::memcpy(dst + targetIndicesOffset_, src + sourceIndicesOffset_, 4);

  if (copyNormal_) std::memcpy(dst + target_.normalOffset, src + source_.normalOffset, 12);
  if (copyPointSize_) std::memcpy(dst + target_.pointSizeOffset, src + source_.pointSizeOffset, 4);
  if (copyDiffuse_) std::memcpy(dst + target_.diffuseOffset, src + source_.diffuseOffset, 4);
  if (copySpecular_) std::memcpy(dst + target_.specularOffset, src + source_.specularOffset, 4);
  for (DWORD set = 0; set < target_.texCoordCount; ++set) {
    if (texCopyBytes_[set])
      std::memcpy(dst + target_.texCoordOffset[set], src + source_.texCoordOffset[set], texCopyBytes_[set]);
  }
}
