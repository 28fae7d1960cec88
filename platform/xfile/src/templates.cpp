/*
 * Decides whether a template's instances can be read as one fixed run of primitives, and keeps
 * templates in a growing list with a name index. DetermineFlatLayout copies the flatPrims of each
 * template-typed member, so those templates must already be laid out in the registry.
 */
#include "templates.h"

#include <algorithm>

namespace xfile {

void DetermineFlatLayout(Template& t, const TemplateRegistry& registry) {
  // Set before any early return below, so it holds even when the template is not flat; an empty
  // member list gives false.
  t.integerRecord = !t.members.empty() && std::all_of(t.members.begin(), t.members.end(), [](const Member& m) {
    return m.prim == Prim::Dword || m.prim == Prim::Sdword;
  });
  constexpr size_t kMaxFlatValues = 256;
  std::vector<Prim> prims;
  for (const Member& m : t.members) {
    uint64_t count = 1;
    for (const Dimension& d : m.dims) {
      if (d.fromMember) return;
      count *= d.value;
      // A member such as FLOAT m[4][4] gives count 16; any product over 256 returns early and
      // leaves flat unset.
      if (count > kMaxFlatValues) return;
    }
    if (m.prim == Prim::String || m.countSlot >= 0) return;
    for (uint64_t i = 0; i < count; ++i) {
      if (m.prim != Prim::None) {
        prims.push_back(m.prim);
      } else {
        const Template& inner = registry.At(m.type);
        if (!inner.flat) return;
        prims.insert(prims.end(), inner.flatPrims.begin(), inner.flatPrims.end());
      }
      if (prims.size() > kMaxFlatValues) return;
    }
  }
  if (prims.empty()) return;
  t.flat = true;
  t.flatBytes = 0;
  for (Prim p : prims) t.flatBytes += static_cast<uint32_t>(PrimSize(p));
  t.flatPrims = std::move(prims);
}

int32_t TemplateRegistry::Find(std::string_view name) const {
  const auto it = byName_.find(std::string(name));
  return it == byName_.end() ? -1 : static_cast<int32_t>(it->second);
}

void TemplateRegistry::Add(Template&& t) {
  const uint32_t index = static_cast<uint32_t>(templates_.size());
  // A repeated name points the index at the new entry, while the earlier template stays in the
  // list, so indices already held still reach it.
  byName_[t.name] = index;
  templates_.push_back(std::move(t));
}

}  // namespace xfile
