/*
 * Turns a binary X file body into tokens. Each call to Next reads a little-endian 16-bit code and
 * then the payload that code carries. It moves p_ only past bytes that were first checked to lie
 * before end_. A token that cannot be read whole comes back with kind Error, and an exhausted
 * input gives a default-constructed Token. Names and strings are views into the input bytes, and
 * lists point at their first value, so those bytes must outlive every token handed out.
 */
#include "binary_lexer.h"

#include <cstring>

namespace xfile {

// Little-endian: the bytes 0x34 0x12 give 0x1234. When fewer than two bytes remain it fails and
// leaves p_ where it was.
bool BinaryLexer::Read16(uint16_t* v) {
  if (end_ - p_ < 2) return false;
  *v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
  p_ += 2;
  return true;
}

// Uses the same little-endian rule over four bytes. On failure p_ stays put.
bool BinaryLexer::Read32(uint32_t* v) {
  if (end_ - p_ < 4) return false;
  *v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 | static_cast<uint32_t>(p_[2]) << 16 |
       static_cast<uint32_t>(p_[3]) << 24;
  p_ += 4;
  return true;
}

Token BinaryLexer::Next() {
  Token t;
  if (p_ == end_) return t;
  uint16_t code = 0;
  // From here on, every early return yields Error, so a truncated or malformed token is never
  // mistaken for the end of input.
  t.kind = Tok::Error;
  if (!Read16(&code)) return t;
  const Tok kind = static_cast<Tok>(code);
  switch (kind) {
    case Tok::Name:
    case Tok::String: {
      uint32_t length = 0;
      // The length is checked against what is left after the length field itself, so the view
      // below never reaches past end_.
      if (!Read32(&length) || length > Remaining()) return t;
      t.text = std::string_view(reinterpret_cast<const char*>(p_), length);
      p_ += length;
      if (kind == Tok::String) {
        // A string carries its own terminator token, a semicolon or a comma.
        uint16_t terminator = 0;
        if (!Read16(&terminator) || (terminator != static_cast<uint16_t>(Tok::Semicolon) &&
                                     terminator != static_cast<uint16_t>(Tok::Comma))) {
          return t;
        }
      }
      t.kind = kind;
      return t;
    }
    case Tok::Integer: {
      uint32_t value = 0;
      if (!Read32(&value)) return t;
      t.integer = value;
      t.kind = kind;
      return t;
    }
    case Tok::Guid: {
      uint32_t d1 = 0;
      uint16_t d2 = 0, d3 = 0;
      // A GUID is laid out as 4, 2 and 2 bytes, then eight raw bytes that are copied as they
      // stand.
      if (!Read32(&d1) || !Read16(&d2) || !Read16(&d3) || Remaining() < 8) return t;
      t.guid.Data1 = d1;
      t.guid.Data2 = d2;
      t.guid.Data3 = d3;
      std::memcpy(t.guid.Data4, p_, 8);
      p_ += 8;
      t.kind = kind;
      return t;
    }
    case Tok::IntegerList:
    case Tok::FloatList: {
      uint32_t count = 0;
      if (!Read32(&count)) return t;
      // Float lists use 8-byte values only when the lexer was built with doubles set. Integer
      // lists always use 4-byte values.
      const size_t width = kind == Tok::FloatList && doubles_ ? 8 : 4;
      // Dividing instead of multiplying keeps count * width from overflowing. With 10 bytes left
      // and a width of 4, any count above 2 is refused.
      if (count > Remaining() / width) return t;
      t.count = count;
      t.list = p_;
      t.doubles = width == 8;
      p_ += count * width;
      t.kind = kind;
      return t;
    }
    case Tok::OBrace: case Tok::CBrace: case Tok::OParen: case Tok::CParen: case Tok::OBracket:
    case Tok::CBracket: case Tok::OAngle: case Tok::CAngle: case Tok::Dot: case Tok::Comma:
    case Tok::Semicolon: case Tok::Template: case Tok::Word: case Tok::Dword: case Tok::Float:
    case Tok::Double: case Tok::Char: case Tok::Uchar: case Tok::Sword: case Tok::Sdword: case Tok::Void:
    case Tok::Lpstr: case Tok::Unicode: case Tok::Cstring: case Tok::Array:
      // These tokens have no payload and carry only their kind.
      t.kind = kind;
      return t;
    // Any code outside the known set is an error.
    default:
      return t;
  }
}

}  // namespace xfile
