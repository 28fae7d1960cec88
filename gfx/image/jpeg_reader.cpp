// JPEG through libjpeg: a memory source over the file image, error hooks that
// jump back here instead of ending the process, and one scanline at a time.
#include <emmintrin.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "gfx/image/decode_limits.h"
#include "gfx/image/jpeg_source.h"
#include "gfx/image/source_image.h"
#include "gfx/math/cpu_features.h"

namespace {

// The error manager followed by the jump point of the call in progress.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// No warning or error text is ever shown.
void JpegOutputMessage(j_common_ptr) {}

// A progressive file can hold any number of scans, each one a pass over the
// whole coefficient buffer; more than any encoder writes means a hostile file.
constexpr int kMaxScans = 1000;

void JpegProgress(j_common_ptr info) {
  if (info->is_decompressor) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
      info->err->msg_code = JERR_NOT_COMPILED;  // any code: the message is never shown
      (*info->err->error_exit)(info);
    }
  }
}

// Output bytes per byte of input, over everything the decoder holds at once.
constexpr uint64_t kJpegDecodeRatio = 4096;
// What the library needs beyond the coefficients: tables and a few rows, a
// few MB even at the widest image.
constexpr uint64_t kLibraryWorkingBytes = uint64_t{16} << 20;

// The coefficients of the whole image, which the library keeps when it must
// read every scan before producing a row: progressive files and sequential
// files with more than one scan. Each component is padded to whole MCUs.
uint64_t WholeImageCoefficientBytes(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
  uint64_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    const uint64_t h = static_cast<uint64_t>(comp.h_samp_factor), v = static_cast<uint64_t>(comp.v_samp_factor);
    const uint64_t columns = (comp.width_in_blocks + h - 1) / h * h;
    const uint64_t rows = (comp.height_in_blocks + v - 1) / v * v;
    bytes += columns * rows * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

// Byte order of the 32-bit output: red << 16 | green << 8 | blue, top byte 0.
void StoreRgbRow(const JSAMPLE* rgb, BYTE* out, UINT width) {
  for (UINT x = 0; x < width; ++x, rgb += 3, out += 4) {
    out[0] = rgb[2];
    out[1] = rgb[1];
    out[2] = rgb[0];
    out[3] = 0;
  }
}

// Colour rows mostly come from the library as blue, green, red, X (red << 16 |
// green << 8 | blue in a 32-bit word), straight into the image; the X byte,
// which the library may fill as it likes, is made 0 while the row is fresh.
void ClearXBytes(BYTE* row, UINT width) {
  const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
  UINT x = 0;
  for (; x + 4 <= width; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(row + size_t{x} * 4);
    _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), keep));
  }
  for (; x < width; ++x) row[size_t{x} * 4 + 3] = 0;
}

// Everything that must survive the jump lives in this record, in memory.
struct JpegDecode {
  jpeg_decompress_struct info;
  JpegErrorManager error;
  jpeg_progress_mgr progress;
};

HRESULT Decode(JpegDecode& d, const BYTE* data, UINT size, SourceImage& image) {
  jpeg_decompress_struct& info = d.info;
  InstallJpegMemorySource(&info, data, size);
  d.progress.progress_monitor = JpegProgress;
  info.progress = &d.progress;
  jpeg_read_header(&info, TRUE);
  if (!IsMmxAvailable()) info.dct_method = JDCT_IFAST;
  // The same colour conversion as plain RGB, stored four bytes a pixel.
  if (info.out_color_space == JCS_RGB) info.out_color_space = JCS_EXT_BGRX;

  // The output image and the library's coefficient buffers must both fit the
  // file's budget; the library gets what the image leaves of it as its own
  // limit, which also covers its allocations that are not counted here (it
  // has no backing store, so a buffer beyond the limit is an error).
  const UINT channels = info.num_components == 1 ? 1 : 4;
  const uint64_t outputBytes = uint64_t{info.image_width} * info.image_height * channels;
  const uint64_t budget = DecodeBudget(size, kJpegDecodeRatio);
  if (outputBytes + WholeImageCoefficientBytes(info) > budget) return E_FAIL;
  info.mem->max_memory_to_use = static_cast<long>(budget - outputBytes + kLibraryWorkingBytes);

  jpeg_start_decompress(&info);
  if (info.output_components == 1) {
    image.format = D3DFMT_L8;
    image.rowPitch = info.output_width;
  } else if (info.output_components == 3 || (info.output_components == 4 && info.out_color_space == JCS_EXT_BGRX)) {
    image.format = D3DFMT_X8R8G8B8;
    image.rowPitch = info.output_width * 4;
  } else {
    return E_FAIL;
  }
  image.width = info.output_width;
  image.height = info.output_height;
  image.depth = 1;
  image.slicePitch = 0;
  if (!image.loadPixels) return S_OK;

  // Not zeroed: every row is written whole (rowPitch is the row's width in
  // bytes, no padding) before the decode can succeed, and a failed decode
  // hands out no pixels.
  const HRESULT hr = image.AllocatePixels(uint64_t{image.rowPitch} * image.height, false);
  if (FAILED(hr)) return hr;
  // Three components the library cannot convert (an unknown colour space) go
  // through a row of their own.
  const bool threeByThree = info.output_components == 3;
  JSAMPARRAY rgb = threeByThree ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                           info.output_width * 3, 1)
                                : nullptr;
  while (info.output_scanline < info.output_height) {
    BYTE* out = image.pixels + static_cast<size_t>(info.output_scanline) * image.rowPitch;
    JSAMPROW row[1] = {threeByThree ? rgb[0] : out};
    // The source never suspends, so each call gives one row; a call that
    // gives none would leave the row unwritten.
    if (jpeg_read_scanlines(&info, row, 1) != 1) return E_FAIL;
    if (threeByThree) {
      StoreRgbRow(rgb[0], out, info.output_width);
    } else if (image.format == D3DFMT_X8R8G8B8) {
      ClearXBytes(out, info.output_width);
    }
  }
  jpeg_finish_decompress(&info);
  return S_OK;
}

}  // namespace

HRESULT SourceImage::LoadJpeg(const BYTE* data, UINT size) {
  JpegDecode decode{};
  decode.info.err = jpeg_std_error(&decode.error.pub);
  decode.error.pub.error_exit = JpegErrorExit;
  decode.error.pub.output_message = JpegOutputMessage;
  if (setjmp(decode.error.jump)) {
    jpeg_destroy_decompress(&decode.info);
    return E_FAIL;
  }
  jpeg_create_decompress(&decode.info);
  const HRESULT hr = Decode(decode, data, size, *this);
  jpeg_destroy_decompress(&decode.info);
  return hr;
}
