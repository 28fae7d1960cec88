// Textures from image files along the application's road and the others the
// loader takes: formats, keys, levels copied or made, staging, failures.
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/texture/gx_texture.h"
#include "gfx/texture/texture_from_image.h"
#include "tests/gfx/image/dds_builder.h"
#include "tests/gfx/image/jpeg_codec.h"
#include "tests/gfx/pixel/device_fixture.h"

namespace {

// Adds the application's load call, a reader from levels to 32-bit pixels, and temp paths.
class TextureFromFileTest : public DeviceTest {
 protected:
  // The application's arguments.
  HRESULT AppLoad(const ::Bytes& file, ComPtr<IDirect3DTexture8>* texture) {
    // Size 0 x 0 and a level count of 0 leave the size and the chain to the image. The call asks
    // for A8R8G8B8 in the managed pool, linear image and mip filters, and opaque black as the key,
    // with no info or palette out.
    return GxCreateTextureFromFileInMemory(device_.Get(), file.data(), static_cast<UINT>(file.size()), 0, 0, 0, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, GX_FILTER_LINEAR, GX_FILTER_LINEAR,
                                           0xFF000000, nullptr, nullptr, texture->ReleaseAndGetAddressOf());
  }

  std::vector<DWORD> Pixels(IDirect3DTexture8* texture, UINT level) {
    // Reads every byte of one level and reinterprets them as 32-bit pixels, so it only makes sense
    // for four-byte formats.
    auto surface = Level(texture, level);
    std::vector<BYTE> bytes = Bytes(surface.Get());
    std::vector<DWORD> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }

  // An empty name gives the temp directory itself, which the failure test uses as a path that is
  // no file.
  std::string TempPath(const char* name) { return testing::TempDir() + name; }
};

// An 8-bit BMP, 4x4: index 0 opaque black, the rest colours.
::Bytes PaletteBmp() {
  DibSpec dib;
  dib.width = 4;
  dib.height = 4;
  dib.bitCount = 8;
  dib.colorsUsed = 4;
  // Four entries of blue, green, red and reserved: index 0 is black, 1 blue, 2 green and 3 red,
  // all with reserved 0.
  dib.colorTable = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};  // blue, green, red, flags
  // Four rows of four indices. BMP rows run bottom-up, so the last four here form the top row of
  // the image.
  dib.pixelData = {0, 1, 2, 3, 1, 0, 3, 2, 2, 3, 0, 1, 3, 2, 1, 0};
  return WithFileHeader(BuildDib(dib));
}

TEST_F(TextureFromFileTest, JpegAlongTheApplicationsRoad) {
  JpegSpec layout;
  layout.width = 40;
  layout.height = 24;
  // A 40x24 JPEG from the test encoder.
  const ::Bytes jpeg = EncodeJpeg(layout);
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(AppLoad(jpeg, &texture), S_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(desc.Width, 40u);
  EXPECT_EQ(desc.Height, 24u);
  // A full chain for 40x24 has widths 40, 20, 10, 5, 2, 1 and heights 24, 12, 6, 3, 1, 1, so six
  // levels.
  EXPECT_EQ(texture->GetLevelCount(), 6u);
  // Level 0 is the decoded image made opaque; the last level is resampled
  // straight from the image, as a linear load of the image would give.
  auto reference = ReferenceDecode(jpeg);
  ASSERT_TRUE(reference);
  const std::vector<DWORD> top = Pixels(texture.Get(), 0);
  // The reference decoder's output is the expected level 0, with the two changes made below.
  for (size_t i = 0; i < top.size(); ++i) {
    DWORD expected;
    std::memcpy(&expected, &(*reference)[i * 4], 4);
    // JPEG has no alpha, so each pixel is made opaque. Any pixel that is then pure black matches
    // the key 0xFF000000 and must come out as 0.
    expected |= 0xFF000000u;
    if ((expected & 0xFFFFFF) == 0) expected = 0;
    ASSERT_EQ(top[i], expected) << "pixel " << i;
  }
  // The reference for the 1x1 last level: the whole 40x24 decoded image (pitch 160 = 40 * 4),
  // loaded linearly with the same key into a 1x1 level. Equality shows that level 5 matches a
  // filter of the image itself.
  auto single = Texture(1, 1, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto singleLevel = Level(single.Get());
  const RECT whole{0, 0, 40, 24};
  ASSERT_EQ(GxLoadSurfaceFromMemory(singleLevel.Get(), nullptr, nullptr, reference->data(), D3DFMT_X8R8G8B8, 160,
                                    nullptr, &whole, GX_FILTER_LINEAR, 0xFF000000),
            S_OK);
  EXPECT_EQ(Pixels(texture.Get(), 5), Pixels(single.Get(), 0));
}

TEST_F(TextureFromFileTest, PaletteBmpMakesBlackTransparent) {
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(AppLoad(PaletteBmp(), &texture), S_OK);
  // A 4x4 image gives levels of 4, 2 and 1.
  EXPECT_EQ(texture->GetLevelCount(), 3u);
  const std::vector<DWORD> top = Pixels(texture.Get(), 0);
  // Bottom-up rows: the last row of the file is the first of the image.
  const DWORD colours[4] = {0x00000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  // Index 0 is opaque black, which matches the key, so it loads as 0; the others load as opaque
  // blue, green and red. The rows are the file's rows reversed, so file row 3, {3, 2, 1, 0},
  // becomes image row 0.
  const BYTE rows[4][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {1, 0, 3, 2}, {0, 1, 2, 3}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(top[y * 4 + x], colours[rows[y][x]]) << x << "," << y;
  // The 1x1 level averages all 16 pixels, four of them transparent, so its alpha must fall below
  // 0xFF.
  const std::vector<DWORD> last = Pixels(texture.Get(), 2);
  EXPECT_LT(last[0] >> 24, 0xFFu) << "transparent black was not averaged in";
}

// With D3DFMT_UNKNOWN the format is chosen from the image and the key. In these cases alpha
// appears only when a key is given, for the 24-bit file and the palette file alike.
TEST_F(TextureFromFileTest, FormatZeroFollowsTheImageAndTheKey) {
  DibSpec dib;
  dib.width = 2;
  dib.height = 2;
  // Two 24-bit rows of two pixels, each padded from 6 to 8 bytes. The first pixel is black, so the
  // key has something to match.
  dib.pixelData = {0, 0, 0, 255, 255, 255, 0, 0, 10, 20, 30, 40, 50, 60, 0, 0};
  const ::Bytes rgb = WithFileHeader(BuildDib(dib));
  struct {
    const char* name;
    ::Bytes file;
    D3DCOLOR key;
    D3DFORMAT want;
  } const cases[] = {
      {"24-bit, keyed", rgb, 0xFF000000, D3DFMT_A8R8G8B8},
      {"24-bit, unkeyed", rgb, 0, D3DFMT_X8R8G8B8},
      {"8-bit, opaque palette", PaletteBmp(), 0, D3DFMT_X8R8G8B8},
      {"8-bit, key in the palette", PaletteBmp(), 0xFF000000, D3DFMT_A8R8G8B8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDirect3DTexture8> texture;
    // One level with default filters. Only the chosen format is checked.
    ASSERT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), c.file.data(), static_cast<UINT>(c.file.size()), 0, 0, 1,
                                              0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, GX_DEFAULT, GX_DEFAULT, c.key,
                                              nullptr, nullptr, texture.ReleaseAndGetAddressOf()),
              S_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, c.want);
  }
}

TEST_F(TextureFromFileTest, PaletteOutKeepsIndicesAndIsWrittenOnlyOnSuccess) {
  D3D8TestProfile profile = D3D8TestDefaultProfile();
  // The profile adds P8 as a texture format, and the device is remade under it. This lets the
  // loader keep the palettised image as P8.
  profile.formats.push_back({D3DFMT_P8, D3D8TestResourceBit(D3DRTYPE_TEXTURE), 0});
  MakeDevice(&profile);
  const ::Bytes bmp = PaletteBmp();
  PALETTEENTRY palette[256];
  // Every byte set to 0x77 marks the palette as unwritten.
  std::memset(palette, 0x77, sizeof palette);
  ComPtr<IDirect3DTexture8> texture;
  // The first texture creation fails, so the call fails after the file has been read. The palette
  // must still hold 0x77.
  D3D8TestFailCall(D3D8TestCall::kCreateTexture, 0, E_OUTOFMEMORY);
  ASSERT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), bmp.data(), static_cast<UINT>(bmp.size()), 0, 0, 1, 0,
                                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, GX_FILTER_NONE, GX_DEFAULT, 0xFF000000,
                                            nullptr, palette, texture.ReleaseAndGetAddressOf()),
            E_OUTOFMEMORY);
  EXPECT_EQ(palette[0].peRed, 0x77) << "a failed call wrote the palette";
  // The same call again, this time succeeding.
  ASSERT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), bmp.data(), static_cast<UINT>(bmp.size()), 0, 0, 1, 0,
                                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, GX_FILTER_NONE, GX_DEFAULT, 0xFF000000,
                                            nullptr, palette, texture.ReleaseAndGetAddressOf()),
            S_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  ASSERT_EQ(desc.Format, D3DFMT_P8);
  // The key's entry is transparent black in the palette; the indices stay.
  EXPECT_EQ(palette[0].peFlags, 0);
  // Entry 0 matches the key and gets flags 0. Entry 1 keeps blue 255 and gets flags 255, although
  // the file's reserved byte was 0.
  EXPECT_EQ(palette[1].peBlue, 255);
  EXPECT_EQ(palette[1].peFlags, 255);
  const std::vector<BYTE> indices = Bytes(Level(texture.Get()).Get());
  // Level 0 holds the indices themselves, top row first, in the same order as the rows table in
  // the BMP test.
  const std::vector<BYTE> want = {3, 2, 1, 0, 2, 3, 0, 1, 1, 0, 3, 2, 0, 1, 2, 3};
  EXPECT_EQ(indices, want);
}

TEST_F(TextureFromFileTest, DdsLevelsAreCopiedAndCubeFacesFilled) {
  DdsSpec layout;
  layout.width = 8;
  layout.height = 8;
  layout.mipCount = 4;
  // An 8x8 chain of 4 levels at four bytes a pixel: 64 + 16 + 4 + 1 pixels, or 340 bytes of pixel
  // data after the header.
  const ::Bytes chain = BuildDds(layout, (64 + 16 + 4 + 1) * 4);
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), chain.data(), static_cast<UINT>(chain.size()), 0, 0, 0, 0,
                                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, GX_DEFAULT, GX_DEFAULT, 0, nullptr,
                                            nullptr, texture.ReleaseAndGetAddressOf()),
            S_OK);
  ASSERT_EQ(texture->GetLevelCount(), 4u);
  size_t offset = 0;
  // Level data starts after the 128-byte header and follows level by level, at offsets 0, 256, 320
  // and 336. Each level must equal its slice of the file byte for byte.
  for (UINT level = 0; level < 4; ++level) {
    const std::vector<DWORD> pixels = Pixels(texture.Get(), level);
    std::vector<DWORD> expected(pixels.size());
    std::memcpy(expected.data(), &chain[128 + offset], expected.size() * 4);
    EXPECT_EQ(pixels, expected) << "level " << level << " was not copied unfiltered";
    offset += expected.size() * 4;
  }

  layout.mipCount = 0;
  layout.caps2 = 0x200 | 0xFC00;  // cube map, all faces
  // Six faces, each one 8x8 level of 256 bytes.
  const ::Bytes cube = BuildDds(layout, 64 * 4 * 6);
  IDirect3DBaseTexture8* made = nullptr;
  // Passing GX_DEFAULT as the resource type lets the file decide the kind of texture. The cube
  // caps make it a cube texture.
  ASSERT_EQ(CreateTextureFromImage(device_.Get(), cube.data(), static_cast<UINT>(cube.size()), 0, 0, 0, 1, 0,
                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, GX_FILTER_POINT, GX_DEFAULT, 0, nullptr, nullptr,
                                   static_cast<D3DRESOURCETYPE>(GX_DEFAULT), &made),
            S_OK);
  ComPtr<IDirect3DBaseTexture8> owned(made);
  ASSERT_EQ(made->GetType(), D3DRTYPE_CUBETEXTURE);
  auto* cubeTexture = static_cast<IDirect3DCubeTexture8*>(made);
  for (UINT face = 0; face < 6; ++face) {
    ComPtr<IDirect3DSurface8> surface;
    ASSERT_EQ(cubeTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, surface.ReleaseAndGetAddressOf()),
              D3D_OK);
    std::vector<BYTE> bytes = Bytes(surface.Get());
    // The data for face f starts at 128 + f * 256.
    EXPECT_EQ(std::memcmp(bytes.data(), &cube[128 + face * 256], 256), 0) << "face " << face;
  }
}

TEST_F(TextureFromFileTest, BoxMipFilterBuildsTheChainFromLevelZero) {
  JpegSpec layout;
  layout.width = 32;
  layout.height = 16;
  const ::Bytes jpeg = EncodeJpeg(layout);
  ComPtr<IDirect3DTexture8> texture, expected;
  // A full chain built with the box mip filter.
  ASSERT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), jpeg.data(), static_cast<UINT>(jpeg.size()), 0, 0, 0, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, GX_FILTER_LINEAR, GX_FILTER_BOX, 0,
                                            nullptr, nullptr, texture.ReleaseAndGetAddressOf()),
            S_OK);
  // A single level with the same image filter, to serve as level 0 of the hand-made chain.
  ASSERT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), jpeg.data(), static_cast<UINT>(jpeg.size()), 0, 0, 1, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, GX_FILTER_LINEAR, GX_FILTER_BOX, 0,
                                            nullptr, nullptr, expected.ReleaseAndGetAddressOf()),
            S_OK);
  // The same chain by hand: level 0, then each level halved from the one above.
  auto chain = Texture(32, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  // Level 0 is copied unchanged, and each later level is box-filtered from the one above it. For
  // 32x16 that gives 16x8, 8x4, 4x2, 2x1 and 1x1.
  ASSERT_EQ(GxLoadSurfaceFromSurface(Level(chain.Get()).Get(), nullptr, nullptr, Level(expected.Get()).Get(), nullptr,
                                     nullptr, GX_FILTER_NONE, 0),
            S_OK);
  for (UINT level = 1; level < chain->GetLevelCount(); ++level)
    ASSERT_EQ(GxLoadSurfaceFromSurface(Level(chain.Get(), level).Get(), nullptr, nullptr,
                                       Level(chain.Get(), level - 1).Get(), nullptr, nullptr, GX_FILTER_BOX, 0),
              S_OK);
  // The level counts must agree, and then every level must match.
  ASSERT_EQ(texture->GetLevelCount(), chain->GetLevelCount());
  for (UINT level = 0; level < chain->GetLevelCount(); ++level)
    EXPECT_EQ(Pixels(texture.Get(), level), Pixels(chain.Get(), level)) << "level " << level;
}

TEST_F(TextureFromFileTest, DefaultPoolGoesThroughAStagingTexture) {
  ComPtr<IDirect3DTexture8> managed, defaulted;
  // The same file loaded into the managed pool is the expected result.
  ASSERT_EQ(AppLoad(PaletteBmp(), &managed), S_OK);
  std::vector<D3D8TestLockRecord> journal;
  // Locks are recorded only for the default-pool load.
  D3D8TestRecordLocks(&journal);
  ASSERT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), PaletteBmp().data(), static_cast<UINT>(PaletteBmp().size()),
                                            0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, GX_FILTER_LINEAR,
                                            GX_FILTER_LINEAR, 0xFF000000, nullptr, nullptr,
                                            defaulted.ReleaseAndGetAddressOf()),
            S_OK);
  D3D8TestRecordLocks(nullptr);
  // There are three locks, as many as the levels of the 4x4 chain, and each is on a system-memory
  // surface. The pixels go into a staging texture, and the default-pool texture itself is never
  // locked.
  ASSERT_EQ(journal.size(), 3u);
  for (const D3D8TestLockRecord& r : journal) EXPECT_EQ(r.pool, D3DPOOL_SYSTEMMEM);
  // Each level that reaches the default texture must equal its managed counterpart.
  for (UINT level = 0; level < 3; ++level) EXPECT_EQ(Pixels(defaulted.Get(), level), Pixels(managed.Get(), level));
}

TEST_F(TextureFromFileTest, FailuresLeaveNothingBehind) {
  const size_t live = D3D8TestLiveObjectCount();
  ComPtr<IDirect3DTexture8> texture;
  // Loads a file by path into texture, with the application's arguments.
  const auto fromFile = [&](const std::string& path) {
    return GxCreateTextureFromFile(device_.Get(), path.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                   GX_FILTER_LINEAR, GX_FILTER_LINEAR, 0xFF000000, nullptr, nullptr,
                                   texture.ReleaseAndGetAddressOf());
  };
  // A missing file, a file that is no image, an empty file (any failure code is accepted) and a
  // directory all fail.
  EXPECT_EQ(fromFile(TempPath("no_such_texture.jpg")), GXERR_INVALID_DATA);
  const std::string garbage = TempPath("garbage_texture.bin");
  {
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is no picture at all", f);
    std::fclose(f);
  }
  EXPECT_EQ(fromFile(garbage), GXERR_INVALID_DATA);
  const std::string empty = TempPath("empty_texture.bin");
  std::fclose(std::fopen(empty.c_str(), "wb"));
  EXPECT_LT(fromFile(empty), 0);
  EXPECT_EQ(fromFile(TempPath("")), GXERR_INVALID_DATA) << "a directory is no file";
  // A null path is refused as an invalid call, not as bad data.
  EXPECT_EQ(GxCreateTextureFromFile(device_.Get(), nullptr, 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 1, 1, 0,
                                    nullptr, nullptr, texture.ReleaseAndGetAddressOf()),
            D3DERR_INVALIDCALL);

  // Runtime failures on the way, after the texture was made.
  const ::Bytes bmp = PaletteBmp();
  // On the default-pool path, each of these runtime calls is failed in turn: texture creation,
  // level locks, pixel allocation and the update from staging. Every load must come back with
  // E_OUTOFMEMORY.
  for (D3D8TestCall call : {D3D8TestCall::kCreateTexture, D3D8TestCall::kLockRect, D3D8TestCall::kUpdateTexture,
                            D3D8TestCall::kAllocatePixels}) {
    D3D8TestFailCall(call, call == D3D8TestCall::kLockRect ? 1 : 0, E_OUTOFMEMORY);
    EXPECT_EQ(GxCreateTextureFromFileInMemory(device_.Get(), bmp.data(), static_cast<UINT>(bmp.size()), 0, 0, 0, 0,
                                              D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, GX_FILTER_LINEAR, GX_FILTER_LINEAR, 0,
                                              nullptr, nullptr, texture.ReleaseAndGetAddressOf()),
              E_OUTOFMEMORY);
    D3D8TestClearFailures();
  }
  // ReleaseAndGetAddressOf empties texture before each call, so a null here means no failing call
  // stored a texture.
  EXPECT_FALSE(texture);
  // Every object created along the way has been released again.
  EXPECT_EQ(D3D8TestLiveObjectCount(), live);
}

TEST_F(TextureFromFileTest, FilterTextureAgreesWithTheBlittersOwnResampling) {
  JpegSpec layout;
  layout.width = 24;
  layout.height = 20;
  const ::Bytes jpeg = EncodeJpeg(layout);
  for (DWORD filter : {DWORD{GX_FILTER_BOX}, DWORD{GX_FILTER_LINEAR}, DWORD{GX_FILTER_TRIANGLE}, GX_DEFAULT}) {
    SCOPED_TRACE(filter);
    ComPtr<IDirect3DTexture8> texture;
    ASSERT_EQ(AppLoad(jpeg, &texture), S_OK);
    // Source level 1 means levels 0 and 1 stay as loaded, and only levels 2 and beyond are
    // rebuilt.
    ASSERT_EQ(GxFilterTexture(texture.Get(), nullptr, 1, filter), S_OK);
    // The box filter cascades, making each level from the one above. The other filters resample
    // every level directly from level 1. GX_DEFAULT depends on size: here it must match triangle
    // with dither, while the cube test expects box with mirror flags for 8x8.
    const bool chain = filter == GX_FILTER_BOX;
    const DWORD used = filter == GX_DEFAULT ? (GX_FILTER_TRIANGLE | GX_FILTER_DITHER) : filter;  // 24x20: not pow2
    // A 24x20 texture gives five levels: 24x20, 12x10, 6x5, 3x2 and 1x1.
    auto reference = Texture(24, 20, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    for (UINT level = 0; level < 2; ++level)
      ASSERT_EQ(GxLoadSurfaceFromSurface(Level(reference.Get(), level).Get(), nullptr, nullptr,
                                         Level(texture.Get(), level).Get(), nullptr, nullptr, GX_FILTER_NONE, 0),
                S_OK);
    for (UINT level = 2; level < reference->GetLevelCount(); ++level)
      ASSERT_EQ(GxLoadSurfaceFromSurface(Level(reference.Get(), level).Get(), nullptr, nullptr,
                                         Level(reference.Get(), chain ? level - 1 : 1).Get(), nullptr, nullptr, used, 0),
                S_OK);
    for (UINT level = 0; level < reference->GetLevelCount(); ++level)
      EXPECT_EQ(Pixels(texture.Get(), level), Pixels(reference.Get(), level)) << "level " << level;
  }
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(AppLoad(jpeg, &texture), S_OK);
  // A source level equal to the level count is out of range and is refused, as is a null texture.
  EXPECT_EQ(GxFilterTexture(texture.Get(), nullptr, texture->GetLevelCount(), GX_FILTER_BOX), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxFilterTexture(nullptr, nullptr, 0, GX_FILTER_BOX), D3DERR_INVALIDCALL);
}

// Cube faces each get their own chain, with the mirror flags the default adds;
// volumes go through the volume loader.
TEST_F(TextureFromFileTest, FilterTextureCoversCubeFacesAndVolumes) {
  // Two 8x8 cube textures with full chains have levels of 8, 4, 2 and 1, so levels 1 to 3 get
  // filtered.
  ComPtr<IDirect3DCubeTexture8> cube, expected;
  ASSERT_EQ(device_->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, expected.ReleaseAndGetAddressOf()),
            D3D_OK);
  const auto face = [](IDirect3DCubeTexture8* t, UINT f, UINT level) {
    ComPtr<IDirect3DSurface8> surface;
    t->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), level, surface.ReleaseAndGetAddressOf());
    return surface;
  };
  for (UINT f = 0; f < 6; ++f) {
    // Each face of both cubes gets the same 256-byte pattern, seeded per face.
    SetBytes(face(cube.Get(), f, 0).Get(), Pattern(256, static_cast<BYTE>(f * 40)));
    SetBytes(face(expected.Get(), f, 0).Get(), Pattern(256, static_cast<BYTE>(f * 40)));
  }
  // GX_DEFAULT is passed for both the source level and the filter.
  ASSERT_EQ(GxFilterTexture(cube.Get(), nullptr, GX_DEFAULT, GX_DEFAULT), S_OK);
  const DWORD boxMirrored = GX_FILTER_BOX | GX_FILTER_MIRROR_U | GX_FILTER_MIRROR_V | GX_FILTER_MIRROR_W;
  for (UINT f = 0; f < 6; ++f)
    for (UINT level = 1; level < 4; ++level) {
      // The expected face levels are built one at a time, each box-filtered with the three mirror
      // flags from the level above.
      ASSERT_EQ(GxLoadSurfaceFromSurface(face(expected.Get(), f, level).Get(), nullptr, nullptr,
                                         face(expected.Get(), f, level - 1).Get(), nullptr, nullptr, boxMirrored, 0),
                S_OK);
      EXPECT_EQ(Bytes(face(cube.Get(), f, level).Get()), Bytes(face(expected.Get(), f, level).Get()))
          << "face " << f << " level " << level;
    }

  ComPtr<IDirect3DVolumeTexture8> volume;
  // A 4x4x4 volume with a full chain, measuring 4, 2 and 1 on each side.
  ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         volume.ReleaseAndGetAddressOf()),
            D3D_OK);
  ComPtr<IDirect3DVolume8> top, next;
  volume->GetVolumeLevel(0, top.ReleaseAndGetAddressOf());
  volume->GetVolumeLevel(1, next.ReleaseAndGetAddressOf());
  D3DLOCKED_BOX locked{};
  ASSERT_EQ(top->LockBox(&locked, nullptr, 0), D3D_OK);
  // Pixels alternate black and white by index, so in each 4-wide row the even x are black and the
  // odd x are white.
  for (UINT i = 0; i < 64; ++i) static_cast<DWORD*>(locked.pBits)[i] = i % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  top->UnlockBox();
  // Source level 0, box filter, run through the volume loader.
  ASSERT_EQ(GxFilterTexture(volume.Get(), nullptr, 0, GX_FILTER_BOX), S_OK);
  // Level 1 has 8 pixels. Each colour channel averages (4 * 0 + 4 * 255) / 8 = 127.5, which is
  // expected as 0x80, and alpha stays 0xFF.
  ASSERT_EQ(next->LockBox(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Every 2x2x2 cell holds four black and four white pixels.
  for (UINT i = 0; i < 8; ++i) EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[i], 0xFF808080u) << i;
  next->UnlockBox();
}

}  // namespace
