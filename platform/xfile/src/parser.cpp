// Template definitions and data objects, read from either lexer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "binary_lexer.h"
#include "container.h"
#include "document.h"
#include "dxfile.h"
#include "text_lexer.h"

namespace xfile {
namespace {

// Maps a type keyword to the primitive it is laid out as. The three string keywords all become
// String. Any other token, such as a template name, gives None.
Prim PrimOf(Tok t) {
  switch (t) {
    case Tok::Word: return Prim::Word;
    case Tok::Dword: return Prim::Dword;
    case Tok::Float: return Prim::Float;
    case Tok::Double: return Prim::Double;
    case Tok::Char: return Prim::Char;
    case Tok::Uchar: return Prim::Uchar;
    case Tok::Sword: return Prim::Sword;
    case Tok::Sdword: return Prim::Sdword;
    case Tok::Lpstr:
    case Tok::Unicode:
    case Tok::Cstring: return Prim::String;
    default: return Prim::None;
  }
}

// Text writes numbers as words, so a name may lex as a number; its text is the name.
bool IsNameLike(const Token& t) { return t.kind == Tok::Name || t.kind == Tok::Integer || t.kind == Tok::Real; }

// Clamps at UINT64_MAX instead of wrapping, so a product of huge array sizes still compares as too
// large. For example, 2^40 * 2^40 gives UINT64_MAX.
uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// A recursive-descent parser with one token of lookahead over either lexer. Besides peek_, it
// keeps a cursor into the binary list currently being drawn from (listKind_, list_, listLeft_ and
// listDoubles_). Values come from that list until it is empty, and only then is a new token read.
// A data object that leaves values in the list is refused.
class Parser {
 public:
  Parser(Lexer& lexer, Document& doc) : lexer_(lexer), doc_(doc) {}

  HRESULT File(bool templatesOnly);

 private:
  // Reads at most one token ahead. Repeated calls return the same token until Take or Accept
  // consumes it.
  const Token& Peek() {
    if (!peeked_) {
      peek_ = lexer_.Next();
      peeked_ = true;
    }
    return peek_;
  }
  // The token stays valid until the next Peek or Take.
  const Token& Take() {
    Peek();
    peeked_ = false;
    return peek_;
  }
  // Consumes the peeked token only when it has the wanted kind. Otherwise the token stays peeked
  // for the next check.
  bool Accept(Tok kind) {
    if (Peek().kind != kind) return false;
    peeked_ = false;
    return true;
  }

  HRESULT TemplateDefinition();
  HRESULT TemplateMember(Template& t);
  HRESULT Restrictions(Template& t);

  HRESULT DataObject(std::string_view templateName, int depth, std::unique_ptr<DataNode>* out);
  HRESULT Reference(Child* child);
  HRESULT Struct(const Template& t, DataNode& node, bool recordOffsets);
  HRESULT MemberValues(const Member& m, uint64_t count, DataNode& node);
  HRESULT FlatValues(const Prim* prims, size_t primCount, uint32_t bytes, uint64_t count, DataNode& node);
  uint64_t IntegerRecordsFromList(const Template& t, uint64_t count, DataNode& node);
  size_t PlainNumbers(Prim p, uint64_t left, uint8_t* out);
  HRESULT Value(Prim p, uint8_t* out);

  HRESULT NextInteger(int64_t* value);
  HRESULT NextReal(double* value);
  HRESULT NextFloat(float* value) {
    // The common case of binary files: the next value of a list of 4-byte floats.
    if (listLeft_ != 0 && listKind_ == Tok::FloatList && !listDoubles_) {
      std::memcpy(value, list_, 4);
      list_ += 4;
      --listLeft_;
      return DXFILE_OK;
    }
    double v = 0;
    const HRESULT hr = NextReal(&v);
    *value = static_cast<float>(v);
    return hr;
  }
  HRESULT NextString(std::string_view* value);
  HRESULT FillList();
  // Upper bound on the values still to come.
  uint64_t ValuesLeft() {
    // Each value needs at least one byte of input, so the bytes left bound the values still inside
    // the lexer. A peeked list counts as its whole length, and any other peeked token counts as
    // one.
    uint64_t left = lexer_.Remaining() + listLeft_;
    if (peeked_) left += peek_.kind == Tok::IntegerList || peek_.kind == Tok::FloatList ? peek_.count : 1;
    return left;
  }

  Lexer& lexer_;
  Document& doc_;
  Token peek_;
  bool peeked_ = false;
  // The binary list values are being taken from.
  Tok listKind_ = Tok::End;
  const uint8_t* list_ = nullptr;
  uint32_t listLeft_ = 0;
  bool listDoubles_ = false;
};

// The top level holds template definitions and data objects in any order, with stray separators
// ignored, until End. An Error token or any other token fails the whole parse.
HRESULT Parser::File(bool templatesOnly) {
  for (;;) {
    const Token t = Take();
    switch (t.kind) {
      case Tok::End: return DXFILE_OK;
      case Tok::Semicolon:
      case Tok::Comma: break;
      case Tok::Template:
        if (HRESULT hr = TemplateDefinition(); FAILED(hr)) return hr;
        break;
      case Tok::Name: {
        if (templatesOnly) return DXFILEERR_PARSEERROR;
        std::unique_ptr<DataNode> node;
        if (HRESULT hr = DataObject(t.text, 1, &node); FAILED(hr)) return hr;
        doc_.objects.push_back(std::move(node));
        break;
      }
      default: return DXFILEERR_PARSEERROR;
    }
  }
}

// template Name { <GUID> members [restrictions] }
HRESULT Parser::TemplateDefinition() {
  // Both the name and the GUID are required. The member loop stops at the closing brace or at an
  // opening bracket.
  const Token name = Take();
  if (name.kind != Tok::Name || !Accept(Tok::OBrace)) return DXFILEERR_PARSEERROR;
  const Token id = Take();
  if (id.kind != Tok::Guid) return DXFILEERR_PARSEERROR;
  Template t;
  t.name = std::string(name.text);
  t.id = id.guid;
  for (;;) {
    const Tok next = Peek().kind;
    if (next == Tok::CBrace) break;
    if (next == Tok::OBracket) {
      Take();
      if (HRESULT hr = Restrictions(t); FAILED(hr)) return hr;
      if (Peek().kind != Tok::CBrace) return DXFILEERR_PARSEERROR;
      break;
    }
    if (HRESULT hr = TemplateMember(t); FAILED(hr)) return hr;
  }
  // Consumes the closing brace that both ways out of the loop stop at.
  Take();
  // The layout is worked out once the member list is complete, before the template becomes
  // findable by later definitions.
  DetermineFlatLayout(t, doc_.templates);
  doc_.templates.Add(std::move(t));
  return DXFILE_OK;
}

// Parses one member line: optional array, type, name, dimensions and a semicolon. Along the way it
// keeps t.minValues (the fewest values one record of t consumes) and t.depth (how deeply
// template-typed members nest).
HRESULT Parser::TemplateMember(Template& t) {
  Member m;
  const bool isArray = Accept(Tok::Array);
  const Token type = Take();
  m.prim = PrimOf(type.kind);
  uint64_t elementValues = 1;
  if (m.prim == Prim::None) {
    if (type.kind != Tok::Name) return DXFILEERR_PARSEERROR;
    const int32_t index = doc_.templates.Find(type.text);
    if (index < 0) return DXFILEERR_NOTEMPLATE;
    const Template& inner = doc_.templates.At(static_cast<uint32_t>(index));
    // A member type must consume input: an array of empty records could run forever on nothing.
    if (inner.minValues == 0 || inner.depth >= kMaxTemplateDepth) return DXFILEERR_BADTYPE;
    m.type = static_cast<uint32_t>(index);
    elementValues = inner.minValues;
    if (inner.depth + 1 > t.depth) t.depth = inner.depth + 1;
  }
  const Token memberName = Take();
  if (memberName.kind != Tok::Name) return DXFILEERR_PARSEERROR;
  m.name = std::string(memberName.text);
  uint64_t fixedCount = 1;
  bool fixed = true;
  if (isArray) {
    while (Accept(Tok::OBracket)) {
      const Token size = Take();
      Dimension d;
      if (size.kind == Tok::Integer) {
        // Negative sizes and sizes above 32 bits are refused. fixedCount saturates, so
        // [65536][65536][65536] still compares correctly.
        if (size.integer < 0 || size.integer > UINT32_MAX) return DXFILEERR_BADARRAYSIZE;
        d.value = static_cast<uint32_t>(size.integer);
        fixedCount = SaturatingMul(fixedCount, d.value);
      } else if (size.kind == Tok::Name) {
        // The count comes from an earlier integer member of this template.
        int32_t found = -1;
        // The loop does not stop early, so if two members share the name, the later one is used.
        for (size_t i = 0; i < t.members.size(); ++i) {
          if (t.members[i].name == size.text) found = static_cast<int32_t>(i);
        }
        if (found < 0) return DXFILEERR_BADARRAYSIZE;
        Member& source = t.members[static_cast<size_t>(found)];
        // Only a plain integer member can give a count. It gets a slot the first time it is used,
        // with at most kMaxCountSlots per template. From then on d.value holds the slot number,
        // not a size.
        if (!IsIntegerPrim(source.prim) || !source.dims.empty()) return DXFILEERR_BADARRAYSIZE;
        if (source.countSlot < 0) {
          if (t.countSlots == kMaxCountSlots) return DXFILEERR_BADARRAYSIZE;
          source.countSlot = static_cast<int32_t>(t.countSlots++);
        }
        d.fromMember = true;
        d.value = static_cast<uint32_t>(source.countSlot);
        fixed = false;
      } else {
        return DXFILEERR_PARSEERROR;
      }
      if (!Accept(Tok::CBracket)) return DXFILEERR_PARSEERROR;
      m.dims.push_back(d);
    }
    if (m.dims.empty()) return DXFILEERR_PARSEERROR;
  }
  if (!Accept(Tok::Semicolon)) return DXFILEERR_PARSEERROR;
  // Only members of fixed size add to minValues. An array sized by another member may be empty, so
  // it adds nothing. An array [4] of a template whose minValues is 3 adds 12, and the total is
  // capped at UINT32_MAX.
  if (fixed) t.minValues = std::min<uint64_t>(t.minValues + SaturatingMul(fixedCount, elementValues), UINT32_MAX);
  t.members.push_back(std::move(m));
  return DXFILE_OK;
}

// [ ... ] or [ Name [<GUID>], ... ]; the opening bracket is taken.
HRESULT Parser::Restrictions(Template& t) {
  // Three dots make the template open. Otherwise the brackets hold a comma-separated list of
  // names, each optionally followed by a GUID that is accepted but not stored.
  if (Accept(Tok::Dot)) {
    if (!Accept(Tok::Dot) || !Accept(Tok::Dot) || !Accept(Tok::CBracket)) return DXFILEERR_PARSEERROR;
    t.restriction = Restriction::Open;
    return DXFILE_OK;
  }
  t.restriction = Restriction::Restricted;
  for (;;) {
    const Token name = Take();
    if (name.kind != Tok::Name) return DXFILEERR_PARSEERROR;
    t.allowed.emplace_back(name.text);
    Accept(Tok::Guid);
    if (Accept(Tok::CBracket)) return DXFILE_OK;
    if (!Accept(Tok::Comma)) return DXFILEERR_PARSEERROR;
  }
}

// Template-name [object-name] { [<GUID>] members children }; the template name is taken.
HRESULT Parser::DataObject(std::string_view templateName, int depth, std::unique_ptr<DataNode>* out) {
  // Nesting is limited by depth, so a deeply nested file cannot exhaust the stack.
  if (depth > kMaxObjectDepth) return DXFILEERR_PARSEERROR;
  const int32_t index = doc_.templates.Find(templateName);
  if (index < 0) return DXFILEERR_NOTEMPLATE;
  auto node = std::make_unique<DataNode>();
  node->templateIndex = static_cast<uint32_t>(index);
  // In text files the optional object name may lex as a number, so any name-like token is taken as
  // the name.
  if (IsNameLike(Peek())) node->name = std::string(Take().text);
  if (!Accept(Tok::OBrace)) return DXFILEERR_PARSEERROR;
  if (Peek().kind == Tok::Guid) node->id = Take().guid;
  const Template& t = doc_.templates.At(node->templateIndex);
  // Values are read before children. Offsets are recorded only at this level, which lets GetData
  // find each member later.
  if (HRESULT hr = Struct(t, *node, true); FAILED(hr)) return hr;
  if (listLeft_ != 0) return DXFILEERR_PARSEERROR;  // more values than the template has members
  for (;;) {
    const Token next = Take();
    if (next.kind == Tok::CBrace) break;
    // Separators between children are skipped. A name opens a nested object and a brace opens a
    // reference.
    if (next.kind == Tok::Semicolon || next.kind == Tok::Comma) continue;
    Child child;
    if (next.kind == Tok::Name) {
      if (HRESULT hr = DataObject(next.text, depth + 1, &child.node); FAILED(hr)) return hr;
    } else if (next.kind == Tok::OBrace) {
      if (HRESULT hr = Reference(&child); FAILED(hr)) return hr;
    } else {
      return DXFILEERR_PARSEERROR;
    }
    node->children.push_back(std::move(child));
  }
  *out = std::move(node);
  return DXFILE_OK;
}

// { name }, { <GUID> } or { name <GUID> }; the opening brace is taken.
HRESULT Parser::Reference(Child* child) {
  // The name and the GUID are both optional here, but the check below needs at least one of them.
  if (IsNameLike(Peek())) child->refName = std::string(Take().text);
  if (Peek().kind == Tok::Guid) {
    child->refId = Take().guid;
    child->refHasId = true;
  }
  if (child->refName.empty() && !child->refHasId) return DXFILEERR_BADDATAREFERENCE;
  return Accept(Tok::CBrace) ? DXFILE_OK : DXFILEERR_PARSEERROR;
}

// Lays out one record of t into node.data, in member order. The count member that a dimension
// names always comes earlier in the template, so its slot in counts is written before any
// dimension reads it.
HRESULT Parser::Struct(const Template& t, DataNode& node, bool recordOffsets) {
  uint32_t counts[kMaxCountSlots];
  if (recordOffsets) node.memberOffsets.reserve(t.members.size() + 1);
  for (const Member& m : t.members) {
    if (recordOffsets) node.memberOffsets.push_back(static_cast<uint32_t>(node.data.size()));
    uint64_t count = 1;
    // A dimension is either a literal size or a slot filled by an earlier member. A count member
    // read as 10 followed by a literal [3] gives a count of 30.
    for (const Dimension& d : m.dims) count = SaturatingMul(count, d.fromMember ? counts[d.value] : d.value);
    if (!m.dims.empty()) {
      // Never allocate what the rest of the input cannot fill.
      const uint64_t perElement = m.prim == Prim::None ? doc_.templates.At(m.type).minValues : 1;
      // Each element of a template type needs at least that type's minValues values. A count of
      // 1,000,000 with 8 bytes of input left is therefore refused before any room is made.
      if (SaturatingMul(count, perElement) > ValuesLeft()) return DXFILEERR_BADARRAYSIZE;
    }
    const size_t before = node.data.size();
    if (HRESULT hr = MemberValues(m, count, node); FAILED(hr)) return hr;
    if (m.countSlot >= 0) {
      uint32_t value = 0;
      // The count is read back from the bytes the member just wrote, keeping only as many bytes as
      // the member's primitive has.
      std::memcpy(&value, node.data.data() + before, std::min<size_t>(PrimSize(m.prim), 4));
      if (PrimSize(m.prim) == 2) value &= 0xFFFF;
      if (PrimSize(m.prim) == 1) value &= 0xFF;
      counts[m.countSlot] = value;
    }
  }
  if (recordOffsets) node.memberOffsets.push_back(static_cast<uint32_t>(node.data.size()));
  return DXFILE_OK;
}

// Appends the raw bytes of a value. For a pointer, the pointer itself is stored, which is how
// STRING members are laid out.
template <typename T>
void Append(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Reads one value of primitive p into out. Integer kinds keep only their low PrimSize bytes,
// little-endian, so 300 stored as a 1-byte kind becomes 44. The bytes are written even when the
// read failed, and callers stop on the returned error.
HRESULT Parser::Value(Prim p, uint8_t* out) {
  switch (p) {
    case Prim::Float: {
      float v = 0;
      const HRESULT hr = NextFloat(&v);
      std::memcpy(out, &v, 4);
      return hr;
    }
    case Prim::Double: {
      double v = 0;
      const HRESULT hr = NextReal(&v);
      std::memcpy(out, &v, 8);
      return hr;
    }
    default: {
      int64_t v = 0;
      const HRESULT hr = NextInteger(&v);
      const uint64_t bits = static_cast<uint64_t>(v);
      for (size_t b = 0; b < PrimSize(p); ++b) out[b] = static_cast<uint8_t>(bits >> (8 * b));
      return hr;
    }
  }
}

// The common case of text files: a run of written-out numbers, taken from the
// lexer in batches and stored as 4-byte floats or DWORDs, at most `left` of
// them. Returns how many were stored (0 when the next value is anything else,
// for the value-by-value way), SIZE_MAX for a number with a fraction where an
// integer belongs.
size_t Parser::PlainNumbers(Prim p, uint64_t left, uint8_t* out) {
  // Runs only when nothing is pending. Otherwise a half-used binary list or a peeked token would
  // be skipped over.
  if (listLeft_ != 0 || peeked_) return 0;
  constexpr size_t kBatch = 64;
  double numbers[kBatch];
  bool integral[kBatch];
  const size_t n = lexer_.NextPlainNumbers(numbers, integral, static_cast<size_t>(std::min<uint64_t>(left, kBatch)));
  for (size_t i = 0; i < n; ++i, out += 4) {
    if (p == Prim::Float) {
      const float v = static_cast<float>(numbers[i]);
      std::memcpy(out, &v, 4);
    } else {
      if (!integral[i]) return SIZE_MAX;
      // An integral number is truncated to 64 bits and its low four bytes are kept, so -1 is
      // stored as FF FF FF FF.
      const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(numbers[i]));
      for (size_t b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(bits >> (8 * b));
    }
  }
  return n;
}

// `count` records of numbers only: the room is made once, then filled value by value.
HRESULT Parser::FlatValues(const Prim* prims, size_t primCount, uint32_t bytes, uint64_t count, DataNode& node) {
  // All 4-byte floats, or all DWORDs: whole runs of a binary list are copied at once.
  bool uniform = true;
  for (size_t k = 1; k < primCount; ++k) uniform = uniform && prims[k] == prims[0];
  // Only FLOAT and DWORD map directly onto binary lists, because both take 4 bytes in the layout.
  const Tok listFor = prims[0] == Prim::Float ? Tok::FloatList : prims[0] == Prim::Dword ? Tok::IntegerList : Tok::End;
  const bool fromList = uniform && listFor != Tok::End && listKind_ == listFor && !listDoubles_;
  // For a record of three floats with a count of 100, the list must still hold 300 values for this
  // single copy to be used.
  if (fromList && listLeft_ >= count * primCount) {
    // The common case of binary files: the list holds every value, which is
    // appended straight from it rather than into room cleared beforehand.
    const size_t size = static_cast<size_t>(count * primCount) * 4;
    node.data.insert(node.data.end(), list_, list_ + size);
    list_ += size;
    listLeft_ -= static_cast<uint32_t>(count * primCount);
    return DXFILE_OK;
  }
  const size_t at = node.data.size();
  // Room for the whole run is made up front, and each path below writes into it in place.
  node.data.resize(at + count * bytes);
  uint8_t* out = node.data.data() + at;
  if (uniform && listFor != Tok::End) {
    uint64_t left = count * primCount;
    while (left != 0) {
      // The values may cross from one list into the next, or from lists into plain text numbers.
      // Each source is used while it has values before the next one is tried.
      if (listLeft_ != 0 && listKind_ == listFor && !listDoubles_) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(listLeft_, left));
        std::memcpy(out, list_, size_t{n} * 4);
        list_ += size_t{n} * 4;
        listLeft_ -= n;
        out += size_t{n} * 4;
        left -= n;
      } else if (size_t n = PlainNumbers(prims[0], left, out); n != 0) {
        if (n == SIZE_MAX) return DXFILEERR_PARSEERROR;
        out += n * 4;
        left -= n;
      } else {
        // Anything else, such as a separator or a single number token, goes through Value, which
        // fetches new lists through FillList as needed.
        if (HRESULT hr = Value(prims[0], out); FAILED(hr)) return hr;
        out += 4;
        --left;
      }
    }
    return DXFILE_OK;
  }
  // Mixed primitives are read value by value, in layout order.
  for (uint64_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < primCount; ++k) {
      if (HRESULT hr = Value(prims[k], out); FAILED(hr)) return hr;
      out += PrimSize(prims[k]);
    }
  }
  return DXFILE_OK;
}

// Values one record of integers takes at `p`, at most `left`; UINT64_MAX
// when the record does not fit.
uint64_t IntegerRecordValues(const Template& t, const uint8_t* p, uint64_t left) {
  uint32_t counts[kMaxCountSlots];
  uint64_t values = 0;
  for (const Member& m : t.members) {
    uint64_t n = 1;
    for (const Dimension& d : m.dims) n = SaturatingMul(n, d.fromMember ? counts[d.value] : d.value);
    // values never exceeds left, so left - values cannot wrap. With 4 values left and 2 already
    // used, a count of 3 gives 3 > 2 and the record does not fit. The same check makes sure a
    // count member's 4 bytes lie inside the list.
    if (n > left - values) return UINT64_MAX;
    // Count members are single values (arrays never give a count).
    if (m.countSlot >= 0) std::memcpy(&counts[m.countSlot], p + 4 * values, 4);
    values += n;
  }
  return values;
}

// The common case of binary files for records such as faces (a count, then
// that many indices): the records that lie whole in the current integer
// list are appended straight from it, since their laid-out bytes are the
// list's bytes. Returns how many records it took, at most `count`.
uint64_t Parser::IntegerRecordsFromList(const Template& t, uint64_t count, DataNode& node) {
  // When the template is not marked integerRecord or no integer list has values, it returns 0.
  // MemberValues then parses one record value by value.
  if (!t.integerRecord || listKind_ != Tok::IntegerList || listLeft_ == 0) return 0;
  uint64_t used = 0, taken = 0;
  // Stops at the first record that crosses the list's end. That record then goes through Struct,
  // which uses the rest of the list and reads on from the next token.
  while (taken < count) {
    const uint64_t values = IntegerRecordValues(t, list_ + 4 * used, listLeft_ - used);
    if (values == UINT64_MAX) break;
    used += values;
    ++taken;
  }
  const size_t size = static_cast<size_t>(used) * 4;
  node.data.insert(node.data.end(), list_, list_ + size);
  list_ += size;
  listLeft_ -= static_cast<uint32_t>(used);
  return taken;
}

HRESULT Parser::MemberValues(const Member& m, uint64_t count, DataNode& node) {
  // Primitive members other than strings are read through FlatValues.
  if (m.prim != Prim::None && m.prim != Prim::String) {
    return FlatValues(&m.prim, 1, static_cast<uint32_t>(PrimSize(m.prim)), count, node);
  }
  if (m.prim == Prim::None) {
    const Template& inner = doc_.templates.At(m.type);
    // A flat template's record is a fixed run of numbers, so it is handled like an array of
    // primitives.
    if (inner.flat) return FlatValues(inner.flatPrims.data(), inner.flatPrims.size(), inner.flatBytes, count, node);
    // Fast copies of whole records from the list alternate with single records parsed value by
    // value, until count records are done.
    for (uint64_t i = 0; i < count;) {
      i += IntegerRecordsFromList(inner, count - i, node);
      if (i == count) break;
      // A record that is not whole in one integer list: value by value.
      if (HRESULT hr = Struct(inner, node, false); FAILED(hr)) return hr;
      ++i;
    }
    return DXFILE_OK;
  }
  const size_t size = PrimSize(m.prim);
  // Room is reserved only for arrays. Struct has already checked their count against the input
  // left, so the reservation stays bounded.
  if (count > 1) node.data.reserve(node.data.size() + count * size);
  for (uint64_t i = 0; i < count; ++i) {
    switch (m.prim) {
      case Prim::Float:
      case Prim::Double: {
        double v = 0;
        if (HRESULT hr = NextReal(&v); FAILED(hr)) return hr;
        if (m.prim == Prim::Float) {
          Append(node.data, static_cast<float>(v));
        } else {
          Append(node.data, v);
        }
        break;
      }
      // Each string is copied into its own null-terminated buffer owned by node.strings. The
      // record holds a pointer to that buffer, so the buffer lives exactly as long as the node.
      case Prim::String: {
        std::string_view text;
        if (HRESULT hr = NextString(&text); FAILED(hr)) return hr;
        auto copy = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(copy.get(), text.data(), text.size());
        copy[text.size()] = '\0';
        Append(node.data, static_cast<const char*>(copy.get()));
        node.strings.push_back(std::move(copy));
        break;
      }
      default: {
        int64_t v = 0;
        if (HRESULT hr = NextInteger(&v); FAILED(hr)) return hr;
        const uint64_t bits = static_cast<uint64_t>(v);
        const size_t at = node.data.size();
        node.data.resize(at + size);
        for (size_t b = 0; b < size; ++b) node.data[at + b] = static_cast<uint8_t>(bits >> (8 * b));
        break;
      }
    }
  }
  return DXFILE_OK;
}

// Moves on to the next list or single value, skipping separators.
HRESULT Parser::FillList() {
  // The lexer skips separators only when no token is pending. A peeked separator is dealt with by
  // the loop.
  if (!peeked_) lexer_.SkipSeparators();
  for (;;) {
    const Tok kind = Peek().kind;
    if (kind == Tok::Semicolon || kind == Tok::Comma) {
      Take();
      continue;
    }
    if (kind == Tok::IntegerList || kind == Tok::FloatList) {
      const Token& t = Take();
      listKind_ = t.kind;
      list_ = t.list;
      listLeft_ = t.count;
      listDoubles_ = t.doubles;
      // Empty lists are passed over. On success, either a list has values or the peeked token is a
      // single number.
      if (listLeft_ == 0) continue;
      return DXFILE_OK;
    }
    // A single number is left peeked, for the caller to Take.
    return kind == Tok::Integer || kind == Tok::Real ? DXFILE_OK : DXFILEERR_PARSEERROR;
  }
}

// Sources are tried in this order: a plain text number straight from the lexer, the current binary
// list, a new list, and then a single Integer token. A number with a fraction fails, and so does a
// value from a float list.
HRESULT Parser::NextInteger(int64_t* value) {
  if (listLeft_ == 0 && !peeked_) {
    lexer_.SkipSeparators();
    double number = 0;
    bool integral = false;
    if (lexer_.NextPlainNumber(&number, &integral)) {
      *value = static_cast<int64_t>(number);
      return integral ? DXFILE_OK : DXFILEERR_PARSEERROR;
    }
  }
  if (listLeft_ == 0) {
    if (HRESULT hr = FillList(); FAILED(hr)) return hr;
    if (listLeft_ == 0) {
      const Token& t = Take();
      if (t.kind != Tok::Integer) return DXFILEERR_PARSEERROR;
      *value = t.integer;
      return DXFILE_OK;
    }
  }
  if (listKind_ != Tok::IntegerList) return DXFILEERR_PARSEERROR;
  uint32_t v;
  std::memcpy(&v, list_, 4);
  list_ += 4;
  --listLeft_;
  *value = v;
  return DXFILE_OK;
}

// Uses the same order of sources as NextInteger. Integers from any source are widened. List floats
// are 4 or 8 bytes each, depending on listDoubles_.
HRESULT Parser::NextReal(double* value) {
  if (listLeft_ == 0 && !peeked_) {
    lexer_.SkipSeparators();
    bool integral = false;
    if (lexer_.NextPlainNumber(value, &integral)) return DXFILE_OK;
  }
  if (listLeft_ == 0) {
    if (HRESULT hr = FillList(); FAILED(hr)) return hr;
    if (listLeft_ == 0) {
      const Token& t = Take();
      *value = t.kind == Tok::Real ? t.real : static_cast<double>(t.integer);
      return DXFILE_OK;
    }
  }
  if (listKind_ == Tok::IntegerList) {
    uint32_t v;
    std::memcpy(&v, list_, 4);
    list_ += 4;
    *value = v;
  } else if (listDoubles_) {
    std::memcpy(value, list_, 8);
    list_ += 8;
  } else {
    float f;
    std::memcpy(&f, list_, 4);
    list_ += 4;
    *value = f;
  }
  --listLeft_;
  return DXFILE_OK;
}

HRESULT Parser::NextString(std::string_view* value) {
  // A string cannot be read while a binary list still has values. Separators before the string are
  // skipped.
  if (listLeft_ != 0) return DXFILEERR_PARSEERROR;
  while (Peek().kind == Tok::Semicolon || Peek().kind == Tok::Comma) Take();
  const Token t = Take();
  if (t.kind != Tok::String) return DXFILEERR_PARSEERROR;
  *value = t.text;
  return DXFILE_OK;
}

// A depth-first search that checks a node before its children, in file order. An empty name or a
// missing GUID matches anything, so a reference with only a GUID is matched by GUID alone.
// Reference children are not followed.
const DataNode* FindIn(const DataNode& node, const Child& ref) {
  const bool nameMatches = ref.refName.empty() || node.name == ref.refName;
  const bool idMatches = !ref.refHasId || std::memcmp(&node.id, &ref.refId, sizeof(GUID)) == 0;
  if (nameMatches && idMatches) return &node;
  for (const Child& c : node.children) {
    if (c.node) {
      if (const DataNode* found = FindIn(*c.node, ref)) return found;
    }
  }
  return nullptr;
}

}  // namespace

// The lexer reads from body, which may own the inflated bytes, so everything kept must be copied
// into doc before body goes out of scope. Both lexers are built, but only the one matching the
// encoding is used. Allocation failures, including vector length errors, become E_OUTOFMEMORY, and
// doc keeps whatever was added before the failure.
HRESULT ParseFile(const uint8_t* bytes, size_t size, bool templatesOnly, Document* doc) {
  try {
    FileBody body;
    if (HRESULT hr = OpenBody(bytes, size, &body); FAILED(hr)) return hr;
    TextLexer text(body.data, body.size);
    BinaryLexer binary(body.data, body.size, body.doubles);
    Lexer& lexer = body.encoding == Encoding::Text ? static_cast<Lexer&>(text) : static_cast<Lexer&>(binary);
    Parser parser(lexer, *doc);
    return parser.File(templatesOnly);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
}

// Top-level objects are searched in file order, and the first match in any tree wins.
const DataNode* ResolveReference(const Document& doc, const Child& ref) {
  for (const auto& object : doc.objects) {
    if (const DataNode* found = FindIn(*object, ref)) return found;
  }
  return nullptr;
}

}  // namespace xfile
