/*
 * Exercises the mesh object through its public interface, and also through MeshObject<WORD> casts
 * for its internal attribute table, vertex-cache record and consistency check. The tests cover
 * creation refusals, the buffers and descriptions a fresh mesh reports, COM reference counting and
 * the device reference a mesh holds, and vertex-cache parameters taken from the device profile.
 * They also cover DrawGroup with and without an attribute table, and cloning between index widths,
 * vertex formats and a shared vertex buffer. DrawGroupTest adds a four-quad mesh and a helper that
 * renders one attribute id and samples each quad's centre pixel in the presented frame.
 */
#include "gfx/mesh/mesh_object.h"

#include <cstring>

#include "mesh_fixture.h"

namespace {

// ---- creation ----------------------------------------------------------------------

TEST_F(MeshTest, CreateRefusesBadArgumentsAndLeavesNothingBehind) {
  // Each case is one creation call that must fail. nullDevice passes a null device instead of the
  // fixture's.
  struct Case {
    DWORD faces, vertices, options, fvf;
    bool nullDevice;
  };
  const Case cases[] = {
      {1, 3, 0x2000, D3DFVF_XYZ, false},                 // never an option
      {1, 3, GX_MESH_VB_SHARE, D3DFVF_XYZ, false},       // only for clones
      {1, 3, 0x20000, D3DFVF_XYZ, false},
      {1, 3, 0, D3DFVF_XYZ, true},
      {1, 3, 0, 0, false},
      {1, 3, 0, D3DFVF_XYZ | 1, false},
      {1, 3, 0, D3DFVF_XYZRHW, false},
      {1, 3, 0, D3DFVF_XYZ | 0x8000, false},            // reserved bits: no layout describes them
      {1, 3, 0, D3DFVF_XYZ | (9u << 8), false},         // nine texture sets
      {0, 3, 0, D3DFVF_XYZ, false},
      {1, 0, 0, D3DFVF_XYZ, false},
      {0x10000, 3, 0, D3DFVF_XYZ, false},               // beyond 16-bit indices
      {1, 0x10000, 0, D3DFVF_XYZ, false},
      {0xFFFF, 3, 0, D3DFVF_XYZ, false},                // passes the argument check, Reserve refuses
      {1, 0xFFFF, 0, D3DFVF_XYZ, false},
      {0xFFFFFFFF, 3, GX_MESH_32BIT, D3DFVF_XYZ, false},
      {0x40000000, 3, GX_MESH_32BIT, D3DFVF_XYZ, false},  // twelve bytes a face overflow the buffer size
  };
  for (const Case& c : cases) {
    // The out pointer starts non-null (its own address). This loop checks only the HRESULT; the
    // write-back of null is checked separately below.
    IGxMesh* mesh = reinterpret_cast<IGxMesh*>(&mesh);
    const HRESULT hr =
        GxCreateMeshFVF(c.faces, c.vertices, c.options, c.fvf, c.nullDevice ? nullptr : device_.Get(), &mesh);
    EXPECT_TRUE(FAILED(hr)) << c.faces << " " << c.vertices << " " << std::hex << c.options << " " << c.fvf;
    // Either refusal code is accepted. Argument checks give D3DERR_INVALIDCALL, and the size cases
    // may fail to allocate instead. For example, 0x40000000 faces at 12 bytes each come to
    // 0x300000000 bytes, which does not fit in 32 bits.
    EXPECT_TRUE(hr == D3DERR_INVALIDCALL || hr == E_OUTOFMEMORY) << std::hex << hr;
  }
  // A null out pointer is refused before anything is created.
  EXPECT_EQ(GxCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, device_.Get(), nullptr), D3DERR_INVALIDCALL);
  IGxMesh* mesh = reinterpret_cast<IGxMesh*>(&mesh);
  // This repeats the table's 0xFFFF-face case to check that a refusal writes null through the out
  // pointer rather than leaving the sentinel.
  EXPECT_EQ(GxCreateMeshFVF(0xFFFF, 3, 0, D3DFVF_XYZ, device_.Get(), &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh, nullptr);
  // The 16-bit limits themselves are fine.
  ComPtr<IGxMesh> largest;
  // 0xFFFE faces and 0xFFFE vertices are accepted, one below the 0xFFFF the table refuses for
  // each.
  EXPECT_EQ(GxCreateMeshFVF(0xFFFE, 0xFFFE, 0, D3DFVF_XYZ, device_.Get(), largest.ReleaseAndGetAddressOf()), S_OK);
}

TEST_F(MeshTest, FreshMeshDescribesItself) {
  ComPtr<IGxMesh> mesh;
  // The vertex buffer gets both VB_SYSTEMMEM and VB_MANAGED, the index buffer IB_MANAGED, and
  // POINTS is expected on both, so each pool and usage below can be traced to a bit.
  const DWORD options = GX_MESH_VB_SYSTEMMEM | GX_MESH_VB_MANAGED | GX_MESH_IB_MANAGED | GX_MESH_VB_DYNAMIC |
                        GX_MESH_IB_WRITEONLY | GX_MESH_POINTS | GX_MESH_IB_SOFTWAREPROCESSING;
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  ASSERT_EQ(GxCreateMeshFVF(5, 7, options, fvf, device_.Get(), mesh.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(mesh->GetFaceCount(), 5u);
  EXPECT_EQ(mesh->GetVertexCount(), 7u);
  EXPECT_EQ(mesh->GetVertexFormat(), fvf);
  EXPECT_EQ(mesh->GetCreationOptions(), options);

  // There is room for 17 tokens, but only the first five are compared; they are the whole
  // declaration this format produces.
  DWORD tokens[17];
  ASSERT_EQ(mesh->GetVertexDeclaration(tokens), S_OK);
  EXPECT_EQ(std::vector<DWORD>(tokens, tokens + 5),
            (std::vector<DWORD>{0x20000000, 0x40020000, 0x40020003, 0x40010007, 0xFFFFFFFF}));
  EXPECT_EQ(mesh->GetVertexDeclaration(nullptr), D3DERR_INVALIDCALL);

  ComPtr<IDirect3DVertexBuffer8> vb;
  ComPtr<IDirect3DIndexBuffer8> ib;
  ASSERT_EQ(mesh->GetVertexBuffer(vb.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(mesh->GetIndexBuffer(ib.ReleaseAndGetAddressOf()), S_OK);
  D3DVERTEXBUFFER_DESC vd{};
  D3DINDEXBUFFER_DESC id{};
  vb->GetDesc(&vd);
  ib->GetDesc(&id);
  EXPECT_EQ(vd.Pool, D3DPOOL_SYSTEMMEM);  // system memory wins over managed
  EXPECT_EQ(vd.Usage, D3DUSAGE_DYNAMIC | D3DUSAGE_POINTS);
  // Each vertex is 12 bytes of position, 12 of normal and 8 for one two-float texture set, 32
  // bytes in all; 7 vertices give 224.
  EXPECT_EQ(vd.Size, 7u * 32);
  EXPECT_EQ(vd.FVF, fvf);
  EXPECT_EQ(id.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(id.Usage, D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS | D3DUSAGE_SOFTWAREPROCESSING);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  // 16-bit indices take 3 x 2 = 6 bytes a face, so 5 faces give 30.
  EXPECT_EQ(id.Size, 5u * 6);
  EXPECT_EQ(mesh->GetVertexBuffer(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->GetIndexBuffer(nullptr), D3DERR_INVALIDCALL);

  ComPtr<IDirect3DDevice8> device;
  ASSERT_EQ(mesh->GetDevice(device.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(device.Get(), device_.Get());
  EXPECT_EQ(mesh->GetDevice(nullptr), D3DERR_INVALIDCALL);

  DWORD* ids = nullptr;
  ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids), S_OK);
  // A fresh attribute buffer holds id 0 for every face.
  for (int f = 0; f < 5; ++f) EXPECT_EQ(ids[f], 0u);
  EXPECT_EQ(mesh->UnlockAttributeBuffer(), S_OK);
  DWORD count = 99;
  // There is no table yet, so the count comes back as 0. A null table pointer is accepted, and so
  // are two nulls.
  EXPECT_EQ(mesh->GetAttributeTable(nullptr, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(mesh->GetAttributeTable(nullptr, nullptr), S_OK);

  ComPtr<IGxMesh> wide;
  ASSERT_EQ(GxCreateMeshFVF(2, 3, GX_MESH_32BIT, D3DFVF_XYZ, device_.Get(), wide.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IDirect3DIndexBuffer8> wideIb;
  wide->GetIndexBuffer(wideIb.ReleaseAndGetAddressOf());
  wideIb->GetDesc(&id);
  EXPECT_EQ(id.Format, D3DFMT_INDEX32);
  // With no pool option the index buffer is in D3DPOOL_DEFAULT. 32-bit indices take 12 bytes a
  // face, so two faces give 24.
  EXPECT_EQ(id.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(id.Size, 2u * 12);
}

TEST_F(MeshTest, AnswersItsInterfacesAndGoesAtTheLastRelease) {
  IGxMesh* mesh = nullptr;
  ASSERT_EQ(GxCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, device_.Get(), &mesh), S_OK);
  const IID known[] = {IID_IUnknown, IID_IGxMesh, IID_IGxBaseMesh};
  for (const IID& iid : known) {
    void* object = nullptr;
    ASSERT_EQ(mesh->QueryInterface(iid, &object), S_OK);
    // Every known IID returns the mesh's own pointer. Each successful query adds a reference,
    // which is released at once, so the count returns to 1.
    EXPECT_EQ(object, static_cast<void*>(mesh));
    EXPECT_EQ(mesh->Release(), 1u);
  }
  // The sentinel is non-null so the check can show that E_NOINTERFACE clears the out pointer.
  void* object = &object;
  EXPECT_EQ(mesh->QueryInterface(IID_IGxBuffer, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(mesh->AddRef(), 2u);
  EXPECT_EQ(mesh->Release(), 1u);
  device_.Reset();  // the mesh keeps the device alive
  // The device survives the fixture's release because the mesh still holds a reference to it.
  EXPECT_GT(D3D8TestLiveObjectCount(), 0u);
  EXPECT_EQ(mesh->Release(), 0u);
  EXPECT_EQ(D3D8TestLiveObjectCount(), 1u);  // only the Direct3D object is left
}

TEST_F(MeshTest, GxCreateMeshTakesADeclaration) {
  // These are the tokens GetVertexDeclaration returned for XYZ|NORMAL|TEX1 in
  // FreshMeshDescribesItself, so the mesh must report that fvf.
  const DWORD declaration[] = {0x20000000, 0x40020000, 0x40020003, 0x40010007, 0xFFFFFFFF};
  ComPtr<IGxMesh> mesh;
  ASSERT_EQ(GxCreateMesh(2, 4, GX_MESH_32BIT, declaration, device_.Get(), mesh.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(mesh->GetVertexFormat(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  // A declaration the conversion refuses, and after it a null declaration; both refusals leave the
  // out pointer null.
  const DWORD broken[] = {0x20000000, 0x40020003, 0xFFFFFFFF};
  IGxMesh* none = nullptr;
  EXPECT_EQ(GxCreateMesh(2, 4, 0, broken, device_.Get(), &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(GxCreateMesh(2, 4, 0, nullptr, device_.Get(), &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(none, nullptr);
}

// ---- the vertex-cache record --------------------------------------------------------

TEST_F(MeshTest, VertexCacheParametersComeFromTheDeviceOrTheDefaults) {
  // answer is the D3DDEVINFO_VCACHE record the profiled device returns. size and magic are the
  // values the mesh is expected to end up with.
  struct Case {
    DWORD quirks;
    D3DDEVINFO_VCACHE answer;
    DWORD vendor, deviceId;
    DWORD size, magic;
  };
  const DWORD cach = 0x48434143u;
  // A record with the expected Pattern and OptMethod 1 gives its CacheSize 24 and MagicNumber 9.
  // OptMethod 0 gives 0 and 0. A wrong Pattern or no answer gives 12 and 7. Vendor 0x1002 with
  // device 0x5146 gives 0 and 0, while device 0x5148 keeps the answer.
  const Case cases[] = {
      {0, {cach, 1, 24, 9}, 0, 0, 24, 9},
      {0, {cach, 0, 24, 9}, 0, 0, 0, 0},               // strips wanted: no cache
      {0, {0x12345678, 1, 24, 9}, 0, 0, 12, 7},        // not a cache record
      {D3D8_TEST_NO_VCACHE_INFO, {}, 0, 0, 12, 7},     // no answer
      {0, {cach, 1, 24, 9}, 0x1002, 0x5146, 0, 0},     // an adapter whose answer is not used
      {0, {cach, 1, 24, 9}, 0x1002, 0x5148, 24, 9},
  };
  // The record knows devices by address: a device of an earlier test may have
  // had this one's. Every device here stays alive, so none is mistaken for another.
  MeshTestForgetVertexCacheRecord();
  std::vector<ComPtr<IDirect3DDevice8>> devices;
  for (const Case& c : cases) {
    D3D8TestProfile profile = D3D8TestQuirkProfile(c.quirks);
    profile.vertexCache = c.answer;
    profile.vendorId = c.vendor;
    profile.deviceId = c.deviceId;
    // The profile is installed before MakeDevice, so only the new device answers with it.
    D3D8TestInstallProfile(profile);
    MakeDevice();
    // Holding a reference here keeps this device alive after the next round's MakeDevice resets
    // device_.
    devices.push_back(device_);
    ComPtr<IGxMesh> mesh;
    ASSERT_EQ(GxCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, device_.Get(), mesh.ReleaseAndGetAddressOf()), S_OK);
    // The cast reaches VertexCacheSize and VertexCacheMagic. The mesh has 16-bit indices, matching
    // the WORD instantiation.
    auto* object = static_cast<MeshObject<WORD>*>(mesh.Get());
    EXPECT_EQ(object->VertexCacheSize(), c.size) << c.vendor << " " << c.answer.OptMethod;
    EXPECT_EQ(object->VertexCacheMagic(), c.magic);
  }
}

// ---- DrawGroup ------------------------------------------------------------------------

// Four quads side by side across a 64x64 target (two faces each, four
// vertices each), white, drawn unlit with identity transforms.
class DrawGroupTest : public MeshTest {
 protected:
  // Eight faces on sixteen XYZ|DIFFUSE vertices. Each vertex is 16 bytes: 12 of position and then
  // 4 of colour, as the memcpy offsets show.
  ComPtr<IGxMesh> MakeQuads(DWORD options) {
    ComPtr<IGxMesh> mesh;
    EXPECT_EQ(GxCreateMeshFVF(8, 16, options, D3DFVF_XYZ | D3DFVF_DIFFUSE, device_.Get(),
                              mesh.ReleaseAndGetAddressOf()),
              S_OK);
    BYTE* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(0, &data), S_OK);
    for (int q = 0; q < 4; ++q) {
      // Quad q spans x from -1+0.5q to -0.5+0.5q, so quad 0 covers [-1,-0.5] and quad 3 covers
      // [0.5,1]. Every quad spans y from -0.5 to 0.5 at z 0.5.
      const float left = -1.0f + 0.5f * q, right = left + 0.5f;
      const float corners[4][2] = {{left, 0.5f}, {right, 0.5f}, {left, -0.5f}, {right, -0.5f}};
      for (int c = 0; c < 4; ++c) {
        const float xyz[3] = {corners[c][0], corners[c][1], 0.5f};
        const DWORD white = 0xFFFFFFFF;
        std::memcpy(data + (q * 4 + c) * 16, xyz, 12);
        std::memcpy(data + (q * 4 + c) * 16 + 12, &white, 4);
      }
    }
    mesh->UnlockVertexBuffer();
    std::vector<std::array<DWORD, 3>> faces;
    for (DWORD q = 0; q < 4; ++q) {
      // Per quad: top-left, top-right, bottom-left, then top-right, bottom-right, bottom-left,
      // covering its four vertices q*4 to q*4+3.
      faces.push_back({q * 4, q * 4 + 1, q * 4 + 2});
      faces.push_back({q * 4 + 1, q * 4 + 3, q * 4 + 2});
    }
    WriteFaces(mesh.Get(), faces);
    // Faces 0-1 (quad 0) and 4-5 (quad 2) get id 0, quad 1 gets id 1 and quad 3 id 2. Id 0
    // therefore forms two separate runs.
    SetAttributes(mesh.Get(), {0, 0, 1, 1, 0, 0, 2, 2});
    return mesh;
  }

  // Draws `id` alone and tells which quads came out white.
  std::vector<bool> Draw(IGxMesh* mesh, DWORD id, HRESULT* result) {
    // Lighting is off so the diffuse white reaches the target unchanged. No culling makes winding
    // irrelevant, and no z-test means the cleared depth plays no part.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // The target is cleared to black every time, so a quad reads as white only if this call drew
    // it.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    *result = mesh->DrawGroup(id);
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    std::vector<DWORD> pixels;
    UINT width = 0, height = 0;
    // Reads the frame back after Present, once the scene is ended.
    EXPECT_TRUE(D3D8TestGetPresentedFrame(device_.Get(), &pixels, &width, &height));
    std::vector<bool> lit;
    // Samples row 32 at x = 16q+8, the centre of quad q. With identity transforms, clip x from
    // -1+0.5q to -0.5+0.5q maps to pixels 16q to 16q+16 of the 64-wide target, and y from 0.5 to
    // -0.5 maps to rows 16 to 48. Alpha is masked off.
    for (UINT q = 0; q < 4; ++q) lit.push_back((pixels[32 * width + 16 * q + 8] & 0xFFFFFF) == 0xFFFFFF);
    return lit;
  }
};

TEST_F(DrawGroupTest, WithoutATableDrawsEveryRunOfTheId) {
  for (DWORD options : {GX_MESH_MANAGED, GX_MESH_MANAGED | GX_MESH_32BIT}) {
    ComPtr<IGxMesh> mesh = MakeQuads(options);
    HRESULT hr = E_FAIL;
    // Id 0 lights quads 0 and 2, which are separate runs. Without a table, every run of the id is
    // drawn, at either index width.
    EXPECT_EQ(Draw(mesh.Get(), 0, &hr), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Draw(mesh.Get(), 2, &hr), (std::vector<bool>{false, false, false, true}));
    // An id that no face carries draws nothing and still returns S_OK.
    EXPECT_EQ(Draw(mesh.Get(), 7, &hr), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(hr, S_OK);
  }
}

TEST_F(DrawGroupTest, WithATableDrawsTheEntrysRange) {
  ComPtr<IGxMesh> mesh = MakeQuads(GX_MESH_MANAGED);
  auto* object = static_cast<MeshObject<WORD>*>(mesh.Get());
  // Entry 0 is not id 0, so id 0 is found by its id; its range names faces 0-1 only.
  const GxAttributeRange table[] = {{2, 6, 2, 12, 4}, {0, 0, 2, 0, 4}};
  // Each entry is id, first face, face count, first vertex, vertex count. Id 2 names faces 6-7 and
  // vertices 12-15, and id 0 names faces 0-1 and vertices 0-3.
  ASSERT_EQ(object->SetAttributeTable(table, 2), S_OK);
  HRESULT hr = E_FAIL;
  // Only quad 0 is drawn: the table's range is used even though the attribute buffer also marks
  // quad 2 as id 0.
  EXPECT_EQ(Draw(mesh.Get(), 0, &hr), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(Draw(mesh.Get(), 2, &hr), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(hr, S_OK);
  // Id 1 has no table entry, so nothing is drawn and the call still succeeds.
  EXPECT_EQ(Draw(mesh.Get(), 1, &hr), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(hr, S_OK);
  DWORD count = 0;
  GxAttributeRange copy[2];
  ASSERT_EQ(mesh->GetAttributeTable(copy, &count), S_OK);
  EXPECT_EQ(count, 2u);
  // The table comes back byte for byte as set.
  EXPECT_EQ(std::memcmp(copy, table, sizeof(table)), 0);

  // An entry whose vertex range leaves out the vertices its faces use is not drawn.
  const GxAttributeRange lying[] = {{0, 0, 2, 4, 4}};
  // Faces 0-1 use vertices 0-3, but this entry names vertices 4-7.
  ASSERT_EQ(object->SetAttributeTable(lying, 1), S_OK);
  EXPECT_EQ(Draw(mesh.Get(), 0, &hr), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(hr, GXERR_INVALID_MESH);
  // Faces 6 to 9 run past the mesh's eight faces.
  const GxAttributeRange beyond[] = {{0, 6, 4, 0, 16}};
  ASSERT_EQ(object->SetAttributeTable(beyond, 1), S_OK);
  EXPECT_EQ(Draw(mesh.Get(), 0, &hr), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(hr, GXERR_INVALID_MESH);

  // A read-only lock keeps the table, a writing one drops it.
  ASSERT_EQ(object->SetAttributeTable(table, 2), S_OK);
  // The last entry of table still covers id 0, so the count of 2 below shows the table survived.
  DWORD* ids = nullptr;
  mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids);
  mesh->GetAttributeTable(nullptr, &count);
  EXPECT_EQ(count, 2u);
  mesh->LockAttributeBuffer(0, &ids);
  mesh->GetAttributeTable(nullptr, &count);
  EXPECT_EQ(count, 0u);
}

TEST_F(DrawGroupTest, BadIndicesDrawNothingAndRemovedFacesAreSkipped) {
  ComPtr<IGxMesh> mesh = MakeQuads(GX_MESH_MANAGED);
  std::vector<std::array<DWORD, 3>> faces = ReadFaces(mesh.Get());
  // Faces 0 and 1 become removed faces, marked 0xFFFF in all three indices.
  faces[0] = {0xFFFF, 0xFFFF, 0xFFFF};  // quad 0 removed, quad 2 (same id, same run) still drawn
  faces[1] = {0xFFFF, 0xFFFF, 0xFFFF};
  WriteFaces(mesh.Get(), faces);
  HRESULT hr = E_FAIL;
  // Quad 0's removed faces are skipped, and quad 2 in the same id is drawn.
  EXPECT_EQ(Draw(mesh.Get(), 0, &hr), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(hr, S_OK);

  // Quad 2's second face now names vertex 16; the mesh has vertices 0-15.
  faces[5] = {12, 13, 16};  // vertex 16 does not exist
  WriteFaces(mesh.Get(), faces);
  // One bad index refuses the whole id. Quad 2's valid first face is not drawn either.
  EXPECT_EQ(Draw(mesh.Get(), 0, &hr), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(hr, GXERR_INVALID_MESH);
  // Each id is checked on its own, so id 2 still draws.
  EXPECT_EQ(Draw(mesh.Get(), 2, &hr), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(hr, S_OK);
}

TEST_F(DrawGroupTest, BeyondTheDeviceLimitsThirtyTwoBitMeshesDrawFaceByFace) {
  D3D8TestProfile profile = D3D8TestDefaultProfile();
  // Capping MaxVertexIndex at 0xFFFF puts a 32-bit mesh beyond this device's limit.
  profile.caps.MaxVertexIndex = 0xFFFF;
  D3D8TestInstallProfile(profile);
  // A new device is needed to pick up the installed profile. The mesh built next uses it.
  MakeDevice();
  ComPtr<IGxMesh> mesh = MakeQuads(GX_MESH_MANAGED | GX_MESH_32BIT);
  HRESULT hr = E_FAIL;
  // The face-by-face path gives the same picture as the normal path: quads 0 and 2.
  EXPECT_EQ(Draw(mesh.Get(), 0, &hr), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(hr, S_OK);
  // The draws fail outside a scene, and the fallback path says so.
  EXPECT_EQ(mesh->DrawGroup(0), D3DERR_INVALIDCALL);
  // The normal path hands the draw over and reports success whatever the runtime said.
  ComPtr<IGxMesh> narrow = MakeQuads(GX_MESH_MANAGED);
  // Outside a scene, the 16-bit mesh on the normal path still returns S_OK.
  EXPECT_EQ(narrow->DrawGroup(0), S_OK);
}

// ---- cloning ----------------------------------------------------------------------------

TEST_F(MeshTest, ClonesBetweenIndexWidthsAndFormats) {
  const std::vector<std::array<float, 3>> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const std::vector<std::array<DWORD, 3>> faces = {{0, 1, 2}, {2, 1, 3}};
  for (DWORD from : {0u, GX_MESH_32BIT}) {
    for (DWORD to : {0u, GX_MESH_32BIT}) {
      // The middle face is removed. When from is 0, WriteFaces truncates 0xFFFFFFFF to the 16-bit
      // marker 0xFFFF.
      ComPtr<IGxMesh> source = MakeMesh(positions, {{0, 1, 2}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {2, 1, 3}},
                                        GX_MESH_MANAGED | from, true);
      // Three faces get distinct ids so the check below shows they are copied face for face.
      SetAttributes(source.Get(), {4, 5, 6});
      BYTE* data = nullptr;
      source->LockVertexBuffer(0, &data);
      const float normal[3] = {0, 0, 1};
      // Normals sit at byte 12 of each 24-byte source vertex.
      for (int v = 0; v < 4; ++v) std::memcpy(data + v * 24 + 12, normal, 12);
      source->UnlockVertexBuffer();

      const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
      ComPtr<IGxMesh> clone;
      ASSERT_EQ(source->CloneWithFormat(GX_MESH_MANAGED | to, fvf, device_.Get(), clone.ReleaseAndGetAddressOf()),
                S_OK);
      EXPECT_EQ(clone->GetCreationOptions(), GX_MESH_MANAGED | to);
      EXPECT_EQ(clone->GetVertexFormat(), fvf);
      // The removed-face marker is rewritten for the target width: 0xFFFF in 16 bits, 0xFFFFFFFF
      // in 32.
      const DWORD marker = to ? 0xFFFFFFFF : 0xFFFF;
      EXPECT_EQ(ReadFaces(clone.Get()),
                (std::vector<std::array<DWORD, 3>>{{0, 1, 2}, {marker, marker, marker}, {2, 1, 3}}));
      DWORD* ids = nullptr;
      clone->LockAttributeBuffer(D3DLOCK_READONLY, &ids);
      EXPECT_EQ(std::vector<DWORD>(ids, ids + 3), (std::vector<DWORD>{4, 5, 6}));
      clone->LockVertexBuffer(D3DLOCK_READONLY, &data);
      // Vertex 3 of the 32-byte target layout: position (1,1,0), the copied normal (0,0,1), and
      // two texture floats that are zero because the source had none.
      const float* v3 = reinterpret_cast<const float*>(data + 3 * 32);
      EXPECT_EQ(std::vector<float>(v3, v3 + 8), (std::vector<float>{1, 1, 0, 0, 0, 1, 0, 0}));
      clone->UnlockVertexBuffer();
    }
  }
  (void)faces;
}

TEST_F(MeshTest, CloneRefusals) {
  const std::vector<std::array<float, 3>> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ComPtr<IGxMesh> source = MakeMesh(positions, {{0, 1, 2}});
  IGxMesh* clone = nullptr;
  const DWORD fvf = D3DFVF_XYZ;
  // Formats are checked as at creation: XYZRHW and an empty fvf are refused. So is the option bit
  // 0x2000.
  EXPECT_EQ(source->CloneWithFormat(0, D3DFVF_XYZRHW, device_.Get(), &clone), D3DERR_INVALIDCALL);
  EXPECT_EQ(source->CloneWithFormat(0, 0, device_.Get(), &clone), D3DERR_INVALIDCALL);
  EXPECT_EQ(source->CloneWithFormat(0x2000, fvf, device_.Get(), &clone), D3DERR_INVALIDCALL);
  // Sharing the vertex buffer is refused when the format changes, here by adding a normal.
  EXPECT_EQ(source->CloneWithFormat(GX_MESH_VB_SHARE, fvf | D3DFVF_NORMAL, device_.Get(), &clone),
            D3DERR_INVALIDCALL);
  // A null device or a null out pointer is refused, and the out pointer stays null.
  EXPECT_EQ(source->CloneWithFormat(0, fvf, nullptr, &clone), D3DERR_INVALIDCALL);
  EXPECT_EQ(source->CloneWithFormat(0, fvf, device_.Get(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(clone, nullptr);

  ComPtr<IGxMesh> writeOnly;
  ASSERT_EQ(GxCreateMeshFVF(1, 3, GX_MESH_VB_WRITEONLY, fvf, device_.Get(), writeOnly.ReleaseAndGetAddressOf()), S_OK);
  // A mesh created with GX_MESH_VB_WRITEONLY cannot be cloned.
  EXPECT_EQ(writeOnly->CloneWithFormat(0, fvf, device_.Get(), &clone), D3DERR_INVALIDCALL);

  // 16-bit indices hold at most 65534 vertices.
  ComPtr<IGxMesh> large;
  ASSERT_EQ(GxCreateMeshFVF(1, 65535, GX_MESH_32BIT, fvf, device_.Get(), large.ReleaseAndGetAddressOf()), S_OK);
  // Both sources have 32-bit indices, so only the vertex count decides whether a 16-bit clone is
  // allowed.
  EXPECT_EQ(large->CloneWithFormat(0, fvf, device_.Get(), &clone), D3DERR_INVALIDCALL);
  ComPtr<IGxMesh> fits;
  ASSERT_EQ(GxCreateMeshFVF(1, 65534, GX_MESH_32BIT, fvf, device_.Get(), fits.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IGxMesh> narrow;
  EXPECT_EQ(fits->CloneWithFormat(0, fvf, device_.Get(), narrow.ReleaseAndGetAddressOf()), S_OK);

  // An index past the vertices would wrap into a valid-looking one in 16 bits.
  ComPtr<IGxMesh> broken = MakeMesh(positions, {{0, 1, 0x10001}}, GX_MESH_32BIT);
  // As a WORD, 0x10001 would become 1, a valid index among the three vertices. The clone checks
  // the full value first and reports GXERR_INVALID_MESH.
  EXPECT_EQ(broken->CloneWithFormat(0, fvf, device_.Get(), &clone), GXERR_INVALID_MESH);
  EXPECT_EQ(clone, nullptr);
}

TEST_F(MeshTest, CloneSharingTheVertexBuffer) {
  const std::vector<std::array<float, 3>> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ComPtr<IGxMesh> source = MakeMesh(positions, {{0, 1, 2}});
  ComPtr<IGxMesh> clone;
  // A null declaration is accepted with GX_MESH_VB_SHARE. The clone's index width can still differ
  // from its source's.
  ASSERT_EQ(source->CloneWithDeclaration(GX_MESH_VB_SHARE | GX_MESH_32BIT, nullptr, device_.Get(),
                                         clone.ReleaseAndGetAddressOf()),
            S_OK);
  ComPtr<IDirect3DVertexBuffer8> a, b;
  source->GetVertexBuffer(a.ReleaseAndGetAddressOf());
  clone->GetVertexBuffer(b.ReleaseAndGetAddressOf());
  // Both meshes hand out the same vertex buffer object.
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(clone->GetVertexCount(), 3u);
  EXPECT_EQ(ReadFaces(clone.Get()), (std::vector<std::array<DWORD, 3>>{{0, 1, 2}}));
  source.Reset();  // the clone still holds the buffer
  BYTE* data = nullptr;
  ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
  // Float 3 is vertex 1's x, which MakeMesh wrote as 1.
  EXPECT_EQ(reinterpret_cast<float*>(data)[3], 1.0f);
  clone->UnlockVertexBuffer();

  const DWORD declaration[] = {0x20000000, 0x40020000, 0x40040005, 0xFFFFFFFF};
  ComPtr<IGxMesh> coloured;
  // A clone of the sharing clone, without VB_SHARE, converts the declaration to XYZ|DIFFUSE.
  ASSERT_EQ(clone->CloneWithDeclaration(0, declaration, device_.Get(), coloured.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(coloured->GetVertexFormat(), D3DFVF_XYZ | D3DFVF_DIFFUSE);
  const DWORD broken[] = {0x20000000, 0x12345678};
  IGxMesh* none = nullptr;
  // A declaration the conversion refuses gives D3DERR_INVALIDCALL.
  EXPECT_EQ(clone->CloneWithDeclaration(0, broken, device_.Get(), &none), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, ConsistencyOfRemovedFacesAndTheTable) {
  const std::vector<std::array<float, 3>> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ComPtr<IGxMesh> mesh = MakeMesh(positions, {{0, 1, 2}, {0xFFFF, 0xFFFF, 0xFFFF}});
  auto* object = static_cast<MeshObject<WORD>*>(mesh.Get());
  // A face whose three indices are all the marker counts as a removed face, not a bad one.
  EXPECT_TRUE(object->CheckConsistency(nullptr));
  WriteFaces(mesh.Get(), {{0, 1, 2}, {0xFFFF, 0, 0xFFFF}});
  // A face with only some indices at 0xFFFF is neither removed nor valid.
  EXPECT_FALSE(object->CheckConsistency(nullptr));
  WriteFaces(mesh.Get(), {{0, 1, 2}, {0xFFFF, 0xFFFF, 0xFFFF}});
  SetAttributes(mesh.Get(), {0, 1});
  // Face 0 with id 0, and the removed face 1 with id 1. Each range has one face and vertices 0-2.
  const GxAttributeRange good[] = {{0, 0, 1, 0, 3}, {1, 1, 1, 0, 3}};
  // This entry claims two faces for id 0, but face 1 carries id 1.
  const GxAttributeRange bad[] = {{0, 0, 2, 0, 3}};
  object->SetAttributeTable(good, 2);
  EXPECT_TRUE(object->CheckConsistency(nullptr));
  object->SetAttributeTable(bad, 1);
  EXPECT_FALSE(object->CheckConsistency(nullptr));
}

}  // namespace
