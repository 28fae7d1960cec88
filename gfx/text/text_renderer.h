// The one renderer per device that every font on it shares: the memory DC
// and DIB section GDI draws into, the tile textures the pixels go through,
// the sprite that draws them and the state blocks around them.
#pragma once

#include <array>

#include "d3d8.h"
#include "gfx/text/gx_sprite.h"
#include "win_gdi.h"

class TextRenderer {
 public:
  static constexpr int kTextureCount = 8;

  // The renderer of `device`, shared (one more reference), or a new one.
  static HRESULT Acquire(IDirect3DDevice8* device, TextRenderer** renderer);
  // One reference less; the last one destroys the renderer.
  void Release();
  // Puts back the font the DC held before this renderer's first draw, so
  // that a font about to be deleted is no longer selected.
  void RestoreFont();

  HRESULT Begin();
  HRESULT End();
  HRESULT OnDeviceLost();
  HRESULT OnDeviceReset();

  // Draws (or with DT_CALCRECT measures) `text` in `font`: see IGxFont::DrawText.
  int Draw(HFONT font, const void* text, int count, RECT* rect, DWORD format, D3DCOLOR color, bool wide);

  // What the renderer holds, for tests: tile size and format after the
  // device's adaptation, the DIB section's size and pixels, the tile textures.
  UINT tileWidth() const { return tileWidth_; }
  UINT tileHeight() const { return tileHeight_; }
  D3DFORMAT textureFormat() const { return textureFormat_; }
  LONG dibWidth() const { return bitmapHeader_.biWidth; }
  LONG dibHeight() const { return bitmapHeader_.biHeight; }
  const BYTE* dibBits() const { return bits_; }
  IDirect3DTexture8* tileTexture(int index) const { return textures_[static_cast<size_t>(index)]; }
  UINT currentTexture() const { return currentTexture_; }

  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

 private:
  explicit TextRenderer(IDirect3DDevice8* device);
  ~TextRenderer();
  HRESULT Initialize();
  void ReleaseTextures();
  bool GrowDib(LONG width, LONG height);
  bool FillTile(IDirect3DSurface8* surface, LONG x, LONG y, UINT width, UINT height);
  int DrawMeasured(HFONT font, const void* text, int count, RECT* rect, DWORD format, D3DCOLOR color, bool wide);

  ULONG refCount_ = 1;
  IDirect3DDevice8* device_;
  UINT currentTexture_ = 0;
  IGxSprite* sprite_ = nullptr;
  std::array<IDirect3DTexture8*, kTextureCount> textures_{};
  std::array<IDirect3DSurface8*, kTextureCount> surfaces_{};
  bool dynamic_ = false;
  D3DFORMAT textureFormat_ = D3DFMT_A8R8G8B8;
  UINT tileWidth_ = 64;
  UINT tileHeight_ = 16;
  bool inBegin_ = false;
  DWORD savedStates_ = 0;
  DWORD textStates_ = 0;
  HDC dc_ = nullptr;
  BITMAPINFOHEADER bitmapHeader_{};
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  BYTE* bits_ = nullptr;
  D3DFORMAT bitsFormat_ = D3DFMT_A8R8G8B8;
  HGDIOBJ oldFont_ = nullptr;
  TextRenderer* next_ = nullptr;
};
