// The sprite batch: object rules, where quads land in both vertex paths, the
// states it installs and puts back, and blending by texture format.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/text/gx_sprite.h"
#include "sprite_fixture.h"

namespace {

// {00000000-0000-0000-0000-000000000001}, asked for by no one.
constexpr IID kOtherIid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// Clears the clip-pretransformed-vertices cap from the default profile. The tests that loop over
// both vertex paths use this profile for the pass traced as "through the transforms", and the
// default profile for "pretransformed".
D3D8TestProfile WithoutClipTlVerts() {
  D3D8TestProfile profile = D3D8TestDefaultProfile();
  profile.caps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_CLIPTLVERTS;
  return profile;
}

// Clears only the source-alpha blend cap and leaves every other cap at its default. The alpha-test
// test starts under this profile.
D3D8TestProfile WithoutAlphaBlending() {
  D3D8TestProfile profile = D3D8TestDefaultProfile();
  profile.caps.SrcBlendCaps &= ~D3DPBLENDCAPS_SRCALPHA;
  return profile;
}

// Each test calls Start itself, with the profile it needs, before it touches sprite_. Tests that
// loop over profiles reset sprite_ and device_ at the end of each pass, so the next Start begins
// from nothing.
class SpriteBatchTest : public SpriteDeviceTest {
 protected:
  void Start(const D3D8TestProfile& profile = D3D8TestDefaultProfile()) {
    StartDevice(profile);
    // A fatal assertion inside a helper returns only from the helper, so the calling test keeps
    // running after a failed creation.
    ASSERT_EQ(GxCreateSprite(device_.Get(), sprite_.ReleaseAndGetAddressOf()), S_OK);
  }
  void TearDown() override {
    // The sprite is released here, so the fixture's reference to it is gone before the base
    // teardown runs.
    sprite_.Reset();
    SpriteDeviceTest::TearDown();
  }
  DWORD RenderState(D3DRENDERSTATETYPE state) {
    // If GetRenderState writes nothing, 0xDEAD stays in place. A failed read then shows in the
    // assertion output as a value no test expects, not as 0, which would equal FALSE. The HRESULT
    // itself is not checked.
    DWORD value = 0xDEAD;
    device_->GetRenderState(state, &value);
    return value;
  }
  ComPtr<IGxSprite> sprite_;
};

TEST_F(SpriteBatchTest, CreationAndObjectRules) {
  Start();
  IGxSprite* out = nullptr;
  // A null device and a null out pointer are each refused on their own, with the other argument
  // valid.
  EXPECT_EQ(GxCreateSprite(nullptr, &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxCreateSprite(device_.Get(), nullptr), D3DERR_INVALIDCALL);

  void* object = nullptr;
  // Querying the sprite's own interface returns the same pointer and adds a reference. The Release
  // below therefore brings the count back to 1, the reference held by sprite_.
  EXPECT_EQ(sprite_->QueryInterface(IID_IGxSprite, &object), S_OK);
  EXPECT_EQ(object, sprite_.Get());
  EXPECT_EQ(sprite_->Release(), 1u);
  // IUnknown follows the same bookkeeping: the query adds one reference and the Release drops it.
  EXPECT_EQ(sprite_->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(sprite_->Release(), 1u);
  // An unknown IID fails without taking a reference. The AddRef/Release pair below confirms this
  // by seeing 2 and then 1.
  EXPECT_EQ(sprite_->QueryInterface(kOtherIid, &object), E_NOINTERFACE);
  EXPECT_EQ(sprite_->AddRef(), 2u);
  EXPECT_EQ(sprite_->Release(), 1u);

  IDirect3DDevice8* device = nullptr;
  // GetDevice rejects a null out pointer. On success it returns the fixture's own device with a
  // reference added, which the test releases at the end.
  EXPECT_EQ(sprite_->GetDevice(nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(sprite_->GetDevice(&device), S_OK);
  EXPECT_EQ(device, device_.Get());
  device->Release();
}

// End with no Begin fails, and a second Begin inside an open batch fails. After a matched End,
// another End fails again, so only one Begin/End pair can be open at a time.
TEST_F(SpriteBatchTest, BeginAndEndPair) {
  Start();
  EXPECT_EQ(sprite_->End(), E_FAIL);
  EXPECT_EQ(sprite_->Begin(), S_OK);
  EXPECT_EQ(sprite_->Begin(), E_FAIL);
  EXPECT_EQ(sprite_->End(), S_OK);
  EXPECT_EQ(sprite_->End(), E_FAIL);
}

// A 4x4 red texture moved to (10, 5) covers exactly those 16 pixels, whether
// vertices go pretransformed or through the world matrix Begin sets.
TEST_F(SpriteBatchTest, QuadsLandOnTheirPixelsInBothVertexPaths) {
  // Each pass starts its own device under its own profile. The resets at the bottom of the loop
  // let the second Start build a new device rather than reuse the first.
  for (bool pretransformed : {true, false}) {
    SCOPED_TRACE(pretransformed ? "pretransformed" : "through the transforms");
    Start(pretransformed ? D3D8TestDefaultProfile() : WithoutClipTlVerts());
    // The background is opaque black, so every pixel that no quad covers must read 0xFF000000 in
    // the frame.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    auto red = SolidTexture(D3DFMT_X8R8G8B8, 4, 4, 0xFFFF0000);
    auto white = SolidTexture(D3DFMT_X8R8G8B8, 4, 4, 0xFFFFFFFF);
    const GxVector2 move(10, 5);
    // The call passes a null rectangle (whole texture), no scale, rotation 0, a white colour and a
    // move of (10, 5). The quad should cover x 10..13 and y 5..8, the 16 pixels checked as
    // inFirst.
    ASSERT_EQ(sprite_->Draw(red.Get(), nullptr, nullptr, nullptr, 0, &move, 0xFFFFFFFF), S_OK);
    // White at twice the size in green, and a 2x2 piece of the red one turned
    // a quarter about its corner.
    const GxVector2 twice(2, 2), there(30, 4);
    // Scale (2, 2) makes the 4x4 texture 8x8. Placed at (30, 4), it covers x 30..37 and y 4..11,
    // 64 pixels. The green colour times the white texels gives 0xFF00FF00.
    ASSERT_EQ(sprite_->Draw(white.Get(), nullptr, &twice, nullptr, 0, &there, 0xFF00FF00), S_OK);
    const RECT piece{0, 0, 2, 2};
    const GxVector2 corner(50, 20);
    // Only the 2x2 top-left piece of the red texture is drawn, turned by pi/2 and placed at (50,
    // 20). The check below does not fix which way it turns. It only requires its 4 pixels to fall
    // in the 4x4 window x 48..51, y 18..21 around that point.
    ASSERT_EQ(sprite_->Draw(red.Get(), &piece, nullptr, nullptr, static_cast<float>(M_PI / 2), &corner, 0xFFFFFFFF),
              S_OK);
    // Frame ends the scene, presents, reads back the 64x32 buffer and begins a new scene.
    auto frame = Frame();
    int red1 = 0, green = 0, red2 = 0;
    for (UINT y = 0; y < 32; ++y) {
      for (UINT x = 0; x < 64; ++x) {
        DWORD p = At(frame, x, y);
        bool inFirst = x >= 10 && x < 14 && y >= 5 && y < 9;
        bool inSecond = x >= 30 && x < 38 && y >= 4 && y < 12;
        if (inFirst) {
          EXPECT_EQ(p, 0xFFFF0000u) << x << "," << y;
          ++red1;
        } else if (inSecond) {
          EXPECT_EQ(p, 0xFF00FF00u) << "the colour modulates the texels at " << x << "," << y;
          ++green;
        } else if (p == 0xFFFF0000u) {
          ++red2;
          EXPECT_TRUE(x >= 48 && x < 52 && y >= 18 && y < 22) << "beside the corner, not at " << x << "," << y;
        } else {
          EXPECT_EQ(p, 0xFF000000u) << x << "," << y;
        }
      }
    }
    // The per-pixel checks alone would pass if a quad were missing, so the counts require all of
    // them: 4x4, 8x8 and 2x2 pixels.
    EXPECT_EQ(red1, 16);
    EXPECT_EQ(green, 64);
    EXPECT_EQ(red2, 4);
    // The sprite goes before the device, so the second pass starts under the other profile with
    // nothing left from the first.
    sprite_.Reset();
    device_.Reset();
  }
}

// Blending turns on when the texture format has alpha or the colour's alpha is below 0xFF.
// X8R8G8B8 and R5G6B5 with an opaque colour stay unblended, while a colour alpha of 0x80 turns
// blending on even for X8R8G8B8.
TEST_F(SpriteBatchTest, BlendingFollowsTheTextureFormatAndTheColourAlpha) {
  Start();
  struct Case {
    D3DFORMAT format;
    D3DCOLOR color;
    DWORD blend;
  } cases[] = {
      {D3DFMT_X8R8G8B8, 0xFFFFFFFF, FALSE},
      {D3DFMT_A8R8G8B8, 0xFFFFFFFF, TRUE},
      {D3DFMT_X8R8G8B8, 0x80FFFFFF, TRUE},
      {D3DFMT_R5G6B5, 0xFFFFFFFF, FALSE},
      {D3DFMT_A4R4G4B4, 0xFFFFFFFF, TRUE},
  };
  // All draws share one batch, and the state is read right after each Draw. Draw must therefore
  // set the blend state for each texture as it goes, not only at End.
  ASSERT_EQ(sprite_->Begin(), S_OK);
  for (const Case& c : cases) {
    ComPtr<IDirect3DTexture8> texture;
    // The texels are left as created, because only the format matters here.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()), D3D_OK);
    ASSERT_EQ(sprite_->Draw(texture.Get(), nullptr, nullptr, nullptr, 0, nullptr, c.color), S_OK);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), c.blend) << c.format << " " << std::hex << c.color;
  }
  EXPECT_EQ(sprite_->End(), S_OK);
}

TEST_F(SpriteBatchTest, WithoutAlphaBlendingTheAlphaTestStandsIn) {
  // Under this profile, Begin installs an alpha test instead of blending: a texel passes when its
  // alpha is at least 0x7F.
  Start(WithoutAlphaBlending());
  auto opaque = SolidTexture(D3DFMT_X8R8G8B8, 4, 4, 0xFFFFFFFF);
  auto clear = SolidTexture(D3DFMT_A8R8G8B8, 4, 4, 0x00FFFFFF);
  ASSERT_EQ(sprite_->Begin(), S_OK);
  EXPECT_EQ(RenderState(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATEREQUAL));
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 0x7Fu);
  // The opaque X8R8G8B8 texture needs no test, so the alpha test stays off. The A8R8G8B8 texture
  // turns it on, and blending stays off throughout.
  sprite_->Draw(opaque.Get(), nullptr, nullptr, nullptr, 0, nullptr, 0xFFFFFFFF);
  EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(FALSE));
  sprite_->Draw(clear.Get(), nullptr, nullptr, nullptr, 0, nullptr, 0xFFFFFFFF);
  EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  sprite_->End();
}

TEST_F(SpriteBatchTest, BadSourceRectanglesAndTexturesDrawNothing) {
  Start();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  auto white = SolidTexture(D3DFMT_X8R8G8B8, 8, 8, 0xFFFFFFFF);
  // These rectangles on the 8x8 texture are refused: left past right, negative left, top past
  // bottom, negative top, left of 9 beyond the width, and top of 9 beyond the height.
  const RECT bad[] = {{5, 0, 4, 4}, {-1, 0, 4, 4}, {0, 5, 4, 4}, {0, -1, 4, 4}, {9, 0, 12, 4}, {0, 9, 4, 12}};
  for (const RECT& r : bad) {
    EXPECT_EQ(sprite_->Draw(white.Get(), &r, nullptr, nullptr, 0, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // Both draw calls refuse a null texture.
  EXPECT_EQ(sprite_->Draw(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite_->DrawTransformed(nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  // Right and bottom may reach past the texture: the edge texels are clamped.
  const RECT past{0, 0, 12, 8};
  // This 12x8 rectangle is accepted. The frame check below also shows that the refused calls drew
  // nothing, since only pixels with x < 12 and y < 8 may be white.
  EXPECT_EQ(sprite_->Draw(white.Get(), &past, nullptr, nullptr, 0, nullptr, 0xFFFFFFFF), S_OK);
  auto frame = Frame();
  for (UINT y = 0; y < 32; ++y) {
    for (UINT x = 0; x < 64; ++x) {
      EXPECT_EQ(At(frame, x, y), (x < 12 && y < 8) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
}

// Whatever the caller had set comes back after End, texture stage 0 included,
// and a draw outside Begin/End leaves nothing changed either.
TEST_F(SpriteBatchTest, EndPutsBackTheCallersStates) {
  // The test runs under both profiles, so the restore is checked on each vertex path.
  for (bool pretransformed : {true, false}) {
    SCOPED_TRACE(pretransformed ? "pretransformed" : "through the transforms");
    Start(pretransformed ? D3D8TestDefaultProfile() : WithoutClipTlVerts());
    auto before = SolidTexture(D3DFMT_X8R8G8B8, 4, 4, 0xFF0000FF);
    auto drawn = SolidTexture(D3DFMT_A8R8G8B8, 4, 4, 0xFFFFFFFF);
    // The caller's state is set before any sprite call, and every value here is read back after
    // each pass of the inner loop. D3DCULL_CW differs from the D3DCULL_NONE that Begin installs,
    // as the device-loss test shows.
    device_->SetTexture(0, before.Get());
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    // The world matrix scales by 2, 3, 4 and translates by 5, 6, 7, so a world matrix left at
    // identity fails the comparison.
    const GxMatrix world(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
    device_->SetTransform(D3DTS_WORLD, &world);

    // The paired pass wraps Draw in Begin/End. The unpaired pass calls Draw alone, and that call
    // must restore every state itself before it returns.
    for (bool paired : {true, false}) {
      if (paired) {
        ASSERT_EQ(sprite_->Begin(), S_OK);
      }
      ASSERT_EQ(sprite_->Draw(drawn.Get(), nullptr, nullptr, nullptr, 0, nullptr, 0xFFFFFFFF), S_OK);
      if (paired) {
        ASSERT_EQ(sprite_->End(), S_OK);
      }
      IDirect3DBaseTexture8* bound = nullptr;
      // GetTexture adds a reference to the texture it returns, hence the Release below.
      device_->GetTexture(0, &bound);
      EXPECT_EQ(bound, before.Get());
      if (bound) bound->Release();
      EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
      EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
      EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
      EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
      DWORD op = 0, shader = 0;
      device_->GetTextureStageState(0, D3DTSS_COLOROP, &op);
      device_->GetVertexShader(&shader);
      EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_ADD));
      EXPECT_EQ(shader, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
      GxMatrix now;
      device_->GetTransform(D3DTS_WORLD, &now);
      // The matrices are compared with GxMatrix's own equality.
      EXPECT_TRUE(now == world);
    }
    // The texture is released and stage 0 is unbound before the device is reset, so the device
    // holds no texture when it goes.
    sprite_.Reset();
    before.Reset();
    device_->SetTexture(0, nullptr);
    device_.Reset();
  }
}

// Losing the device drops the state blocks; the next Begin records them again.
TEST_F(SpriteBatchTest, StateBlocksAreRecordedAgainAfterADeviceLoss) {
  Start();
  auto white = SolidTexture(D3DFMT_X8R8G8B8, 4, 4, 0xFFFFFFFF);
  // One Begin/End pair runs before the loss, so the state blocks exist and must be dropped.
  ASSERT_EQ(sprite_->Begin(), S_OK);
  ASSERT_EQ(sprite_->End(), S_OK);
  // The sprite is told of the loss before the device Reset, and the scene that StartDevice opened
  // is ended before that Reset.
  EXPECT_EQ(sprite_->OnDeviceLost(), S_OK);
  device_->EndScene();
  D3DPRESENT_PARAMETERS parameters = Parameters();
  ASSERT_EQ(device_->Reset(&parameters), D3D_OK);
  // Once the device is back, the sprite is told. A new scene is then opened for the draw and for
  // Frame.
  EXPECT_EQ(sprite_->OnDeviceReset(), S_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  // This is set after the reset, so Begin has a caller value to replace and End has one to put
  // back. Both reads below depend on state blocks recorded after the reset.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  ASSERT_EQ(sprite_->Begin(), S_OK);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  const GxVector2 move(1, 1);
  ASSERT_EQ(sprite_->Draw(white.Get(), nullptr, nullptr, nullptr, 0, &move, 0xFFFFFFFF), S_OK);
  ASSERT_EQ(sprite_->End(), S_OK);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  auto frame = Frame();
  // The 4x4 white quad moved by (1, 1) covers (1, 1) but not (0, 0), which shows the draw ran
  // after the reset.
  EXPECT_EQ(At(frame, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(At(frame, 0, 0), 0xFF000000u);
}

}  // namespace
