// The ARGB32 halving eight destination pixels at a time in AVX2 lanes. It
// stores the bytes of the float path (see argb32_paths.cpp for the argument):
//
// A destination channel is the encoder's truncation of v * 255 + 0.5, where
// v = q / 4 and q = (a0 + a1) + (b0 + b1) is the float sum of the four decoded
// channels (each byte b decoded as b * (1/255), every operation rounded in
// the thread's mode). With S the integer sum of the four bytes, v * 255 is
// S / 4 within a relative error of a few units of 2^-24, so below 1e-4 in
// absolute terms, while S / 4 + 0.5 lies 0.25 or more from a whole number
// unless S = 4k + 2. So for S mod 4 in {0, 1, 3} the code is (S + 2) >> 2,
// the integer average; for S = 4k + 2 it is k + 1 exactly when v * 255 is at
// least k + 0.5, that is when q * 255 >= S. That is decided exactly as
// q * 256 - S >= q: q * 256 is exact, and so is the difference (its operands
// are within a factor of 2 of each other, S >= 2).
#include "gfx/pixel/argb32_halve_avx2.h"

#include <immintrin.h>

#include <cstddef>

namespace {

// Eight source pixels from `at`, made opaque and keyed as the reader says.
inline __m256i ReadEight(const uint8_t* at, const Argb32HalveSource& read, __m256i force, __m256i key) {
  const __m256i p = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), force);
  return read.keyed ? _mm256_andnot_si256(_mm256_cmpeq_epi32(p, key), p) : p;
}

// Four source pixels P0..P3 of one row (P0 + P1 make the first destination
// pixel, P2 + P3 the second): their integer sums by pair and their decoded
// float sums by pair, as [first pixel's channels | second's].
inline void PairSums(__m128i pixels, __m256i* sum, __m256* decodedSum) {
  // P0 P2 P1 P3: the low half widens to [P0 | P2], the high half to [P1 | P3].
  const __m128i order = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
  const __m128i s = _mm_shuffle_epi8(pixels, order);
  const __m256i left = _mm256_cvtepu8_epi32(s);
  const __m256i right = _mm256_cvtepu8_epi32(_mm_srli_si128(s, 8));
  const __m256 scale = _mm256_set1_ps(1.0f / 255.0f);
  *sum = _mm256_add_epi32(left, right);
  *decodedSum = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(left), scale),
                              _mm256_mul_ps(_mm256_cvtepi32_ps(right), scale));
}

// Two destination pixels' codes ([first | second], 32-bit lanes) from four
// source pixels of each row.
inline __m256i HalveTwo(__m128i r0, __m128i r1) {
  __m256i s0, s1;
  __m256 p0, p1;
  PairSums(r0, &s0, &p0);
  PairSums(r1, &s1, &p1);
  const __m256i sum = _mm256_add_epi32(s0, s1);
  const __m256 q = _mm256_add_ps(p0, p1);
  const __m256i average = _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(2)), 2);
  const __m256i twoMod4 =
      _mm256_cmpeq_epi32(_mm256_and_si256(sum, _mm256_set1_epi32(3)), _mm256_set1_epi32(2));
  const __m256 below =
      _mm256_cmp_ps(_mm256_sub_ps(_mm256_mul_ps(q, _mm256_set1_ps(256.0f)), _mm256_cvtepi32_ps(sum)), q, _CMP_LT_OQ);
  return _mm256_add_epi32(average, _mm256_and_si256(_mm256_castps_si256(below), twoMod4));  // mask -1: one down
}

bool allowAvx2 = true;

}  // namespace

void Argb32TestAllowAvx2(bool allow) { allowAvx2 = allow; }

bool Argb32Avx2Allowed() { return allowAvx2; }

namespace {

// Source columns c and c + 1 of a row, and d and d + 1, in one register,
// made opaque and keyed.
inline __m128i ReadPairs(const uint8_t* row, int32_t c, int32_t d, const Argb32HalveSource& read, __m128i force,
                         __m128i key) {
  const __m128i p = _mm_or_si128(
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(c) * 4)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(d) * 4))),
      force);
  return read.keyed ? _mm_andnot_si128(_mm_cmpeq_epi32(p, key), p) : p;
}

// Eight destination pixels' codes (four registers of two) to bytes in order.
inline __m256i PackEight(__m256i c0, __m256i c1, __m256i c2, __m256i c3) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(c0, c1), _mm256_packs_epi32(c2, c3)),
                                     order);
}

}  // namespace

void HalveEightTapsAvx2(const uint8_t* row0, const uint8_t* row1, uint8_t* to, uint32_t x, const LinearTap* taps,
                        const Argb32HalveSource& read, uint32_t destMask) {
  const __m128i force = _mm_set1_epi32(static_cast<int>(read.forceAlpha));
  const __m128i key = _mm_set1_epi32(static_cast<int>(read.key));
  __m256i c[4];
  for (int j = 0; j < 4; ++j) {
    const int32_t a = taps[x + 2 * j].index0, b = taps[x + 2 * j + 1].index0;
    c[j] = HalveTwo(ReadPairs(row0, a, b, read, force, key), ReadPairs(row1, a, b, read, force, key));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + size_t{x} * 4),
                      _mm256_and_si256(PackEight(c[0], c[1], c[2], c[3]), _mm256_set1_epi32(static_cast<int>(destMask))));
}

uint32_t HalveRowEightAvx2(const uint8_t* row0, const uint8_t* row1, uint8_t* to, uint32_t first, uint32_t last,
                           const Argb32HalveSource& read, uint32_t destMask) {
  const __m256i force = _mm256_set1_epi32(static_cast<int>(read.forceAlpha));
  const __m256i key = _mm256_set1_epi32(static_cast<int>(read.key));
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(destMask));
  // packs and packus work within 128-bit halves: the bytes come out as
  // d0 d2 d4 d6 | d1 d3 d5 d7 and are put in order by one permutation.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  uint32_t x = first;
  for (; x + 8 <= last; x += 8) {
    const size_t at = (size_t{x} * 2 - 1) * 4;
    const __m256i a0 = ReadEight(row0 + at, read, force, key), a1 = ReadEight(row0 + at + 32, read, force, key);
    const __m256i b0 = ReadEight(row1 + at, read, force, key), b1 = ReadEight(row1 + at + 32, read, force, key);
    const __m256i c0 = HalveTwo(_mm256_castsi256_si128(a0), _mm256_castsi256_si128(b0));
    const __m256i c1 = HalveTwo(_mm256_extracti128_si256(a0, 1), _mm256_extracti128_si256(b0, 1));
    const __m256i c2 = HalveTwo(_mm256_castsi256_si128(a1), _mm256_castsi256_si128(b1));
    const __m256i c3 = HalveTwo(_mm256_extracti128_si256(a1, 1), _mm256_extracti128_si256(b1, 1));
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(c0, c1), _mm256_packs_epi32(c2, c3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + size_t{x} * 4),
                        _mm256_and_si256(_mm256_permutevar8x32_epi32(bytes, order), mask));
  }
  return x;
}
