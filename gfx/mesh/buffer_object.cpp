/*
 * Gives the buffers a shared reference count and interface query, and prepares each buffer kind's
 * storage. StringListBuffer::Append keeps a pointer table rising from the block start and strings
 * falling from its end. When the gap between them is too small, it reallocates and rebases every
 * pointer. GxCreateBuffer hands out a plain BufferObject made through MakeBuffer.
 */
#include "gfx/mesh/buffer_object.h"

#include <algorithm>
#include <cstring>

HRESULT BufferBase::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Both IIDs give the same pointer, and the caller owns the added reference.
  if (riid == IID_IUnknown || riid == IID_IGxBuffer) {
    AddRef();
    *object = static_cast<IGxBuffer*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG BufferBase::AddRef() { return ++references_; }

ULONG BufferBase::Release() {
  const ULONG left = --references_;
  // The object frees itself at zero, so the pointer must not be used after the final Release.
  if (left == 0) delete this;
  return left;
}

HRESULT BufferObject::Initialize(DWORD size) {
  // A zero size still allocates one byte, so data_ is never null; the () zero-fills the block.
  block_.reset(new (std::nothrow) BYTE[size == 0 ? 1 : size]());
  if (!block_) return E_OUTOFMEMORY;
  data_ = block_.get();
  size_ = size;
  return S_OK;
}

HRESULT AlignedBufferObject::Initialize(DWORD size) {
  const size_t total = size_t{size} + 16;
  block_.reset(new (std::nothrow) BYTE[total]());
  if (!block_) return E_OUTOFMEMORY;
  // Always moved by 1..16 bytes, so the byte before the data can hold the distance.
  const auto address = reinterpret_cast<uintptr_t>(block_.get());
  // An aligned address gives a shift of 16, not 0. For example, an address ending in 0x8 gives a
  // shift of 8, and the extra 16 bytes cover the largest shift.
  const size_t shift = 16 - (address & 15);
  data_ = block_.get() + shift;
  data_[-1] = static_cast<BYTE>(shift);
  size_ = size;
  return S_OK;
}

HRESULT StringListBuffer::Initialize(DWORD size) {
  block_.reset(new (std::nothrow) BYTE[size == 0 ? 1 : size]());
  if (!block_) return E_OUTOFMEMORY;
  data_ = block_.get();
  size_ = size;
  count_ = 0;
  // With no strings, the whole block is the gap.
  lowestString_ = size;
  return S_OK;
}

const char* StringListBuffer::String(DWORD index) const {
  if (index >= count_) return nullptr;
  const char* text;
  std::memcpy(&text, data_ + index * sizeof(char*), sizeof(char*));
  return text;
}

HRESULT StringListBuffer::Append(const char* text) {
  if (text == nullptr) return E_POINTER;
  const size_t length = std::strlen(text);
  const size_t tableEnd = size_t{count_} * sizeof(char*);
  const size_t needed = length + 1 + sizeof(char*);
  // The gap must hold the text, its terminator and one new pointer slot.
  if (lowestString_ - tableEnd < needed) {
    // Grow by a fifth, or by the string, until the gap holds the string and its slot.
    size_t newSize = size_;
    do {
      // For example, size 100 and length 30 give max(120, 130, 101) = 130. The +1 still grows a
      // zero-size block.
      newSize = std::max({static_cast<size_t>(static_cast<float>(newSize) * 1.2f), newSize + length, newSize + 1});
    } while (newSize - (size_ - lowestString_) - tableEnd < needed);
    if (newSize > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[newSize]());
    if (!grown) return E_OUTOFMEMORY;
    const size_t stringBytes = size_ - lowestString_;
    const size_t newLowest = newSize - stringBytes;
    // The strings keep their order, packed against the new block's end.
    std::memcpy(grown.get() + newLowest, block_.get() + lowestString_, stringBytes);
    // The strings moved as one block: every pointer moves by the same distance.
    for (DWORD i = 0; i < count_; ++i) {
      const char* old = String(i);
      const char* moved = reinterpret_cast<const char*>(grown.get()) + newLowest +
                          (old - reinterpret_cast<const char*>(block_.get() + lowestString_));
      std::memcpy(grown.get() + i * sizeof(char*), &moved, sizeof(char*));
    }
    block_ = std::move(grown);
    data_ = block_.get();
    size_ = static_cast<DWORD>(newSize);
    lowestString_ = static_cast<DWORD>(newLowest);
  }
  // The new string goes just below the lowest one, and its pointer fills slot count_.
  lowestString_ -= static_cast<DWORD>(length + 1);
  std::memcpy(data_ + lowestString_, text, length + 1);
  const char* stored = reinterpret_cast<const char*>(data_ + lowestString_);
  std::memcpy(data_ + tableEnd, &stored, sizeof(char*));
  ++count_;
  return S_OK;
}

HRESULT GxCreateBuffer(DWORD size, IGxBuffer** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  BufferObject* made = nullptr;
  const HRESULT hr = MakeBuffer(size, &made);
  if (FAILED(hr)) return hr;
  *buffer = made;
  return S_OK;
}
