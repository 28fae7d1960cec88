/*
 * Allocates zeroed pixel storage for an image of a given format, size and depth, and addresses it
 * by format block. `At` turns a pixel coordinate into a byte pointer using the row and slice
 * pitches fixed at allocation. `CheckRect` tests a rectangle against an image's size and the
 * format's block grid, returning a reason string or null. `CopyImageRect` copies a rectangle one
 * row of blocks at a time and does no checking of its own, so its rectangle is expected to have
 * passed `CheckRect`.
 */
#include "pixel_image.h"

#include <cstring>
#include <new>

#include "test_faults.h"

HRESULT PixelImage::Allocate(D3DFORMAT format, UINT width, UINT height, UINT depth) {
  const size_t size = LevelBytes(format, width, height, depth);
  // A zero byte count from `LevelBytes` is reported as `E_OUTOFMEMORY` instead of allocating an
  // empty buffer.
  if (size == 0) return E_OUTOFMEMORY;
  // The test hook runs before any allocation, so an injected failure leaves the image exactly as
  // it was.
  if (const HRESULT injected = TestInjectedFailure(D3D8TestCall::kAllocatePixels); FAILED(injected)) return injected;
  std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size]);
  if (!bytes) return E_OUTOFMEMORY;
  std::memset(bytes.get(), 0, size);
  // Members are assigned only after every step has succeeded, so a failed `Allocate` keeps the
  // previous image and its description intact.
  format_ = format;
  width_ = width;
  height_ = height;
  depth_ = depth;
  rowPitch_ = ::RowPitch(format, width);
  // Every slice has the same size. For example, 16384 bytes over a depth of 4 gives a slice pitch
  // of 4096.
  slicePitch_ = static_cast<UINT>(size / depth);
  size_ = size;
  bytes_ = std::move(bytes);
  return D3D_OK;
}

BYTE* PixelImage::At(UINT x, UINT y, UINT z) {
  // Forwards to the const overload so the address arithmetic exists only once.
  return const_cast<BYTE*>(static_cast<const PixelImage*>(this)->At(x, y, z));
}

const BYTE* PixelImage::At(UINT x, UINT y, UINT z) const {
  const FormatLayout layout = GetFormatLayout(format_);
  // Coordinates are rounded down to their block. With 4x4 blocks of 8 bytes and a row pitch of 64,
  // `At(8, 5, 0)` is 1*64 + 2*8 = 80 bytes in.
  return bytes_.get() + size_t{z} * slicePitch_ + size_t{y / layout.blockHeight} * rowPitch_ +
         size_t{x / layout.blockWidth} * layout.blockBytes;
}

const char* CheckRect(D3DFORMAT format, UINT width, UINT height, const RECT& rect) {
  // Negative and inverted rectangles are rejected first, so the `UINT` casts below only see
  // non-negative values.
  if (rect.left < 0 || rect.top < 0 || rect.left > rect.right || rect.top > rect.bottom)
    return "rectangle inverted or negative";
  if (static_cast<UINT>(rect.right) > width || static_cast<UINT>(rect.bottom) > height)
    return "rectangle outside the surface";
  const FormatLayout layout = GetFormatLayout(format);
  // A coordinate passes if it is a multiple of the block size or equals `edge`. Width 10 with
  // 4-wide blocks allows a right of 10 but not 9. Left and top use `UINT32_MAX` as the edge, so
  // for them only multiples pass.
  const auto onBlock = [](LONG value, UINT block, UINT edge) {
    return static_cast<UINT>(value) % block == 0 || static_cast<UINT>(value) == edge;
  };
  if (!onBlock(rect.left, layout.blockWidth, UINT32_MAX) || !onBlock(rect.top, layout.blockHeight, UINT32_MAX) ||
      !onBlock(rect.right, layout.blockWidth, width) || !onBlock(rect.bottom, layout.blockHeight, height))
    return "rectangle not on whole blocks of the format";
  return nullptr;
}

void CopyImageRect(const PixelImage& source, const RECT& rect, PixelImage& destination, UINT destX, UINT destY) {
  const FormatLayout layout = GetFormatLayout(source.Format());
  const UINT left = static_cast<UINT>(rect.left), top = static_cast<UINT>(rect.top);
  const UINT right = static_cast<UINT>(rect.right), bottom = static_cast<UINT>(rect.bottom);
  // Partial blocks round up. A width of 10 with 4-wide, 8-byte blocks gives 3 blocks, or 24 bytes.
  const size_t rowBytes = size_t{(right - left + layout.blockWidth - 1) / layout.blockWidth} * layout.blockBytes;
  const UINT rows = (bottom - top + layout.blockHeight - 1) / layout.blockHeight;
  for (UINT row = 0; row < rows; ++row) {
    // Only slice 0 is copied. `memmove` keeps the copy correct when source and destination overlap
    // in the same image.
    const BYTE* from = source.At(left, top + row * layout.blockHeight, 0);
    BYTE* to = destination.At(destX, destY + row * layout.blockHeight, 0);
    std::memmove(to, from, rowBytes);
  }
}
