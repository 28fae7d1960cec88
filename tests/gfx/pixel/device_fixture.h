// A windowless device of the software runtime for tests of the library's
// Direct3D paths, made under the profile the test installs; at the end every
// runtime object must be gone and no injected failure or lock journal remain.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "com_ptr.h"
#include "d3d8.h"
#include "d3d8_test.h"

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3D8TestResetProfile();
    ASSERT_EQ(D3D8TestLiveObjectCount(), 0u) << "an earlier test leaked";
    MakeDevice();
  }

  void TearDown() override {
    D3D8TestClearFailures();
    D3D8TestRecordLocks(nullptr);
    device_.Reset();
    d3d_.Reset();
    D3D8TestResetProfile();
    EXPECT_EQ(D3D8TestLiveObjectCount(), 0u) << "objects outlived their last release";
  }

  // A new device under `profile` (the default profile when none is given).
  void MakeDevice(const D3D8TestProfile* profile = nullptr) {
    device_.Reset();
    d3d_.Reset();
    if (profile != nullptr) D3D8TestInstallProfile(*profile);
    d3d_ = ComPtr<IDirect3D8>(Direct3DCreate8(D3D_SDK_VERSION));
    ASSERT_TRUE(d3d_);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 32;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.Windowed = TRUE;
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                 device_.ReleaseAndGetAddressOf()),
              D3D_OK);
  }

  ComPtr<IDirect3DSurface8> Level(IDirect3DTexture8* texture, UINT level = 0) {
    ComPtr<IDirect3DSurface8> surface;
    EXPECT_EQ(texture->GetSurfaceLevel(level, surface.ReleaseAndGetAddressOf()), D3D_OK);
    return surface;
  }

  ComPtr<IDirect3DTexture8> Texture(UINT w, UINT h, UINT levels, D3DFORMAT format, D3DPOOL pool, DWORD usage = 0) {
    ComPtr<IDirect3DTexture8> texture;
    EXPECT_EQ(device_->CreateTexture(w, h, levels, usage, format, pool, texture.ReleaseAndGetAddressOf()), D3D_OK);
    return texture;
  }

  ComPtr<IDirect3DSurface8> Image(UINT w, UINT h, D3DFORMAT format) {
    ComPtr<IDirect3DSurface8> surface;
    EXPECT_EQ(device_->CreateImageSurface(w, h, format, surface.ReleaseAndGetAddressOf()), D3D_OK);
    return surface;
  }

  static UINT Padded(UINT size, D3DFORMAT format) {
    const bool blocks = format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
                        format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
    return blocks ? (size + 3) & ~3u : size;
  }

  // The bytes of a surface, read through a system-memory copy so that
  // surfaces the runtime will not lock can be read too.
  std::vector<BYTE> Bytes(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    ComPtr<IDirect3DSurface8> copy = Image(Padded(desc.Width, desc.Format), Padded(desc.Height, desc.Format), desc.Format);
    EXPECT_EQ(device_->CopyRects(surface, nullptr, 0, copy.Get(), nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    D3DSURFACE_DESC copyDesc{};
    copy->GetDesc(&copyDesc);
    const auto* bytes = static_cast<const BYTE*>(locked.pBits);
    std::vector<BYTE> result(bytes, bytes + copyDesc.Size);
    copy->UnlockRect();
    return result;
  }

  // Writes `bytes` (the size of the surface's memory) into any surface, through a copy.
  void SetBytes(IDirect3DSurface8* surface, const std::vector<BYTE>& bytes) {
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    ComPtr<IDirect3DSurface8> copy = Image(Padded(desc.Width, desc.Format), Padded(desc.Height, desc.Format), desc.Format);
    D3DSURFACE_DESC copyDesc{};
    copy->GetDesc(&copyDesc);
    ASSERT_EQ(bytes.size(), copyDesc.Size);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(locked.pBits));
    copy->UnlockRect();
    const RECT whole{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    ASSERT_EQ(device_->CopyRects(copy.Get(), &whole, 1, surface, nullptr), D3D_OK);
  }

  // A byte pattern that differs per position and per seed.
  static std::vector<BYTE> Pattern(size_t size, BYTE seed) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(seed + i * 7 + i / 13);
    return bytes;
  }

  ComPtr<IDirect3D8> d3d_;
  ComPtr<IDirect3DDevice8> device_;
};
