// Fonts and the shared text renderer: object rules, measuring and placing,
// the DIB's growth, tiling, states, device loss, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/text/font_object.h"
#include "gfx/text/gx_font.h"
#include "sprite_fixture.h"
#include "win_sysinfo.h"

namespace {

// An interface ID that is neither IID_IGxFont nor IID_IUnknown, so QueryInterface has to answer
// E_NOINTERFACE for it.
constexpr IID kOtherIid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// The description every test starts from: a Shift-JIS fixed-pitch face of the given cell height,
// with every other field zero. CreationAndObjectRules compares a description read back from a GDI
// font with this one byte for byte, so the two must agree in every field.
LOGFONTA FrameRateFont(LONG height = 30) {
  LOGFONTA d{};
  d.lfHeight = height;
  d.lfCharSet = SHIFTJIS_CHARSET;
  d.lfPitchAndFamily = FIXED_PITCH;
  std::strcpy(d.lfFaceName, "ゴシック");
  return d;
}

// The default profile with the dynamic-texture cap cleared, so the renderer falls back to managed
// tile textures and the tiling test can count its way through them.
D3D8TestProfile WithoutDynamicTextures() {
  D3D8TestProfile profile = D3D8TestDefaultProfile();
  profile.caps.Caps2 &= ~D3DCAPS2_DYNAMICTEXTURES;
  return profile;
}

class FontTest : public SpriteDeviceTest {
 protected:
  // Starts the device at the given size, 320x120 by default, and creates font_ from
  // FrameRateFont(). Tests call this first, because font_ and Renderer() have nothing behind them
  // until it has run.
  void Start(const D3D8TestProfile& profile = D3D8TestDefaultProfile(), UINT width = 320, UINT height = 120) {
    StartDevice(profile, width, height);
    LOGFONTA d = FrameRateFont();
    ASSERT_EQ(GxCreateFontIndirect(device_.Get(), &d, font_.ReleaseAndGetAddressOf()), S_OK);
  }
  // Releases the font before the base fixture tears down, so the font goes while its device still
  // exists.
  void TearDown() override {
    font_.Reset();
    SpriteDeviceTest::TearDown();
  }
  // Reaches past the interface by casting to FontObject, which holds for fonts made by
  // GxCreateFont or GxCreateFontIndirect. All fonts on one device return the same renderer.
  TextRenderer* Renderer() const { return static_cast<FontObject*>(font_.Get())->renderer(); }
  // True when every pixel is opaque black, the colour the tests clear to. An empty frame also
  // counts as all black.
  bool AllBlack(const std::vector<DWORD>& frame) const {
    for (DWORD p : frame) {
      if (p != 0xFF000000u) return false;
    }
    return true;
  }
  ComPtr<IGxFont> font_;
};

TEST_F(FontTest, CreationAndObjectRules) {
  Start();
  LOGFONTA d = FrameRateFont();
  IGxFont* out = nullptr;
  EXPECT_EQ(GxCreateFontIndirect(nullptr, &d, &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxCreateFontIndirect(device_.Get(), nullptr, &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxCreateFontIndirect(device_.Get(), &d, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxCreateFont(device_.Get(), nullptr, &out), D3DERR_INVALIDCALL);
  // A value that is not a live GDI handle is refused in the same way as a null one.
  EXPECT_EQ(GxCreateFont(device_.Get(), reinterpret_cast<HFONT>(0x5555), &out), D3DERR_INVALIDCALL);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  // A real GDI object of another kind, here a 4x4 top-down 32-bit DIB section, must be refused as
  // well.
  EXPECT_EQ(GxCreateFont(device_.Get(), reinterpret_cast<HFONT>(bitmap), &out), D3DERR_INVALIDCALL)
      << "a bitmap is not a font";
  DeleteObject(bitmap);
  // None of the failing calls writes the out pointer, which started as null.
  EXPECT_EQ(out, nullptr);

  // From a GDI font: the description is copied, the handle may go at once.
  HFONT gdiFont = CreateFontA(30, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, "ゴシック");
  ComPtr<IGxFont> fromHandle;
  ASSERT_EQ(GxCreateFont(device_.Get(), gdiFont, fromHandle.ReleaseAndGetAddressOf()), S_OK);
  DeleteObject(gdiFont);
  LOGFONTA back{};
  EXPECT_EQ(fromHandle->GetFontDescription(nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(fromHandle->GetFontDescription(&back), S_OK);
  // GetFontDescription returns what GDI reported for the handle, even though the handle was
  // deleted before the call. That equals FrameRateFont() exactly.
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
  RECT r{0, 0, 0, 0};
  // DrawText returns the line height, the 30-pixel cell, even for a measure-only call on an empty
  // rectangle.
  EXPECT_EQ(fromHandle->DrawText("FPS:", -1, &r, DT_CALCRECT, 0), 30);

  void* object = nullptr;
  // QueryInterface adds a reference. Release returning 1 shows that font_ is again the only owner.
  EXPECT_EQ(font_->QueryInterface(IID_IGxFont, &object), S_OK);
  EXPECT_EQ(object, font_.Get());
  EXPECT_EQ(font_->Release(), 1u);
  EXPECT_EQ(font_->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(font_->Release(), 1u);
  EXPECT_EQ(font_->QueryInterface(kOtherIid, &object), E_NOINTERFACE);
  IDirect3DDevice8* device = nullptr;
  EXPECT_EQ(font_->GetDevice(nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(font_->GetDevice(&device), S_OK);
  EXPECT_EQ(device, device_.Get());
  // GetDevice returns a referenced pointer, which the caller has to release.
  device->Release();
}

TEST_F(FontTest, CalcRectOnAPointMeasuresAndDrawsNothing) {
  Start();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  // An empty rectangle at a point. DT_CALCRECT keeps left and top and grows right and bottom to
  // the text's extent: four cells of 15 give right 60+60, and one 30-pixel line gives bottom 7+30.
  RECT r{60, 7, 60, 7};
  EXPECT_EQ(font_->DrawText("FPS:", -1, &r, DT_CALCRECT, 0xFFFFFF00), 30);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.right, 60 + 60) << "four half-em characters of a 30-pixel em";
  EXPECT_EQ(r.bottom, 7 + 30);
  // Measuring must leave the target untouched.
  EXPECT_TRUE(AllBlack(Frame()));
}

// The application's way: measure on a point, then draw with DT_BOTTOM into the
// measured rectangle. The text's top-left is the point, its ink inside the box.
TEST_F(FontTest, BottomPlacementPutsTheTextAtTheMeasuredPoint) {
  Start();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  // Measuring turns r into {60,7,120,37}. DT_BOTTOM then sets the 30-high line on bottom 37, which
  // puts its top back at 7.
  RECT r{60, 7, 60, 7};
  ASSERT_EQ(font_->Begin(), S_OK);
  font_->DrawText("60", -1, &r, DT_CALCRECT, 0);
  EXPECT_EQ(font_->DrawText("60", -1, &r, DT_BOTTOM, 0xFFFFFF00), 30);
  ASSERT_EQ(font_->End(), S_OK);
  auto frame = Frame();
  int left = 1000, top = 1000, right = -1, bottom = -1;
  for (UINT y = 0; y < 120; ++y) {
    for (UINT x = 0; x < 320; ++x) {
      DWORD p = At(frame, x, y);
      if (p == 0xFF000000u) continue;
      // Yellow 0xFFFFFF00 blended over black has a zero blue channel at any coverage, so any blue
      // means the pixel came from somewhere else.
      EXPECT_EQ(p & 0xFF, 0u) << "yellow has no blue at " << x << "," << y;
      left = std::min<int>(left, x);
      top = std::min<int>(top, y);
      right = std::max<int>(right, x + 1);
      bottom = std::max<int>(bottom, y + 1);
    }
  }
  // The ink starts within a few pixels of the point, and the two 15-wide digits end by column 90.
  EXPECT_GE(left, 60);
  EXPECT_LT(left, 60 + 4);
  EXPECT_GE(top, 7);
  EXPECT_LT(top, 7 + 8);
  EXPECT_LE(right, 90);
  // 0.88 × 30 = 26.4, which rounds to 26. The baseline therefore sits at 7+26 = 33, and the ink's
  // bottom row must lie within two pixels of it.
  EXPECT_NEAR(bottom, 7 + 26, 2) << "digits stand on the baseline, the rounded ascent (0.88 of 30) down";
}

TEST_F(FontTest, AlignmentFlagsPlaceTheMeasuredBox) {
  Start();
  RECT size{0, 0, 0, 0};
  font_->DrawText("ab", -1, &size, DT_CALCRECT, 0);
  // w and h are the size of "ab" measured from the origin, and every case below must keep that
  // size. With two 15-wide cells, w = 30 and h = 30.
  const LONG w = size.right, h = size.bottom;
  struct Case {
    DWORD format;
    LONG left, top;
  } cases[] = {{DT_LEFT, 10, 20}, {DT_RIGHT, 110 - w, 20}, {DT_CENTER, (10 + 110 - w) >> 1, 20},
               {DT_BOTTOM, 10, 80 - h}, {DT_VCENTER, 10, (20 + 80 - h) >> 1}};
  for (const Case& c : cases) {
    RECT r{10, 20, 110, 80};
    font_->DrawText("ab", -1, &r, c.format | DT_CALCRECT, 0);
    EXPECT_EQ(r.left, c.left) << c.format;
    EXPECT_EQ(r.top, c.top) << c.format;
    EXPECT_EQ(r.right - r.left, w) << c.format;
    EXPECT_EQ(r.bottom - r.top, h) << c.format;
  }
}

TEST_F(FontTest, TheDibGrowsByHalvesAndNeverShrinks) {
  Start(D3D8TestDefaultProfile(), 640, 120);
  TextRenderer* renderer = Renderer();
  // Before any drawing the DIB is 256x256.
  EXPECT_EQ(renderer->dibWidth(), 256);
  EXPECT_EQ(renderer->dibHeight(), 256);
  RECT r{0, 0, 640, 120};
  const std::string wide(20, 'W');  // 20 half-em cells of 15 pixels: 300 wide
  EXPECT_EQ(font_->DrawText(wide.c_str(), -1, &r, DT_NOCLIP, 0xFFFFFFFF), 30);
  // 300 pixels do not fit in 256, so the width grows by half: 256 + 128 = 384. The height stays
  // the same because one 30-pixel line fits.
  EXPECT_EQ(renderer->dibWidth(), 384);
  EXPECT_EQ(renderer->dibHeight(), 256);
  RECT small{0, 0, 100, 40};
  // Smaller text leaves the DIB at its grown size.
  font_->DrawText("x", -1, &small, 0, 0xFFFFFFFF);
  EXPECT_EQ(renderer->dibWidth(), 384);
  // Taller than the DIB: 10 lines of 30.
  RECT tall{0, 0, 640, 120};
  // Ten lines of 30 make 300 rows, more than 256, so only the height grows by half to 384.
  font_->DrawText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10", -1, &tall, DT_NOCLIP, 0xFFFFFFFF);
  EXPECT_EQ(renderer->dibWidth(), 384);
  EXPECT_EQ(renderer->dibHeight(), 384);
  // Beyond what a DIB section can be: nothing drawn, no crash.
  const std::string huge(5000, 'W');
  RECT far{0, 0, 640, 120};
  // 5000 cells of 15 are 75000 pixels wide. The draw returns 0 and the DIB keeps its last size.
  EXPECT_EQ(font_->DrawText(huge.c_str(), -1, &far, DT_NOCLIP, 0xFFFFFFFF), 0);
  EXPECT_EQ(renderer->dibWidth(), 384);
}

TEST_F(FontTest, TwoFontsShareOneRendererAndEitherMayGoFirst) {
  Start();
  LOGFONTA d = FrameRateFont(16);
  ComPtr<IGxFont> second;
  ASSERT_EQ(GxCreateFontIndirect(device_.Get(), &d, second.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(static_cast<FontObject*>(second.Get())->renderer(), Renderer());
  RECT r{0, 0, 100, 100};
  EXPECT_EQ(font_->DrawText("a", -1, &r, 0, 0xFFFFFFFF), 30);
  EXPECT_EQ(second->DrawText("a", -1, &r, 0, 0xFFFFFFFF), 16);
  // Releasing the first font must leave the shared renderer working for the second one. This is
  // the opposite order from the fixture's teardown.
  font_.Reset();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  RECT again{0, 0, 100, 100};
  EXPECT_EQ(second->DrawText("a", -1, &again, 0, 0xFFFFFFFF), 16);
  EXPECT_FALSE(AllBlack(Frame()));
  // A font on another device gets a renderer of its own.
  ComPtr<IDirect3DDevice8> other;
  D3DPRESENT_PARAMETERS p = Parameters(32, 32);
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                               other.ReleaseAndGetAddressOf()),
            D3D_OK);
  ComPtr<IGxFont> elsewhere;
  ASSERT_EQ(GxCreateFontIndirect(other.Get(), &d, elsewhere.ReleaseAndGetAddressOf()), S_OK);
  // The renderer is shared per device, so a font on the second device gets a different one.
  EXPECT_NE(static_cast<FontObject*>(elsewhere.Get())->renderer(), static_cast<FontObject*>(second.Get())->renderer());
}

// Managed tile textures take turns: a 100x30 text in 64x16 tiles fills
// textures 0 to 3 with the DIB's pieces at (0,0), (64,0), (0,16), (64,16).
TEST_F(FontTest, TilesGoRowByRowThroughTheTextures) {
  Start(WithoutDynamicTextures());
  TextRenderer* renderer = Renderer();
  ASSERT_EQ(renderer->tileWidth(), 64u);
  ASSERT_EQ(renderer->tileHeight(), 16u);
  ASSERT_EQ(renderer->currentTexture(), 0u);
  RECT box{0, 0, 100, 30};
  // 100x30 spans two tile columns (64 + 36) and two tile rows (16 + 14). That uses four tiles, so
  // currentTexture moves from 0 to 4.
  EXPECT_EQ(font_->DrawText("WWWWWWWWWW", -1, &box, 0, 0xFFFFFFFF), 30);
  EXPECT_EQ(renderer->currentTexture(), 4u);
  const POINT origins[4] = {{0, 0}, {64, 0}, {0, 16}, {64, 16}};
  const SIZE sizes[4] = {{64, 16}, {36, 16}, {64, 14}, {36, 14}};
  const auto* dib = reinterpret_cast<const uint32_t*>(renderer->dibBits());
  const LONG dibWidth = renderer->dibWidth();
  for (int i = 0; i < 4; ++i) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(renderer->tileTexture(i)->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    long ink = 0;
    for (LONG y = 0; y < sizes[i].cy; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
      for (LONG x = 0; x < sizes[i].cx; ++x) {
        uint32_t source = dib[(origins[i].y + y) * dibWidth + origins[i].x + x];
        // Each texel is white. Its alpha is the DIB pixel's lowest byte, because the shift by 24
        // of a 32-bit value keeps only that byte.
        ASSERT_EQ(row[x], (source << 24) | 0xFFFFFFu) << "tile " << i << " at " << x << "," << y;
        ink += row[x] >> 24;
      }
    }
    // Ten W glyphs reach into every tile, so each tile must carry some ink.
    EXPECT_GT(ink, 0) << "tile " << i;
    renderer->tileTexture(i)->UnlockRect(0);
  }
  font_->DrawText("W", -1, &box, 0, 0xFFFFFFFF);
  // One 15-wide, 30-high W needs one column and two rows of tiles. The counter goes on from 4 to
  // 6.
  EXPECT_EQ(renderer->currentTexture(), 6u) << "two more tiles";
}

TEST_F(FontTest, BeginEndPairAndTheCallersStatesComeBack) {
  Start();
  // End without a matching Begin is refused, and so is a second Begin.
  EXPECT_EQ(font_->End(), D3DERR_INVALIDCALL);
  auto before = SolidTexture(D3DFMT_X8R8G8B8, 4, 4, 0xFF0000FF);
  device_->SetTexture(0, before.Get());
  device_->SetRenderState(D3DRS_ZENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  ASSERT_EQ(font_->Begin(), S_OK);
  EXPECT_EQ(font_->Begin(), D3DERR_INVALIDCALL);
  DWORD z = 7;
  device_->GetRenderState(D3DRS_ZENABLE, &z);
  // Begin turns the depth test off while it is active.
  EXPECT_EQ(z, static_cast<DWORD>(FALSE));
  RECT r{0, 0, 200, 50};
  font_->DrawText("abc", -1, &r, 0, 0xFFFFFFFF);
  DWORD blend = 7;
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  // Drawing switches alpha blending on, because the glyph coverage is in the tiles' alpha.
  EXPECT_EQ(blend, static_cast<DWORD>(TRUE)) << "A8R8G8B8 tiles blend";
  ASSERT_EQ(font_->End(), S_OK);
  EXPECT_EQ(font_->End(), D3DERR_INVALIDCALL);
  IDirect3DBaseTexture8* bound = nullptr;
  device_->GetTexture(0, &bound);
  // End restores the texture and the states that were set before Begin.
  EXPECT_EQ(bound, before.Get());
  if (bound) bound->Release();
  device_->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(TRUE));
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
  // Unbinds the texture so that `before` can be freed when the test ends.
  device_->SetTexture(0, nullptr);
}

// A reset with dynamic textures: lost lets them go, reset makes them again.
TEST_F(FontTest, DeviceLostAndResetAroundADeviceReset) {
  Start();
  TextRenderer* renderer = Renderer();
  ASSERT_NE(renderer->tileTexture(0), nullptr);
  EXPECT_EQ(font_->OnDeviceLost(), S_OK);
  // OnDeviceLost releases the dynamic tile textures.
  EXPECT_EQ(renderer->tileTexture(0), nullptr);
  // Drawing in between is measured but draws nothing.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  RECT r{0, 0, 200, 50};
  // Without textures the text is still measured and its height returned, but nothing reaches the
  // frame.
  EXPECT_EQ(font_->DrawText("abc", -1, &r, 0, 0xFFFFFFFF), 30);
  EXPECT_TRUE(AllBlack(Frame()));
  // The scene is closed for the Reset and opened again before drawing.
  device_->EndScene();
  D3DPRESENT_PARAMETERS p = Parameters(320, 120);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  // OnDeviceReset creates the tile textures again, and drawing then inks the frame.
  EXPECT_EQ(font_->OnDeviceReset(), S_OK);
  ASSERT_NE(renderer->tileTexture(0), nullptr);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  ASSERT_EQ(font_->Begin(), S_OK);
  EXPECT_EQ(font_->DrawText("abc", -1, &r, 0, 0xFFFFFFFF), 30);
  ASSERT_EQ(font_->End(), S_OK);
  EXPECT_FALSE(AllBlack(Frame()));
}

// Without A8R8G8B8 (and A1R5G5B5) textures the tiles take A4R4G4B4 and are
// filled through the surface loader; the text looks the same.
TEST_F(FontTest, TilesInAnotherFormatCarryTheSameText) {
  // Builds a device from the profile, draws one line and reads the frame back. It then releases
  // the font and the device, so the second call starts on a fresh device.
  auto render = [this](const D3D8TestProfile& profile) {
    Start(profile);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    RECT r{5, 5, 300, 100};
    EXPECT_EQ(font_->DrawText("Kelvane 軌道", -1, &r, 0, 0xFFFFFFFF), 30);
    // The format is read while the font, and with it the renderer, still exists.
    D3DFORMAT format = Renderer()->textureFormat();
    auto frame = Frame();
    font_.Reset();
    device_.Reset();
    return std::make_pair(format, frame);
  };
  auto [plainFormat, plain] = render(D3D8TestDefaultProfile());
  D3D8TestProfile profile = D3D8TestDefaultProfile();
  profile.RemoveFormat(D3DFMT_A8R8G8B8);
  profile.RemoveFormat(D3DFMT_A1R5G5B5);  // one bit of alpha would not look the same
  auto [otherFormat, other] = render(profile);
  EXPECT_EQ(plainFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(otherFormat, D3DFMT_A4R4G4B4);
  ASSERT_EQ(plain.size(), other.size());
  long difference = 0, ink = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    // White text on black carries the same coverage in every channel, so the lowest byte is enough
    // to compare.
    difference += std::abs(static_cast<int>(plain[i] & 0xFF) - static_cast<int>(other[i] & 0xFF));
    ink += plain[i] & 0xFF;
  }
  EXPECT_GT(ink, 0);
  // A4R4G4B4 keeps only 16 alpha levels. The total difference must stay under a tenth of all the
  // ink.
  EXPECT_LT(difference, ink / 10) << "fewer alpha bits, same glyphs";
}

TEST_F(FontTest, BadInputDrawsNothingAndNeverCrashes) {
  Start();
  RECT r{0, 0, 100, 40};
  // A null text, a null rectangle and an empty string all return 0.
  EXPECT_EQ(font_->DrawText(nullptr, -1, &r, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(font_->DrawText("x", -1, nullptr, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(font_->DrawTextWide(nullptr, -1, &r, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(font_->DrawText("", -1, &r, 0, 0xFFFFFFFF), 0);
  const char shortText[] = "ab";
  RECT past{0, 0, 0, 0};
  // A count of 1000 over the "ab" array still measures only the two characters before the
  // terminator: 2 × 15 = 30.
  EXPECT_EQ(font_->DrawText(shortText, 1000, &past, DT_CALCRECT, 0), 30);
  EXPECT_EQ(past.right, 30);
  RECT broken{0, 0, 100, 40};
  // Bytes that are no valid Shift-JIS text still give one 30-pixel line.
  EXPECT_EQ(font_->DrawText("\xFF\xFE", -1, &broken, 0, 0xFFFFFFFF), 30);
  const WCHAR lone[] = {0xDC00, 0};
  // A lone low surrogate with no high one before it still gives one line.
  EXPECT_EQ(font_->DrawTextWide(lone, -1, &broken, 0, 0xFFFFFFFF), 30);
  // Partly or wholly off the target, inverted, at the ends of the range.
  const RECT odd[] = {{-20, -10, 40, 20}, {300, 100, 400, 200}, {100, 100, 0, 0},
                      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MAX - 3, 0, INT32_MAX, 10}};
  for (RECT o : odd) {
    font_->DrawText("FPS: 60", -1, &o, 0, 0xFFFFFFFF);
    font_->DrawText("FPS: 60", -1, &o, DT_CENTER | DT_VCENTER | DT_NOCLIP, 0xFFFFFFFF);
  }
  // Text left of the target is cut at the edge, not lost.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  // The rectangle starts one 15-pixel cell left of the target. Column 0 must show ink in the top
  // 30 rows, so text that is partly off the target is clipped rather than dropped.
  RECT left{-15, 0, 200, 40};
  font_->DrawText("WWWW", -1, &left, 0, 0xFFFFFFFF);
  auto frame = Frame();
  bool inkAtEdge = false;
  for (UINT y = 0; y < 30; ++y) inkAtEdge |= At(frame, 0, y) != 0xFF000000u;
  EXPECT_TRUE(inkAtEdge);
}

// Wide text on a system without wide-character GDI goes through the 8-bit code page.
TEST_F(FontTest, WideTextOnAnOlderPlatformIsConvertedFirst) {
  Start();
  RECT wide{0, 0, 0, 0}, narrow{0, 0, 0, 0};
  EXPECT_EQ(font_->DrawTextWide(u"軌道 ok", -1, &wide, DT_CALCRECT, 0), 30);
  // The version source now reports the Windows 9x platform ID. The font takes this as lacking wide
  // GDI, so the same text goes through the code page and must measure the same.
  KernelTestSetVersionSource([](LPOSVERSIONINFOA info) -> BOOL {
    info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    return TRUE;
  });
  EXPECT_EQ(font_->DrawTextWide(u"軌道 ok", -1, &narrow, DT_CALCRECT, 0), 30);
  RECT counted{0, 0, 0, 0};
  // The count is in wide characters, so 2 takes the two ideographs, each a full 30-pixel em: 60.
  EXPECT_EQ(font_->DrawTextWide(u"軌道 ok", 2, &counted, DT_CALCRECT, 0), 30);
  // Restores the real version source so that later tests see the actual platform.
  KernelTestSetVersionSource(nullptr);
  EXPECT_EQ(wide.right, narrow.right);
  EXPECT_EQ(counted.right, 60);
}

}  // namespace
