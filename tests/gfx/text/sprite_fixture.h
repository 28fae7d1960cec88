// A windowless device with a back buffer that tests read after Present, and
// small solid textures to draw.
#pragma once

#include <vector>

#include "d3d8_fixture.h"

class SpriteDeviceTest : public D3D8Test {
 protected:
  // Makes device_ at the given size under `profile` and begins a scene.
  void StartDevice(const D3D8TestProfile& profile, UINT width = 64, UINT height = 32) {
    D3D8TestInstallProfile(profile);
    MakeDevice(Parameters(width, height));
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }

  ComPtr<IDirect3DTexture8> SolidTexture(D3DFORMAT format, UINT width, UINT height, DWORD argb) {
    ComPtr<IDirect3DTexture8> texture;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    if (!texture) return texture;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < width; ++x) row[x] = argb;
    }
    texture->UnlockRect(0);
    return texture;
  }

  // Ends the scene, presents and returns the frame (0xFFRRGGBB, rows top down).
  std::vector<DWORD> Frame() {
    device_->EndScene();
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<DWORD> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(D3D8TestGetPresentedFrame(device_.Get(), &pixels, &w, &h));
    width_ = w;
    device_->BeginScene();
    return pixels;
  }

  DWORD At(const std::vector<DWORD>& frame, UINT x, UINT y) const { return frame[y * width_ + x]; }

  UINT width_ = 0;
};
