// Round toward zero for the calling thread's SSE arithmetic, for one scope.
//
// The plain encoders compute each field as truncate(value * scale + threshold)
// with the multiply and the add themselves rounded toward zero: a product that
// round-to-nearest would carry up onto a code boundary (the float nearest
// 128.5/255, times 255, is 128.5 to the nearest but just below it exactly)
// stays below it, so every code is the truncation of the exact value.
//
// The rounding mode lives in MXCSR, of which every thread has its own: the
// guard changes nothing that another thread sees, so codecs stay usable from
// several threads at once. For the scope it also masks every exception and
// keeps denormals (no flush-to-zero, no denormals-are-zero), so the codes do
// not depend on what the caller had set; the caller gets its control word and
// exception flags back unchanged.
#pragma once

#include <xmmintrin.h>

class ScopedTruncation {
 public:
  // Round toward zero (RC = 11), all six exceptions masked, FTZ and DAZ off,
  // no flags raised.
  static constexpr unsigned kControlWord = 0x7F80;

  ScopedTruncation() : saved_(_mm_getcsr()) { _mm_setcsr(kControlWord); }
  ~ScopedTruncation() { _mm_setcsr(saved_); }
  ScopedTruncation(const ScopedTruncation&) = delete;
  ScopedTruncation& operator=(const ScopedTruncation&) = delete;

 private:
  unsigned saved_;
};
