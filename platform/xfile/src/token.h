// Tokens shared by the text and the binary lexer. The binary format's token
// codes are the kinds' values, so a binary token maps straight to its kind.
#pragma once

#include <cstdint>
#include <string_view>

#include "win_types.h"

namespace xfile {

enum class Tok : uint16_t {
  End = 0,
  Name = 1,
  String = 2,
  Integer = 3,
  Guid = 5,
  IntegerList = 6,
  FloatList = 7,
  OBrace = 10,
  CBrace = 11,
  OParen = 12,
  CParen = 13,
  OBracket = 14,
  CBracket = 15,
  OAngle = 16,
  CAngle = 17,
  Dot = 18,
  Comma = 19,
  Semicolon = 20,
  Template = 31,
  Word = 40,
  Dword = 41,
  Float = 42,
  Double = 43,
  Char = 44,
  Uchar = 45,
  Sword = 46,
  Sdword = 47,
  Void = 48,
  Lpstr = 49,
  Unicode = 50,
  Cstring = 51,
  Array = 52,
  // Only from the text lexer: one number written out.
  Real = 200,
  Error = 255,
};

inline bool IsPrimitiveType(Tok t) { return t >= Tok::Word && t <= Tok::Cstring && t != Tok::Void; }

struct Token {
  Tok kind = Tok::End;
  std::string_view text;      // Name, String
  int64_t integer = 0;        // Integer
  double real = 0;            // Real
  GUID guid{};                // Guid
  uint32_t count = 0;         // IntegerList, FloatList: values that follow
  const uint8_t* list = nullptr;
  bool doubles = false;       // FloatList of 8-byte values
};

// Produces the tokens of one file body (after the 16-byte header).
class Lexer {
 public:
  virtual ~Lexer() = default;
  // The next token; Tok::End at the end of the input, Tok::Error on bytes that form no token.
  virtual Token Next() = 0;
  // Input bytes not yet consumed: each value still to come needs at least one of them.
  virtual size_t Remaining() const = 0;
  // Skips the separators (";" and ",") in front of the next token.
  virtual void SkipSeparators() = 0;
  // Takes the next token when it is a plain written-out number (the fast way
  // through the bulk of text data); false, taking nothing, otherwise.
  virtual bool NextPlainNumber(double* value, bool* integral) = 0;
  // Takes up to `max` plain numbers in a row, each after its separators, as
  // NextPlainNumber takes one; stops at the first that is not one, taking
  // nothing of it. Returns how many it took.
  virtual size_t NextPlainNumbers(double* values, bool* integral, size_t max) = 0;
};

}  // namespace xfile
