// The application's Earth texture (2048 x 1024 JPEG, A8R8G8B8, managed, the
// full chain of 12 levels, linear filters, colour key 0xFF000000) made end to
// end by GxCreateTextureFromFile, beside a plain libjpeg-turbo decode of the
// same file, and the texture's cost split by stage. Before any timing the
// program checks that level 0 holds exactly the plain decode (made opaque,
// black keyed out): both did the same work. Goal: the whole texture within
// twice the plain decode.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "com_ptr.h"
#include "d3d8.h"
#include "gfx/image/source_image.h"
#include "gfx/texture/gx_texture.h"

namespace {

// Falls back to the path compiled in as KELVANE_EARTH_JPG when the environment variable is unset;
// both the plain decode and GxCreateTextureFromFile read this one path, so they see the same file.
const char* EarthPath() {
  const char* path = std::getenv("KELVANE_EARTH_JPG");
  return path != nullptr ? path : KELVANE_EARTH_JPG;
}

// Read once, on first call, into a static buffer that every benchmark shares; a missing or
// unreadable file leaves it empty, which Ready turns into a skip.
const std::vector<unsigned char>& EarthJpeg() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> out;
    if (FILE* f = std::fopen(EarthPath(), "rb")) {
      unsigned char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
      std::fclose(f);
    }
    return out;
  }();
  return bytes;
}

// libjpeg's error_exit must not return, so jump lets it longjmp back into PlainDecode; pub comes
// first so the err pointer libjpeg holds, which points at pub, can be cast back to the whole
// struct.
struct PlainError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg-turbo on its own, into 32-bit pixels (red << 16 | green << 8 | blue).
bool PlainDecode(const std::vector<unsigned char>& file, std::vector<unsigned char>& out) {
  jpeg_decompress_struct info{};
  PlainError error{};
  info.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<PlainError*>(c->err)->jump, 1); };
  // setjmp returns nonzero only when error_exit jumps back here, so any libjpeg error destroys the
  // decompressor and reports failure instead of ending the program.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // One 4-byte pixel per sample: 2048 x 1024 x 4 = 8388608 bytes for the Earth image.
  out.resize(static_cast<size_t>(info.output_width) * info.output_height * 4);
  std::vector<JSAMPLE> row(static_cast<size_t>(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    unsigned char* dst = out.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 4;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    const JSAMPLE* src = row.data();
    for (JDIMENSION x = 0; x < info.output_width; ++x, src += 3, dst += 4) {
      // libjpeg hands out R, G, B; storing B, G, R, 0 makes each little-endian 32-bit word
      // 0x00RRGGBB, the A8R8G8B8 order with alpha left at zero.
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 0;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// One windowless device for the whole program.
IDirect3DDevice8* Device() {
  // Made once and kept for the whole program; stays null when Direct3DCreate8 or CreateDevice
  // fails, and callers check for that.
  static IDirect3DDevice8* device = [] {
    IDirect3DDevice8* made = nullptr;
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (d3d == nullptr) return made;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.Windowed = TRUE;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made);
    d3d->Release();
    return made;
  }();
  return device;
}

HRESULT AppTexture(IDirect3DTexture8** texture) {
  return GxCreateTextureFromFile(Device(), EarthPath(), 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                 GX_FILTER_LINEAR, GX_FILTER_LINEAR, 0xFF000000, nullptr, nullptr, texture);
}

// Level 0 of the application's texture against the plain decode.
bool SameWork() {
  std::vector<unsigned char> plain;
  if (!PlainDecode(EarthJpeg(), plain) || Device() == nullptr) return false;
  IDirect3DTexture8* raw = nullptr;
  if (FAILED(AppTexture(&raw))) return false;
  ComPtr<IDirect3DTexture8> texture(raw);
  // A 2048-wide image halves down to 1 in 11 steps, so the full chain is 12 levels; any other
  // count means the texture was not made as the application makes it.
  if (texture->GetLevelCount() != 12) return false;
  IDirect3DSurface8* level = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &level))) return false;
  D3DLOCKED_RECT locked{};
  bool same = SUCCEEDED(level->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  for (UINT y = 0; same && y < 1024; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
    for (UINT x = 0; x < 2048; ++x) {
      uint32_t expected;
      std::memcpy(&expected, &plain[(size_t{y} * 2048 + x) * 4], 4);
      // A pure-black pixel matches the colour key and becomes 0; any other colour is made opaque,
      // e.g. 0x00123456 becomes 0xFF123456.
      expected = (expected & 0xFFFFFF) == 0 ? 0 : expected | 0xFF000000u;
      // The first mismatch is reported and ends both loops: break leaves this row, and same =
      // false stops the outer loop.
      if (row[x] != expected) {
        std::fprintf(stderr, "level 0 differs from the plain decode at (%u, %u)\n", x, y);
        same = false;
        break;
      }
    }
  }
  level->UnlockRect();
  level->Release();
  return same;
}

bool Ready(benchmark::State& state) {
  // Static, so the whole check runs once, on the first benchmark that calls Ready, and every later
  // one reuses the answer; an empty file skips SameWork.
  static const bool ok = !EarthJpeg().empty() && SameWork();
  if (!ok) state.SkipWithError("earth.jpg missing, or the texture does not hold the plain decode");
  return ok;
}

void BM_PlainLibjpegDecode(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    // A fresh vector each iteration, so allocating the 8 MiB output is timed as part of the
    // decode.
    std::vector<unsigned char> out;
    PlainDecode(EarthJpeg(), out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_CreateTextureFromFile(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    IDirect3DTexture8* texture = nullptr;
    // Releasing inside the loop puts freeing the texture into each timed iteration.
    AppTexture(&texture);
    texture->Release();
  }
}

// The stages: the reader's decode, the texture's creation, level 0 from the
// image, the other eleven levels.
void BM_StageDecode(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    SourceImage image;
    // Decodes from the cached bytes, so file reading stays outside this stage's timing.
    image.Load(EarthJpeg().data(), static_cast<UINT>(EarthJpeg().size()), nullptr, TRUE);
    benchmark::DoNotOptimize(image.pixels);
  }
}

void StageLevels(benchmark::State& state, UINT first, UINT last) {
  if (!Ready(state)) return;
  // The decode and the texture are made once, before the loop, so only GxLoadSurfaceFromMemory is
  // timed; every iteration refills levels first..last from the whole 2048 x 1024 image.
  SourceImage image;
  image.Load(EarthJpeg().data(), static_cast<UINT>(EarthJpeg().size()), nullptr, TRUE);
  IDirect3DTexture8* raw = nullptr;
  Device()->CreateTexture(2048, 1024, 12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw);
  ComPtr<IDirect3DTexture8> texture(raw);
  const RECT whole{0, 0, 2048, 1024};
  for (auto _ : state) {
    for (UINT i = first; i <= last; ++i) {
      IDirect3DSurface8* level = nullptr;
      texture->GetSurfaceLevel(i, &level);
      GxLoadSurfaceFromMemory(level, nullptr, nullptr, image.pixels, image.format, image.rowPitch, nullptr, &whole,
                              GX_FILTER_LINEAR, 0xFF000000);
      level->Release();
    }
  }
}

// Making the managed texture itself: the runtime's 11 MiB of zeroed levels.
void BM_StageCreateTexture(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    IDirect3DTexture8* texture = nullptr;
    Device()->CreateTexture(2048, 1024, 12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    texture->Release();
  }
}

// Level 0 is timed alone and levels 1 to 11 together, so their sum with the decode and creation
// stages can be set against BM_CreateTextureFromFile.
void BM_StageLevel0(benchmark::State& state) { StageLevels(state, 0, 0); }
void BM_StageLevels1To11(benchmark::State& state) { StageLevels(state, 1, 11); }

BENCHMARK(BM_PlainLibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTextureFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageCreateTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageLevel0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageLevels1To11)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
