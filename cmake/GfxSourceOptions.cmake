# Compile options that single files of the Gx library need wherever they are
# built: in gfx itself and in the fuzz directories that compile them again.
# Source file properties belong to the directory that sets them, so each of
# those directories calls this once.
function(kelvane_gfx_source_options)
  set(gfx ${PROJECT_SOURCE_DIR}/gfx)
  # The eight-lane block encoder is built for AVX2 and runs only where the
  # processor has it; every other file keeps the baseline instruction set.
  set_source_files_properties(${gfx}/pixel/block_encode_avx2.cpp PROPERTIES COMPILE_OPTIONS -mavx2)
  # So is the eight-pixel step of the ARGB32 halving; no fused multiply-add, so
  # that its float arithmetic is the float path's, operation for operation.
  set_source_files_properties(${gfx}/pixel/argb32_halve_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")
  # The math library's SSE2 set in VEX encoding: AVX without fused multiply-add,
  # so that it computes exactly what the baseline SSE2 set computes.
  set_source_files_properties(${gfx}/math/sse2_vex_set.cpp PROPERTIES COMPILE_OPTIONS "-mavx;-ffp-contract=off")
  # The plain pixel encoders change the thread's rounding mode around each row:
  # the compiler must not assume round-to-nearest there (no folding or moving of
  # float arithmetic across the mode change).
  set_source_files_properties(${gfx}/pixel/plain_codecs.cpp PROPERTIES COMPILE_OPTIONS -frounding-math)
endfunction()
