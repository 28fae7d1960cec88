#pragma once

#include "token.h"

namespace xfile {

// Binary X files: 16-bit token codes, some followed by their payload. Lists of
// integers and floats are handed out whole (count and first byte); every
// length is checked against what is left before the token is accepted.
class BinaryLexer final : public Lexer {
 public:
  BinaryLexer(const uint8_t* data, size_t size, bool doubles) : p_(data), end_(data + size), doubles_(doubles) {}
  Token Next() override;
  size_t Remaining() const override { return static_cast<size_t>(end_ - p_); }
  bool NextPlainNumber(double*, bool*) override { return false; }  // numbers come in lists here
  size_t NextPlainNumbers(double*, bool*, size_t) override { return 0; }
  void SkipSeparators() override {
    while (end_ - p_ >= 2 && p_[1] == 0 && (p_[0] == 19 || p_[0] == 20)) p_ += 2;
  }

 private:
  bool Read16(uint16_t* v);
  bool Read32(uint32_t* v);

  const uint8_t* p_;
  const uint8_t* end_;
  bool doubles_;
};

}  // namespace xfile
