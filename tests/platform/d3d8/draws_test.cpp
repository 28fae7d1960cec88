// Draw calls check their arguments and buffers before anything is drawn.
#include <algorithm>
#include <cstring>
#include <vector>

#include "d3d8_fixture.h"

namespace {

// Each test starts inside a scene, with a 96-byte vertex buffer read at stride 24 (so 4 vertices)
// and six 16-bit indices at base vertex 0. Every bounds check below counts against those four
// vertices and six indices.
class DrawsTest : public D3D8Test {
 protected:
  void SetUp() override {
    D3D8Test::SetUp();
    MakeDevice();
    ASSERT_EQ(device_->CreateVertexBuffer(4 * 24, 0, 0x142, D3DPOOL_MANAGED, vb_.ReleaseAndGetAddressOf()), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib_.ReleaseAndGetAddressOf()), D3D_OK);
    ASSERT_EQ(device_->SetVertexShader(0x142), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, vb_.Get(), 24), D3D_OK);
    ASSERT_EQ(device_->SetIndices(ib_.Get(), 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
  // The buffers are released before the base tear-down runs.
  void TearDown() override {
    vb_.Reset();
    ib_.Reset();
    D3D8Test::TearDown();
  }
  ComPtr<IDirect3DVertexBuffer8> vb_;
  ComPtr<IDirect3DIndexBuffer8> ib_;
};

TEST_F(DrawsTest, DrawsWithinTheBuffersPass) {
  // Worked bounds: 4 points use vertices 0..3, and a 2-triangle strip needs 4 vertices. An indexed
  // list of 2 triangles reads indices 0..5, while a 4-segment line strip from index 1 reads
  // indices 1..5, the last of the six.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0, 4), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_LINESTRIP, 0, 4, 1, 4), D3D_OK);
}

TEST_F(DrawsTest, DrawsBeyondTheBuffersOrWithBadArgumentsFail) {
  // Points 1..4 end one past the last vertex, 3.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 1, 4), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);  // needs 6 vertices
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
  // Type 7 lies past D3DPT_TRIANGLEFAN, the highest primitive type.
  EXPECT_EQ(device_->DrawPrimitive(D3DPRIMITIVETYPE(7), 0, 1), D3DERR_INVALIDCALL);
  // Start plus count wraps to 1 in 32 bits; the wrapped sum must not slip through the bounds
  // check.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0xFFFFFFFF, 2), D3DERR_INVALIDCALL) << "overflow";
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL);  // indices 3..8
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 4, 0, 1), D3DERR_INVALIDCALL);  // vertices 2..5
  // With base vertex 1, vertices 0..3 map to 1..4, and 4 is past the buffer.
  ASSERT_EQ(device_->SetIndices(ib_.Get(), 1), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL) << "base vertex 1";
  BYTE* data = nullptr;
  // A draw is refused while its stream buffer is locked; the buffer is unlocked before the next
  // check.
  ASSERT_EQ(vb_->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "buffer locked";
  ASSERT_EQ(vb_->Unlock(), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb_.Get(), 16), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "stride below the vertex size";
  ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "no stream";
  // The stream is restored after ending the scene, so being outside a scene is the only fault at
  // the next draw.
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb_.Get(), 24), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  // Vertex shader 0 leaves no vertex format to draw with.
  ASSERT_EQ(device_->SetVertexShader(0), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL) << "no vertex format";
}

TEST_F(DrawsTest, UserMemoryDrawsLeaveStreamZeroUnset) {
  // Four vertices of 7 floats, 28 bytes each; a 2-triangle fan uses all four.
  const float quad[4][7] = {};
  ASSERT_EQ(device_->SetVertexShader(0x144), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 28), D3D_OK);
  // Both outputs are preset to values the call must overwrite: after a user-memory draw, stream 0
  // holds no buffer.
  IDirect3DVertexBuffer8* stream = reinterpret_cast<IDirect3DVertexBuffer8*>(0x1);
  UINT stride = 9;
  ASSERT_EQ(device_->GetStreamSource(0, &stream, &stride), D3D_OK);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 20), D3DERR_INVALIDCALL) << "stride below the format";
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, nullptr, 28), D3DERR_INVALIDCALL);
  // Strides above the caps' MaxStreamStride, as SetStreamSource refuses them
  // (the largest would step far outside the caller's memory).
  D3DCAPS8 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  for (UINT stride : {caps.MaxStreamStride + 1, 0x10000000u}) {
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, stride), D3DERR_INVALIDCALL) << stride;
    const WORD fan[] = {0, 1, 2, 3};
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLEFAN, 0, 4, 2, fan, D3DFMT_INDEX16, quad, stride),
              D3DERR_INVALIDCALL)
        << stride;
  }
  const WORD indices[] = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad, 28), D3D_OK);
  // A8 is not an index format.
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_A8, quad, 28),
            D3DERR_INVALIDCALL);
  // GetIndices likewise reports no index buffer after an indexed user-memory draw, replacing the
  // preset 0x1 with null.
  IDirect3DIndexBuffer8* index = reinterpret_cast<IDirect3DIndexBuffer8*>(0x1);
  UINT base = 9;
  ASSERT_EQ(device_->GetIndices(&index, &base), D3D_OK);
  EXPECT_EQ(index, nullptr);
}

// POINTSIZE_MAX above the caps' MaxPointSize is held to the caps: a point of
// size 3e6 is drawn MaxPointSize (64) wide: centred on the target's corner, it
// covers the 32x32 pixels of the target that lie within 32 pixels of it.
TEST_F(DrawsTest, PointSizesAreHeldToTheCaps) {
  D3DCAPS8 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  ASSERT_GE(caps.MaxPointSize, 64.0f);
  // POINTSIZE_MAX is set to 1e7, above the 3e6 point size, so the render state does not shrink the
  // point and only the caps' MaxPointSize can.
  const float huge = 3e6f, larger = 1e7f;
  DWORD bits;
  // Render states take DWORDs; memcpy carries the float's bits across unchanged.
  std::memcpy(&bits, &larger, sizeof bits);
  ASSERT_EQ(device_->SetRenderState(D3DRS_POINTSIZE_MAX, bits), D3D_OK);
  std::memcpy(&bits, &huge, sizeof bits);
  ASSERT_EQ(device_->SetRenderState(D3DRS_POINTSIZE, bits), D3D_OK);
  // The whole target is cleared to opaque black, so only pixels the point covers turn white.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  const struct {
    float x, y, z, rhw;
    DWORD color;
  } point = {0.0f, 0.0f, 0.5f, 1.0f, 0xFFFFFFFFu};
  ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<DWORD> frame;
  UINT width = 0, height = 0;
  ASSERT_TRUE(D3D8TestGetPresentedFrame(device_.Get(), &frame, &width, &height));
  // The frame is 64 pixels wide, so indices 31 and 32 both lie in the first row.
  ASSERT_EQ(width, 64u);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFFFFFFFFu), 32 * 32);
  // In row 0, pixel 31 is the last lit and 32 the first black, which fixes the lit square's right
  // edge at 32 pixels.
  EXPECT_EQ(frame[31], 0xFFFFFFFFu);
  EXPECT_EQ(frame[32], 0xFF000000u);
}

}  // namespace
