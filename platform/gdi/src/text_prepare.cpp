/*
 * Turns DrawText input into UTF-8 that Pango can lay out. Utf8FromNarrow keeps each well-formed
 * sequence, as SequenceLength checks it, and replaces every other byte with U+FFFD. Utf8FromWide
 * joins surrogate pairs and replaces lone surrogates. PrepareText then works on the UTF-8 byte by
 * byte: it resolves '&' prefixes into underline byte ranges, turns line breaks into '\n' or drops
 * them, and drops tabs unless they are expanded.
 */
#include "text_prepare.h"

#include <cstring>

namespace gdi {
namespace {

void AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For example, U+00E9 becomes 0xC3 (0xC0 | 3) followed by 0xA9 (0x80 | 0x29).
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Values here run up to U+10FFFF, the largest a surrogate pair can give.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence at s (RFC 3629: no overlongs, no
// surrogates, nothing past U+10FFFF), or 0.
size_t SequenceLength(const unsigned char* s, size_t left) {
  unsigned char c = s[0];
  if (c < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  // Lead bytes 0xC0 and 0xC1 are absent because they could only encode overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    // Raising the floor after 0xE0 rules out overlong 3-byte forms. Lowering the ceiling after
    // 0xED rules out U+D800 to U+DFFF.
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    // After 0xF0 the floor rules out overlong 4-byte forms. After 0xF4 the ceiling stops at
    // U+10FFFF.
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is rejected as a whole.
  if (left < length) return 0;
  if (s[1] < low || s[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string Utf8FromNarrow(const char* text, int count) {
  // strnlen stops at a zero byte inside the first count bytes.
  size_t size = count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count));
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size;) {
    size_t length = SequenceLength(s + i, size - i);
    if (length == 0) {
      AppendCodePoint(out, kReplacement);
      // Only one byte is replaced before decoding resumes. A trailing 0xE2 0x82 therefore gives
      // two U+FFFD: one because the sequence is too short, one for the lone continuation byte.
      ++i;
    } else {
      out.append(text + i, length);
      i += length;
    }
  }
  return out;
}

std::string Utf8FromWide(const WCHAR* text, int count) {
  size_t size = 0;
  while ((count < 0 || size < static_cast<size_t>(count)) && text[size] != 0) ++size;
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendCodePoint(out, c);
  }
  return out;
}

PreparedText PrepareText(const std::string& utf8, UINT format) {
  const bool prefixes = !(format & DT_NOPREFIX);
  const bool showPrefix = !(format & DT_HIDEPREFIX);
  const bool singleLine = format & DT_SINGLELINE;
  const bool tabs = format & DT_EXPANDTABS;
  PreparedText out;
  out.text.reserve(utf8.size());
  // Bytes of multi-byte sequences pass through unchanged, because '&', CR, LF and tab never occur
  // inside them.
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (c == '&' && prefixes) {
      if (i + 1 >= utf8.size()) break;  // a lone '&' at the end draws nothing
      if (utf8[i + 1] == '&') {
        out.text += '&';
        ++i;
        continue;
      }
      // Underline the next character (one whole UTF-8 sequence).
      size_t start = i + 1, end = start + 1;
      while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
      if (showPrefix) {
        // The range starts at the current output size because the marked character is not copied
        // yet. For "&Ä" the 2-byte Ä gets the range [0, 2).
        out.underlined.emplace_back(static_cast<unsigned>(out.text.size()),
                                    static_cast<unsigned>(out.text.size() + (end - start)));
      }
      continue;  // the character itself is copied by the next round
    }
    if (c == '\r' || c == '\n') {
      if (singleLine) continue;
      // CR LF yields a single newline.
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      out.text += '\n';
      continue;
    }
    if (c == '\t' && !tabs) continue;
    out.text += c;
  }
  return out;
}

}  // namespace gdi
