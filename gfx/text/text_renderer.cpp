/*
 * Draws text for IGxFont objects, with one renderer shared per device. Acquire and Release keep
 * the renderers in a process-wide list under a mutex, so fonts on one device find and count the
 * same renderer. A draw selects the font into a memory DC, measures and places the text, and has
 * GDI draw it white on black into a top-down 32-bit DIB. It then turns brightness into alpha and
 * copies the result tile by tile into small textures, which the renderer's sprite draws in the
 * requested colour. OnDeviceLost and OnDeviceReset drop and remake the state blocks and
 * default-pool textures.
 */
#include "gfx/text/text_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "gfx/gx_common.h"
#include "gfx/texture/gx_texture.h"
#include "win_codepage.h"
#include "win_sysinfo.h"

namespace {

constexpr LONG kInitialDibSide = 256;

// Every renderer in the process, newest first; at most one per device.
TextRenderer* rendererList = nullptr;
std::mutex& ListLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

bool IsNtPlatform() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Horizontal or vertical placement of a measured extent inside [low, high].
LONG Place(LONG low, LONG high, int64_t extent, bool toHigh, bool centred) {
  int64_t start = low;
  if (toHigh) {
    start = static_cast<int64_t>(high) - extent;
  } else if (centred) {
    start = (static_cast<int64_t>(low) + high - extent) >> 1;
  }
  return static_cast<LONG>(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX));
}

LONG ClampedSum(LONG a, int64_t b) {
  return static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

}  // namespace

HRESULT TextRenderer::Acquire(IDirect3DDevice8* device, TextRenderer** renderer) {
  // The list lock is held across both the search and the creation, so two fonts on one device
  // cannot end up with two renderers.
  std::lock_guard lock(ListLock());
  for (TextRenderer* r = rendererList; r; r = r->next_) {
    if (r->device_ == device) {
      ++r->refCount_;
      *renderer = r;
      return S_OK;
    }
  }
  auto* made = new (std::nothrow) TextRenderer(device);
  if (!made) return E_OUTOFMEMORY;
  HRESULT hr = made->Initialize();
  if (FAILED(hr)) {
    delete made;
    return hr;
  }
  *renderer = made;
  return S_OK;
}

void TextRenderer::Release() {
  std::lock_guard lock(ListLock());
  // Counting down under the list lock keeps Acquire from handing out a renderer that is being
  // deleted.
  if (--refCount_ == 0) delete this;
}

TextRenderer::TextRenderer(IDirect3DDevice8* device) : device_(device) {
  next_ = rendererList;
  rendererList = this;
  device_->AddRef();
}

TextRenderer::~TextRenderer() {
  if (savedStates_) device_->DeleteStateBlock(savedStates_);
  if (textStates_) device_->DeleteStateBlock(textStates_);
  ReleaseTextures();
  if (sprite_) sprite_->Release();
  device_->Release();
  // The original font and bitmap are selected back before the DIB and DC are deleted, because GDI
  // objects selected into a DC cannot be freed.
  if (dc_) {
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (oldBitmap_) SelectObject(dc_, oldBitmap_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
  // Unlinks by walking pointers to the links, so removing the head needs no special case; both
  // callers hold the list lock here.
  for (TextRenderer** link = &rendererList; *link; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
}

HRESULT TextRenderer::Initialize() {
  D3DCAPS8 caps{};
  HRESULT hr = device_->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  D3DDEVICE_CREATION_PARAMETERS creation{};
  device_->GetCreationParameters(&creation);
  // With dynamic textures, one default-pool texture is locked with discard; without them, a ring
  // of managed textures is used.
  dynamic_ = (caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0;

  tileWidth_ = 64;
  tileHeight_ = 16;
  textureFormat_ = D3DFMT_A8R8G8B8;
  // OnDeviceReset makes the textures now; later calls do nothing while the textures still exist.
  hr = OnDeviceReset();
  if (FAILED(hr)) return hr;
  hr = GxCreateSprite(device_, &sprite_);
  if (FAILED(hr)) return hr;

  bitmapHeader_ = {};
  bitmapHeader_.biSize = sizeof(BITMAPINFOHEADER);
  bitmapHeader_.biWidth = kInitialDibSide;
  bitmapHeader_.biHeight = kInitialDibSide;
  bitmapHeader_.biPlanes = 1;
  bitmapHeader_.biBitCount = 32;
  bitmapHeader_.biCompression = BI_RGB;
  bitsFormat_ = D3DFMT_A8R8G8B8;

  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) return E_OUTOFMEMORY;
  BITMAPINFO info{};
  info.bmiHeader = bitmapHeader_;
  // A negative height makes the DIB top-down, so row 0 of bits_ is the top row that GDI draws.
  info.bmiHeader.biHeight = -bitmapHeader_.biHeight;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) return E_OUTOFMEMORY;
  bits_ = static_cast<BYTE*>(bits);
  // Opaque black background and white text: each pixel's low byte holds the drawn brightness.
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, 0);
  SetTextColor(dc_, 0xFFFFFF);
  oldBitmap_ = SelectObject(dc_, bitmap_);
  return S_OK;
}

void TextRenderer::RestoreFont() {
  if (dc_ && oldFont_) {
    SelectObject(dc_, oldFont_);
    oldFont_ = nullptr;
  }
}

void TextRenderer::ReleaseTextures() {
  for (int i = 0; i < kTextureCount; ++i) {
    if (surfaces_[i]) surfaces_[i]->Release();
    if (textures_[i]) textures_[i]->Release();
    surfaces_[i] = nullptr;
    textures_[i] = nullptr;
  }
}

HRESULT TextRenderer::OnDeviceReset() {
  // Managed textures survive a reset, so they are made only once.
  if (textures_[0]) return S_OK;
  const DWORD usage = dynamic_ ? D3DUSAGE_DYNAMIC : 0;
  const D3DPOOL pool = dynamic_ ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  // A dynamic texture is locked with discard for each tile, so one is enough; managed ones,
  // kTextureCount of them, are used in turn, one per tile.
  const int count = dynamic_ ? 1 : kTextureCount;
  HRESULT hr = GxCheckTextureRequirements(device_, &tileWidth_, &tileHeight_, nullptr, usage, &textureFormat_, pool);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < count; ++i) {
    hr = GxCreateTexture(device_, tileWidth_, tileHeight_, 1, usage, textureFormat_, pool, &textures_[i]);
    if (FAILED(hr)) return hr;
    hr = textures_[i]->GetSurfaceLevel(0, &surfaces_[i]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT TextRenderer::OnDeviceLost() {
  if (savedStates_) device_->DeleteStateBlock(savedStates_);
  if (textStates_) device_->DeleteStateBlock(textStates_);
  savedStates_ = 0;
  textStates_ = 0;
  if (sprite_) sprite_->OnDeviceLost();
  if (dynamic_) ReleaseTextures();  // managed textures survive a reset
  return S_OK;
}

HRESULT TextRenderer::Begin() {
  if (inBegin_) return D3DERR_INVALIDCALL;
  if (!savedStates_ || !textStates_) {
    // The recorded blocks hold only the depth-test state: the saved block captures the caller's
    // value and the other turns depth testing off. A failure leaves a zero handle, so the next
    // Begin records both again.
    for (DWORD* block : {&savedStates_, &textStates_}) {
      if (*block) device_->DeleteStateBlock(*block);
      *block = 0;
      HRESULT hr = device_->BeginStateBlock();
      if (FAILED(hr)) return hr;
      device_->SetRenderState(D3DRS_ZENABLE, FALSE);
      hr = device_->EndStateBlock(block);
      if (FAILED(hr)) return hr;
    }
  }
  // The sprite saves the caller's states before this renderer's own block is captured and applied;
  // End undoes them in the opposite order.
  sprite_->Begin();
  device_->CaptureStateBlock(savedStates_);
  device_->ApplyStateBlock(textStates_);
  inBegin_ = true;
  return S_OK;
}

HRESULT TextRenderer::End() {
  if (!inBegin_) return D3DERR_INVALIDCALL;
  device_->ApplyStateBlock(savedStates_);
  sprite_->End();
  inBegin_ = false;
  return S_OK;
}

bool TextRenderer::GrowDib(LONG width, LONG height) {
  int64_t newWidth = bitmapHeader_.biWidth, newHeight = bitmapHeader_.biHeight;
  while (newWidth < width) newWidth += newWidth / 2;
  while (newHeight < height) newHeight += newHeight / 2;
  if (newWidth > INT32_MAX || newHeight > INT32_MAX) return false;
  BITMAPINFO info{};
  info.bmiHeader = bitmapHeader_;
  info.bmiHeader.biWidth = static_cast<LONG>(newWidth);
  info.bmiHeader.biHeight = -static_cast<LONG>(newHeight);
  void* bits = nullptr;
  HBITMAP grown = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!grown) return false;
  SelectObject(dc_, grown);
  DeleteObject(bitmap_);
  bitmap_ = grown;
  bits_ = static_cast<BYTE*>(bits);
  bitmapHeader_.biWidth = static_cast<LONG>(newWidth);
  bitmapHeader_.biHeight = static_cast<LONG>(newHeight);
  return true;
}

// Copies the DIB's (x, y, width, height) into the top-left of `surface`:
// white texels whose alpha is the drawn brightness.
bool TextRenderer::FillTile(IDirect3DSurface8* surface, LONG x, LONG y, UINT width, UINT height) {
  const UINT pitch = 4 * static_cast<UINT>(bitmapHeader_.biWidth);
  // For other texture formats, DrawMeasured has already turned the DIB into alpha form, and the
  // loader converts it.
  if (textureFormat_ != D3DFMT_A8R8G8B8) {
    const RECT destination{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const RECT source{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
    return SUCCEEDED(GxLoadSurfaceFromMemory(surface, nullptr, &destination, bits_, bitsFormat_, pitch, nullptr,
                                             &source, GX_FILTER_POINT, 0));
  }
  D3DLOCKED_RECT locked{};
  const RECT tile{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  // A dynamic texture is discarded whole; a managed one is locked only over the tile.
  HRESULT hr = dynamic_ ? surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)
                        : surface->LockRect(&locked, &tile, D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) return false;
  for (UINT row = 0; row < height; ++row) {
    const auto* in = reinterpret_cast<const uint32_t*>(bits_ + (static_cast<size_t>(y) + row) * pitch) + x;
    auto* out = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch);
    // The low byte of a DIB pixel, blue, becomes alpha over white: 0x00808080 turns into
    // 0x80FFFFFF.
    for (UINT column = 0; column < width; ++column) out[column] = (in[column] << 24) | 0x00FFFFFFu;
  }
  surface->UnlockRect();
  return true;
}

int TextRenderer::Draw(HFONT font, const void* text, int count, RECT* rect, DWORD format, D3DCOLOR color,
                       bool wide) {
  if (!text || !rect) return 0;
  // Systems without wide-character GDI get the text in the 8-bit code page.
  if (wide && !IsNtPlatform()) {
    const auto* wideText = static_cast<const WCHAR*>(text);
    // The first call sizes the buffer and the second fills it; the extra zero byte keeps the text
    // terminated.
    int size = WideCharToMultiByte(CP_ACP, 0, wideText, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return 0;
    std::vector<char> narrow(static_cast<size_t>(size) + 1, 0);
    size = WideCharToMultiByte(CP_ACP, 0, wideText, count, narrow.data(), size, nullptr, nullptr);
    if (size <= 0) return 0;
    return DrawMeasured(font, narrow.data(), size, rect, format, color, false);
  }
  return DrawMeasured(font, text, count, rect, format, color, wide);
}

int TextRenderer::DrawMeasured(HFONT font, const void* text, int count, RECT* rect, DWORD format, D3DCOLOR color,
                               bool wide) {
  const int64_t boxWidth = static_cast<int64_t>(rect->right) - rect->left;
  const int64_t boxHeight = static_cast<int64_t>(rect->bottom) - rect->top;
  auto gdiDraw = [&](RECT* r, UINT flags) {
    return wide ? DrawTextW(dc_, static_cast<const WCHAR*>(text), count, r, flags)
                : DrawTextA(dc_, static_cast<const char*>(text), count, r, flags);
  };

  HGDIOBJ previous = SelectObject(dc_, font);
  // Only the first previous font is remembered, the DC's original, which RestoreFont and the
  // destructor put back.
  if (!oldFont_) oldFont_ = previous;

  // Measured at the origin in a box the size of the target, so alignment and wrapping see the same
  // width.
  RECT local{0, 0, static_cast<LONG>(std::clamp<int64_t>(boxWidth, INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(boxHeight, INT32_MIN, INT32_MAX))};
  int result = gdiDraw(&local, format | DT_CALCRECT);
  uint32_t w = static_cast<uint32_t>(local.right - local.left);
  uint32_t h = static_cast<uint32_t>(local.bottom - local.top);
  // Clipped to the target unless the caller asked only to measure or not to clip: text measured
  // 150 by 16 in a 100 by 20 box keeps 100 by 16.
  if (!(format & (DT_CALCRECT | DT_NOCLIP))) {
    // Unsigned, as the extents are: an inverted box limits nothing.
    w = std::min(w, static_cast<uint32_t>(boxWidth));
    h = std::min(h, static_cast<uint32_t>(boxHeight));
  }
  local = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};

  RECT destination;
  destination.left = Place(rect->left, rect->right, w, format & DT_RIGHT, format & DT_CENTER);
  destination.right = ClampedSum(destination.left, w);
  destination.top = Place(rect->top, rect->bottom, h, format & DT_BOTTOM, format & DT_VCENTER);
  destination.bottom = ClampedSum(destination.top, h);
  if (format & DT_CALCRECT) {
    *rect = destination;
    return result;
  }
  if (w == 0 || h == 0) return result;

  if ((w > static_cast<uint32_t>(bitmapHeader_.biWidth) || h > static_cast<uint32_t>(bitmapHeader_.biHeight)) &&
      !GrowDib(static_cast<LONG>(std::min<uint32_t>(w, INT32_MAX)), static_cast<LONG>(std::min<uint32_t>(h, INT32_MAX)))) {
    return 0;
  }
  const size_t pitch = 4 * static_cast<size_t>(bitmapHeader_.biWidth);
  // Only the w by h corner is cleared and drawn; the tiles read nothing outside it.
  for (uint32_t row = 0; row < h; ++row) std::memset(bits_ + row * pitch, 0, 4 * static_cast<size_t>(w));
  result = gdiDraw(&local, format);
  // For textures other than A8R8G8B8, the conversion to white texels with brightness as alpha is
  // done here, in place, before FillTile hands the DIB to the loader.
  if (textureFormat_ != D3DFMT_A8R8G8B8) {
    for (uint32_t row = 0; row < h; ++row) {
      auto* pixel = reinterpret_cast<uint32_t*>(bits_ + row * pitch);
      for (uint32_t column = 0; column < w; ++column) pixel[column] = (pixel[column] << 24) | 0x00FFFFFFu;
    }
  }

  const bool beganHere = !inBegin_;
  if (beganHere && FAILED(Begin())) return result;
  // Tiles cover the text row by row: 150 by 20 with 64 by 16 tiles gives widths 64, 64 and 22 over
  // heights 16 and 4.
  for (uint32_t ty = 0; ty < h; ty += tileHeight_) {
    bool failed = false;
    for (uint32_t tx = 0; tx < w; tx += tileWidth_) {
      IDirect3DSurface8* surface = surfaces_[currentTexture_];
      if (!surface) {  // lost with the device and not made again yet
        failed = true;
        break;
      }
      const UINT tw = std::min(tx + tileWidth_, w) - tx;
      const UINT th = std::min(ty + tileHeight_, h) - ty;
      if (!FillTile(surface, static_cast<LONG>(tx), static_cast<LONG>(ty), tw, th)) {
        failed = true;
        break;
      }
      const RECT source{0, 0, static_cast<LONG>(tw), static_cast<LONG>(th)};
      // Signed: text that starts left of or above the target is clipped, not lost.
      const GxVector2 at(static_cast<float>(static_cast<int64_t>(destination.left) + tx),
                         static_cast<float>(static_cast<int64_t>(destination.top) + ty));
      // Each tile is uploaded to the top-left of its texture and drawn from there at its place in
      // the destination. A failure stops the drawing, but GDI's height is still returned.
      if (FAILED(sprite_->Draw(textures_[currentTexture_], &source, nullptr, nullptr, 0, &at, color))) {
        failed = true;
        break;
      }
      if (!dynamic_) currentTexture_ = (currentTexture_ + 1) % kTextureCount;
    }
    if (failed) break;
  }
  if (beganHere) End();
  return result;
}
