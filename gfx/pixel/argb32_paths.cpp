// Fast paths of the blitter between the 8-bit-per-channel ARGB formats: a
// plain conversion, and linear resampling where every tap of both axes weighs
// one half (downscales by powers of two). Both give the float paths' bytes,
// bit for bit, without the detour through FloatColor rows and codecs; the
// texture loader's mip chains take them.
//
// The conversion works on the stored integers: a decoded byte k, encoded
// again, comes back as k (k * (1/255 as a float), times 255, is within 1e-4 of
// k, far from the truncation boundary). The halving cannot: the encoder
// truncates the exact value of (sum of four decoded channels) / 4 * 255 + 0.5,
// and where the integer sum is 4k + 2 that value sits within rounding error of
// k + 1, so the float arithmetic decides. It is repeated here in SIMD lanes,
// the same operations in the same order, one pixel's four channels per
// register.
#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/pixel/argb32_halve_avx2.h"
#include "gfx/pixel/block_encode_avx2.h"
#include "gfx/pixel/filter_weights.h"
#include "gfx/pixel/surface_blitter.h"

namespace {

bool IsArgb32(uint32_t format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

// How source pixels are read: the missing alpha of X8R8G8B8 decodes as
// opaque, and a pixel equal to the key (as the codec quantized it) becomes
// transparent black.
struct SourceReader {
  uint32_t forceAlpha;  // 0xFF000000 for X8R8G8B8, else 0
  bool keyed;
  uint32_t key;

  uint32_t operator()(uint32_t p) const {
    p |= forceAlpha;
    return keyed && p == key ? 0u : p;
  }
};

// The key as a pixel, when each channel is exactly a decoded byte value;
// otherwise no pixel can equal it.
bool KeyAsPixel(const FloatColor& k, uint32_t* pixel) {
  const float channels[4] = {k.b, k.g, k.r, k.a};
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const long byte = std::lround(channels[i] * 255.0f);
    if (byte < 0 || byte > 255 || static_cast<float>(byte) * (1.0f / 255.0f) != channels[i]) return false;
    out |= static_cast<uint32_t>(byte) << (8 * i);
  }
  *pixel = out;
  return true;
}

SourceReader MakeReader(const PixelCodec& source) {
  SourceReader reader{source.format() == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u, false, 0};
  if (source.colorKey() != 0) reader.keyed = KeyAsPixel(source.keyColor(), &reader.key);
  return reader;
}

inline uint32_t Load(const uint8_t* row, uint32_t x) {
  uint32_t p;
  std::memcpy(&p, row + size_t{x} * 4, 4);
  return p;
}

inline void Store(uint8_t* row, uint32_t x, uint32_t p) { std::memcpy(row + size_t{x} * 4, &p, 4); }

// One row of the plain conversion, four pixels at a time.
void ConvertRow(const uint8_t* from, uint8_t* to, uint32_t width, const SourceReader& read, uint32_t destMask) {
  const __m128i force = _mm_set1_epi32(static_cast<int>(read.forceAlpha));
  const __m128i key = _mm_set1_epi32(static_cast<int>(read.key));
  const __m128i mask = _mm_set1_epi32(static_cast<int>(destMask));
  uint32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    __m128i p = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t{x} * 4)), force);
    if (read.keyed) p = _mm_andnot_si128(_mm_cmpeq_epi32(p, key), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t{x} * 4), _mm_and_si128(p, mask));
  }
  for (; x < width; ++x) Store(to, x, read(Load(from, x)) & destMask);
}

inline __m128i ReadFour(const uint8_t* at, const SourceReader& read, __m128i force, __m128i key) {
  __m128i p = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), force);
  return read.keyed ? _mm_andnot_si128(_mm_cmpeq_epi32(p, key), p) : p;
}

// ---- the float arithmetic of the linear path, in SIMD lanes ----------------------
// Lanes hold one pixel's channels in memory order (b, g, r, a); every
// operation acts on each lane alone, so the order does not matter.

// Channel bytes (as 32-bit lanes) decoded as the codec decodes them.
inline __m128 Decode(__m128i channels) { return _mm_mul_ps(_mm_cvtepi32_ps(channels), _mm_set1_ps(1.0f / 255.0f)); }

// The linear filter with all four weights 1/2:
//   0.5 * (0.5 * a0 + 0.5 * a1) + 0.5 * (0.5 * b0 + 0.5 * b1).
// Halving is exact and commutes with rounding (no value here is near the
// underflow range), so this is 0.25 * ((a0 + a1) + (b0 + b1)) with the same
// two roundings of the sums in between, bit for bit.
inline __m128 HalfWeights(__m128 a0, __m128 a1, __m128 b0, __m128 b1) {
  return _mm_mul_ps(_mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(b0, b1)), _mm_set1_ps(0.25f));
}

// What the encoder stores for v in [0, 1]: truncate(v * 255 + 0.5) of the
// exact value (its multiply and add round toward zero). Computed here in the
// thread's own rounding mode: s = v * 255 + 0.5 can only end on the wrong
// side of a code boundary by landing exactly on it, so where s is a whole
// number c the exact test v * 255 >= c - 0.5 decides between c and c - 1. It
// is made exact as v * 256 - (c - 0.5) >= v: v * 256 is exact, and so is the
// difference, its operands being within a factor of 2 of each other.
inline __m128i EncodeExact(__m128 v) {
  const __m128 s = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  const __m128i code = _mm_cvttps_epi32(s);
  const __m128 whole = _mm_cvtepi32_ps(code);
  const __m128 onBoundary = _mm_cmpeq_ps(s, whole);
  const __m128 below =
      _mm_cmplt_ps(_mm_sub_ps(_mm_mul_ps(v, _mm_set1_ps(256.0f)), _mm_sub_ps(whole, _mm_set1_ps(0.5f))), v);
  return _mm_add_epi32(code, _mm_castps_si128(_mm_and_ps(onBoundary, below)));  // mask -1: one code down
}

// Two pixels' bytes (the low 8 bytes of p) as two vectors of 32-bit channels.
inline void Widen2(__m128i p, __m128i* first, __m128i* second) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(p, zero);
  *first = _mm_unpacklo_epi16(words, zero);
  *second = _mm_unpackhi_epi16(words, zero);
}

// One destination pixel from its four (already read) source pixels.
inline uint32_t HalvePixel(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1) {
  const auto widen = [](uint32_t p) {
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128()),
                              _mm_setzero_si128());
  };
  const __m128i code = EncodeExact(HalfWeights(Decode(widen(a0)), Decode(widen(a1)), Decode(widen(b0)),
                                               Decode(widen(b1))));
  const __m128i words = _mm_packs_epi32(code, code);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// Two destination pixels from four source pixels of each row (the low and
// high halves of r0 and r1), as two vectors of codes.
inline void HalveTwo(__m128i r0, __m128i r1, __m128i* first, __m128i* second) {
  __m128i a0, a1, a2, a3, b0, b1, b2, b3;
  Widen2(r0, &a0, &a1);
  Widen2(_mm_unpackhi_epi64(r0, r0), &a2, &a3);
  Widen2(r1, &b0, &b1);
  Widen2(_mm_unpackhi_epi64(r1, r1), &b2, &b3);
  *first = EncodeExact(HalfWeights(Decode(a0), Decode(a1), Decode(b0), Decode(b1)));
  *second = EncodeExact(HalfWeights(Decode(a2), Decode(a3), Decode(b2), Decode(b3)));
}

// Destination pixels [first, last) of a row that halves its source: pixel x
// filters source columns 2x - 1 and 2x of both rows, four at a time.
uint32_t HalveRowFour(const uint8_t* row0, const uint8_t* row1, uint8_t* to, uint32_t first, uint32_t last,
                      const SourceReader& read, uint32_t destMask) {
  const __m128i force = _mm_set1_epi32(static_cast<int>(read.forceAlpha));
  const __m128i key = _mm_set1_epi32(static_cast<int>(read.key));
  const __m128i mask = _mm_set1_epi32(static_cast<int>(destMask));
  uint32_t x = first;
  for (; x + 4 <= last; x += 4) {
    const size_t at = (size_t{x} * 2 - 1) * 4;
    __m128i c0, c1, c2, c3;
    HalveTwo(ReadFour(row0 + at, read, force, key), ReadFour(row1 + at, read, force, key), &c0, &c1);
    HalveTwo(ReadFour(row0 + at + 16, read, force, key), ReadFour(row1 + at + 16, read, force, key), &c2, &c3);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t{x} * 4), _mm_and_si128(bytes, mask));
  }
  return x;
}

bool AllHalves(const LinearTap* taps, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (taps[i].weight0 != 0.5f || taps[i].weight1 != 0.5f) return false;
  return true;
}

}  // namespace

bool SurfaceBlitter::BlitArgb32() {
  const PixelCodec& s = *source_;
  PixelCodec& d = *dest_;
  if (!IsArgb32(s.format()) || !IsArgb32(d.format()) || d.dithered()) return false;
  if (s.depth() != 1 || d.depth() != 1) return false;
  const SourceReader read = MakeReader(s);
  const uint32_t destMask = d.format() == D3DFMT_X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;

  if (s.width() == d.width() && s.height() == d.height()) {
    for (uint32_t y = 0; y < d.height(); ++y)
      ConvertRow(s.bits() + size_t{y} * s.rowPitch(), d.bits() + size_t{y} * d.rowPitch(), d.width(), read, destMask);
    path_ = BlitPath::kArgb32Convert;
    return true;
  }

  if (FilterType() != GX_FILTER_LINEAR) return false;
  auto tx = BuildLinearTaps(d.width(), s.width(), Wraps(GX_FILTER_MIRROR_U));
  auto ty = BuildLinearTaps(d.height(), s.height(), Wraps(GX_FILTER_MIRROR_V));
  if (!tx || !ty || !AllHalves(tx.get(), d.width()) || !AllHalves(ty.get(), d.height())) return false;
  const bool avx2 = HasAvx2() && Argb32Avx2Allowed();
  // neighbours[x]: how many taps from x on read columns index0 and index0 + 1
  // (the exact halving takes its own step, so only other widths need them).
  std::vector<uint32_t> neighbours(d.width() + 1, 0);
  if (avx2 && s.width() != 2 * d.width())
    for (uint32_t x = d.width(); x-- > 0;)
      neighbours[x] = tx[x].index1 == tx[x].index0 + 1 ? neighbours[x + 1] + 1 : 0;
  const Argb32HalveSource wide{read.forceAlpha, read.keyed, read.key};
  for (uint32_t y = 0; y < d.height(); ++y) {
    const uint8_t* row0 = s.bits() + size_t(ty[y].index0) * s.rowPitch();
    const uint8_t* row1 = s.bits() + size_t(ty[y].index1) * s.rowPitch();
    uint8_t* to = d.bits() + size_t{y} * d.rowPitch();
    // An exact halving reads columns 2x - 1 and 2x from x = 1 on: eight at a
    // time with AVX2, then four at a time.
    uint32_t simdFrom = 0, simdTo = 0;
    if (s.width() == 2 * d.width() && d.width() > 4) {
      simdFrom = 1;
      simdTo = avx2 ? HalveRowEightAvx2(row0, row1, to, 1, d.width(), wide, destMask) : 1;
      simdTo = HalveRowFour(row0, row1, to, simdTo, d.width(), read, destMask);
    }
    for (uint32_t x = 0; x < d.width(); ++x) {
      if (x == simdFrom && simdTo > simdFrom) x = simdTo;
      if (x >= d.width()) break;
      // Other power-of-two steps: eight at a time where eight taps in a row
      // read neighbouring columns.
      while (avx2 && x + 8 <= d.width() && neighbours[x] >= 8) {
        HalveEightTapsAvx2(row0, row1, to, x, tx.get(), wide, destMask);
        x += 8;
      }
      if (x >= d.width()) break;
      const uint32_t i0 = static_cast<uint32_t>(tx[x].index0), i1 = static_cast<uint32_t>(tx[x].index1);
      const uint32_t p =
          HalvePixel(read(Load(row0, i0)), read(Load(row0, i1)), read(Load(row1, i0)), read(Load(row1, i1)));
      Store(to, x, p & destMask);
    }
  }
  path_ = BlitPath::kArgb32Halves;
  return true;
}
