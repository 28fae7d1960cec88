// The parsed contents of one X file: its templates and a tree of data objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "templates.h"

namespace xfile {

struct DataNode;

// A child of a data object: an object of its own, or a reference by name and/or GUID.
struct Child {
  std::unique_ptr<DataNode> node;
  std::string refName;
  GUID refId{};
  bool refHasId = false;
};

struct DataNode {
  uint32_t templateIndex = 0;
  std::string name;
  GUID id{};
  std::vector<uint8_t> data;              // the members, laid out
  std::vector<uint32_t> memberOffsets;    // start of each member in `data`, then its end
  std::vector<std::unique_ptr<char[]>> strings;  // what the STRING members point to
  std::vector<Child> children;
};

struct Document {
  TemplateRegistry templates;
  std::vector<std::unique_ptr<DataNode>> objects;  // top level, in file order
};

// Data objects nest at most this deep; deeper files are refused.
constexpr int kMaxObjectDepth = 128;

// Parses an X file held in memory. Template definitions go into `doc->templates`
// (which starts with the registered ones); data objects into `doc->objects`,
// refused when `templatesOnly`. Errors are DXFILEERR_ codes or E_OUTOFMEMORY.
HRESULT ParseFile(const uint8_t* bytes, size_t size, bool templatesOnly, Document* doc);

// The object a reference names, searched through the whole document; null when none.
const DataNode* ResolveReference(const Document& doc, const Child& ref);

}  // namespace xfile
