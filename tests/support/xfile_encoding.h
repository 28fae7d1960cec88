// Test helper: turns a text X file into the same content in the binary form
// ("bin", 32- or 64-bit floats) and into the compressed forms ("tzip", "bzip"),
// so a test can run one fixture through every reader. Written independently of
// the parser's own lexers: a plain scan of words, numbers, strings and GUIDs.
#pragma once

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace xfile_test {

// Binary and Binary64 differ only in float width; the zip forms compress either the text body or
// the 32-bit binary body.
enum class XEncoding { Text, Binary, Binary64, TextZip, BinaryZip };

inline const char* EncodingName(XEncoding e) {
  switch (e) {
    case XEncoding::Text: return "text";
    case XEncoding::Binary: return "binary";
    case XEncoding::Binary64: return "binary64";
    case XEncoding::TextZip: return "tzip";
    case XEncoding::BinaryZip: return "bzip";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// Builds a little-endian binary token stream in which each record starts with a 16-bit token code;
// doubles_ chooses 8-byte or 4-byte floats in float lists.
class BinaryWriter {
 public:
  explicit BinaryWriter(bool doubles) : doubles_(doubles) {}
  void Token(uint16_t t) { Put16(t); }
  // A name is token 1, a 32-bit length and the raw characters, with no terminator.
  void Name(const std::string& s) {
    Put16(1);
    Put32(static_cast<uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  // A string is token 2, a 32-bit length and the characters, followed by a separate semicolon
  // token.
  void String(const std::string& s) {
    Put16(2);
    Put32(static_cast<uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    Put16(20);  // terminated by a semicolon
  }
  void Integer(uint32_t v) {
    Put16(3);
    Put32(v);
  }
  // Expects the 36-character form without angle brackets; offsets 0, 9, 14, 19 and 24 step over
  // the hyphens. The first field is written little-endian, so 3D82AB5E becomes 5E AB 82 3D, while
  // the last eight bytes keep their text order.
  void Guid(const std::string& text) {
    Put16(5);
    const uint32_t d1 = static_cast<uint32_t>(std::stoul(text.substr(0, 8), nullptr, 16));
    const uint16_t d2 = static_cast<uint16_t>(std::stoul(text.substr(9, 4), nullptr, 16));
    const uint16_t d3 = static_cast<uint16_t>(std::stoul(text.substr(14, 4), nullptr, 16));
    Put32(d1);
    Put16(d2);
    Put16(d3);
    const std::string rest = text.substr(19, 4) + text.substr(24, 12);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(std::stoul(rest.substr(2 * i, 2), nullptr, 16)));
  }
  void IntegerList(const std::vector<uint32_t>& values) {
    Put16(6);
    Put32(static_cast<uint32_t>(values.size()));
    for (uint32_t v : values) Put32(v);
  }
  // The count is the number of values, not the byte length, so it is the same for both float
  // widths.
  void FloatList(const std::vector<double>& values) {
    Put16(7);
    Put32(static_cast<uint32_t>(values.size()));
    for (double v : values) {
      if (doubles_) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // Low half first, so the 8 bytes are written little-endian.
        Put32(static_cast<uint32_t>(bits));
        Put32(static_cast<uint32_t>(bits >> 32));
      } else {
        const float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put32(bits);
      }
    }
  }
  // Returned by reference so that TextBodyToBinary can move the buffer out.
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  void Put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    Put16(static_cast<uint16_t>(v));
    Put16(static_cast<uint16_t>(v >> 16));
  }
  bool doubles_;
  std::vector<uint8_t> bytes_;
};

// Converts the body of a text X file (after its header) to binary tokens.
// Numbers in data become integer and float lists; inside template definitions
// array sizes become single integer tokens. Keywords are upper- or lower-case.
inline std::vector<uint8_t> TextBodyToBinary(const std::string& text, bool doubles) {
  BinaryWriter w(doubles);
  size_t i = 0;
  int templateDepth = 0;  // > 0 while inside a template definition's braces
  // Set by the template keyword so the next '{' starts counting depth; braces of data objects
  // leave templateDepth at zero.
  bool templatePending = false;
  // Numbers collect here until a different kind of number or any other token arrives. Both
  // branches flush the other kind before pushing, so at most one of these is ever non-empty.
  std::vector<uint32_t> ints;
  std::vector<double> reals;
  auto flush = [&] {
    if (!ints.empty()) w.IntegerList(ints);
    if (!reals.empty()) w.FloatList(reals);
    ints.clear();
    reals.clear();
  };
  struct Keyword {
    const char* text;
    uint16_t token;
  };
  // Matched case-insensitively. STRING and LPSTR share token 49, and BYTE and UCHAR share token
  // 45.
  static const Keyword keywords[] = {{"template", 31}, {"array", 52},  {"WORD", 40},  {"DWORD", 41},   {"FLOAT", 42},
                                     {"DOUBLE", 43},   {"CHAR", 44},   {"UCHAR", 45}, {"SWORD", 46},   {"SDWORD", 47},
                                     {"STRING", 49},   {"LPSTR", 49},  {"BYTE", 45},  {"CSTRING", 51}, {"UNICODE", 50}};
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      // Pending numbers are written first to keep the token order.
      flush();
      const size_t end = text.find('"', i + 1);
      w.String(text.substr(i + 1, end - i - 1));
      i = end + 1;
      // A binary string carries its own terminator: drop the separator after it.
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i < text.size() && (text[i] == ';' || text[i] == ',')) ++i;
    } else if (c == '<') {
      flush();
      const size_t end = text.find('>', i);
      w.Guid(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (std::strchr("{}[](),;.", c) != nullptr) {
      const bool separator = c == ';' || c == ',';
      // Outside templates, list tokens carry their own counts, so separators are dropped; inside
      // templates they stay as tokens 19 and 20.
      if (separator && templateDepth == 0) {
        ++i;  // data lists need no separators
        continue;
      }
      flush();
      static const char punct[] = "{}()[]";
      if (c == '{') {
        if (templatePending || templateDepth > 0) ++templateDepth;
        templatePending = false;
      }
      if (c == '}' && templateDepth > 0) --templateDepth;
      const char* at = std::strchr(punct, c);
      // Maps '{' '}' '(' ')' '[' ']' to 10 through 15 by position, '.' to 18, ',' to 19 and ';' to
      // 20; for example '[' sits at index 4 and becomes 14, and "[ ... ]" becomes 14, 18, 18, 18,
      // 15.
      uint16_t token = at ? static_cast<uint16_t>(10 + (at - punct)) : (c == '.' ? 18 : c == ',' ? 19 : 20);
      w.Token(token);
      ++i;
    } else {
      size_t j = i;
      // Hyphens, dots and plus signs stay in the word, so "-1.5e+3" is read as a single number.
      while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
                                 text[j] == '-' || text[j] == '.' || text[j] == '+')) {
        ++j;
      }
      if (j == i) throw std::runtime_error("cannot encode character");
      const std::string word = text.substr(i, j - i);
      i = j;
      const bool numeric = std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.';
      // Inside a template the only numbers are array dimensions, each written as a lone integer
      // token.
      if (numeric && templateDepth > 0) {
        w.Integer(static_cast<uint32_t>(std::stoul(word)));
      } else if (numeric && word.find_first_of(".eE") == std::string::npos) {
        // Changing kind ends the current list, so "1 2 3.5" becomes IntegerList{1,2} followed by
        // FloatList{3.5}.
        if (!reals.empty()) flush();
        ints.push_back(static_cast<uint32_t>(std::stol(word)));
      } else if (numeric) {
        if (!ints.empty()) flush();
        reals.push_back(std::stod(word));
      } else {
        flush();
        uint16_t token = 0;
        for (const Keyword& k : keywords) {
          if (strcasecmp(word.c_str(), k.text) == 0) token = k.token;
        }
        if (token == 31) templatePending = true;
        if (token != 0) {
          w.Token(token);
        } else {
          // Any word that is not a keyword, such as a template or member name, is written as a
          // name token.
          w.Name(word);
        }
      }
    }
  }
  flush();
  return std::move(w.bytes());
}

// Compressed body: the inflated file's size (header included), then blocks
// of at most 32 KiB, each "CK" and raw deflate data with the earlier output as
// dictionary.
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& body, size_t blockSize = 32768) {
  std::vector<uint8_t> out;
  auto put16 = [&](size_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  // The leading size counts the 16-byte header that Encode puts in front, and it is written as two
  // little-endian 16-bit halves.
  const uint32_t total = static_cast<uint32_t>(body.size() + 16);
  put16(total & 0xFFFF);
  put16(total >> 16);
  for (size_t at = 0; at < body.size(); at += blockSize) {
    const size_t n = std::min(blockSize, body.size() - at);
    z_stream z{};
    // Negative window bits give raw deflate with no zlib header or trailer.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const size_t history = std::min<size_t>(at, 32768);
    // The dictionary is up to 32 KiB of uncompressed input just before this block, so later blocks
    // can refer back into earlier output; the first block has none.
    if (history) deflateSetDictionary(&z, body.data() + at - history, static_cast<uInt>(history));
    // The bound plus slack lets the single Z_FINISH call finish the block in one pass.
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(n)) + 16);
    z.next_in = const_cast<Bytef*>(body.data() + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    // Each block header gives the uncompressed size and then the compressed size plus 2, which
    // counts the "CK" marker; a full 32768-byte block writes 00 80.
    put16(n);
    put16(packed.size() + 2);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// The whole file in the wanted form; `text` starts with a "xof 0303txt 0032" header.
inline std::vector<uint8_t> Encode(const std::string& text, XEncoding encoding) {
  // Offset 16 skips the header, and characters 4 to 7 are its version. Every format string is 8
  // characters, so the rebuilt header stays 16 bytes long.
  const std::string body = text.substr(16);
  const std::string version = text.substr(4, 4);
  std::vector<uint8_t> payload;
  std::string format;
  switch (encoding) {
    case XEncoding::Text: payload.assign(body.begin(), body.end()); format = "txt 0032"; break;
    case XEncoding::Binary: payload = TextBodyToBinary(body, false); format = "bin 0032"; break;
    case XEncoding::Binary64: payload = TextBodyToBinary(body, true); format = "bin 0064"; break;
    case XEncoding::TextZip: payload = Compress(std::vector<uint8_t>(body.begin(), body.end())); format = "tzip0032"; break;
    case XEncoding::BinaryZip: payload = Compress(TextBodyToBinary(body, false)); format = "bzip0032"; break;
  }
  const std::string header = "xof " + version + format;
  std::vector<uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

}  // namespace xfile_test
