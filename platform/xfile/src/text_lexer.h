#pragma once

#include "token.h"

namespace xfile {

// Text X files: words, numbers, quoted strings, <GUID>s and punctuation;
// comments run from "//" or "#" to the end of the line. Numbers always use "."
// as the decimal point, whatever the process locale says.
class TextLexer final : public Lexer {
 public:
  TextLexer(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  Token Next() override;
  size_t Remaining() const override { return static_cast<size_t>(end_ - p_); }
  void SkipSeparators() override;
  bool NextPlainNumber(double* value, bool* integral) override;
  size_t NextPlainNumbers(double* values, bool* integral, size_t max) override;

 private:
  void SkipSpaceAndComments();
  Token Word();
  Token QuotedString();
  Token BracketedGuid();

  const uint8_t* p_;
  const uint8_t* end_;
};

// Parses "3D82AB43-62DA-11CF-AB39-0020AF71E433"; false when it is not one.
bool ParseGuidText(std::string_view text, GUID* guid);

}  // namespace xfile
