/*
 * Converts Clear's colour, depth and stencil into the bit layout of a target format, and writes
 * such values into rectangles of 16- or 32-bit pixels. `EncodeClearDepth` also yields a mask of
 * bits that must be kept. `FillRect` chooses among aligned AVX2 stores, SSE stores, `memset` and a
 * per-pixel read-modify-write, depending on pixel size, mask and CPU. `ReadFramePixels` turns
 * back-buffer pixels into 0xFFRRGGBB, widening 5- and 6-bit channels by bit replication.
 */
#include "surface_fill.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8.h"

namespace {

// Truncates to the top bits: 0xFF to 5 bits gives 31, and 0x80 gives 16.
DWORD Scale(DWORD value8, int bits) { return value8 >> (8 - bits); }
// Replicates the high bits into the low ones, so 31 becomes 0xFF and 16 becomes 0x84.
DWORD Expand5(DWORD v) { return (v << 3) | (v >> 2); }
// 63 becomes 0xFC | 0x03 = 0xFF, so full intensity stays full.
DWORD Expand6(DWORD v) { return (v << 2) | (v >> 4); }

DWORD DepthBits(float z, int bits) {
  // The maximum is computed in double so that 32 bits fits. `lround` rounds halves away from zero,
  // so z 0.5 at 16 bits gives 32768.
  const double max = std::ldexp(1.0, bits) - 1.0;
  return static_cast<DWORD>(std::lround(static_cast<double>(z) * max));
}

}  // namespace

bool EncodeClearColor(D3DFORMAT format, D3DCOLOR color, DWORD* value) {
  // Unpacks the A8R8G8B8 channels of the `D3DCOLOR`.
  const DWORD a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  switch (format) {
    // `D3DCOLOR` already has this layout, so it is stored unchanged, alpha byte included for
    // X8R8G8B8.
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      *value = color;
      return true;
    // Example: 0xFF8040FF gives r 16, g 16 and b 31, which is 0x821F.
    case D3DFMT_R5G6B5:
      *value = (Scale(r, 5) << 11) | (Scale(g, 6) << 5) | Scale(b, 5);
      return true;
    // The top bit comes from the colour's alpha for both formats.
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      *value = (Scale(a, 1) << 15) | (Scale(r, 5) << 10) | (Scale(g, 5) << 5) | Scale(b, 5);
      return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      *value = (Scale(a, 4) << 12) | (Scale(r, 4) << 8) | (Scale(g, 4) << 4) | Scale(b, 4);
      return true;
    // Other formats report false and leave `*value` untouched.
    default:
      return false;
  }
}

bool EncodeClearDepth(D3DFORMAT format, float z, DWORD stencil, DWORD flags, DWORD* value, DWORD* keepMask) {
  DWORD depthMask = 0, stencilMask = 0, v = 0;
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      depthMask = 0xFFFF;
      v = DepthBits(z, 16);
      break;
    case D3DFMT_D15S1:
      depthMask = 0xFFFE;
      stencilMask = 0x1;
      // One stencil bit sits below 15 depth bits; only bit 0 of `stencil` is used.
      v = (DepthBits(z, 15) << 1) | (stencil & 1);
      break;
    case D3DFMT_D32:
      depthMask = 0xFFFFFFFF;
      v = DepthBits(z, 32);
      break;
    case D3DFMT_D24S8:
      depthMask = 0xFFFFFF00;
      stencilMask = 0xFF;
      v = (DepthBits(z, 24) << 8) | (stencil & 0xFF);
      break;
    case D3DFMT_D24X8:
      depthMask = 0xFFFFFF00;
      v = DepthBits(z, 24) << 8;
      break;
    case D3DFMT_D24X4S4:
      depthMask = 0xFFFFFF00;
      stencilMask = 0xF;
      v = (DepthBits(z, 24) << 8) | (stencil & 0xF);
      break;
    default:
      return false;
  }
  // Only the parts named in `flags` are written. With D24S8 and stencil alone, `written` is 0xFF
  // and `keepMask` is 0xFFFFFF00, which preserves depth. With neither flag, `keepMask` is all ones
  // and a fill changes nothing. For 16-bit formats the upper half of `keepMask` is set, but
  // `FillRect` uses only its low 16 bits.
  DWORD written = 0;
  if (flags & D3DCLEAR_ZBUFFER) written |= depthMask;
  if (flags & D3DCLEAR_STENCIL) written |= stencilMask;
  *value = v & written;
  *keepMask = ~written;
  return true;
}

namespace {

// One row of `count` pixels of type T: every pixel becomes (old & keep) | value.
// Without bits to keep the row is simply filled with wide stores: clears of
// whole targets run at memory speed.
template <typename T>
void FillRow(BYTE* row, LONG count, T value, T keep) {
  // Nothing to keep, so plain stores can be used.
  if (keep == 0) {
    if constexpr (sizeof(T) == 4) {
      // Four pixels per store: the compiler leaves the plain loop scalar.
      const __m128i quad = _mm_set1_epi32(static_cast<int>(value));
      LONG x = 0;
      for (; x + 4 <= count; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x * sizeof(T)), quad);
      for (; x < count; ++x) std::memcpy(row + x * sizeof(T), &value, sizeof(T));
    } else if (static_cast<BYTE>(value) != static_cast<BYTE>(value >> 8)) {
      for (LONG x = 0; x < count; ++x) std::memcpy(row + x * sizeof(T), &value, sizeof(T));
    } else {
      // Both bytes are equal, as in 0x0000 or 0xFFFF, so a byte fill gives the same pixels.
      std::memset(row, static_cast<BYTE>(value), static_cast<size_t>(count) * sizeof(T));
    }
    return;
  }
  // Each pixel is read and written through `memcpy`, so the row need not be aligned for `T`.
  for (LONG x = 0; x < count; ++x) {
    T old;
    std::memcpy(&old, row + x * sizeof(T), sizeof(T));
    // This relies on `value` having no bits inside `keep`, which the masking in `EncodeClearDepth`
    // guarantees.
    const T next = static_cast<T>((old & keep) | value);
    std::memcpy(row + x * sizeof(T), &next, sizeof(T));
  }
}

// A 32-bit fill eight pixels per store, the stores aligned: a frame's clear
// covers the whole target, and on processors with AVX2 the wide stores take
// half the instructions.
__attribute__((target("avx2"))) void FillRun32Avx2(BYTE* run, size_t count, DWORD value) {
  size_t x = 0;
  // Scalar stores run until the address is 32-byte aligned, as `_mm256_store_si256` requires. A
  // run that is not 4-byte aligned never reaches such a boundary and is written entirely here.
  for (; x < count && (reinterpret_cast<uintptr_t>(run + 4 * x) & 31) != 0; ++x) std::memcpy(run + 4 * x, &value, 4);
  const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
  for (; x + 8 <= count; x += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(run + 4 * x), v);
  for (; x < count; ++x) std::memcpy(run + 4 * x, &value, 4);
}

// `rect` of rows `pitch` bytes apart from `bits`, `bytes` (2 or 4) per pixel.
void FillRect(BYTE* bits, size_t pitch, UINT bytes, const RECT& rect, DWORD value, DWORD keepMask) {
  // The CPU is queried once per process.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const LONG count = rect.right - rect.left;
  // Empty or inverted rectangles write nothing.
  if (count <= 0 || rect.bottom <= rect.top) return;
  // Whole rows of an image without padding are one run.
  const bool contiguous = static_cast<size_t>(count) * bytes == pitch;
  const LONG rows = contiguous ? 1 : rect.bottom - rect.top;
  const LONG run = contiguous ? count * (rect.bottom - rect.top) : count;
  BYTE* first = bits + static_cast<size_t>(rect.top) * pitch + static_cast<size_t>(rect.left) * bytes;
  for (LONG y = 0; y < rows; ++y) {
    BYTE* row = first + static_cast<size_t>(y) * pitch;
    if (bytes == 4 && keepMask == 0 && avx2) {
      FillRun32Avx2(row, static_cast<size_t>(run), value);
    } else if (bytes == 2 && static_cast<WORD>(keepMask) == 0 && avx2 && (reinterpret_cast<uintptr_t>(row) & 3) == 0) {
      // Pairs of 16-bit pixels as one 32-bit word, then the odd last one.
      const WORD word = static_cast<WORD>(value);
      // The pixel fills both halves of the word, so 0x821F becomes 0x821F821F. The 4-byte
      // alignment checked above keeps the pairs lined up with pixels.
      FillRun32Avx2(row, static_cast<size_t>(run) / 2, word * 0x10001u);
      if (run % 2 != 0) std::memcpy(row + 2 * static_cast<size_t>(run - 1), &word, 2);
    } else if (bytes == 4) {
      FillRow<DWORD>(row, run, value, keepMask);
    } else {
      FillRow<WORD>(row, run, static_cast<WORD>(value), static_cast<WORD>(keepMask));
    }
  }
}

}  // namespace

// `blockBytes` serves as bytes per pixel, which fits the formats Clear encodes.
void FillSurfaceRect(const d3d8pipe::SurfaceView& surface, const RECT& rect, DWORD value, DWORD keepMask) {
  FillRect(static_cast<BYTE*>(surface.bits), static_cast<size_t>(surface.pitch), GetFormatLayout(surface.format).blockBytes,
           rect, value, keepMask);
}

void ReadFramePixels(const PixelImage& image, const RECT& rect, std::vector<DWORD>& pixels) {
  const UINT width = static_cast<UINT>(rect.right - rect.left);
  const UINT height = static_cast<UINT>(rect.bottom - rect.top);
  // The output holds exactly the rectangle, packed with no padding.
  pixels.resize(size_t{width} * height);
  DWORD* out = pixels.data();
  const bool wide = image.Format() == D3DFMT_X8R8G8B8 || image.Format() == D3DFMT_A8R8G8B8;
  for (UINT y = 0; y < height; ++y) {
    // Each row starts at its own address, so the image's row pitch is respected.
    const BYTE* row = image.At(static_cast<UINT>(rect.left), static_cast<UINT>(rect.top) + y, 0);
    if (wide) {
      // Whatever the unused byte holds, the frame is opaque. Four pixels at a
      // time, then the rest.
      const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      UINT x = 0;
      // Four pixels per SSE load, OR and store. Unaligned loads and stores allow any row start.
      for (; x + 4 <= width; x += 4, out += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(alpha, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x))));
      for (; x < width; ++x) {
        DWORD p;
        std::memcpy(&p, row + 4 * x, 4);
        *out++ = 0xFF000000u | p;
      }
      continue;
    }
    for (UINT x = 0; x < width; ++x) {
      WORD p;
      std::memcpy(&p, row + 2 * x, 2);
      DWORD rgb;
      // R5G6B5 example: 0xF800 gives red 31, which becomes 0xFF, so the pixel is 0xFFFF0000. Every
      // other 16-bit format is read as X1R5G5B5, and its top bit is ignored.
      if (image.Format() == D3DFMT_R5G6B5) {
        rgb = (Expand5((p >> 11) & 31) << 16) | (Expand6((p >> 5) & 63) << 8) | Expand5(p & 31);
      } else {  // X1R5G5B5
        rgb = (Expand5((p >> 10) & 31) << 16) | (Expand5((p >> 5) & 31) << 8) | Expand5(p & 31);
      }
      *out++ = 0xFF000000u | rgb;
    }
  }
}
