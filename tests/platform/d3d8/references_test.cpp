// Reference counting as on the platform: every object goes at its last
// release, resources keep their device alive, the device keeps its Direct3D.
#include "d3d8_fixture.h"

namespace {

using ReferencesTest = D3D8Test;

// The fixture's d3d_ reference is detached and released; a result of 1 shows that the device holds
// the other. GetDirect3D returns that same object with one more reference, which is dropped again.
// Once the device's last reference goes, a live count of zero shows that the device took Direct3D
// with it.
TEST_F(ReferencesTest, DeviceKeepsItsDirect3DAlive) {
  MakeDevice();
  IDirect3D8* d3d = d3d_.Detach();
  EXPECT_EQ(d3d->Release(), 1u) << "the device holds one reference";
  IDirect3D8* fromDevice = nullptr;
  ASSERT_EQ(device_->GetDirect3D(&fromDevice), D3D_OK);
  EXPECT_EQ(fromDevice, d3d);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(fromDevice->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(fromDevice->Release(), 1u);
  // Detach hands the raw pointer over, so the ComPtr does not release it a second time.
  EXPECT_EQ(device_.Detach()->Release(), 0u);
  EXPECT_EQ(D3D8TestLiveObjectCount(), 0u);
}

TEST_F(ReferencesTest, ResourcesKeepTheirDeviceAlive) {
  MakeDevice();
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()), D3D_OK);
  ComPtr<IDirect3DVertexBuffer8> vb;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, vb.ReleaseAndGetAddressOf()), D3D_OK);
  IDirect3DDevice8* raw = device_.Get();
  // The result is 2 because the texture and the vertex buffer each hold one device reference; raw
  // is kept only for the comparison below.
  EXPECT_EQ(device_.Detach()->Release(), 2u) << "one reference per live resource";
  d3d_.Reset();
  IDirect3DDevice8* fromTexture = nullptr;
  ASSERT_EQ(texture->GetDevice(&fromTexture), D3D_OK);
  EXPECT_EQ(fromTexture, raw);
  // GetDevice added a reference, so releasing it returns the count to the two held by the
  // resources.
  EXPECT_EQ(fromTexture->Release(), 2u);
  vb.Reset();
  texture.Reset();
  // d3d_ was reset earlier, so the last resource to go frees the device, and the device frees
  // Direct3D.
  EXPECT_EQ(D3D8TestLiveObjectCount(), 0u) << "the last resource took the device and Direct3D with it";
}

TEST_F(ReferencesTest, SurfacesCountForTheirTexture) {
  MakeDevice();
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(device_->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
  // The texture's own reference goes here; the result of 1 means that the level obtained above now
  // keeps the texture alive.
  EXPECT_EQ(texture.Detach()->Release(), 1u) << "the surface holds the texture";
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
  // Writing through the lock shows that the level's pixel memory is still usable while only the
  // surface holds its texture.
  static_cast<DWORD*>(locked.pBits)[15] = 1;
  ASSERT_EQ(level->UnlockRect(), D3D_OK);
  IDirect3DTexture8* container = nullptr;
  ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture8, reinterpret_cast<void**>(&container)), D3D_OK);
  EXPECT_EQ(container->GetLevelCount(), 2u);
  container->Release();
  // The level holds the only reference left, so releasing it should free three objects: the
  // texture and both of its levels.
  const size_t before = D3D8TestLiveObjectCount();
  EXPECT_EQ(level->Release(), 0u);
  EXPECT_EQ(D3D8TestLiveObjectCount(), before - 3) << "texture and both levels";
}

TEST_F(ReferencesTest, BoundResourcesLiveUntilUnboundOrTheDeviceGoes) {
  MakeDevice();
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->SetTexture(0, texture.Get()), D3D_OK);
  // The count is taken while the texture is bound, so the checks below compare against it.
  const size_t bound = D3D8TestLiveObjectCount();
  texture.Reset();
  EXPECT_EQ(D3D8TestLiveObjectCount(), bound) << "the stage keeps the texture";
  IDirect3DBaseTexture8* again = nullptr;
  ASSERT_EQ(device_->GetTexture(0, &again), D3D_OK);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetLevelCount(), 1u);
  // GetTexture added a reference, and releasing it returns 0. The stage binding keeps the texture
  // alive without showing in its public count.
  EXPECT_EQ(again->Release(), 0u);
  EXPECT_EQ(D3D8TestLiveObjectCount(), bound) << "still bound";
  ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
  // Unbinding drops the last hold, so the texture and its single level go.
  EXPECT_EQ(D3D8TestLiveObjectCount(), bound - 2) << "texture and its level";

  // A bound resource with no public reference left does not keep the device:
  // releasing the device frees both (the fixture checks that nothing is left).
  ComPtr<IDirect3DIndexBuffer8> ib;
  // Six bytes of D3DFMT_INDEX16 hold three 16-bit indices.
  ASSERT_EQ(device_->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->SetIndices(ib.Get(), 0), D3D_OK);
  // Only the binding holds the buffer now; releasing the device at teardown has to free it.
  ib.Reset();
}

TEST_F(ReferencesTest, QueryInterfaceAnswersTheObjectsInterfacesOnly) {
  MakeDevice();
  ComPtr<IDirect3DCubeTexture8> cube;
  ASSERT_EQ(device_->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, cube.ReleaseAndGetAddressOf()), D3D_OK);
  for (const IID* iid : {&IID_IUnknown, &IID_IDirect3DResource8, &IID_IDirect3DBaseTexture8, &IID_IDirect3DCubeTexture8}) {
    void* object = nullptr;
    ASSERT_EQ(cube->QueryInterface(*iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(cube.Get()));
    static_cast<IUnknown*>(object)->Release();
  }
  // The pointer starts non-null so that the check below can see a failed QueryInterface write
  // nullptr into it.
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(cube->QueryInterface(IID_IDirect3DTexture8, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // The device does not answer to IID_IDirect3D8; only the Direct3D object itself does, as the
  // next call shows.
  EXPECT_EQ(device_->QueryInterface(IID_IDirect3D8, &object), E_NOINTERFACE);
  ASSERT_EQ(d3d_->QueryInterface(IID_IDirect3D8, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
}

// A texture level or cube face drawn to, then left by the device in each way
// it can leave it. The binding counts for the texture, so the texture and its
// levels live exactly as long as the texture's own references and the binding
// together; the fixture checks that nothing is left at the end.
struct UnbindCase {
  const char* name;
  // When true, a face of a cube texture is bound instead of level 0 of a flat texture.
  bool cube;
  bool releaseFirst;  // the application lets go of the texture while it is the target
  // This is how the device stops using the level: rebinding the back buffer, Reset, or releasing
  // the device.
  enum class Leave { kBackBuffer, kReset, kDeviceRelease } leave;
};

// Each case makes a fresh device, binds a texture level or cube face as the render target, and
// checks that the live count does not change when the application's references go first. After the
// device leaves the target, the application's level must still work, and only the Direct3D object
// may remain.
TEST_F(ReferencesTest, ATextureLevelAsRenderTargetLivesWithItsTexture) {
  const UnbindCase cases[] = {
      {"level, back to the back buffer", false, false, UnbindCase::Leave::kBackBuffer},
      {"level released while bound, then unbound", false, true, UnbindCase::Leave::kBackBuffer},
      {"level, Reset", false, false, UnbindCase::Leave::kReset},
      {"level released while bound, Reset", false, true, UnbindCase::Leave::kReset},
      {"level released, device released", false, true, UnbindCase::Leave::kDeviceRelease},
      {"cube face, back to the back buffer", true, false, UnbindCase::Leave::kBackBuffer},
      {"cube face released while bound, Reset", true, true, UnbindCase::Leave::kReset},
      {"cube face released, device released", true, true, UnbindCase::Leave::kDeviceRelease},
  };
  for (const UnbindCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDevice();
    ComPtr<IDirect3DBaseTexture8> texture;
    ComPtr<IDirect3DSurface8> level;
    if (c.cube) {
      ComPtr<IDirect3DCubeTexture8> cube;
      ASSERT_EQ(device_->CreateCubeTexture(16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                           cube.ReleaseAndGetAddressOf()),
                D3D_OK);
      ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, level.ReleaseAndGetAddressOf()), D3D_OK);
      // Detach moves the cube's reference into texture, so the count is neither raised nor
      // dropped.
      texture = ComPtr<IDirect3DBaseTexture8>(cube.Detach());
    } else {
      ComPtr<IDirect3DTexture8> flat;
      ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                       flat.ReleaseAndGetAddressOf()),
                D3D_OK);
      ASSERT_EQ(flat->GetSurfaceLevel(0, level.ReleaseAndGetAddressOf()), D3D_OK);
      texture = ComPtr<IDirect3DBaseTexture8>(flat.Detach());
    }
    ASSERT_EQ(device_->SetRenderTarget(level.Get(), nullptr), D3D_OK);
    // The count is taken with the target bound; releasing the application's references must not
    // lower it.
    const size_t live = D3D8TestLiveObjectCount();
    if (c.releaseFirst) {
      level.Reset();
      texture.Reset();
      EXPECT_EQ(D3D8TestLiveObjectCount(), live) << "the render target keeps its texture";
      // Clearing after the release shows that the bound surface is still drawable, not just
      // counted.
      ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK)
          << "the target is still there to draw to";
    }
    switch (c.leave) {
      case UnbindCase::Leave::kBackBuffer: {
        ComPtr<IDirect3DSurface8> back;
        ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf()), D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(back.Get(), nullptr), D3D_OK);
        break;
      }
      case UnbindCase::Leave::kReset: {
        D3DPRESENT_PARAMETERS parameters = Parameters();
        ASSERT_EQ(device_->Reset(&parameters), D3D_OK);
        break;
      }
      // The device's last reference goes here, so the binding ends together with the device.
      case UnbindCase::Leave::kDeviceRelease:
        device_.Reset();
        break;
    }
    // The application still holds the level and the texture, so both must answer calls after the
    // binding has ended.
    if (!c.releaseFirst) {
      D3DSURFACE_DESC desc{};
      ASSERT_EQ(level->GetDesc(&desc), D3D_OK) << "the application's level outlives the binding";
      EXPECT_EQ(desc.Width, 16u);
      IDirect3DBaseTexture8* container = nullptr;
      ASSERT_EQ(level->GetContainer(IID_IDirect3DBaseTexture8, reinterpret_cast<void**>(&container)), D3D_OK);
      EXPECT_EQ(container, texture.Get());
      container->Release();
      level.Reset();
      texture.Reset();
    }
    device_.Reset();
    // The fixture still holds d3d_, which is why exactly one object is left.
    EXPECT_EQ(D3D8TestLiveObjectCount(), 1u) << "only the Direct3D object is left";
  }
}

}  // namespace
