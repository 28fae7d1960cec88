// State blocks record, capture and apply exactly their own states.
#include <vector>

#include "d3d8_fixture.h"

namespace {

// Each test gets a fresh device made in SetUp, and the helpers below read state back through the
// device's Get calls, so a test can compare what a block wrote with what the device now holds.
class StateBlocksTest : public D3D8Test {
 protected:
  void SetUp() override {
    D3D8Test::SetUp();
    MakeDevice();
  }
  // EXPECT is used instead of ASSERT because gtest's ASSERT cannot return from a function that
  // returns a value; if the get fails and writes nothing, the starting 0xDEADBEEF comes back and
  // the caller's comparison fails.
  DWORD RenderState(D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device_->GetRenderState(state, &value), D3D_OK);
    return value;
  }
  DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device_->GetTextureStageState(stage, state, &value), D3D_OK);
    return value;
  }
  // GetTexture adds a reference to whatever it hands back, and hands back null when stage has no
  // texture bound, so the null case skips the Release.
  IDirect3DBaseTexture8* Texture(DWORD stage) {
    IDirect3DBaseTexture8* texture = nullptr;
    EXPECT_EQ(device_->GetTexture(stage, &texture), D3D_OK);
    if (texture != nullptr) texture->Release();  // only compared, the device keeps it
    return texture;
  }
};

TEST_F(StateBlocksTest, RecordingDoesNotTouchTheDeviceAndApplyRestoresOnlyWhatWasRecorded) {
  // These baseline values are set before recording starts, so the later reads can tell a state
  // that recording wrote from one it left alone.
  ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_FOGCOLOR, 0x111111), D3D_OK);
  // Between BeginStateBlock and EndStateBlock, each Set call goes into the block's list and not to
  // the device, which the checks after EndStateBlock confirm.
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);
  ASSERT_EQ(device_->SetVertexShader(0x144), D3D_OK);
  DWORD block = 0;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  // The device still holds FALSE from before recording, and the shader reads back as 0, so none of
  // the three recorded calls reached the device.
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE)) << "recording applied a state";
  DWORD shader = 1;
  ASSERT_EQ(device_->GetVertexShader(&shader), D3D_OK);
  EXPECT_EQ(shader, 0u);

  // FOGCOLOR was never recorded, so changing it here checks that applying the block leaves any
  // state outside its list as the device has it.
  ASSERT_EQ(device_->SetRenderState(D3DRS_FOGCOLOR, 0x222222), D3D_OK);
  // Applying writes the three recorded values: ALPHABLENDENABLE TRUE, stage 0 ALPHAOP MODULATE,
  // and shader 0x144.
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  ASSERT_EQ(device_->GetVertexShader(&shader), D3D_OK);
  EXPECT_EQ(shader, 0x144u);
  EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0x222222u) << "a state outside the block changed";
}

TEST_F(StateBlocksTest, CaptureRefreshesTheRecordedStatesOnly) {
  // The save-and-restore pattern of the sprite and text code: two blocks over
  // one list, one captured from the caller and one applied.
  DWORD saved = 0, sprite = 0;
  // Both tokens record the same four entries (Z off, no culling, no texture, no stream 0), so
  // saved and sprite hold the same list of states while each keeps its own values.
  for (DWORD* token : {&saved, &sprite}) {
    ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0), D3D_OK);
    ASSERT_EQ(device_->EndStateBlock(token), D3D_OK);
  }
  // A real texture is bound here so that restoring stage 0 can be told apart from leaving it null.
  ComPtr<IDirect3DTexture8> callerTexture;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, callerTexture.ReleaseAndGetAddressOf()),
            D3D_OK);
  ASSERT_EQ(device_->SetTexture(0, callerTexture.Get()), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);

  // Capture overwrites saved's values with the device's current ones for its four states only:
  // ZENABLE as the device has it, CULLMODE CW, the caller's texture and a null stream 0.
  ASSERT_EQ(device_->CaptureStateBlock(saved), D3D_OK);
  // Applying sprite sets the values recorded in the loop, which the next three checks read back.
  ASSERT_EQ(device_->ApplyStateBlock(sprite), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(Texture(0), nullptr);
  ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);  // not in the list

  // Applying saved puts back what was captured, so ZENABLE returns to D3DZB_TRUE, culling to CW
  // and stage 0 to the caller's texture.
  ASSERT_EQ(device_->ApplyStateBlock(saved), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(Texture(0), static_cast<IDirect3DBaseTexture8*>(callerTexture.Get()));
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE)) << "the block restored a state it never held";
}

TEST_F(StateBlocksTest, BlocksKeepTheirResourcesAliveUntilDeleted) {
  ComPtr<IDirect3DVertexBuffer8> vb;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, vb.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb.Get(), 16), D3D_OK);
  DWORD block = 0;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  // The raw pointer is kept only so the buffer can be compared by identity after the ComPtr drops
  // its reference.
  IDirect3DVertexBuffer8* raw = vb.Get();
  // The live count is taken while the test still holds the buffer, so the checks below can see
  // when the buffer is freed.
  const size_t withBuffer = D3D8TestLiveObjectCount();
  // Recording did not bind the buffer to the device, so once the test lets go, only the block's
  // own reference can keep the count unchanged.
  vb.Reset();
  EXPECT_EQ(D3D8TestLiveObjectCount(), withBuffer) << "the block holds the buffer";
  // Applying binds the buffer to stream 0 with the recorded stride of 16.
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  IDirect3DVertexBuffer8* got = nullptr;
  UINT stride = 0;
  ASSERT_EQ(device_->GetStreamSource(0, &got, &stride), D3D_OK);
  EXPECT_EQ(got, raw);
  EXPECT_EQ(stride, 16u);
  got->Release();
  // Stream 0 is unbound first; otherwise the device would still hold the buffer and deleting the
  // block could not free it.
  ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0), D3D_OK);
  ASSERT_EQ(device_->DeleteStateBlock(block), D3D_OK);
  EXPECT_EQ(D3D8TestLiveObjectCount(), withBuffer - 1) << "deleting the block freed the buffer";
  // After DeleteStateBlock, the token no longer names a block.
  EXPECT_EQ(device_->ApplyStateBlock(block), D3DERR_INVALIDCALL);
}

// Index 12 is used without ever being set on the device, so GetLight failing on it before the
// apply shows that recording created nothing.
TEST_F(StateBlocksTest, RecordedLightsAndEnables) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, -1, 0};
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(device_->SetLight(12, &light), D3D_OK);
  ASSERT_EQ(device_->LightEnable(12, TRUE), D3D_OK);
  DWORD block = 0;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  D3DLIGHT8 got{};
  EXPECT_EQ(device_->GetLight(12, &got), D3DERR_INVALIDCALL) << "recording made the light on the device";
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  ASSERT_EQ(device_->GetLight(12, &got), D3D_OK);
  EXPECT_EQ(got.Direction.y, -1.0f);
  BOOL enabled = FALSE;
  ASSERT_EQ(device_->GetLightEnable(12, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  // The light is disabled before the capture, so the block's enable entry becomes FALSE, and
  // re-enabling right after checks that the apply puts back the captured value rather than the
  // recorded TRUE.
  ASSERT_EQ(device_->LightEnable(12, FALSE), D3D_OK);
  ASSERT_EQ(device_->CaptureStateBlock(block), D3D_OK);
  ASSERT_EQ(device_->LightEnable(12, TRUE), D3D_OK);
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  ASSERT_EQ(device_->GetLightEnable(12, &enabled), D3D_OK);
  EXPECT_FALSE(enabled) << "the captured disable was not restored";
}

TEST_F(StateBlocksTest, TypedBlocksHoldTheirKindOfStates) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {1, 0, 0};
  // Light 3 is set and enabled before the blocks are created, so the vertex block's capture holds
  // TRUE for its enable.
  ASSERT_EQ(device_->SetLight(3, &light), D3D_OK);
  ASSERT_EQ(device_->LightEnable(3, TRUE), D3D_OK);
  DWORD pixel = 0, vertex = 0, all = 0;
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);

  // An all-zero view matrix makes _11 read 0, which the ALL block must change back to the 1.0 it
  // captured.
  const D3DMATRIX zero{};
  ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);  // pixel
  ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);       // vertex
  ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD), D3D_OK);   // pixel
  ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0), D3D_OK);      // vertex
  ASSERT_EQ(device_->LightEnable(3, FALSE), D3D_OK);
  ASSERT_EQ(device_->SetTransform(D3DTS_VIEW, &zero), D3D_OK);  // only in ALL

  // The pixel block restores SRCBLEND to ONE and stage 1 COLOROP to DISABLE, the values it
  // captured, while CULLMODE and TEXCOORDINDEX keep the values just set because they are vertex
  // states.
  ASSERT_EQ(device_->ApplyStateBlock(pixel), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(StageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), 0u);

  // The vertex block restores culling to CCW, stage 1 TEXCOORDINDEX to 1 and light 3's enable to
  // TRUE, but the view transform stays zero.
  ASSERT_EQ(device_->ApplyStateBlock(vertex), D3D_OK);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), 1u);
  BOOL enabled = FALSE;
  ASSERT_EQ(device_->GetLightEnable(3, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  D3DMATRIX view{};
  ASSERT_EQ(device_->GetTransform(D3DTS_VIEW, &view), D3D_OK);
  EXPECT_EQ(view._11, 0.0f);

  // Only the ALL block holds transforms, so only it brings _11 back to 1.
  ASSERT_EQ(device_->ApplyStateBlock(all), D3D_OK);
  ASSERT_EQ(device_->GetTransform(D3DTS_VIEW, &view), D3D_OK);
  EXPECT_EQ(view._11, 1.0f);
}

TEST_F(StateBlocksTest, MisusedBlocksAreRejected) {
  DWORD token = 77;
  // EndStateBlock without a Begin fails and leaves the out value at 77.
  EXPECT_EQ(device_->EndStateBlock(&token), D3DERR_INVALIDCALL);
  EXPECT_EQ(token, 77u);
  // Token 1234 was never issued, so apply, capture and delete each reject it.
  EXPECT_EQ(device_->ApplyStateBlock(1234), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CaptureStateBlock(1234), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DeleteStateBlock(1234), D3DERR_INVALIDCALL);
  // 9 is not one of the state block types and is refused.
  EXPECT_EQ(device_->CreateStateBlock(D3DSTATEBLOCKTYPE(9), &token), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &token), D3D_OK);
  // While a recording is open, a second Begin, an Apply or a Capture is refused, even for a valid
  // token.
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  EXPECT_EQ(device_->BeginStateBlock(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->ApplyStateBlock(token), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CaptureStateBlock(token), D3DERR_INVALIDCALL);
  DWORD second = 0;
  // Ending the recording issues a new token that differs from the one CreateStateBlock gave.
  ASSERT_EQ(device_->EndStateBlock(&second), D3D_OK);
  EXPECT_NE(second, token);
  // A token can be deleted only once; the second delete finds nothing.
  EXPECT_EQ(device_->DeleteStateBlock(token), D3D_OK);
  EXPECT_EQ(device_->DeleteStateBlock(token), D3DERR_INVALIDCALL);
}

// A block recorded against a 64x32 target and applied after the target shrank
// to 8x8: its viewport is cut to the target (or, wholly outside it, not taken)
// as SetViewport would demand, and Clear stays inside the 8x8 pixels.
TEST_F(StateBlocksTest, AViewportFromABlockFitsTheTargetItIsAppliedTo) {
  // Each case records a viewport, shrinks the target to 8x8 by Reset or by a new render target,
  // then applies the block and checks the viewport and how many pixels Clear reaches.
  struct Case {
    const char* name;
    bool byReset;
    D3DVIEWPORT8 recorded;
    D3DVIEWPORT8 expected;
  };
  // Worked case "straddling the edge": X stays 4 and Width is cut to 8-4=4; Y stays 2 and Height
  // is cut to 8-2=6; MinZ and MaxZ pass through. In "wholly outside", X 40 is past 8, so the 8x8
  // viewport the device already has stays.
  const Case cases[] = {
      {"whole old target, new render target", false, {0, 0, 64, 32, 0.0f, 1.0f}, {0, 0, 8, 8, 0.0f, 1.0f}},
      {"whole old target, Reset", true, {0, 0, 64, 32, 0.0f, 1.0f}, {0, 0, 8, 8, 0.0f, 1.0f}},
      {"straddling the edge", false, {4, 2, 40, 20, 0.25f, 0.5f}, {4, 2, 4, 6, 0.25f, 0.5f}},
      {"wholly outside", true, {40, 20, 24, 12, 0.0f, 1.0f}, {0, 0, 8, 8, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device is made for every case, so each block is recorded against the full-size target
    // and not the 8x8 one left by the previous case.
    MakeDevice();
    DWORD block = 0;
    ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
    ASSERT_EQ(device_->SetViewport(&c.recorded), D3D_OK);
    ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
    ComPtr<IDirect3DSurface8> small;
    if (c.byReset) {
      D3DPRESENT_PARAMETERS parameters = Parameters(8, 8);
      // A lockable back buffer is asked for so the pixels can be read back and counted after the
      // Clear.
      parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
      ASSERT_EQ(device_->Reset(&parameters), D3D_OK);
      ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, small.ReleaseAndGetAddressOf()), D3D_OK);
    } else {
      // The TRUE argument asks for a lockable render target, for the same pixel count.
      ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE,
                                            small.ReleaseAndGetAddressOf()),
                D3D_OK);
      ASSERT_EQ(device_->SetRenderTarget(small.Get(), nullptr), D3D_OK);
    }
    ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
    D3DVIEWPORT8 viewport{};
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, c.expected.X);
    EXPECT_EQ(viewport.Y, c.expected.Y);
    EXPECT_EQ(viewport.Width, c.expected.Width);
    EXPECT_EQ(viewport.Height, c.expected.Height);
    EXPECT_EQ(viewport.MinZ, c.expected.MinZ);
    EXPECT_EQ(viewport.MaxZ, c.expected.MaxZ);

    // With no rectangles, Clear fills only the current viewport, so the count of blue pixels
    // measures the viewport that was applied.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(small->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int cleared = 0;
    // The byte pitch is divided by 4 to get a row stride in DWORDs, and the mask drops the top
    // byte so only the RGB value is compared with pure blue.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        cleared += (static_cast<const DWORD*>(locked.pBits)[y * locked.Pitch / 4 + x] & 0xFFFFFFu) == 0xFFu;
    // For "straddling the edge" that is 4*6=24 pixels; the whole-target cases give 64.
    EXPECT_EQ(cleared, static_cast<int>(c.expected.Width * c.expected.Height));
    ASSERT_EQ(small->UnlockRect(), D3D_OK);
  }
}

// Draws see the lights a block sets when it is applied, and a block without
// lights leaves the lit draws as they were.
TEST_F(StateBlocksTest, AppliedLightsReachTheNextDraw) {
  // Each vertex carries a position and a normal. The normal (0,0,-1) points straight against the
  // light's direction (0,0,1), so the white light gives full diffuse on the white material.
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };
  const Vertex quad[] = {{-1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}};
  D3DMATERIAL8 material{};
  material.Diffuse = {1, 1, 1, 1};
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  ASSERT_EQ(device_->SetMaterial(&material), D3D_OK);
  ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
  ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
  DWORD lightOff = 0, fogOnly = 0;
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(device_->LightEnable(0, FALSE), D3D_OK);
  ASSERT_EQ(device_->EndStateBlock(&lightOff), D3D_OK);
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_FOGCOLOR, 0x123456), D3D_OK);
  ASSERT_EQ(device_->EndStateBlock(&fogOnly), D3D_OK);
  ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);

  // Each call clears to blue, draws the quad, presents, and returns the centre pixel of the
  // presented frame, or 0 when no frame could be read.
  const auto drawnCentre = [&] {
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<DWORD> pixels;
    UINT width = 0, height = 0;
    EXPECT_TRUE(D3D8TestGetPresentedFrame(device_.Get(), &pixels, &width, &height));
    // The frame is row-major, so the centre is row height/2 times width plus column width/2.
    return pixels.empty() ? 0u : pixels[(height / 2) * width + width / 2];
  };
  EXPECT_EQ(drawnCentre(), 0xFFFFFFFFu) << "lit";
  ASSERT_EQ(device_->ApplyStateBlock(fogOnly), D3D_OK);
  EXPECT_EQ(drawnCentre(), 0xFFFFFFFFu) << "still lit";
  ASSERT_EQ(device_->ApplyStateBlock(lightOff), D3D_OK);
  // With its only light off, the lit quad gets no diffuse, so its colour drops to black with full
  // alpha instead of showing the blue clear colour.
  EXPECT_EQ(drawnCentre(), 0xFF000000u) << "the block turned the light off";
}

}  // namespace
