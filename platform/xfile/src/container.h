#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win_types.h"

namespace xfile {

enum class Encoding { Text, Binary };

// The body of an X file after its 16-byte header, inflated when it was compressed.
struct FileBody {
  Encoding encoding = Encoding::Text;
  bool doubles = false;          // floats of binary lists are 8 bytes
  const uint8_t* data = nullptr;  // into the caller's bytes or into `inflated`
  size_t size = 0;
  std::vector<uint8_t> inflated;
};

// Inflated bodies beyond this are refused: no X file we read comes near it,
// and a few bytes of deflate data must not make us allocate gigabytes.
constexpr size_t kMaxInflatedSize = size_t{256} << 20;

// Reads the header ("xof 0302txt 0032" and its kin) and, for "tzip" and "bzip",
// inflates the blocks that follow. Errors are DXFILEERR_ codes.
HRESULT OpenBody(const uint8_t* bytes, size_t size, FileBody* body);

}  // namespace xfile
