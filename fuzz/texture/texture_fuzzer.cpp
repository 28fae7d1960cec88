// The texture loader on untrusted file images: whatever the bytes, the call
// returns a result, touches nothing outside its buffers and leaves no object of
// the runtime behind. The last byte picks the pool and the filters, so that
// staging, mip filtering and the resampling paths are all reached.
#include <cstdint>
#include <cstdlib>

#include "d3d8.h"
#include "d3d8_test.h"
#include "gfx/texture/gx_texture.h"
#include "gfx/texture/texture_from_image.h"

namespace {

IDirect3DDevice8* Device() {
  static IDirect3DDevice8* device = [] {
    IDirect3DDevice8* made = nullptr;
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (d3d == nullptr) std::abort();
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.Windowed = TRUE;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                 &made)))
      std::abort();
    d3d->Release();
    return made;
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  IDirect3DDevice8* device = Device();
  const size_t live = D3D8TestLiveObjectCount();
  const uint8_t choice = data[size - 1];
  const D3DPOOL pool = (choice & 1) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  const DWORD filter = (choice & 2) ? GX_FILTER_LINEAR : GX_DEFAULT;
  const DWORD mipFilter = (choice & 4) ? GX_FILTER_TRIANGLE : GX_DEFAULT;
  const D3DCOLOR key = (choice & 8) ? 0xFF000000u : 0u;
  GxImageInfo info{};
  PALETTEENTRY palette[256];
  IDirect3DBaseTexture8* texture = nullptr;
  const HRESULT hr = CreateTextureFromImage(device, data, static_cast<UINT>(size), 0, 0, 0, 0, 0, D3DFMT_UNKNOWN, pool,
                                            filter, mipFilter, key, &info, (choice & 16) ? palette : nullptr,
                                            static_cast<D3DRESOURCETYPE>(GX_DEFAULT), &texture);
  if (SUCCEEDED(hr)) {
    if (texture == nullptr) std::abort();
    texture->Release();
  } else if (texture != nullptr) {
    std::abort();  // nothing is handed out on failure
  }
  if (D3D8TestLiveObjectCount() != live) std::abort();  // a failure left an object behind
  return 0;
}
