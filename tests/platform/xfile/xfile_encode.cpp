// xfile_encode IN.x OUT text|binary|binary64|tzip|bzip
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "xfile_encoding.h"

// Command-line tool that reads a text X file whole and writes it out re-encoded in the named form.
// The form is found by comparing the third argument with each encoding's EncodingName. A wrong
// argument count or an unknown name exits with 2, a failed write with 1, and success with 0.
int main(int argc, char** argv) {
  using xfile_test::XEncoding;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IN.x OUT text|binary|binary64|tzip|bzip\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const XEncoding all[] = {XEncoding::Text, XEncoding::Binary, XEncoding::Binary64, XEncoding::TextZip,
                           XEncoding::BinaryZip};
  for (XEncoding e : all) {
    if (std::strcmp(argv[3], xfile_test::EncodingName(e)) != 0) continue;
    const std::vector<uint8_t> bytes = xfile_test::Encode(text, e);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
  }
  std::fprintf(stderr, "unknown encoding %s\n", argv[3]);
  return 2;
}
