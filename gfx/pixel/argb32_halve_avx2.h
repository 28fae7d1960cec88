// The eight-pixel AVX2 step of the ARGB32 halving (argb32_paths.cpp),
// compiled for AVX2 in a file of its own and called only where the processor
// has it (HasAvx2).
#pragma once

#include <cstdint>

#include "gfx/pixel/filter_weights.h"

// How the halving reads source pixels: forceAlpha is or-ed in (0xFF000000 for
// X8R8G8B8), then a pixel equal to key becomes 0 when keyed.
struct Argb32HalveSource {
  uint32_t forceAlpha;
  bool keyed;
  uint32_t key;
};

// Destination pixels x = first, first + 8, ... of a row that halves its
// source (pixel x filters source columns 2x - 1 and 2x of row0 and row1),
// eight at a time while a whole step fits before `last`; returns where it
// stopped. first must be at least 1.
uint32_t HalveRowEightAvx2(const uint8_t* row0, const uint8_t* row1, uint8_t* to, uint32_t first, uint32_t last,
                           const Argb32HalveSource& read, uint32_t destMask);

// Destination pixels [x, x + 8) of a row whose taps (all weighing one half)
// each read two neighbouring source columns, taps[i].index0 and index0 + 1, of
// row0 and row1: any power-of-two downscale.
void HalveEightTapsAvx2(const uint8_t* row0, const uint8_t* row1, uint8_t* to, uint32_t x, const LinearTap* taps,
                        const Argb32HalveSource& read, uint32_t destMask);

// Test hook: false keeps the halving off the AVX2 step (true, the start
// value, takes it where the processor has AVX2).
void Argb32TestAllowAvx2(bool allow);
bool Argb32Avx2Allowed();
