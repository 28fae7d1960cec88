// The format walk and the adaptation of size and mip count under device profiles.
#include "gfx/pixel/format_info.h"
#include "gfx/texture/gx_texture.h"
#include "gfx/texture/resource_requirements.h"
#include "tests/gfx/pixel/device_fixture.h"

namespace {

class RequirementsTest : public DeviceTest {};

D3D8TestProfile OnlyFormats(std::initializer_list<D3DFORMAT> formats) {
  D3D8TestProfile profile = D3D8TestDefaultProfile();
  std::vector<D3D8TestFormat> kept;
  for (const D3D8TestFormat& f : profile.formats) {
    // Equality, not a bit test: a row that can also serve as a texture stays only when it is
    // listed.
    bool keep = f.resourceTypes == D3D8TestResourceBit(D3DRTYPE_SURFACE);  // depth formats stay
    for (D3DFORMAT wanted : formats) keep = keep || f.format == wanted;
    if (keep) kept.push_back(f);
  }
  profile.formats = kept;
  return profile;
}

// One request and the values CheckResourceRequirements must write back; width, height, mips and
// format go in as the request and come out adapted.
struct Case {
  const char* name;
  D3D8TestProfile profile;
  UINT width, height, mips;
  D3DFORMAT format;
  D3DRESOURCETYPE type;
  UINT wantWidth, wantHeight, wantMips;
  D3DFORMAT wantFormat;
};

TEST_F(RequirementsTest, FormatSizeAndLevelsAdaptToTheDevice) {
  // nonPow2 adds only the conditional non-power-of-two cap to the default profile, and noDxt drops
  // all five block formats from it.
  D3D8TestProfile nonPow2 = D3D8TestDefaultProfile();
  nonPow2.caps.TextureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
  D3D8TestProfile noDxt = D3D8TestDefaultProfile();
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) noDxt.RemoveFormat(f);
  const D3D8TestProfile plain = D3D8TestDefaultProfile();
  // Worked numbers: mips 0 asks for the full chain, so 64 gives 7 levels (64 down to 1); pow2
  // rounds 300x200 up to 512x256, and 512 gives 10 levels; square-only takes the smaller side,
  // 128, for 8 levels; mips 20 on 256 is cut to 9; the conditional non-pow2 case keeps 300x200 but
  // drops to 1 level.
  const Case cases[] = {
      {"exact match kept", plain, 64, 64, 0, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 64, 64, 7, D3DFMT_A8R8G8B8},
      {"no 24-bit textures", D3D8TestQuirkProfile(D3D8_TEST_NO_24BIT_TEXTURES), 64, 64, 1, D3DFMT_R8G8B8,
       D3DRTYPE_TEXTURE, 64, 64, 1, D3DFMT_X8R8G8B8},
      {"alpha kept over spare bits", OnlyFormats({D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}), 16, 16, 1,
       D3DFMT_A1R5G5B5, D3DRTYPE_TEXTURE, 16, 16, 1, D3DFMT_A8R8G8B8},
      {"format 0 served as 8-bit ARGB", plain, 16, 16, 1, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE, 16, 16, 1,
       D3DFMT_A8R8G8B8},
      {"pow2", D3D8TestQuirkProfile(D3D8_TEST_POW2_ONLY), 300, 200, 0, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 512, 256,
       10, D3DFMT_A8R8G8B8},
      {"square only", D3D8TestQuirkProfile(D3D8_TEST_SQUARE_ONLY), 512, 128, 0, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE,
       128, 128, 8, D3DFMT_A8R8G8B8},
      {"non-pow2 conditional", nonPow2, 300, 200, 5, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 300, 200, 1,
       D3DFMT_A8R8G8B8},
      {"defaults", plain, GX_DEFAULT, GX_DEFAULT, GX_DEFAULT, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 256, 256, 9,
       D3DFMT_A8R8G8B8},
      {"height alone", plain, GX_DEFAULT, 32, 0, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 32, 32, 6, D3DFMT_A8R8G8B8},
      {"zero width", plain, 0, 8, 0, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 1, 8, 4, D3DFMT_A8R8G8B8},
      {"mips 3", plain, 256, 256, 3, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 256, 256, 3, D3DFMT_A8R8G8B8},
      {"mips 20", plain, 256, 256, 20, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 256, 256, 9, D3DFMT_A8R8G8B8},
      {"dxt sizes to blocks", plain, 30, 6, 1, D3DFMT_DXT1, D3DRTYPE_TEXTURE, 32, 8, 1, D3DFMT_DXT1},
      // Without block formats the colour and alpha widths are kept: lost bits cost more than spare ones.
      {"no dxt3", noDxt, 16, 16, 1, D3DFMT_DXT3, D3DRTYPE_TEXTURE, 16, 16, 1, D3DFMT_A8R8G8B8},
      {"no dxt1", noDxt, 30, 6, 1, D3DFMT_DXT1, D3DRTYPE_TEXTURE, 30, 6, 1, D3DFMT_A8R8G8B8},
      {"cube takes the larger side", plain, 16, 64, 0, D3DFMT_A8R8G8B8, D3DRTYPE_CUBETEXTURE, 64, 64, 7,
       D3DFMT_A8R8G8B8},
      {"too wide for the device", plain, 8192, 16, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 4096, 16, 1,
       D3DFMT_A8R8G8B8},
  };
  // More numbers: all GX_DEFAULT gives 256x256 with 9 levels; a default width follows the height,
  // 32 giving 32x32 and 6 levels; width 0 becomes 1 while height 8 gives 4 levels; DXT rounds 30x6
  // up to whole 4-pixel blocks, 32x8; a cube takes the larger side, 64, for 7 levels; 8192 wide is
  // cut to 4096.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device per case, built under that case's profile, so no case sees another's formats
    // or caps.
    MakeDevice(&c.profile);
    // Copies, because the call writes its results back through these pointers.
    UINT w = c.width, h = c.height, mips = c.mips;
    D3DFORMAT format = c.format;
    ASSERT_EQ(CheckResourceRequirements(0, device_.Get(), &w, &h, nullptr, &mips, &format, D3DPOOL_MANAGED, c.type),
              S_OK);
    EXPECT_EQ(w, c.wantWidth);
    EXPECT_EQ(h, c.wantHeight);
    EXPECT_EQ(mips, c.wantMips);
    EXPECT_EQ(format, c.wantFormat);
  }
}

TEST_F(RequirementsTest, WithoutADeviceTheWholeTableIsOpen) {
  // Keyed 24-bit colour: the nearest row with alpha, A8R8G8B8 before the
  // equally distant A2B10G10R10 that comes later.
  FormatInfo keyed = *GetFormatInfo(D3DFMT_R8G8B8);
  // With the format cleared and one alpha bit asked for, R8G8B8 itself, which has no alpha, no
  // longer fits the request.
  keyed.format = D3DFMT_UNKNOWN;
  keyed.alphaBits = 1;
  EXPECT_EQ(GxFindClosestDeviceFormat(nullptr, 0, D3DRTYPE_TEXTURE, keyed), D3DFMT_A8R8G8B8);
  // The unchanged row, by contrast, is answered with R8G8B8 itself.
  EXPECT_EQ(GxFindClosestDeviceFormat(nullptr, 0, D3DRTYPE_TEXTURE, *GetFormatInfo(D3DFMT_R8G8B8)), D3DFMT_R8G8B8);
}

// Each refusal happens before anything is written: after the four failed calls, w, h and mips must
// still hold 7, 9 and 2.
TEST_F(RequirementsTest, BadRequestsAreRefusedAndWriteNothing) {
  UINT w = 7, h = 9, mips = 2;
  D3DFORMAT format = D3DFMT_A8R8G8B8;
  // A null device is refused outright.
  EXPECT_EQ(GxCheckTextureRequirements(nullptr, &w, &h, &mips, 0, &format, D3DPOOL_MANAGED), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxCheckTextureRequirements(device_.Get(), &w, &h, &mips, 0x4, &format, D3DPOOL_MANAGED),
            D3DERR_INVALIDCALL);
  // Pool 4 lies outside the values D3DPOOL defines.
  EXPECT_EQ(GxCheckTextureRequirements(device_.Get(), &w, &h, &mips, 0, &format, static_cast<D3DPOOL>(4)),
            D3DERR_INVALIDCALL);
  // An empty list leaves only surface-only rows, so no texture format exists and the probe reports
  // D3DERR_NOTAVAILABLE.
  D3D8TestProfile none = OnlyFormats({});
  MakeDevice(&none);
  EXPECT_EQ(GxCheckTextureRequirements(device_.Get(), &w, &h, &mips, 0, &format, D3DPOOL_MANAGED), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(w, 7u);
  EXPECT_EQ(h, 9u);
  EXPECT_EQ(mips, 2u);
  // The unbound pool: no probe, no limits, the whole chain.
  w = 8192;
  h = 3;
  mips = 0;
  format = D3DFMT_UNKNOWN;
  ASSERT_EQ(GxCheckTextureRequirements(device_.Get(), &w, &h, &mips, 0, &format, kUnboundPool), S_OK);
  EXPECT_EQ(w, 8192u);
  EXPECT_EQ(mips, 14u);
  EXPECT_EQ(format, D3DFMT_A8R8G8B8);
}

TEST_F(RequirementsTest, CreateTextureMakesTheAdaptedTexture) {
  // Both quirks at once: 300x200 R8G8B8 becomes 512x256 X8R8G8B8 with 10 levels, and the created
  // texture must carry these adapted values rather than the requested ones.
  D3D8TestProfile pow2 = D3D8TestQuirkProfile(D3D8_TEST_POW2_ONLY | D3D8_TEST_NO_24BIT_TEXTURES);
  MakeDevice(&pow2);
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(GxCreateTexture(device_.Get(), 300, 200, 0, GX_DEFAULT, D3DFMT_R8G8B8, D3DPOOL_MANAGED,
                            texture.ReleaseAndGetAddressOf()),
            S_OK);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 256u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(texture->GetLevelCount(), 10u);
  // A null output pointer is refused.
  EXPECT_EQ(GxCreateTexture(device_.Get(), 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
  // Injects a device failure into texture creation; its HRESULT must come back out of
  // GxCreateTexture unchanged.
  D3D8TestFailCall(D3D8TestCall::kCreateTexture, 0, E_OUTOFMEMORY);
  EXPECT_EQ(GxCreateTexture(device_.Get(), 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                            texture.ReleaseAndGetAddressOf()),
            E_OUTOFMEMORY);
}

}  // namespace
