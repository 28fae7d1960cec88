// The three implementations of IGxBuffer: a plain heap block, a block whose
// data starts on a 16-byte boundary, and a list of strings that grows.
#pragma once

#include <memory>
#include <new>

#include "gfx/mesh/gx_mesh.h"

// What the implementations share: the reference count and the interface
// queries; the private slots after GetSize destroy and initialise.
class BufferBase : public IGxBuffer {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  void* GetData() override { return data_; }
  DWORD GetSize() override { return size_; }

  virtual ~BufferBase() = default;
  // Makes room for `size` bytes; E_OUTOFMEMORY when it cannot.
  virtual HRESULT Initialize(DWORD size) = 0;

 protected:
  BYTE* data_ = nullptr;
  DWORD size_ = 0;

 private:
  ULONG references_ = 1;
};

// One zero-filled heap block of the requested size.
class BufferObject final : public BufferBase {
 public:
  HRESULT Initialize(DWORD size) override;

 private:
  std::unique_ptr<BYTE[]> block_;
};

// A block of size + 16 bytes whose data pointer is moved up by 1..16 bytes to
// the next 16-byte boundary; the distance sits in the byte before the data.
class AlignedBufferObject final : public BufferBase {
 public:
  HRESULT Initialize(DWORD size) override;

 private:
  std::unique_ptr<BYTE[]> block_;
};

// A table of string pointers growing up from the start of the block and the
// strings themselves growing down from its end.
class StringListBuffer final : public BufferBase {
 public:
  HRESULT Initialize(DWORD size) override;
  // Appends a copy of `text`; the block grows when the gap is too small.
  HRESULT Append(const char* text);
  DWORD StringCount() const { return count_; }
  const char* String(DWORD index) const;

 private:
  std::unique_ptr<BYTE[]> block_;
  DWORD count_ = 0;        // pointer slots used
  DWORD lowestString_ = 0; // offset of the lowest string start
};

// Makes an initialised buffer of type T with one reference into `out`.
template <typename T>
HRESULT MakeBuffer(DWORD size, T** out) {
  T* made = new (std::nothrow) T();
  if (made == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = made->Initialize(size);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *out = made;
  return S_OK;
}
