// Presenting into a window of the Win32 layer (kept by the headless backend),
// and draws reaching the pipeline.
#include <vector>

#include "d3d8_fixture.h"
#include "win32_headless.h"
#include "win_window.h"

namespace {

// All messages go to the default handler; the window only has to exist for the device to present
// into.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public D3D8Test {
 protected:
  // The Win32 layer is reset before anything else, so windows and classes from an earlier test
  // cannot clash with this registration; the test window's client area then sets the size of the
  // zero-sized back buffers.
  void SetUp() override {
    Win32TestReset();
    D3D8Test::SetUp();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.lpszClassName = "D3D8WindowTest";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    window_ = CreateWindowExA(0, "D3D8WindowTest", "test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  // The base teardown runs before the Win32 layer is reset again for the next test.
  void TearDown() override {
    D3D8Test::TearDown();
    Win32TestReset();
  }
  HWND window_ = nullptr;
};

TEST_F(WindowTest, ClearThenPresentShowsTheColourInTheWindow) {
  D3DPRESENT_PARAMETERS p = Parameters(0, 0);  // size 0: the client area's
  // CreateDevice writes the sizes it picked back into p, which the next checks compare with the
  // client rectangle.
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                               device_.ReleaseAndGetAddressOf()),
            D3D_OK);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(p.BackBufferWidth, static_cast<UINT>(client.right));
  EXPECT_EQ(p.BackBufferHeight, static_cast<UINT>(client.bottom));
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x20, 0x40, 0xC0), 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  UINT width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint64_t serial = 0;
  // The frame is read from the window; the serial is fetched but not checked.
  ASSERT_TRUE(Win32TestGetFrame(window_, &width, &height, &pixels, &serial));
  EXPECT_EQ(width, p.BackBufferWidth);
  EXPECT_EQ(height, p.BackBufferHeight);
  ASSERT_EQ(pixels.size(), size_t{width} * height);
  // The top byte is masked off, leaving the RGB value that D3DCOLOR_XRGB(0x20, 0x40, 0xC0) gives,
  // 0x2040C0.
  for (uint32_t pixel : pixels) ASSERT_EQ(pixel & 0xFFFFFF, 0x2040C0u);
  std::vector<DWORD> offScreen;
  // The device's own presented-frame hook returns nothing when the device presents into a window.
  EXPECT_FALSE(D3D8TestGetPresentedFrame(device_.Get(), &offScreen, &width, &height))
      << "a device with a window presents into the window";

  ASSERT_TRUE(DestroyWindow(window_));
  // Once its window is destroyed, the device refuses to present.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "the window is gone";
}

// The window keeps the presented frame opaque whatever the back buffer's X
// byte holds, and its picture is the front buffer: read back from it, for a
// source rectangle and for a 16-bit back buffer, and black once it is gone.
TEST_F(WindowTest, TheWindowHoldsTheOpaqueFrontBuffer) {
  // Each case pairs a back buffer format and clear colour with the opaque pixel the window must
  // show: the X and A bytes both come out as FF, and pure red survives the 16-bit format as
  // 0xFFFF0000.
  struct Case {
    D3DFORMAT format;
    D3DCOLOR clear;
    DWORD shown;
  };
  for (const Case& c : {Case{D3DFMT_X8R8G8B8, 0x00204080, 0xFF204080}, Case{D3DFMT_A8R8G8B8, 0x10204080, 0xFF204080},
                        Case{D3DFMT_R5G6B5, 0x00FF0000, 0xFFFF0000}}) {
    SCOPED_TRACE(c.format);
    D3DPRESENT_PARAMETERS p = Parameters(8, 4, c.format);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                 device_.ReleaseAndGetAddressOf()),
              D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.clear, 1.0f, 0), D3D_OK);
    // This rectangle covers the single pixel (1,0), cleared to white with a zero top byte.
    const D3DRECT corner{1, 0, 2, 1};
    ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0), D3D_OK);
    // The source rectangle takes columns 1 to 3 of rows 0 and 1, 3x2=6 pixels, with the white
    // pixel first.
    const RECT source{1, 0, 4, 2};
    ASSERT_EQ(device_->Present(&source, nullptr, nullptr, nullptr), D3D_OK);
    UINT width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(Win32TestGetFrame(window_, &width, &height, &pixels, nullptr));
    // The window holds only the six source pixels, row by row, and the white one shows with alpha
    // FF.
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFFFFFFFF, c.shown, c.shown, c.shown, c.shown, c.shown}));

    // Drawing on after the present leaves the front buffer alone.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ComPtr<IDirect3DSurface8> front;
    ASSERT_EQ(device_->CreateImageSurface(8, 4, D3DFMT_A8R8G8B8, front.ReleaseAndGetAddressOf()), D3D_OK);
    // The front buffer is copied into an 8x4 A8R8G8B8 surface, where the presented 3x2 area starts
    // at the origin.
    ASSERT_EQ(device_->GetFrontBuffer(front.Get()), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row0 = static_cast<const DWORD*>(locked.pBits);
    // Row 1 starts Pitch bytes after row 0, so the arithmetic is done on a byte pointer.
    const auto* row1 = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + locked.Pitch);
    EXPECT_EQ(row0[0], 0xFFFFFFFFu);
    EXPECT_EQ(row0[2], c.shown);
    EXPECT_EQ(row1[2], c.shown);
    // Column 3 lies beyond the three presented columns, so it reads opaque black.
    EXPECT_EQ(row0[3], 0xFF000000u) << "outside what was shown";
    ASSERT_EQ(front->UnlockRect(), D3D_OK);
    // The device is released before the next case creates another one on the same window.
    device_.Reset();
  }

  D3DPRESENT_PARAMETERS p = Parameters(8, 4);
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                               device_.ReleaseAndGetAddressOf()),
            D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The window is destroyed after a present, so the front buffer read below must come back black
  // rather than the blue just presented.
  ASSERT_TRUE(DestroyWindow(window_));
  ComPtr<IDirect3DSurface8> front;
  ASSERT_EQ(device_->CreateImageSurface(8, 4, D3DFMT_A8R8G8B8, front.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->GetFrontBuffer(front.Get()), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[0], 0xFF000000u) << "nothing is shown any more";
  ASSERT_EQ(front->UnlockRect(), D3D_OK);
}

TEST_F(WindowTest, DrawsReachThePipeline) {
  // This device presents off screen, so the frame is read through D3D8TestGetPresentedFrame.
  MakeDevice(Parameters(16, 16));
  struct Vertex {
    float x, y, z, rhw;
    DWORD color;
  };
  // The pre-transformed corners (0,0), (16,0) and (0,16) cover the pixels with x+y below 16: pixel
  // (2,2) has 4 and is inside, pixel (15,15) has 30 and is outside.
  const Vertex triangle[] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {16, 0, 0.5f, 1, 0xFF00FF00}, {0, 16, 0.5f, 1, 0xFF00FF00}};
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  // With lighting off, the green vertex colour reaches the pixels unchanged.
  ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  UINT width = 0, height = 0;
  std::vector<DWORD> pixels;
  ASSERT_TRUE(D3D8TestGetPresentedFrame(device_.Get(), &pixels, &width, &height));
  // The frame is row-major with 16 pixels per row, so the index is y*16+x.
  EXPECT_EQ(pixels[2 * 16 + 2], 0xFF00FF00u) << "inside the triangle";
  EXPECT_EQ(pixels[15 * 16 + 15], 0xFF000000u) << "outside the triangle";
}

}  // namespace
