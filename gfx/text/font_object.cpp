/*
 * Implements the reference-counted IGxFont object. It owns a GDI font and a device reference, and
 * passes each drawing and device-reset call to the TextRenderer shared by all fonts on the same
 * device, with its own font on each draw. The factories create the object with one reference, run
 * Initialize and release it again on failure, so the destructor undoes whatever Initialize had
 * already acquired.
 */
#include "gfx/text/font_object.h"

#include <new>

FontObject::~FontObject() {
  if (renderer_) {
    // The renderer's memory DC may still have this font selected. Putting the previous font back
    // first lets DeleteObject below free it.
    renderer_->RestoreFont();
    renderer_->Release();
  }
  if (font_) DeleteObject(font_);
  if (device_) device_->Release();
}

HRESULT FontObject::Initialize(IDirect3DDevice8* device, const LOGFONTA& description) {
  HRESULT hr = TextRenderer::Acquire(device, &renderer_);
  if (FAILED(hr)) return hr;
  font_ = CreateFontIndirectA(&description);
  // renderer_ is already held at this point; the destructor releases it when the factory drops the
  // failed object.
  if (!font_) return E_OUTOFMEMORY;
  device_ = device;
  device_->AddRef();
  fontDesc_ = description;
  return S_OK;
}

HRESULT FontObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IGxFont) {
    AddRef();
    *object = static_cast<IGxFont*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FontObject::AddRef() { return ++refCount_; }

ULONG FontObject::Release() {
  // The object deletes itself when the last reference goes; refCount_ starts at 1, which is the
  // creator's reference.
  ULONG count = --refCount_;
  if (count == 0) delete this;
  return count;
}

HRESULT FontObject::GetDevice(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return S_OK;
}

HRESULT FontObject::GetFontDescription(LOGFONTA* description) {
  if (!description) return D3DERR_INVALIDCALL;
  *description = fontDesc_;
  return S_OK;
}

HRESULT FontObject::Begin() { return renderer_->Begin(); }
HRESULT FontObject::End() { return renderer_->End(); }
HRESULT FontObject::OnDeviceLost() { return renderer_->OnDeviceLost(); }
HRESULT FontObject::OnDeviceReset() { return renderer_->OnDeviceReset(); }

int FontObject::DrawText(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) {
  return renderer_->Draw(font_, text, count, rect, format, color, false);
}

int FontObject::DrawTextWide(const WCHAR* text, int count, RECT* rect, DWORD format, D3DCOLOR color) {
  return renderer_->Draw(font_, text, count, rect, format, color, true);
}

HRESULT GxCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* description, IGxFont** out) {
  if (!device || !description || !out) return D3DERR_INVALIDCALL;
  auto* font = new (std::nothrow) FontObject();
  if (!font) return E_OUTOFMEMORY;
  HRESULT hr = font->Initialize(device, *description);
  if (FAILED(hr)) {
    font->Release();
    return hr;
  }
  *out = font;
  return S_OK;
}

HRESULT GxCreateFont(IDirect3DDevice8* device, HFONT font, IGxFont** out) {
  LOGFONTA description{};
  // Only a whole font description will do: other objects answer with other records.
  if (GetObjectA(font, sizeof description, &description) != static_cast<int>(sizeof description)) {
    return D3DERR_INVALIDCALL;
  }
  return GxCreateFontIndirect(device, &description, out);
}
