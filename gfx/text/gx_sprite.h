// Screen-space sprites: textured rectangles in pixel coordinates, drawn over
// whatever the device has drawn, with the device states set on Begin and put
// back on End.
#pragma once

#include "d3d8.h"
#include "gfx/math/gx_math.h"

// {13D69D15-F9B0-4E0F-B39E-C91EB33F6CE7}
inline constexpr IID IID_IGxSprite = {0x13D69D15, 0xF9B0, 0x4E0F, {0xB3, 0x9E, 0xC9, 0x1E, 0xB3, 0x3F, 0x6C, 0xE7}};

struct IGxSprite : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  // E_FAIL when already begun.
  virtual HRESULT Begin() = 0;
  // The source rectangle (the whole texture when null) scaled, turned by
  // `rotation` radians about `rotationCenter` and moved by `translation`;
  // each of them may be null (0 for no rotation). Outside Begin/End the draw
  // begins and ends by itself.
  virtual HRESULT Draw(IDirect3DTexture8* texture, const RECT* sourceRect, const GxVector2* scaling,
                       const GxVector2* rotationCenter, float rotation, const GxVector2* translation,
                       D3DCOLOR color) = 0;
  // The same with any transform of the rectangle's pixel positions (null: none).
  virtual HRESULT DrawTransformed(IDirect3DTexture8* texture, const RECT* sourceRect, const GxMatrix* transform,
                                  D3DCOLOR color) = 0;
  // E_FAIL when not begun.
  virtual HRESULT End() = 0;
  // Before a device reset: lets go of the recorded state blocks.
  virtual HRESULT OnDeviceLost() = 0;
  virtual HRESULT OnDeviceReset() = 0;

 protected:
  ~IGxSprite() = default;
};
using LPGXSPRITE = IGxSprite*;

// A new sprite batch on `device` with one reference. D3DERR_INVALIDCALL for a
// null argument, E_OUTOFMEMORY when it cannot be allocated.
HRESULT GxCreateSprite(IDirect3DDevice8* device, IGxSprite** sprite);
