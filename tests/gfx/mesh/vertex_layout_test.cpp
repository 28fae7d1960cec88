/*
 * Tests the vertex format helpers: DecodeVertexLayout turns an FVF code into element offsets and a
 * size, FvfToDeclaration and DeclarationToFvf translate between an FVF and Direct3D 8 declaration
 * tokens, and VertexConverter copies a vertex between formats. Offsets follow one fixed order,
 * position with blend weights, normal, point size, diffuse, specular, then texture sets, whatever
 * order the flags are written in. The round-trip test ties the two token functions together.
 */
#include "gfx/mesh/vertex_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d8_types.h"

namespace {

TEST(VertexLayout, DecodesOffsetsInOrder) {
  const VertexLayout l = DecodeVertexLayout(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  // Position 12 bytes, normal 12, one two-float texture set 8: 32 in all.
  EXPECT_EQ(l.vertexSize, 32u);
  EXPECT_EQ(l.normalOffset, 12u);
  EXPECT_EQ(l.texCoordOffset[0], 24u);
  EXPECT_EQ(l.texCoordCount, 1u);

  // Every element, blend weights and texture sets of each size.
  const DWORD all = D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4 |
                    D3DFVF_TEXCOORDSIZE1(1) | D3DFVF_TEXCOORDSIZE3(2) | D3DFVF_TEXCOORDSIZE4(3);
  // Position plus two weights is 20, the normal brings 32, point size, diffuse and specular bring
  // 44, then sets of 2, 1, 3 and 4 floats end at 52, 56, 68 and 84.
  const VertexLayout m = DecodeVertexLayout(all);
  EXPECT_EQ(m.blendWeightCount, 2u);
  EXPECT_EQ(m.normalOffset, 20u);
  EXPECT_EQ(m.pointSizeOffset, 32u);
  EXPECT_EQ(m.diffuseOffset, 36u);
  EXPECT_EQ(m.specularOffset, 40u);
  EXPECT_EQ(m.texCoordOffset[0], 44u);
  EXPECT_EQ(m.texCoordOffset[1], 52u);
  EXPECT_EQ(m.texCoordOffset[2], 56u);
  EXPECT_EQ(m.texCoordOffset[3], 68u);
  EXPECT_EQ(m.vertexSize, 84u);

  // Transformed position is four floats; XYZB5 adds five 4-byte weights to 12 bytes of position.
  EXPECT_EQ(DecodeVertexLayout(D3DFVF_XYZRHW).vertexSize, 16u);
  EXPECT_EQ(DecodeVertexLayout(D3DFVF_XYZB5).vertexSize, 32u);
}

TEST(VertexLayout, MoreThanEightTextureSetsDecodeAsEightButHaveNoDeclaration) {
  // A count of 9 lays out as 8 sets, 12 + 8 × 8 = 76 bytes, yet has no declaration.
  const DWORD fvf = D3DFVF_XYZ | (9u << D3DFVF_TEXCOUNT_SHIFT);
  EXPECT_EQ(DecodeVertexLayout(fvf).texCoordCount, 8u);
  EXPECT_EQ(DecodeVertexLayout(fvf).vertexSize, 12u + 8 * 8);
  DWORD tokens[kMaxFvfDeclarationTokens];
  EXPECT_EQ(FvfToDeclaration(fvf, tokens), D3DERR_INVALIDCALL);
}

TEST(VertexDeclaration, EveryNamedFormatRoundTrips) {
  const DWORD formats[] = {
      D3DFVF_XYZ,
      D3DFVF_XYZRHW,
      D3DFVF_XYZ | D3DFVF_NORMAL,
      D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
      D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
      D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_SPECULAR,
      D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
      D3DFVF_XYZB1,
      D3DFVF_XYZB2 | D3DFVF_NORMAL,
      D3DFVF_XYZB3,
      D3DFVF_XYZB4 | D3DFVF_TEX1,
      D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4,
      D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL,
      D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1,
      D3DFVF_XYZ | D3DFVF_TEX8,
      D3DFVF_XYZ | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE4(3),
      D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX8 |
          D3DFVF_TEXCOORDSIZE4(7),
  };
  for (DWORD fvf : formats) {
    // The extra slot holds a filler value that must survive, catching any write past the largest
    // declaration.
    DWORD tokens[kMaxFvfDeclarationTokens + 1];
    std::fill(std::begin(tokens), std::end(tokens), 0xCDCDCDCDu);
    ASSERT_EQ(FvfToDeclaration(fvf, tokens), D3D_OK) << std::hex << fvf;
    EXPECT_EQ(tokens[kMaxFvfDeclarationTokens], 0xCDCDCDCDu) << "wrote past 17 tokens";
    // Decoding must give back the exact FVF, blend count and packed-indices flag included.
    EXPECT_EQ(DeclarationToFvf(tokens), fvf) << std::hex << fvf;
  }
}

TEST(VertexDeclaration, TokensOfPackedBlendIndices) {
  DWORD tokens[kMaxFvfDeclarationTokens];
  // One weight slot used for the indices: no weights token at all.
  ASSERT_EQ(FvfToDeclaration(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4, tokens), D3D_OK);
  // Stream token, position, blend indices, end marker.
  EXPECT_EQ(std::vector<DWORD>(tokens, tokens + 4),
            (std::vector<DWORD>{0x20000000, 0x40020000, 0x40050002, 0xFFFFFFFF}));
  // Three slots: two weight floats, then the indices.
  ASSERT_EQ(FvfToDeclaration(D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, tokens), D3D_OK);
  EXPECT_EQ(std::vector<DWORD>(tokens, tokens + 6),
            (std::vector<DWORD>{0x20000000, 0x40020000, 0x40010001, 0x40050002, 0x40020003, 0xFFFFFFFF}));
}

TEST(VertexDeclaration, RefusesWhatHasNoDeclaration) {
  DWORD tokens[kMaxFvfDeclarationTokens];
  EXPECT_EQ(FvfToDeclaration(D3DFVF_XYZB5, tokens), D3DERR_INVALIDCALL);  // five floats do not fit a register
  EXPECT_EQ(FvfToDeclaration(D3DFVF_XYZ | 0x1, tokens), D3DERR_INVALIDCALL);
  EXPECT_EQ(FvfToDeclaration(D3DFVF_XYZ | 0x4000, tokens), D3DERR_INVALIDCALL);

  const DWORD onlyEnd[] = {0xFFFFFFFF};
  // An empty declaration gives FVF 0, not kInvalidDeclaration.
  EXPECT_EQ(DeclarationToFvf(onlyEnd), 0u);
  const DWORD noStream[] = {0x40020000, 0xFFFFFFFF};
  // Register tokens must follow a stream token.
  EXPECT_EQ(DeclarationToFvf(noStream), kInvalidDeclaration);
  const DWORD noEnd[] = {0x20000000, 0x40020000, 0x40020003, 0x12345678};
  // The last word is not the end marker, so the declaration is refused.
  EXPECT_EQ(DeclarationToFvf(noEnd), kInvalidDeclaration);
  const DWORD outOfOrder[] = {0x20000000, 0x40020000, 0x40040005, 0x40020003, 0xFFFFFFFF};
  EXPECT_EQ(DeclarationToFvf(outOfOrder), kInvalidDeclaration);
  const DWORD noPosition[] = {0x20000000, 0x40020003, 0xFFFFFFFF};
  // Without a position register there is no FVF.
  EXPECT_EQ(DeclarationToFvf(noPosition), kInvalidDeclaration);
}

TEST(VertexConverter, KeepsPositionAndZeroesWhatTheSourceLacks) {
  const DWORD from = D3DFVF_XYZ | D3DFVF_NORMAL;
  const DWORD to = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  const std::vector<float> source = {1, 2, 3, 4, 5, 6};
  // Six floats: position 3, diffuse 1, one two-float set; filled with 7 so any unwritten slot
  // shows.
  std::vector<float> target(DecodeVertexLayout(to).vertexSize / 4, 7.0f);
  VertexConverter(from, to).Convert(source.data(), target.data());
  // Position copied, normal dropped, diffuse and texture coordinates the source lacks zeroed.
  EXPECT_EQ(target, (std::vector<float>{1, 2, 3, 0, 0, 0}));
}

TEST(VertexConverter, CopiesSharedElementsAndTheSmallerPartOfTextureSets) {
  const DWORD from = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(0);
  // Though DIFFUSE is written before NORMAL, the layout still puts the normal first.
  const DWORD to = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE1(1) |
                   D3DFVF_TEXCOORDSIZE4(0);
  // from: pos 0-2, normal 3-5, diffuse 6, tex0 (3) 7-9, tex1 (2) 10-11
  std::vector<float> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const VertexLayout target = DecodeVertexLayout(to);
  std::vector<float> out(target.vertexSize / 4, -1.0f);
  // Set 0 grows from 3 to 4 floats, so 8, 9, 10 are copied and a 0 added; set 1 shrinks to one
  // float, keeping 11 and losing 12; set 2 is new and zeroed.
  VertexConverter(from, to).Convert(source.data(), out.data());
  // to: pos 0-2, normal 3-5, diffuse 6, tex0 (4) 7-10, tex1 (1) 11, tex2 (2) 12-13
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11, 0, 0}));
}

TEST(VertexConverter, BlendWeightsAndPackedIndices) {
  // Source: two slots, the last holding packed indices, so one real weight.
  const DWORD from = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4;
  // Four slots with the last packed: three weights, then indices, 7 floats in all.
  const DWORD to = D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4;
  std::vector<float> source = {1, 2, 3, 0.25f, 0};
  const DWORD packed = 0x04030201u;
  std::memcpy(&source[4], &packed, 4);
  std::vector<float> out(DecodeVertexLayout(to).vertexSize / 4, -1.0f);
  VertexConverter(from, to).Convert(source.data(), out.data());
  EXPECT_EQ(out[3], 0.25f);
  EXPECT_EQ(out[4], 0.75f);  // one minus the copied weights
  // Weight slots after the one filled with one minus the sum are zero.
  EXPECT_EQ(out[5], 0.0f);
  DWORD indices;
  std::memcpy(&indices, &out[6], 4);
  // Packed indices are copied as raw bits, not converted as a float.
  EXPECT_EQ(indices, packed);

  // Plain weights into fewer plain weights; into packed indices the source lacks.
  std::vector<float> three = {1, 2, 3, 0.5f, 0.25f, 0.125f};
  std::vector<float> two(5, -1.0f);
  // The third weight has no slot and is dropped; both target slots take source weights, so none is
  // recomputed.
  VertexConverter(D3DFVF_XYZB3, D3DFVF_XYZB2).Convert(three.data(), two.data());
  EXPECT_EQ(two, (std::vector<float>{1, 2, 3, 0.5f, 0.25f}));
  std::vector<float> withIndices(6, -1.0f);
  // Two weights are copied, and the indices, absent from the source, become zero.
  VertexConverter(D3DFVF_XYZB3, D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4).Convert(three.data(), withIndices.data());
  EXPECT_EQ(withIndices, (std::vector<float>{1, 2, 3, 0.5f, 0.25f, 0}));
}

}  // namespace
