// Templates: the record types that data objects are instances of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win_types.h"

namespace xfile {

enum class Prim : uint8_t { None, Word, Dword, Float, Double, Char, Uchar, Sword, Sdword, String };

// Bytes a primitive member takes in the laid-out data.
constexpr size_t PrimSize(Prim p) {
  switch (p) {
    case Prim::Char:
    case Prim::Uchar: return 1;
    case Prim::Word:
    case Prim::Sword: return 2;
    case Prim::Dword:
    case Prim::Sdword:
    case Prim::Float: return 4;
    case Prim::Double: return 8;
    case Prim::String: return sizeof(char*);
    case Prim::None: return 0;
  }
  return 0;
}
inline bool IsIntegerPrim(Prim p) { return p != Prim::None && p != Prim::Float && p != Prim::Double && p != Prim::String; }

struct Dimension {
  bool fromMember = false;
  uint32_t value = 0;  // the count, or the count slot of an earlier member
};

struct Member {
  std::string name;
  Prim prim = Prim::None;
  uint32_t type = 0;              // template index when prim is None
  std::vector<Dimension> dims;    // empty: not an array
  int32_t countSlot = -1;         // >= 0: later array dimensions read this member's value
};

enum class Restriction : uint8_t { Closed, Open, Restricted };

struct Template {
  std::string name;
  GUID id{};
  std::vector<Member> members;
  Restriction restriction = Restriction::Closed;
  std::vector<std::string> allowed;  // children's template names when restricted
  uint32_t countSlots = 0;
  uint64_t minValues = 0;  // values an instance needs at the least (fixed members)
  uint32_t depth = 1;      // nesting of template-typed members, this one included
  // When every member is a number or a fixed array of numbers or of such
  // records: the primitives of one instance, in order, read in one loop.
  bool flat = false;
  std::vector<Prim> flatPrims;
  uint32_t flatBytes = 0;
  // When every member is a 4-byte integer or an array of them: an instance
  // is laid out as its values in file order, 4 bytes each, as a binary
  // integer list holds them.
  bool integerRecord = false;
};

// Works out `flat`, `flatPrims`, `flatBytes` and `integerRecord` of a template whose members are set.
void DetermineFlatLayout(Template& t, const class TemplateRegistry& registry);

// Limits that keep registered templates cheap to walk.
constexpr uint32_t kMaxTemplateDepth = 32;
constexpr uint32_t kMaxCountSlots = 16;

class TemplateRegistry {
 public:
  // Index of the template of that name, or -1.
  int32_t Find(std::string_view name) const;
  const Template& At(uint32_t index) const { return templates_[index]; }
  // Adds a template; one of the same name defined before is replaced for
  // everything that refers to it from now on.
  void Add(Template&& t);
  size_t size() const { return templates_.size(); }

 private:
  std::vector<Template> templates_;
  std::unordered_map<std::string, uint32_t> byName_;
};

}  // namespace xfile
