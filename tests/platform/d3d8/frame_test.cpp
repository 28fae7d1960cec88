// Frames: Clear, Present into an off-screen frame, lost devices and Reset,
// the front buffer and the device-information query.
#include <cstring>
#include <vector>

#include "d3d8_fixture.h"

namespace {

using FrameTest = D3D8Test;

// Wraps the presented-frame query so that a missing frame becomes a non-fatal test failure; the
// frame's size comes back through width and height, and its pixels are returned row by row.
std::vector<DWORD> PresentedFrame(IDirect3DDevice8* device, UINT* width, UINT* height) {
  std::vector<DWORD> pixels;
  EXPECT_TRUE(D3D8TestGetPresentedFrame(device, &pixels, width, height));
  return pixels;
}

TEST_F(FrameTest, ClearThenPresentShowsTheColourOffScreen) {
  // Each format gets a fresh 20x10 device, so nothing presented or cleared in one pass can leak
  // into the next.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
    SCOPED_TRACE(testing::Message() << "back buffer format " << format);
    MakeDevice(Parameters(20, 10, format));
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    // Until the first Present, the query reports no frame.
    EXPECT_FALSE(D3D8TestGetPresentedFrame(device_.Get(), &pixels, &width, &height)) << "nothing presented yet";
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0xFF, 0x80, 0x00), 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    pixels = PresentedFrame(device_.Get(), &width, &height);
    EXPECT_EQ(width, 20u);
    EXPECT_EQ(height, 10u);
    ASSERT_EQ(pixels.size(), 200u);
    // 16-bit formats keep the top bits of each channel and expand them again.
    const DWORD expected = format == D3DFMT_R5G6B5 ? 0xFFFF8200u : format == D3DFMT_X1R5G5B5 ? 0xFFFF8400u : 0xFFFF8000u;
    // The 16-bit values come from bit replication. For R5G6B5, green 0x80 keeps six bits (0x20),
    // which expand to 0x20<<2 | 0x20>>4 = 0x82. For X1R5G5B5, green keeps five bits (0x10), which
    // expand to 0x10<<3 | 0x10>>2 = 0x84. Red 0xFF stays 0xFF and blue 0 stays 0.
    for (DWORD pixel : pixels) ASSERT_EQ(pixel, expected);
  }
}

TEST_F(FrameTest, ClearKeepsToRectanglesAndTheViewport) {
  MakeDevice(Parameters(8, 8));
  // The black clear runs before the viewport is set, so it covers the whole 8x8 target.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  // The viewport spans columns and rows 2 to 5. The rectangle 0..3 keeps only 2, and 5..8 keeps
  // only 5, so exactly one pixel of each rectangle is left.
  const D3DVIEWPORT8 viewport{2, 2, 4, 4, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
  const D3DRECT rects[] = {{0, 0, 3, 3}, {5, 5, 8, 8}};
  ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  UINT width = 0, height = 0;
  const std::vector<DWORD> pixels = PresentedFrame(device_.Get(), &width, &height);
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x) {
      const bool white = (x == 2 && y == 2) || (x == 5 && y == 5);  // each rectangle cut by the viewport
      EXPECT_EQ(pixels[y * 8 + x], white ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(FrameTest, ClearWritesDepthAndRefusesWhatIsNotThere) {
  D3DPRESENT_PARAMETERS p = Parameters(4, 4);
  p.AutoDepthStencilFormat = D3DFMT_D16_LOCKABLE;
  MakeDevice(p);
  // On D16, depth 0.5 maps to 0.5 * 65535 = 32767.5, which rounds to 0x8000.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
  ComPtr<IDirect3DSurface8> depth;
  ASSERT_EQ(device_->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  WORD value = 0;
  std::memcpy(&value, locked.pBits, 2);
  EXPECT_EQ(value, 0x8000);
  ASSERT_EQ(depth->UnlockRect(), D3D_OK);
  // The three refusals are a stencil clear on a format without stencil, a depth outside 0..1, and
  // a rectangle count with a null array.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "D16 has no stencil";
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // The false argument builds a device without a depth buffer, so depth clears and the depth
  // surface query must both fail.
  MakeDevice(Parameters(4, 4, D3DFMT_X8R8G8B8, false));
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), D3DERR_NOTFOUND);
}

// Whole and partial clears of sizes that are no multiple of the fill's width,
// from rows that start on and off a word boundary: every pixel of the
// rectangle is written, none outside it.
TEST_F(FrameTest, ClearFillsEveryPixelOfOddSizes) {
  D3DPRESENT_PARAMETERS p = Parameters(13, 5);
  p.AutoDepthStencilFormat = D3DFMT_D16_LOCKABLE;
  MakeDevice(p);
  ComPtr<IDirect3DSurface8> depth;
  ASSERT_EQ(device_->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), D3D_OK);
  struct Case {
    DWORD count;
    D3DRECT rect;
  };
  // The cases are the whole 13x5 surface through a count of 0 (the rectangle then serves only for
  // the expectation), a rectangle inset by one on every side, and columns 2 to 10 at full height.
  // Width 13 is odd, so rows start on and off word boundaries.
  for (const Case& c : {Case{0, {0, 0, 13, 5}}, Case{1, {1, 1, 12, 4}}, Case{1, {2, 0, 11, 5}}}) {
    SCOPED_TRACE(testing::Message() << c.rect.x1 << "," << c.rect.y1 << " " << c.rect.x2 << "," << c.rect.y2);
    // Each case starts from black and depth 0, so pixels the coloured clear misses are seen as
    // 0xFF000000 and 0.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Clear(c.count, &c.rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 0.5f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    UINT width = 0, height = 0;
    const std::vector<DWORD> pixels = PresentedFrame(device_.Get(), &width, &height);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 13; ++x) {
        const bool inside = x >= c.rect.x1 && x < c.rect.x2 && y >= c.rect.y1 && y < c.rect.y2;
        EXPECT_EQ(pixels[static_cast<size_t>(y) * 13 + x], inside ? 0xFF123456u : 0xFF000000u) << x << "," << y;
        WORD z = 0;
        // Depth rows are addressed through Pitch rather than 2 * 13 because rows may be padded.
        std::memcpy(&z, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + 2 * x, 2);
        EXPECT_EQ(z, inside ? 0x8000 : 0) << x << "," << y;
      }
    ASSERT_EQ(depth->UnlockRect(), D3D_OK);
  }
}

TEST_F(FrameTest, PresentThatFailsOnceIsCuredByReset) {
  // This profile makes the first Present fail, which puts the device into the lost state.
  D3D8TestInstallProfile(D3D8TestQuirkProfile(D3D8_TEST_PRESENT_FAILS_ONCE));
  MakeDevice(Parameters(8, 8));
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // A lost device stays lost across later Presents; only Reset clears that.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST) << "lost until reset";
  D3DPRESENT_PARAMETERS p = Parameters(8, 8);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  UINT width = 0, height = 0;
  // The blue clear made after the reset is what gets shown.
  EXPECT_EQ(PresentedFrame(device_.Get(), &width, &height)[0], 0xFF0000FFu);
}

TEST_F(FrameTest, ResetRebuildsTheSwapChainAndTheStates) {
  MakeDevice(Parameters(16, 16));
  ComPtr<IDirect3DSurface8> oldBack;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, oldBack.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  DWORD block = 0;
  ASSERT_EQ(device_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
  D3DPRESENT_PARAMETERS p = Parameters(40, 30, D3DFMT_R5G6B5);
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  ASSERT_EQ(device_->Reset(&p), D3D_OK);

  ComPtr<IDirect3DSurface8> back, depth;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()), D3D_OK);
  // Reset builds a new back buffer, so the surface returned now is a different object.
  EXPECT_NE(back.Get(), oldBack.Get());
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 40u);
  EXPECT_EQ(desc.Height, 30u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
  ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_D24S8);
  EXPECT_EQ(desc.Width, 40u);
  ASSERT_EQ(oldBack->GetDesc(&desc), D3D_OK) << "a back buffer the caller holds outlives the reset";
  EXPECT_EQ(desc.Width, 16u);
  D3DVIEWPORT8 viewport{};
  ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
  EXPECT_EQ(viewport.Width, 40u);
  DWORD cull = 0;
  ASSERT_EQ(device_->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
  // After Reset, cull mode is back to its default, CCW, even though it was set to NONE before.
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW)) << "a reset returns the states to their defaults";
  EXPECT_EQ(device_->ApplyStateBlock(block), D3D_OK) << "state blocks survive a reset";
  ASSERT_EQ(device_->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));

  // DXT1 is refused as a back buffer format. The checks after it show that the 40x30 R5G6B5 chain
  // from the earlier reset is still in place.
  D3DPRESENT_PARAMETERS bad = Parameters(40, 30, D3DFMT_DXT1);
  EXPECT_EQ(device_->Reset(&bad), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5) << "a failed reset keeps the swap chain";
}

TEST_F(FrameTest, PresentedSourceRectangleAndFrontBuffer) {
  MakeDevice(Parameters(8, 4));
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
  const D3DRECT corner{0, 0, 1, 1};
  // Only pixel (0,0) is white; the rest of the 8x4 target keeps 0xFF102030.
  ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  const RECT source{0, 0, 2, 2};
  // A 2x2 source rectangle presents just that corner. The frame is therefore 2x2, with the white
  // pixel first in row order.
  ASSERT_EQ(device_->Present(&source, nullptr, nullptr, nullptr), D3D_OK);
  UINT width = 0, height = 0;
  const std::vector<DWORD> pixels = PresentedFrame(device_.Get(), &width, &height);
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(height, 2u);
  EXPECT_EQ(pixels, (std::vector<DWORD>{0xFFFFFFFF, 0xFF102030, 0xFF102030, 0xFF102030}));
  const RECT outside{0, 0, 9, 2};
  // A right edge of 9 passes the target's width of 8, so Present refuses it.
  EXPECT_EQ(device_->Present(&outside, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);

  ComPtr<IDirect3DSurface8> front;
  ASSERT_EQ(device_->CreateImageSurface(8, 4, D3DFMT_A8R8G8B8, front.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->GetFrontBuffer(front.Get()), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* row = static_cast<const DWORD*>(locked.pBits);
  EXPECT_EQ(row[0], 0xFFFFFFFFu);
  EXPECT_EQ(row[1], 0xFF102030u);
  // The front buffer is 8x4, but only columns 0 and 1 of it were presented; column 2 of row 0
  // reads black.
  EXPECT_EQ(row[2], 0xFF000000u) << "outside what was shown";
  ASSERT_EQ(front->UnlockRect(), D3D_OK);
  ComPtr<IDirect3DSurface8> small;
  ASSERT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, small.ReleaseAndGetAddressOf()), D3D_OK);
  // A destination narrower than the front buffer is refused.
  EXPECT_EQ(device_->GetFrontBuffer(small.Get()), D3DERR_INVALIDCALL);
}

TEST_F(FrameTest, ScenesPairUp) {
  MakeDevice();
  // Scenes must pair up: EndScene without BeginScene fails, and so does a nested BeginScene.
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(FrameTest, VertexCacheInformationFollowsTheProfile) {
  MakeDevice();
  D3DDEVINFO_VCACHE cache{};
  ASSERT_EQ(device_->GetInfo(D3DDEVINFOID_VCACHE, &cache, sizeof(cache)), D3D_OK);
  EXPECT_EQ(cache.Pattern, MAKEFOURCC('C', 'A', 'C', 'H'));
  EXPECT_EQ(cache.OptMethod, 1u);
  EXPECT_EQ(cache.CacheSize, 16u);
  // A size of 8 is smaller than D3DDEVINFO_VCACHE, so the call is refused.
  EXPECT_EQ(device_->GetInfo(D3DDEVINFOID_VCACHE, &cache, 8), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetInfo(99, &cache, sizeof(cache)), D3DERR_INVALIDCALL);
  // A known ID that this device does not answer returns S_FALSE rather than an error.
  EXPECT_EQ(device_->GetInfo(D3DDEVINFOID_RESOURCEMANAGER, &cache, sizeof(cache)), S_FALSE);

  D3D8TestProfile profile = D3D8TestDefaultProfile();
  profile.vertexCache = {MAKEFOURCC('C', 'A', 'C', 'H'), 0, 24, 12};
  // Installing a profile changes the device that already exists; no new device is made.
  D3D8TestInstallProfile(profile);
  ASSERT_EQ(device_->GetInfo(D3DDEVINFOID_VCACHE, &cache, sizeof(cache)), D3D_OK);
  EXPECT_EQ(cache.OptMethod, 0u);
  EXPECT_EQ(cache.CacheSize, 24u);
  D3D8TestInstallProfile(D3D8TestQuirkProfile(D3D8_TEST_NO_VCACHE_INFO));
  cache = {};
  EXPECT_EQ(device_->GetInfo(D3DDEVINFOID_VCACHE, &cache, sizeof(cache)), S_FALSE);
  EXPECT_EQ(cache.Pattern, 0u);
}

}  // namespace
