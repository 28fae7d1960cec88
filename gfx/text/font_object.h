// The implementation behind IGxFont: a GDI font of its own and a share of
// the device's text renderer.
#pragma once

#include <atomic>

#include "gfx/text/gx_font.h"
#include "gfx/text/text_renderer.h"

// Deleted by Release when its count reaches zero. Initialize must succeed before any drawing call,
// because those calls dereference renderer_.
class FontObject final : public IGxFont {
 public:
  FontObject() = default;
  ~FontObject();
  FontObject(const FontObject&) = delete;
  FontObject& operator=(const FontObject&) = delete;

  HRESULT Initialize(IDirect3DDevice8* device, const LOGFONTA& description);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetFontDescription(LOGFONTA* description) override;
  HRESULT Begin() override;
  int DrawText(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) override;
  int DrawTextWide(const WCHAR* text, int count, RECT* rect, DWORD format, D3DCOLOR color) override;
  HRESULT End() override;
  HRESULT OnDeviceLost() override;
  HRESULT OnDeviceReset() override;

  TextRenderer* renderer() const { return renderer_; }

 private:
  // Starts at 1: the reference returned by the factory.
  std::atomic<ULONG> refCount_{1};
  // Owned: deleted in the destructor, after the renderer's DC has let go of it.
  HFONT font_ = nullptr;
  LOGFONTA fontDesc_{};
  // Shared with every font on the same device through TextRenderer::Acquire; the destructor
  // releases one share.
  TextRenderer* renderer_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};
