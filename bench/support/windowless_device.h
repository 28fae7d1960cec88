// The device the mesh benchmarks make their resources on: 16x16, windowed,
// software vertex processing, no window. Made once per program; null when it
// cannot be made. A test profile installed before the first call applies to it.
#pragma once

#include "com_ptr.h"
#include "d3d8.h"

inline IDirect3DDevice8* WindowlessDevice() {
  static ComPtr<IDirect3D8> d3d(Direct3DCreate8(D3D_SDK_VERSION));
  static ComPtr<IDirect3DDevice8> device = [] {
    ComPtr<IDirect3DDevice8> made;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.Windowed = TRUE;
    if (d3d)
      d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                        made.ReleaseAndGetAddressOf());
    return made;
  }();
  return device.Get();
}
