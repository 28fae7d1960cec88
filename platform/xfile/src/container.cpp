#include "container.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "dxfile.h"

namespace xfile {
namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kBlockLimit = 32768;  // uncompressed bytes of one block at most
constexpr size_t kWindow = 32768;      // the history a block may refer back into

uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One raw-deflate block, with the preceding output as its dictionary.
bool InflateBlock(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t outSize) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  const size_t history = out.size() < kWindow ? out.size() : kWindow;
  bool ok = history == 0 ||
            inflateSetDictionary(&z, out.data() + out.size() - history, static_cast<uInt>(history)) == Z_OK;
  const size_t start = out.size();
  out.resize(start + outSize);
  if (ok) {
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(inSize);
    z.next_out = out.data() + start;
    z.avail_out = static_cast<uInt>(outSize);
    const int rc = inflate(&z, Z_FINISH);
    // The block must produce exactly what its header announced.
    ok = (rc == Z_STREAM_END || rc == Z_BUF_ERROR || rc == Z_OK) && z.avail_out == 0;
  }
  inflateEnd(&z);
  return ok;
}

// Layout after the header: the DWORD size of the whole inflated file (header
// included), then blocks of: WORD inflated size, WORD size of what follows
// ("CK" and the deflate data), "CK", raw deflate data.
HRESULT Inflate(const uint8_t* p, const uint8_t* end, FileBody* body) {
  if (end - p < 4) return DXFILEERR_BADFILE;
  const uint32_t total = Load32(p);
  p += 4;
  if (total < kHeaderSize || total - kHeaderSize > kMaxInflatedSize) return DXFILEERR_BADFILE;
  const size_t expected = total - kHeaderSize;
  try {
    std::vector<uint8_t> out;
    // Reserve no more than the compressed input could plausibly give.
    out.reserve(std::min<size_t>(expected, static_cast<size_t>(end - p) * 8));
    while (p < end) {
      if (end - p < 6) return DXFILEERR_BADFILE;
      const size_t inflatedSize = Load16(p);
      const size_t packedSize = Load16(p + 2);
      p += 4;
      if (inflatedSize == 0 || inflatedSize > kBlockLimit || packedSize < 3 ||
          packedSize > static_cast<size_t>(end - p) || p[0] != 'C' || p[1] != 'K' ||
          out.size() + inflatedSize > expected) {
        return DXFILEERR_BADFILE;
      }
      if (!InflateBlock(p + 2, packedSize - 2, out, inflatedSize)) return DXFILEERR_BADFILE;
      p += packedSize;
    }
    if (out.size() != expected) return DXFILEERR_BADFILE;
    body->inflated = std::move(out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  body->data = body->inflated.data();
  body->size = body->inflated.size();
  return DXFILE_OK;
}

}  // namespace

HRESULT OpenBody(const uint8_t* bytes, size_t size, FileBody* body) {
  if (bytes == nullptr || size < kHeaderSize) return DXFILEERR_BADFILETYPE;
  if (std::memcmp(bytes, "xof ", 4) != 0) return DXFILEERR_BADFILETYPE;
  // Major version 03, minor 02 or 03 (the two versions the format had).
  if (std::memcmp(bytes + 4, "03", 2) != 0 || (std::memcmp(bytes + 6, "02", 2) != 0 && std::memcmp(bytes + 6, "03", 2) != 0)) {
    return DXFILEERR_BADFILEVERSION;
  }
  const uint8_t* format = bytes + 8;
  bool compressed = false;
  if (std::memcmp(format, "txt ", 4) == 0) {
    body->encoding = Encoding::Text;
  } else if (std::memcmp(format, "bin ", 4) == 0) {
    body->encoding = Encoding::Binary;
  } else if (std::memcmp(format, "tzip", 4) == 0) {
    body->encoding = Encoding::Text;
    compressed = true;
  } else if (std::memcmp(format, "bzip", 4) == 0) {
    body->encoding = Encoding::Binary;
    compressed = true;
  } else {
    return DXFILEERR_BADFILETYPE;
  }
  if (std::memcmp(bytes + 12, "0032", 4) == 0) {
    body->doubles = false;
  } else if (std::memcmp(bytes + 12, "0064", 4) == 0) {
    body->doubles = true;
  } else {
    return DXFILEERR_BADFILEFLOATSIZE;
  }
  if (compressed) return Inflate(bytes + kHeaderSize, bytes + size, body);
  body->data = bytes + kHeaderSize;
  body->size = size - kHeaderSize;
  return DXFILE_OK;
}

}  // namespace xfile
