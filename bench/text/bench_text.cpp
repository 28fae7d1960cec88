// What the application's frame-rate text costs each frame: "FPS:" at (0, 0)
// and the rate at (60, 0), yellow, in its 30-pixel Gothic font, each drawn as
// the application draws it (Begin, DrawText with DT_CALCRECT, DrawText with
// DT_BOTTOM, End).
//
// BM_GdiFrameRateText: GDI alone, the two measure-and-draw pairs the text
// renderer makes into its DIB section.
// BM_FontFrameRateText: the whole text on a 640x480 software device, drawing
// on the calling thread only (one core): GDI, tile upload, sprites, pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "com_ptr.h"
#include "d3d8.h"
#include "draw_context.h"
#include "gfx/text/gx_font.h"

namespace {

const char* const kTexts[2] = {"FPS:", "60"};
const int kLefts[2] = {0, 60};
constexpr D3DCOLOR kYellow = 0xFFFFFF00;

HFONT FrameRateFont() {
  return CreateFontA(30, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, FIXED_PITCH, "ゴシック");
}

void BM_GdiFrameRateText(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 256, -256, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = FrameRateFont();
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, 0);
  SetTextColor(dc, 0xFFFFFF);
  long ink = 0;
  for (auto _ : state) {
    for (const char* text : kTexts) {
      RECT r{0, 0, 0, 0};
      DrawTextA(dc, text, -1, &r, DT_CALCRECT);
      for (LONG y = 0; y < r.bottom; ++y) std::memset(static_cast<BYTE*>(bits) + y * 1024, 0, 4 * r.right);
      DrawTextA(dc, text, -1, &r, 0);
      ink += static_cast<BYTE*>(bits)[1024 * 20 + 4 * 3];
    }
  }
  benchmark::DoNotOptimize(ink);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
BENCHMARK(BM_GdiFrameRateText)->Unit(benchmark::kMicrosecond);

void BM_FontFrameRateText(benchmark::State& state) {
  d3d8pipe::SetRasterizerThreadCount(1);
  ComPtr<IDirect3D8> d3d(Direct3DCreate8(D3D_SDK_VERSION));
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 640;
  p.BackBufferHeight = 480;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  ComPtr<IDirect3DDevice8> device;
  ComPtr<IGxFont> font;
  HFONT gdiFont = FrameRateFont();
  if (!d3d ||
      FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                               device.ReleaseAndGetAddressOf())) ||
      FAILED(GxCreateFont(device.Get(), gdiFont, font.ReleaseAndGetAddressOf()))) {
    state.SkipWithError("no device or font");
    DeleteObject(gdiFont);
    return;
  }
  DeleteObject(gdiFont);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  device->BeginScene();
  int height = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      RECT r{kLefts[i], 0, kLefts[i], 0};
      font->Begin();
      font->DrawText(kTexts[i], -1, &r, DT_CALCRECT, 0);
      height += font->DrawText(kTexts[i], -1, &r, DT_BOTTOM, kYellow);
      font->End();
    }
    d3d8pipe::FlushRasterizer();
  }
  device->EndScene();
  if (height != 60 * static_cast<int>(state.iterations())) state.SkipWithError("the text was not drawn");
  font.Reset();
  device.Reset();
  d3d8pipe::SetRasterizerThreadCount(0);
}
BENCHMARK(BM_FontFrameRateText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
