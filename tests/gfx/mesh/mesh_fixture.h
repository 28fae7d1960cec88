// A windowless device for each test and helpers that build small meshes from
// plain arrays; at the end every runtime object must be gone.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "com_ptr.h"
#include "d3d8.h"
#include "d3d8_test.h"
#include "gfx/mesh/gx_mesh.h"

// Gives each test a fresh windowless 64x64 device on the default adapter, and checks before and
// after the test that the test runtime reports no live objects. SetUp resets the runtime's
// profile, requires a zero count, then creates the Direct3D object and a device. TearDown releases
// the device, then the Direct3D object, resets the profile and expects the count back at zero.
// MakeMesh creates a position-only or position-plus-normal mesh and fills its indices through
// WriteFaces. ReadFaces and SetAttributes read the index buffer and write the attribute buffer,
// and the index helpers pick 16- or 32-bit indices from the mesh's creation options.
class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3D8TestResetProfile();
    // Checked before anything is created, so a leak shows up in the test that follows the one that
    // caused it.
    ASSERT_EQ(D3D8TestLiveObjectCount(), 0u) << "an earlier test leaked";
    d3d_ = ComPtr<IDirect3D8>(Direct3DCreate8(D3D_SDK_VERSION));
    ASSERT_TRUE(d3d_);
    MakeDevice();
  }

  void TearDown() override {
    // The device is released before the Direct3D object, and the live count is read only after
    // both pointers have let go.
    device_.Reset();
    d3d_.Reset();
    D3D8TestResetProfile();
    EXPECT_EQ(D3D8TestLiveObjectCount(), 0u) << "objects outlived their last release";
  }

  void MakeDevice(UINT width = 64, UINT height = 64) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    // Drops any earlier device before creating the new one. A test that calls MakeDevice again,
    // for example after installing a profile, holds only the new device unless it kept its own
    // reference to the old one.
    device_.Reset();
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                 device_.ReleaseAndGetAddressOf()),
              D3D_OK);
  }

  // A mesh of format D3DFVF_XYZ (| D3DFVF_NORMAL when `normals`) with the
  // given positions and faces; indices are written as they are, unchecked.
  ComPtr<IGxMesh> MakeMesh(const std::vector<std::array<float, 3>>& positions,
                           const std::vector<std::array<DWORD, 3>>& faces, DWORD options = GX_MESH_MANAGED,
                           bool normals = false) {
    ComPtr<IGxMesh> mesh;
    const DWORD fvf = D3DFVF_XYZ | (normals ? D3DFVF_NORMAL : 0);
    EXPECT_EQ(GxCreateMeshFVF(static_cast<DWORD>(faces.size()), static_cast<DWORD>(positions.size()), options, fvf,
                              device_.Get(), mesh.ReleaseAndGetAddressOf()),
              S_OK);
    // Creation failed. The EXPECT above has already recorded it, and the empty pointer is returned
    // for the caller to see.
    if (!mesh) return mesh;
    BYTE* vertices = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(0, &vertices), S_OK);
    // The stride follows the fvf: 12 bytes of position, plus 12 of normal when normals are on,
    // giving 24. Only positions are written, so normals keep whatever the buffer held.
    const size_t stride = normals ? 24 : 12;
    for (size_t v = 0; v < positions.size(); ++v) std::memcpy(vertices + v * stride, positions[v].data(), 12);
    mesh->UnlockVertexBuffer();
    WriteFaces(mesh.Get(), faces);
    return mesh;
  }

  static void WriteFaces(IGxMesh* mesh, const std::vector<std::array<DWORD, 3>>& faces) {
    BYTE* indices = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, &indices), S_OK);
    // With GX_MESH_32BIT each index is a DWORD, otherwise a WORD. In the WORD case the cast
    // truncates, so 0xFFFFFFFF is stored as 0xFFFF.
    const bool wide = mesh->GetCreationOptions() & GX_MESH_32BIT;
    for (size_t f = 0; f < faces.size(); ++f)
      for (size_t k = 0; k < 3; ++k) {
        if (wide)
          reinterpret_cast<DWORD*>(indices)[f * 3 + k] = faces[f][k];
        else
          reinterpret_cast<WORD*>(indices)[f * 3 + k] = static_cast<WORD>(faces[f][k]);
      }
    mesh->UnlockIndexBuffer();
  }

  static std::vector<std::array<DWORD, 3>> ReadFaces(IGxMesh* mesh) {
    // Sized by the mesh's own face count, so exactly that many triples are read, whatever was
    // written.
    std::vector<std::array<DWORD, 3>> faces(mesh->GetFaceCount());
    BYTE* indices = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices), S_OK);
    const bool wide = mesh->GetCreationOptions() & GX_MESH_32BIT;
    for (size_t f = 0; f < faces.size(); ++f)
      for (size_t k = 0; k < 3; ++k)
        faces[f][k] = wide ? reinterpret_cast<DWORD*>(indices)[f * 3 + k] : reinterpret_cast<WORD*>(indices)[f * 3 + k];
    mesh->UnlockIndexBuffer();
    return faces;
  }

  // Writes ids[i] as the id of face i, starting at face 0. Faces past ids.size() keep their
  // earlier ids.
  static void SetAttributes(IGxMesh* mesh, const std::vector<DWORD>& ids) {
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), S_OK);
    std::copy(ids.begin(), ids.end(), attributes);
    mesh->UnlockAttributeBuffer();
  }

  ComPtr<IDirect3D8> d3d_;
  ComPtr<IDirect3DDevice8> device_;
};
