// Text on a Direct3D 8 device in any GDI font: GDI draws it white on black,
// the brightness becomes the alpha of white texels, and the result is drawn
// tile by tile as sprites in the requested colour.
#pragma once

#include "d3d8.h"
#include "win_gdi.h"

// {89FAD6A5-024D-49AF-8FE7-F51123B85E25}
inline constexpr IID IID_IGxFont = {0x89FAD6A5, 0x024D, 0x49AF, {0x8F, 0xE7, 0xF5, 0x11, 0x23, 0xB8, 0x5E, 0x25}};

struct IGxFont : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT GetFontDescription(LOGFONTA* description) = 0;
  // Between Begin and End any number of draws share one state change; a draw
  // outside them begins and ends by itself. D3DERR_INVALIDCALL when already
  // begun (Begin) or not begun (End).
  virtual HRESULT Begin() = 0;
  // `count` -1: zero-terminated. `format` takes the DT_ flags of DrawText:
  // with DT_CALCRECT the rectangle is set to the text's size and nothing is
  // drawn. The colour is a D3DCOLOR. Returns GDI's height of the text, 0
  // when nothing could be drawn.
  virtual int DrawText(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
  virtual int DrawTextWide(const WCHAR* text, int count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
  virtual HRESULT End() = 0;
  // Around a device reset: OnDeviceLost lets go of what the reset invalidates,
  // OnDeviceReset makes it again.
  virtual HRESULT OnDeviceLost() = 0;
  virtual HRESULT OnDeviceReset() = 0;

 protected:
  ~IGxFont() = default;
};
using LPGXFONT = IGxFont*;

// A font from a GDI font handle, whose description is copied: the handle may
// be deleted afterwards. D3DERR_INVALIDCALL when the handle describes no font.
HRESULT GxCreateFont(IDirect3DDevice8* device, HFONT font, IGxFont** out);
// A font from a description. D3DERR_INVALIDCALL for a null argument,
// E_OUTOFMEMORY when the object or the GDI font cannot be made.
HRESULT GxCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* description, IGxFont** out);
