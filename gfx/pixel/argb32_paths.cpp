// Integer paths of the blitter between the 8-bit-per-channel ARGB formats:
// a plain conversion, and linear resampling where every tap of both axes
// weighs one half (downscales by powers of two). Both compute what the float
// paths compute for these cases, exactly rounded, without the detour through
// FloatColor rows; the texture loader's mip chains take them.
#include <emmintrin.h>

#include <cmath>
#include <cstring>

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

// The average of four pixels per channel, rounded half up.
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  constexpr uint32_t kLow = 0x00FF00FFu;
  const uint32_t rb = (a & kLow) + (b & kLow) + (c & kLow) + (d & kLow) + 0x00020002u;
  const uint32_t ag = ((a >> 8) & kLow) + ((b >> 8) & kLow) + ((c >> 8) & kLow) + ((d >> 8) & kLow) + 0x00020002u;
  return ((rb >> 2) & kLow) | (((ag >> 2) & kLow) << 8);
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

// Destination pixels [first, last) of a row that halves its source: pixel x
// averages source columns 2x - 1 and 2x of both rows, four at a time.
uint32_t HalveRowFour(const uint8_t* row0, const uint8_t* row1, uint8_t* to, uint32_t first, uint32_t last,
                      const SourceReader& read, uint32_t destMask) {
  const __m128i force = _mm_set1_epi32(static_cast<int>(read.forceAlpha));
  const __m128i key = _mm_set1_epi32(static_cast<int>(read.key));
  const __m128i mask = _mm_set1_epi32(static_cast<int>(destMask));
  const __m128i zero = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  uint32_t x = first;
  for (; x + 4 <= last; x += 4) {
    const size_t at = (size_t{x} * 2 - 1) * 4;
    const __m128i a0 = ReadFour(row0 + at, read, force, key), a1 = ReadFour(row0 + at + 16, read, force, key);
    const __m128i b0 = ReadFour(row1 + at, read, force, key), b1 = ReadFour(row1 + at + 16, read, force, key);
    // Column sums of the two rows, one pixel per 64-bit half, 16 bits per channel.
    const __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
    const __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
    const __m128i s2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
    const __m128i s3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
    // Neighbouring columns together: destination pixels x, x + 1 and x + 2, x + 3.
    __m128i d01 = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
    __m128i d23 = _mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3));
    d01 = _mm_srli_epi16(_mm_add_epi16(d01, two), 2);
    d23 = _mm_srli_epi16(_mm_add_epi16(d23, two), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + size_t{x} * 4), _mm_and_si128(_mm_packus_epi16(d01, d23), mask));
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
  for (uint32_t y = 0; y < d.height(); ++y) {
    const uint8_t* row0 = s.bits() + size_t(ty[y].index0) * s.rowPitch();
    const uint8_t* row1 = s.bits() + size_t(ty[y].index1) * s.rowPitch();
    uint8_t* to = d.bits() + size_t{y} * d.rowPitch();
    // An exact halving reads columns 2x - 1 and 2x from x = 1 on: four at a time.
    uint32_t simdFrom = 0, simdTo = 0;
    if (s.width() == 2 * d.width() && d.width() > 4) {
      simdFrom = 1;
      simdTo = HalveRowFour(row0, row1, to, 1, d.width(), read, destMask);
    }
    for (uint32_t x = 0; x < d.width(); ++x) {
      if (x == simdFrom && simdTo > simdFrom) x = simdTo;
      if (x >= d.width()) break;
      const uint32_t i0 = static_cast<uint32_t>(tx[x].index0), i1 = static_cast<uint32_t>(tx[x].index1);
      const uint32_t p = Average4(read(Load(row0, i0)), read(Load(row0, i1)), read(Load(row1, i0)), read(Load(row1, i1)));
      Store(to, x, p & destMask);
    }
  }
  path_ = BlitPath::kArgb32Halves;
  return true;
}
