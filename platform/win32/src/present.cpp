// PresentFrameToWindow: a rendered frame becomes the window's picture.
#include <immintrin.h>

#include <cstring>
#include <new>

#include "user_state.h"
#include "win32_backend.h"
#include "win32_present.h"

using namespace win32;

namespace {
// With both sides at most 16384, `width * 4u` in the pitch check stays far below the UINT limit,
// and `width * height` is at most 2^28 pixels.
constexpr UINT kMaxFrameSide = 16384;

// One row with the X byte of every pixel set, four pixels per step.
void CopyOpaqueRow(uint32_t* out, const unsigned char* in, UINT width) {
  // OR-ing 0xFF000000 sets the top byte of every pixel, whatever the source held there, so the
  // stored frame reads as fully opaque.
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  UINT x = 0;
  for (; x + 4 <= width; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(opaque, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * size_t{x}))));
  // The last zero to three pixels go one at a time; memcpy reads a source pixel that need not be
  // 4-byte aligned.
  for (; x < width; ++x) {
    uint32_t p;
    std::memcpy(&p, in + 4 * size_t{x}, 4);
    out[x] = p | 0xFF000000u;
  }
}

// The same eight pixels at a time where the processor has AVX2: the present
// copies a whole frame every frame.
__attribute__((target("avx2"))) void CopyOpaqueRowAvx2(uint32_t* out, const unsigned char* in, UINT width) {
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  UINT x = 0;
  for (; x + 8 <= width; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(opaque, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * size_t{x}))));
  // The remaining zero to seven pixels go through the SSE routine, which handles its own tail. For
  // example, width 13 gives 8 pixels by AVX2, 4 by SSE and 1 scalar.
  CopyOpaqueRow(out + x, in + 4 * size_t{x}, width - x);
}

BOOL PresentRows(HWND handle, const void* pixels, UINT width, UINT height, UINT pitchBytes, bool opaque) {
  Window* window = FindWindow(handle);
  // The pitch must cover at least one row of 4-byte pixels. For example, width 100 needs
  // pitchBytes of 400 or more, and larger pitches skip padding at each row end.
  if (!window || !pixels || width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide ||
      pitchBytes < width * 4u)
    return FALSE;
  // The CPU query runs once, on the first call, and its result is reused for every later frame.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  Frame& frame = window->frame;
  try {
    // For std::vector, resize allocates only when the new size exceeds the capacity, so presents
    // of the same size reuse the buffer.
    frame.pixels.resize(static_cast<size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    // On allocation failure the frame resets to empty with serial 0, so WindowFramePixels returns
    // null rather than stale or partial pixels.
    frame = Frame{};
    return FALSE;
  }
  const auto* source = static_cast<const unsigned char*>(pixels);
  for (UINT y = 0; y < height; ++y) {
    // Destination rows are packed at exactly width pixels. Source rows advance by pitchBytes.
    uint32_t* out = &frame.pixels[static_cast<size_t>(y) * width];
    const unsigned char* in = source + static_cast<size_t>(y) * pitchBytes;
    if (opaque && avx2) {
      CopyOpaqueRowAvx2(out, in, width);
    } else if (opaque) {
      CopyOpaqueRow(out, in, width);
    } else {
      std::memcpy(out, in, static_cast<size_t>(width) * 4);
    }
  }
  frame.width = width;
  frame.height = height;
  // The serial moves only after every row and both sides are written, so a viewer that sees a new
  // serial sees a complete frame.
  ++frame.serial;
  ActiveBackend().FramePresented(handle);
  return TRUE;
}

}  // namespace

BOOL PresentFrameToWindow(HWND handle, const void* pixels, UINT width, UINT height, UINT pitchBytes) {
  return PresentRows(handle, pixels, width, height, pitchBytes, false);
}

BOOL PresentOpaqueFrameToWindow(HWND handle, const void* pixels, UINT width, UINT height, UINT pitchBytes) {
  return PresentRows(handle, pixels, width, height, pitchBytes, true);
}

const uint32_t* WindowFramePixels(HWND handle, UINT* width, UINT* height) {
  const Window* window = FindWindow(handle);
  // Returns null before the first successful present and after a failed allocation. The
  // out-parameters are written only on success.
  if (!window || window->frame.serial == 0 || window->frame.pixels.empty()) return nullptr;
  *width = window->frame.width;
  *height = window->frame.height;
  return window->frame.pixels.data();
}
