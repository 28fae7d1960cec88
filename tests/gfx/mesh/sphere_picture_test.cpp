// The globe as the application builds it: the sphere cloned to carry texture
// coordinates, lit by one directional light and textured with the Earth image,
// drawn through the software runtime and compared with a stored picture.
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx/math/gx_math.h"
#include "gfx/texture/gx_texture.h"
#include "mesh_fixture.h"
#include "tests/platform/d3d8/pipeline/picture_support.h"

namespace {

std::string SourcePath(const std::string& relative) {
  const char* root = std::getenv("KELVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

TEST_F(MeshTest, GlobeLitAndTexturedWithTheEarth) {
  MakeDevice(128, 128);
  ComPtr<IGxMesh> sphere;
  ASSERT_EQ(GxCreateSphere(device_.Get(), 1.0f, 24, 24, sphere.ReleaseAndGetAddressOf(), nullptr), S_OK);
  ComPtr<IGxMesh> globe;
  ASSERT_EQ(sphere->CloneWithFormat(sphere->GetCreationOptions(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                    device_.Get(), globe.ReleaseAndGetAddressOf()),
            S_OK);
  ASSERT_EQ(GxComputeNormals(globe.Get(), nullptr), S_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(globe->LockVertexBuffer(0, &data), S_OK);
  for (DWORD v = 0; v < globe->GetVertexCount(); ++v) {
    float* vertex = reinterpret_cast<float*>(data + v * 32);
    vertex[6] = std::atan2(vertex[0], vertex[1]) / (2.0f * 3.1415927f);
    vertex[7] = 1.0f - (vertex[2] + 1.0f) * 0.5f;
  }
  globe->UnlockVertexBuffer();

  // The Earth texture with the arguments the application loads it with.
  ComPtr<IDirect3DTexture8> earth;
  ASSERT_EQ(GxCreateTextureFromFile(device_.Get(), SourcePath("graphics/earth.jpg").c_str(), 0, 0, 0, 0,
                                    D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, GX_FILTER_LINEAR, GX_FILTER_LINEAR, 0xFF000000,
                                    nullptr, nullptr, earth.ReleaseAndGetAddressOf()),
            S_OK);

  // Looking at the globe from the side, its poles up the screen. The
  // application's texture coordinates run from +y toward +x, clockwise seen
  // from the north pole, so east comes out on the left: Japan left of India.
  GxMatrix world, view, projection;
  GxMatrixRotationZ(&world, 2.0f);
  const GxVector3 eye(0, -3.2f, 0), at(0, 0, 0), up(0, 0, 1);
  GxMatrixLookAtRH(&view, &eye, &at, &up);
  GxMatrixPerspectiveFovRH(&projection, 0.8f, 1.0f, 0.5f, 10.0f);
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {1, 1, -0.5f};
  device_->SetLight(0, &light);
  device_->LightEnable(0, TRUE);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // the depth test alone hides the far side
  D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  device_->SetMaterial(&material);
  device_->SetTexture(0, earth.Get());
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);

  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  device_->BeginScene();
  EXPECT_EQ(globe->DrawGroup(0), S_OK);
  device_->EndScene();
  device_->Present(nullptr, nullptr, nullptr, nullptr);
  device_->SetTexture(0, nullptr);

  std::vector<DWORD> pixels;
  UINT width = 0, height = 0;
  ASSERT_TRUE(D3D8TestGetPresentedFrame(device_.Get(), &pixels, &width, &height));
  Picture picture{static_cast<int>(width), static_cast<int>(height), {pixels.begin(), pixels.end()}};
  // The corners stay background; the centre is lit Earth, not black.
  EXPECT_EQ(picture.At(0, 0) & 0xFFFFFF, 0u);
  EXPECT_NE(picture.At(64, 64) & 0xFFFFFF, 0u);

  const std::string reference = SourcePath("tests/gfx/mesh/pictures/globe_earth.png");
  if (const char* update = std::getenv("KELVANE_UPDATE_PICTURES"); update && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(reference, picture));
    GTEST_SKIP() << "wrote " << reference << ": look at it before committing it";
  }
  Picture expected;
  ASSERT_TRUE(ReadPng(reference, expected)) << reference;
  ASSERT_EQ(expected.width, picture.width);
  ASSERT_EQ(expected.height, picture.height);
  int off = 0;
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = (picture.pixels[i] >> shift) & 0xFF, b = (expected.pixels[i] >> shift) & 0xFF;
      if (std::abs(a - b) > 12) {
        ++off;
        break;
      }
    }
  }
  EXPECT_LE(off, 8) << "pixels that differ from " << reference;
}

}  // namespace
