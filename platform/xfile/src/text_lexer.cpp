/*
 * Turns the bytes of a text X file into tokens. Next skips whitespace and comments, then
 * dispatches on the first byte to punctuation, QuotedString, BracketedGuid or Word, and Word
 * classes a run of word characters as a number, a keyword or a name. NextPlainNumber and
 * NextPlainNumbers are a separate fast route for long runs of data numbers: they read digits
 * straight from the buffer and give up on anything unusual, so that the caller can fall back to
 * Next. The only state is the cursor p_ and end_. Token text views point into the input buffer, so
 * the buffer must outlive them.
 */
#include "text_lexer.h"

#include <charconv>
#include <cstring>

namespace xfile {
namespace {

// Characters of words and numbers: letters, digits, '_', '-', '.', '+'.
struct WordChars {
  // Indexed by byte value; every byte not set here, including all of 128–255, stays false.
  bool table[256] = {};
  constexpr WordChars() {
    for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    table[static_cast<unsigned char>('_')] = table[static_cast<unsigned char>('-')] = true;
    table[static_cast<unsigned char>('.')] = table[static_cast<unsigned char>('+')] = true;
  }
};
constexpr WordChars kWordChars;
inline bool IsWordChar(uint8_t c) { return kWordChars.table[c]; }

// Folds only a–z of a to upper case, so "dword" and "DWord" both match "DWORD"; b is expected in
// upper case.
bool EqualNoCase(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

struct Keyword {
  const char* text;
  Tok kind;
};
// Searched in order by Word; BYTE maps to Uchar, and STRING and LPSTR both map to Lpstr.
constexpr Keyword kKeywords[] = {
    {"TEMPLATE", Tok::Template}, {"ARRAY", Tok::Array},   {"WORD", Tok::Word},       {"DWORD", Tok::Dword},
    {"FLOAT", Tok::Float},       {"DOUBLE", Tok::Double}, {"CHAR", Tok::Char},       {"UCHAR", Tok::Uchar},
    {"BYTE", Tok::Uchar},        {"SWORD", Tok::Sword},   {"SDWORD", Tok::Sdword},   {"VOID", Tok::Void},
    {"STRING", Tok::Lpstr},      {"LPSTR", Tok::Lpstr},   {"UNICODE", Tok::Unicode}, {"CSTRING", Tok::Cstring},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hex characters from the front of text, most significant first, and writes
// value only on success; "00FF" with 4 digits gives 255.
bool ParseHex(std::string_view text, size_t digits, uint64_t* value) {
  if (text.size() < digits) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int h = HexValue(text[i]);
    if (h < 0) return false;
    v = v << 4 | static_cast<uint64_t>(h);
  }
  *value = v;
  return true;
}

}  // namespace

bool ParseGuidText(std::string_view t, GUID* guid) {
  // 8-4-4-4-12 hex digits.
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
  uint64_t d1, d2, d3, d4a, d4b;
  if (!ParseHex(t.substr(0, 8), 8, &d1) || !ParseHex(t.substr(9, 4), 4, &d2) || !ParseHex(t.substr(14, 4), 4, &d3) ||
      !ParseHex(t.substr(19, 4), 4, &d4a) || !ParseHex(t.substr(24, 12), 12, &d4b)) {
    return false;
  }
  // Data1 takes the first group, and Data2 and Data3 the next two. The fourth group fills
  // Data4[0..1], so "1234" gives 0x12 then 0x34, and the 12-digit group fills Data4[2..7], high
  // byte first.
  guid->Data1 = static_cast<uint32_t>(d1);
  guid->Data2 = static_cast<uint16_t>(d2);
  guid->Data3 = static_cast<uint16_t>(d3);
  guid->Data4[0] = static_cast<uint8_t>(d4a >> 8);
  guid->Data4[1] = static_cast<uint8_t>(d4a);
  // At i = 0 the shift is 40 bits, which takes the top byte of the 48-bit group.
  for (int i = 0; i < 6; ++i) guid->Data4[2 + i] = static_cast<uint8_t>(d4b >> (8 * (5 - i)));
  return true;
}

// Loops because whitespace and comments may sit between separators, as in "1; // x" followed by
// "," on the next line.
void TextLexer::SkipSeparators() {
  for (;;) {
    SkipSpaceAndComments();
    if (p_ == end_ || (*p_ != ';' && *p_ != ',')) return;
    ++p_;
  }
}

void TextLexer::SkipSpaceAndComments() {
  while (p_ < end_) {
    const uint8_t c = *p_;
    // NUL bytes count as whitespace, so zero padding in the buffer is skipped.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0) {
      ++p_;
    } else if (c == '#' || (c == '/' && end_ - p_ >= 2 && p_[1] == '/')) {
      while (p_ < end_ && *p_ != '\n') ++p_;
    } else {
      return;
    }
  }
}

Token TextLexer::Next() {
  SkipSpaceAndComments();
  Token t;
  // At the end of input the default Token, of kind End, is returned.
  if (p_ == end_) return t;
  const uint8_t c = *p_;
  switch (c) {
    case '{': ++p_; t.kind = Tok::OBrace; return t;
    case '}': ++p_; t.kind = Tok::CBrace; return t;
    case '(': ++p_; t.kind = Tok::OParen; return t;
    case ')': ++p_; t.kind = Tok::CParen; return t;
    case '[': ++p_; t.kind = Tok::OBracket; return t;
    case ']': ++p_; t.kind = Tok::CBracket; return t;
    case ';': ++p_; t.kind = Tok::Semicolon; return t;
    case ',': ++p_; t.kind = Tok::Comma; return t;
    case '"': return QuotedString();
    case '<': return BracketedGuid();
    case '.':
      // A '.' followed by a digit starts a number such as ".5"; any other '.' is the Dot token.
      if (end_ - p_ < 2 || p_[1] < '0' || p_[1] > '9') {
        ++p_;
        t.kind = Tok::Dot;
        return t;
      }
      return Word();
    default:
      if (IsWordChar(c)) return Word();
      // The byte is not consumed.
      t.kind = Tok::Error;
      return t;
  }
}

namespace {

// Plain decimals ("-12.5", "0.000123", "42"), the bulk of X data: the digits
// as one integer, divided once by a power of ten. With at most 15 digits and
// 22 decimals both are exact doubles, so the quotient is correctly rounded,
// as from_chars would give. Anything else: false.
bool FastDecimal(const char* b, const char* e, double* value, bool* integral) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = b < e && *b == '-';
  if (negative) ++b;
  uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false, any = false;
  for (; b < e; ++b) {
    const char c = *b;
    if (c >= '0' && c <= '9') {
      // Leading zeros are not counted, so "0.000123" has count 3 but decimals 6. The 15-digit cap
      // keeps digits below 2^53.
      if (count > 0 || c != '0') ++count;
      if (count > 15) return false;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      decimals += point;
      any = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Example: "-12.5" gives digits 125, decimals 1 and value -125 / 10 = -12.5 with integral false.
  if (!any || decimals > 22) return false;
  const double magnitude = static_cast<double>(digits) / kPowers[decimals];
  *value = negative ? -magnitude : magnitude;
  *integral = !point;
  return true;
}

}  // namespace

bool TextLexer::NextPlainNumber(double* value, bool* integral) {
  SkipSpaceAndComments();
  // One pass: sign, integer digits, fraction digits, all into one integer.
  const uint8_t* q = p_;
  const bool negative = q < end_ && *q == '-';
  // No '+' is accepted here, so "+1" goes the general way through Next.
  q += negative;
  uint64_t digits = 0;
  const uint8_t* integerStart = q;
  while (q < end_ && static_cast<uint8_t>(*q - '0') < 10) digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
  const ptrdiff_t integerDigits = q - integerStart;
  ptrdiff_t decimals = 0;
  const bool point = q < end_ && *q == '.';
  if (point) {
    const uint8_t* fractionStart = ++q;
    while (q < end_ && static_cast<uint8_t>(*q - '0') < 10) digits = digits * 10 + static_cast<uint64_t>(*q++ - '0');
    decimals = q - fractionStart;
  }
  // Exponents, names and anything long or unusual go the general way. Below
  // 2^53 the digits are an exact double, and so is 10^decimals up to 22: one
  // division then rounds correctly, as from_chars does.
  if (integerDigits + decimals == 0 || integerDigits + decimals > 19 || decimals > 22 || digits > (uint64_t{1} << 53) ||
      (q < end_ && IsWordChar(*q))) {
    // On every false return p_ is unchanged here; only the whitespace and comments skipped above
    // have been consumed.
    return false;
  }
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Example: "0.25" gives digits 25 and decimals 2, so the value is 25 / 100.
  const double magnitude = decimals == 0 ? static_cast<double>(digits) : static_cast<double>(digits) / kPowers[decimals];
  *value = negative ? -magnitude : magnitude;
  *integral = !point;
  p_ = q;
  return true;
}

size_t TextLexer::NextPlainNumbers(double* values, bool* integral, size_t max) {
  size_t n = 0;
  // Separators are skipped before each attempt, so after a stop the cursor sits at the start of
  // the token that was not taken.
  for (; n < max; ++n) {
    SkipSeparators();
    if (!NextPlainNumber(&values[n], &integral[n])) break;
  }
  return n;
}

Token TextLexer::Word() {
  const uint8_t* start = p_;
  while (p_ < end_ && IsWordChar(*p_)) ++p_;
  Token t;
  const std::string_view word(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
  t.text = word;
  // word is never empty, because Next calls Word only on a word character or on '.' followed by a
  // digit.
  const char first = word[0];
  if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') {
    // A leading '+' is allowed in the file but not by from_chars.
    const char* b = word.data() + (first == '+' ? 1 : 0);
    const char* e = word.data() + word.size();
    double real = 0;
    bool integral = false;
    // An integral FastDecimal result has at most 15 significant digits, so the conversion to
    // int64_t below is exact.
    if (FastDecimal(b, e, &real, &integral)) {
      if (integral) {
        t.kind = Tok::Integer;
        t.integer = static_cast<int64_t>(real);
      } else {
        t.kind = Tok::Real;
        t.real = real;
      }
      return t;
    }
    int64_t integer = 0;
    // Takes integers FastDecimal refused, such as those with 16 to 19 digits, when they fit
    // int64_t.
    auto [ip, iec] = std::from_chars(b, e, integer);
    if (iec == std::errc() && ip == e) {
      t.kind = Tok::Integer;
      t.integer = integer;
      return t;
    }
    auto [rp, rec] = std::from_chars(b, e, real);
    // A value beyond the range of double is still a Real token, not a Name.
    if (rp == e && (rec == std::errc() || rec == std::errc::result_out_of_range)) {
      t.kind = Tok::Real;
      t.real = real;
      return t;
    }
  }
  // A word that starts like a number but is none, such as "2x", falls through to the keywords and
  // then becomes a Name.
  for (const Keyword& k : kKeywords) {
    if (EqualNoCase(word, k.text)) {
      t.kind = k.kind;
      return t;
    }
  }
  t.kind = Tok::Name;
  t.text = word;
  return t;
}

Token TextLexer::QuotedString() {
  // No escapes are recognised: the string ends at the next quote, and its text excludes both
  // quotes.
  const uint8_t* start = ++p_;
  while (p_ < end_ && *p_ != '"') ++p_;
  Token t;
  // An unterminated string is an Error, with p_ left at the end of input.
  if (p_ == end_) {
    t.kind = Tok::Error;
    return t;
  }
  t.kind = Tok::String;
  t.text = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
  ++p_;
  return t;
}

Token TextLexer::BracketedGuid() {
  const uint8_t* start = ++p_;
  while (p_ < end_ && *p_ != '>' && p_ - start <= 40) ++p_;
  Token t;
  t.kind = Tok::Error;
  if (p_ == end_ || *p_ != '>') return t;
  std::string_view text(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
  ++p_;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (ParseGuidText(text, &t.guid)) t.kind = Tok::Guid;
  return t;
}

}  // namespace xfile
