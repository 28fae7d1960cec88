#include "templates.h"

namespace xfile {

size_t PrimSize(Prim p) {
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

int32_t TemplateRegistry::Find(std::string_view name) const {
  const auto it = byName_.find(std::string(name));
  return it == byName_.end() ? -1 : static_cast<int32_t>(it->second);
}

void TemplateRegistry::Add(Template&& t) {
  const uint32_t index = static_cast<uint32_t>(templates_.size());
  byName_[t.name] = index;
  templates_.push_back(std::move(t));
}

}  // namespace xfile
