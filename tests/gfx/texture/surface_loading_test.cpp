// The four loaders: argument checks, the CopyRects shortcut and where it must
// not be taken, self-loads, palettes and keys, and failure paths that leave
// nothing locked, held or changed.
#include <cstring>

#include "gfx/texture/gx_texture.h"
#include "tests/gfx/pixel/device_fixture.h"

namespace {

// Adds patterned 16x16 levels, a lock journal and a 32-bit pixel reader to the device fixture.
class SurfaceLoadingTest : public DeviceTest {
 protected:
  // A managed 16x16 A8R8G8B8 level holding a pattern.
  ComPtr<IDirect3DSurface8> PatternLevel(ComPtr<IDirect3DTexture8>* texture, BYTE seed,
                                         D3DPOOL pool = D3DPOOL_MANAGED) {
    *texture = Texture(16, 16, 1, D3DFMT_A8R8G8B8, pool);
    // This is level 0 of the new texture, and its 16*16*4 bytes are then overwritten with the
    // seeded pattern. The self-load test gives three levels seed 31 and relies on them starting
    // with the same bytes.
    auto level = Level(texture->Get());
    SetBytes(level.Get(), Pattern(16 * 16 * 4, seed));
    return level;
  }

  // Whether the journal holds a lock of `object`.
  bool Locked(const void* object) const {
    // Scans every record in journal_ for one whose object is this surface. The journal only fills
    // between D3D8TestRecordLocks(&journal_) and D3D8TestRecordLocks(nullptr).
    for (const D3D8TestLockRecord& r : journal_)
      if (r.object == object) return true;
    return false;
  }

  static DWORD Pixel(const std::vector<BYTE>& bytes, UINT width, UINT x, UINT y) {
    DWORD value;
    // memcpy reads the 4 bytes of pixel (x, y) without an aligned DWORD access, and size_t{y}
    // widens the value before the multiply. Example: width 4 and (2, 0) read bytes 8..11.
    std::memcpy(&value, &bytes[(size_t{y} * width + x) * 4], 4);
    return value;
  }

  // The journal is cleared before each recorded call, so records from an earlier case cannot
  // count.
  std::vector<D3D8TestLockRecord> journal_;
};

TEST_F(SurfaceLoadingTest, FromMemoryConvertsKeysAndLooksUpThePalette) {
  auto texture = Texture(4, 2, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto level = Level(texture.Get());
  // An 8-bit palettised source: index 1 is the key colour, index 2 half-transparent blue.
  PALETTEENTRY palette[256]{};
  // Each entry holds red, green, blue and flags, and the flags byte comes out as the destination
  // alpha.
  palette[1] = {0, 0, 0, 255};
  palette[2] = {0, 0, 255, 128};
  palette[3] = {255, 0, 0, 255};
  // Two rows of four indices, with a pitch of 4 bytes. The key 0xFF000000 passed below matches
  // entry 1, opaque black.
  const BYTE pixels[8] = {1, 2, 3, 1, 3, 3, 2, 2};
  const RECT rect{0, 0, 4, 2};
  ASSERT_EQ(GxLoadSurfaceFromMemory(level.Get(), nullptr, nullptr, pixels, D3DFMT_P8, 4, palette, &rect,
                                    GX_FILTER_NONE, 0xFF000000),
            S_OK);
  const std::vector<BYTE> out = Bytes(level.Get());
  EXPECT_EQ(Pixel(out, 4, 0, 0), 0x00000000u) << "the key colour becomes transparent black";
  // Entry 2, blue 255 with flags 128, gives 0x800000FF. Entry 3 gives opaque red.
  EXPECT_EQ(Pixel(out, 4, 1, 0), 0x800000FFu);
  EXPECT_EQ(Pixel(out, 4, 2, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(out, 4, 3, 0), 0x00000000u);
}

TEST_F(SurfaceLoadingTest, FromSurfaceHandsPaletteAndKeyToTheBlitter) {
  auto source = Image(4, 1, D3DFMT_P8);
  const std::vector<BYTE> indices = {1, 2, 3, 1};
  SetBytes(source.Get(), indices);
  PALETTEENTRY palette[256]{};
  palette[1] = {0, 0, 0, 255};
  palette[2] = {0, 255, 0, 255};
  palette[3] = {10, 20, 30, 64};
  auto texture = Texture(4, 1, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto level = Level(texture.Get());
  // The palette belongs to the P8 source image. Null rectangles mean whole surfaces, both 4x1.
  ASSERT_EQ(GxLoadSurfaceFromSurface(level.Get(), nullptr, nullptr, source.Get(), palette, nullptr, GX_FILTER_POINT,
                                     0xFF000000),
            S_OK);
  const std::vector<BYTE> out = Bytes(level.Get());
  EXPECT_EQ(Pixel(out, 4, 0, 0), 0u);
  EXPECT_EQ(Pixel(out, 4, 1, 0), 0xFF00FF00u);
  // Entry 3, {10, 20, 30, 64}, becomes alpha 0x40, red 0x0A, green 0x14 and blue 0x1E.
  EXPECT_EQ(Pixel(out, 4, 2, 0), 0x400A141Eu);
  EXPECT_EQ(Pixel(out, 4, 3, 0), 0u);
}

TEST_F(SurfaceLoadingTest, BadArgumentsAreRefusedAndTouchNoPixel) {
  ComPtr<IDirect3DTexture8> texture;
  // A snapshot taken now, so the end of the test can show that no refused call wrote a pixel.
  auto level = PatternLevel(&texture, 4);
  const std::vector<BYTE> before = Bytes(level.Get());
  const DWORD source[16] = {};
  const RECT ok{0, 0, 4, 4};
  // On a 16x16 level these are refused: right 17 past the width, left past right, zero width (left
  // = right = 2), and negative left.
  const RECT badRects[] = {{0, 0, 17, 4}, {4, 0, 2, 4}, {2, 2, 2, 4}, {-1, 0, 3, 3}};
  // A null destination, a null source pointer and then a null source rectangle are each refused,
  // with the other arguments valid.
  EXPECT_EQ(GxLoadSurfaceFromMemory(nullptr, nullptr, nullptr, source, D3DFMT_A8R8G8B8, 16, nullptr, &ok, 1, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(GxLoadSurfaceFromMemory(level.Get(), nullptr, nullptr, nullptr, D3DFMT_A8R8G8B8, 16, nullptr, &ok, 1, 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(GxLoadSurfaceFromMemory(level.Get(), nullptr, nullptr, source, D3DFMT_A8R8G8B8, 16, nullptr, nullptr, 1, 0),
            D3DERR_INVALIDCALL)
      << "memory has no whole-source default";
  // Each bad rectangle is tried three ways: as the destination of a memory load, and as the
  // destination and as the source of a load of the level onto itself.
  for (const RECT& bad : badRects) {
    EXPECT_EQ(GxLoadSurfaceFromMemory(level.Get(), nullptr, &bad, source, D3DFMT_A8R8G8B8, 16, nullptr, &ok, 1, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(GxLoadSurfaceFromSurface(level.Get(), nullptr, &bad, level.Get(), nullptr, nullptr, 1, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(GxLoadSurfaceFromSurface(level.Get(), nullptr, nullptr, level.Get(), nullptr, &bad, 1, 0),
              D3DERR_INVALIDCALL);
  }
  // Neither loader accepts any of these filter values. The surface call uses equal, unkeyed,
  // whole-surface arguments that would otherwise qualify for the CopyRects shortcut, so the filter
  // must be checked before that shortcut is chosen.
  for (DWORD filter : {0u, 6u, 0x100003u, 0x103u}) {
    EXPECT_EQ(GxLoadSurfaceFromMemory(level.Get(), nullptr, nullptr, source, D3DFMT_A8R8G8B8, 16, nullptr, &ok, filter,
                                      0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(GxLoadSurfaceFromSurface(level.Get(), nullptr, nullptr, level.Get(), nullptr, nullptr, filter, 0),
              D3DERR_INVALIDCALL)
        << "a filter the blitter rejects must not slip through CopyRects";
  }
  EXPECT_EQ(Bytes(level.Get()), before);
  D3DLOCKED_RECT locked{};
  // LockRect succeeds only if no refused call left the level locked.
  EXPECT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK) << "a refused load left the surface locked";
  level->UnlockRect();
}

// Loads the same 16x16 source into two 7x5 R5G6B5 levels, once with GX_DEFAULT and once with
// triangle plus dither, and requires their bytes to match.
TEST_F(SurfaceLoadingTest, DefaultFilterIsTriangleWithDither) {
  ComPtr<IDirect3DTexture8> t1, t2;
  auto source = PatternLevel(&t1, 11);
  auto a = Texture(7, 5, 1, D3DFMT_R5G6B5, D3DPOOL_MANAGED);
  auto b = Texture(7, 5, 1, D3DFMT_R5G6B5, D3DPOOL_MANAGED);
  auto la = Level(a.Get()), lb = Level(b.Get());
  ASSERT_EQ(GxLoadSurfaceFromSurface(la.Get(), nullptr, nullptr, source.Get(), nullptr, nullptr, GX_DEFAULT, 0), S_OK);
  ASSERT_EQ(GxLoadSurfaceFromSurface(lb.Get(), nullptr, nullptr, source.Get(), nullptr, nullptr,
                                     GX_FILTER_TRIANGLE | GX_FILTER_DITHER, 0),
            S_OK);
  EXPECT_EQ(Bytes(la.Get()), Bytes(lb.Get()));
  // Reloading without dither must change the bytes. Otherwise dither has no effect, and the
  // equality above would not tell the two filter settings apart.
  ASSERT_EQ(GxLoadSurfaceFromSurface(lb.Get(), nullptr, nullptr, source.Get(), nullptr, nullptr, GX_FILTER_TRIANGLE, 0),
            S_OK);
  EXPECT_NE(Bytes(la.Get()), Bytes(lb.Get())) << "dither made no difference: the test proves nothing";
}

// One load-path case. A destWidth of 8 against the 16-wide source makes the sizes differ, and
// copyRects says whether the shortcut must be taken.
struct PathCase {
  const char* name;
  D3DFORMAT destFormat;
  UINT destWidth;
  DWORD filter;
  D3DCOLOR key;
  int paletteChange;  // -1: no palettes; 0: equal contents in two arrays; 1: one entry differs
  bool copyRects;
};

TEST_F(SurfaceLoadingTest, CopyRectsExactlyForEqualUnkeyedUnboxedCopies) {
  // In these cases the shortcut is expected only for same size and format, with no key, no box
  // filter, and palettes that are equal or absent. GX_DEFAULT and linear still qualify when
  // nothing is resampled.
  const PathCase cases[] = {
      {"plain copy", D3DFMT_A8R8G8B8, 16, GX_FILTER_POINT, 0, -1, true},
      {"default filter", D3DFMT_A8R8G8B8, 16, GX_DEFAULT, 0, -1, true},
      {"equal palettes", D3DFMT_A8R8G8B8, 16, GX_FILTER_LINEAR, 0, 0, true},
      {"palettes differ", D3DFMT_A8R8G8B8, 16, GX_FILTER_LINEAR, 0, 1, false},
      {"colour key", D3DFMT_A8R8G8B8, 16, GX_FILTER_POINT, 0xFF123456, -1, false},
      {"box filter", D3DFMT_A8R8G8B8, 16, GX_FILTER_BOX, 0, -1, false},
      {"other size", D3DFMT_A8R8G8B8, 8, GX_FILTER_POINT, 0, -1, false},
      {"other format: refused, blitter instead", D3DFMT_X8R8G8B8, 16, GX_FILTER_POINT, 0, -1, false},
  };
  PALETTEENTRY p1[256], p2[256];
  // Both palettes are filled equal: entry i is red i, green 255 - i, blue i * 3 (wrapping in a
  // byte) and flags 255.
  for (int i = 0; i < 256; ++i) p1[i] = p2[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 3), 255};
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDirect3DTexture8> sourceTexture;
    auto source = PatternLevel(&sourceTexture, 21);
    auto destTexture = Texture(c.destWidth, 16, 1, c.destFormat, D3DPOOL_MANAGED);
    auto dest = Level(destTexture.Get());
    // p2 outlives the loop, so entry 7 is reset in every case. Red 7 equals p1[7], while red 1
    // makes the palettes differ in that single entry.
    p2[7].peRed = c.paletteChange == 1 ? 1 : 7;
    // Either both palettes are passed or neither is.
    const PALETTEENTRY* destPalette = c.paletteChange < 0 ? nullptr : p1;
    const PALETTEENTRY* sourcePalette = c.paletteChange < 0 ? nullptr : p2;
    journal_.clear();
    // Locks are recorded only around this one load.
    D3D8TestRecordLocks(&journal_);
    ASSERT_EQ(GxLoadSurfaceFromSurface(dest.Get(), destPalette, nullptr, source.Get(), sourcePalette, nullptr, c.filter,
                                       c.key),
              S_OK);
    D3D8TestRecordLocks(nullptr);
    // The shortcut takes no LockRect, so any lock of the source or destination means the blitter
    // ran. With the shortcut, neither surface is locked.
    EXPECT_EQ(Locked(source.Get()), !c.copyRects) << "the source was locked: the blitter ran";
    EXPECT_EQ(Locked(dest.Get()), !c.copyRects);
    if (c.copyRects) {
      // With the shortcut, the destination must hold the source's exact bytes.
      EXPECT_EQ(Bytes(dest.Get()), Bytes(source.Get()));
    }
  }
}

// Loading part of a surface onto an overlapping part of itself gives what a
// load from an untouched copy gives.
TEST_F(SurfaceLoadingTest, SelfLoadWithOverlapEqualsLoadFromACopy) {
  // Runs both pools and three filters. The copy is always managed.
  for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
    for (DWORD filter : {DWORD{GX_FILTER_POINT}, DWORD{GX_FILTER_LINEAR}, DWORD{GX_FILTER_BOX}}) {
      SCOPED_TRACE(testing::Message() << "pool " << pool << " filter " << filter);
      ComPtr<IDirect3DTexture8> t1, t2, t3;
      auto self = PatternLevel(&t1, 31, pool);
      auto target = PatternLevel(&t2, 31, pool);
      auto copy = PatternLevel(&t3, 31);
      // Both rectangles are 12x12, so nothing is scaled: the block moves from (2, 3) to (0, 1).
      // Source and destination overlap in x 2..11 and y 3..12.
      const RECT from{2, 3, 14, 15};
      const RECT to{0, 1, 12, 13};
      // The self-load. The next line does the same load into an identical level, from the
      // untouched copy.
      ASSERT_EQ(GxLoadSurfaceFromSurface(self.Get(), nullptr, &to, self.Get(), nullptr, &from, filter, 0), S_OK);
      ASSERT_EQ(GxLoadSurfaceFromSurface(target.Get(), nullptr, &to, copy.Get(), nullptr, &from, filter, 0), S_OK);
      EXPECT_EQ(Bytes(self.Get()), Bytes(target.Get()));
      // The shift must have changed the level; otherwise the equality above proves nothing.
      EXPECT_NE(Bytes(self.Get()), Bytes(copy.Get())) << "nothing moved";
    }
  }
}

TEST_F(SurfaceLoadingTest, FailuresReturnTheirResultAndLeaveTheDestinationAsItWas) {
  ComPtr<IDirect3DTexture8> t1, t2;
  // The destination is in the default pool and the source is managed.
  auto dest = PatternLevel(&t1, 51, D3DPOOL_DEFAULT);
  auto source = PatternLevel(&t2, 52);
  const std::vector<BYTE> before = Bytes(dest.Get());
  // The number of live objects before the faults. Each failed call must bring the count back to
  // this.
  const size_t live = D3D8TestLiveObjectCount();
  struct {
    D3D8TestCall call;
    HRESULT result;
  } const faults[] = {
      {D3D8TestCall::kCreateImageSurface, E_OUTOFMEMORY},
      {D3D8TestCall::kAllocatePixels, E_OUTOFMEMORY},
      {D3D8TestCall::kLockRect, D3DERR_INVALIDCALL},
  };
  for (const auto& fault : faults) {
    // One fault at a time: the failure is armed, the load must return exactly the injected result,
    // and the failure is cleared before the checks.
    D3D8TestFailCall(fault.call, 0, fault.result);
    EXPECT_EQ(GxLoadSurfaceFromSurface(dest.Get(), nullptr, nullptr, source.Get(), nullptr, nullptr,
                                       GX_FILTER_POINT, 0xFF000000),
              fault.result);
    D3D8TestClearFailures();
    // Nothing the failed load created is left alive, and the destination bytes are unchanged.
    EXPECT_EQ(D3D8TestLiveObjectCount(), live);
    EXPECT_EQ(Bytes(dest.Get()), before);
  }
  // A source format without a codec: the blitter's E_FAIL, and the shadow
  // the destination was written through is dropped.
  const DWORD depthPixels[4] = {1, 2, 3, 4};
  // A 2x2 block of four-byte pixels, with a pitch of 8.
  const RECT rect{0, 0, 2, 2};
  EXPECT_EQ(GxLoadSurfaceFromMemory(dest.Get(), nullptr, nullptr, depthPixels, D3DFMT_D24S8, 8, nullptr, &rect,
                                    GX_FILTER_POINT, 0),
            E_FAIL);
  EXPECT_EQ(Bytes(dest.Get()), before);
  EXPECT_EQ(D3D8TestLiveObjectCount(), live);
}

TEST_F(SurfaceLoadingTest, VolumesLoadFromMemoryAndFromVolumesIncludingThemselves) {
  ComPtr<IDirect3DVolumeTexture8> a, b, c;
  // Three identical 8x8x4 volume textures, with one level each.
  for (auto* t : {&a, &b, &c})
    ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t->ReleaseAndGetAddressOf()),
              D3D_OK);
  ComPtr<IDirect3DVolume8> va, vb, vc;
  a->GetVolumeLevel(0, va.ReleaseAndGetAddressOf());
  b->GetVolumeLevel(0, vb.ReleaseAndGetAddressOf());
  c->GetVolumeLevel(0, vc.ReleaseAndGetAddressOf());
  std::vector<DWORD> pixels(8 * 8 * 4);
  // Opaque alpha over low bits derived from the index, so pixel values vary with position.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<DWORD>(i * 2654435761u >> 8);
  // D3DBOX runs left, top, right, bottom, front, back, so this box is the whole 8x8x4 volume.
  const D3DBOX whole{0, 0, 8, 8, 0, 4};
  // Row pitch is 32 = 8 * 4 bytes and slice pitch is 256 = 8 * 32. All three volumes start equal.
  for (IDirect3DVolume8* v : {va.Get(), vb.Get(), vc.Get()})
    ASSERT_EQ(GxLoadVolumeFromMemory(v, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 32, 256, nullptr, &whole,
                                     GX_FILTER_NONE, 0),
              S_OK);
  // As with surfaces, a memory load needs an explicit source box.
  EXPECT_EQ(GxLoadVolumeFromMemory(va.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 32, 256, nullptr,
                                   nullptr, GX_FILTER_NONE, 0),
            D3DERR_INVALIDCALL);

  // Both boxes are 6x6x3, so the move shifts by (-1, -2, -1) without scaling. va loads onto
  // itself, and vb loads from its untouched twin vc.
  const D3DBOX from{1, 2, 7, 8, 1, 4};
  const D3DBOX to{0, 0, 6, 6, 0, 3};
  ASSERT_EQ(GxLoadVolumeFromVolume(va.Get(), nullptr, &to, va.Get(), nullptr, &from, GX_FILTER_LINEAR, 0), S_OK);
  ASSERT_EQ(GxLoadVolumeFromVolume(vb.Get(), nullptr, &to, vc.Get(), nullptr, &from, GX_FILTER_LINEAR, 0), S_OK);
  D3DLOCKED_BOX la{}, lb{};
  ASSERT_EQ(va->LockBox(&la, nullptr, D3DLOCK_READONLY), D3D_OK);
  ASSERT_EQ(vb->LockBox(&lb, nullptr, D3DLOCK_READONLY), D3D_OK);
  // All 1024 bytes of the two volumes must match, and va must differ from the pixels it started
  // with.
  EXPECT_EQ(std::memcmp(la.pBits, lb.pBits, pixels.size() * 4), 0);
  EXPECT_NE(std::memcmp(la.pBits, pixels.data(), pixels.size() * 4), 0) << "nothing moved";
  va->UnlockBox();
  vb->UnlockBox();
}

}  // namespace
