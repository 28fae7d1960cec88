// The parser's COM objects: the parser itself, the enumerator, data objects
// and references. Every object made from one file shares that file's parsed
// Document, so the data handed out stays valid while any of them is held.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document.h"
#include "dxfile.h"

namespace xfile {
namespace {

using DocumentRef = std::shared_ptr<const Document>;

// Reference counting shared by every object here.
template <typename Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    // The count starts at 1 for the creator, and the object deletes itself when the last reference
    // is released.
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;
  // Hands out this object under any of the listed interface IDs and adds a reference for the
  // caller. Every listed ID gets the same pointer, cast to the one Interface the class derives
  // from. If nothing matches, the out pointer is cleared.
  HRESULT Answer(REFIID riid, void** object, std::initializer_list<const IID*> ids) {
    if (object == nullptr) return E_POINTER;
    for (const IID* id : ids) {
      if (IsEqualIID(riid, *id)) {
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Follows the two-call pattern. With a null buffer it only reports the size needed, including the
// terminating null. With a buffer that is too small it fails without writing anything. For the
// name "Mesh", the needed length is 5.
HRESULT CopyName(const std::string& name, LPSTR buffer, LPDWORD length) {
  if (length == nullptr) return DXFILEERR_BADVALUE;
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr) {
    *length = needed;
    return DXFILE_OK;
  }
  if (*length < needed) return DXFILEERR_BADVALUE;
  std::memcpy(buffer, name.c_str(), needed);
  *length = needed;
  return DXFILE_OK;
}

// Wraps one DataNode of the shared Document. Holding doc_ keeps node_, its bytes and its strings
// alive. Children are handed out one at a time through nextChild_.
class DataObject final : public RefCounted<IDirectXFileData> {
 public:
  DataObject(DocumentRef doc, const DataNode* node) : doc_(std::move(doc)), node_(node) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(riid, object, {&IID_IUnknown, &IID_IDirectXFileObject, &IID_IDirectXFileData});
  }
  HRESULT GetName(LPSTR buffer, LPDWORD length) override { return CopyName(node_->name, buffer, length); }
  HRESULT GetId(GUID* id) override {
    if (id == nullptr) return DXFILEERR_BADVALUE;
    *id = node_->id;
    return DXFILE_OK;
  }
  HRESULT GetData(LPCSTR member, DWORD* size, void** data) override;
  HRESULT GetType(const GUID** type) override {
    if (type == nullptr) return DXFILEERR_BADVALUE;
    *type = &doc_->templates.At(node_->templateIndex).id;
    return DXFILE_OK;
  }
  HRESULT GetNextObject(IDirectXFileObject** child) override;
  // Building files to save is not supported.
  HRESULT AddDataObject(IDirectXFileData*) override { return E_NOTIMPL; }
  HRESULT AddDataReference(LPCSTR, const GUID*) override { return E_NOTIMPL; }
  HRESULT AddBinaryObject(LPCSTR, const GUID*, LPCSTR, LPVOID, DWORD) override { return E_NOTIMPL; }

 private:
  DocumentRef doc_;
  const DataNode* node_;
  size_t nextChild_ = 0;
};

class ReferenceObject final : public RefCounted<IDirectXFileDataReference> {
 public:
  ReferenceObject(DocumentRef doc, const Child* ref) : doc_(std::move(doc)), ref_(ref) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(riid, object, {&IID_IUnknown, &IID_IDirectXFileObject, &IID_IDirectXFileDataReference});
  }
  HRESULT GetName(LPSTR buffer, LPDWORD length) override { return CopyName(ref_->refName, buffer, length); }
  HRESULT GetId(GUID* id) override {
    if (id == nullptr) return DXFILEERR_BADVALUE;
    *id = ref_->refHasId ? ref_->refId : GUID{};
    return DXFILE_OK;
  }
  HRESULT Resolve(IDirectXFileData** object) override {
    if (object == nullptr) return DXFILEERR_BADVALUE;
    // The search is run again on every call, and each success returns a new DataObject with its
    // own child cursor.
    const DataNode* target = ResolveReference(*doc_, *ref_);
    if (target == nullptr) return DXFILEERR_NOTFOUND;
    auto* made = new (std::nothrow) DataObject(doc_, target);
    if (made == nullptr) return E_OUTOFMEMORY;
    *object = made;
    return DXFILE_OK;
  }

 private:
  DocumentRef doc_;
  const Child* ref_;
};

HRESULT DataObject::GetData(LPCSTR member, DWORD* size, void** data) {
  if (size == nullptr || data == nullptr) return DXFILEERR_BADVALUE;
  const std::vector<uint8_t>& bytes = node_->data;
  // A null member name asks for the whole laid-out record. The pointer refers to the node's own
  // bytes, which stay valid while any object of this file is held.
  if (member == nullptr) {
    *size = static_cast<DWORD>(bytes.size());
    *data = const_cast<uint8_t*>(bytes.data());
    return DXFILE_OK;
  }
  const Template& t = doc_->templates.At(node_->templateIndex);
  // Members are matched by exact name, in template order. memberOffsets holds one more entry than
  // there are members, so i + 1 is a valid end. For offsets {0, 4, 16}, the second member gives
  // size 12, starting at byte 4.
  for (size_t i = 0; i < t.members.size(); ++i) {
    if (t.members[i].name == member) {
      const uint32_t begin = node_->memberOffsets[i];
      *size = node_->memberOffsets[i + 1] - begin;
      *data = const_cast<uint8_t*>(bytes.data()) + begin;
      return DXFILE_OK;
    }
  }
  return DXFILEERR_BADDATAREFERENCE;
}

HRESULT DataObject::GetNextObject(IDirectXFileObject** child) {
  if (child == nullptr) return DXFILEERR_BADVALUE;
  // The cursor only moves forward. Once it is past the last child, every further call reports no
  // more objects.
  if (nextChild_ >= node_->children.size()) return DXFILEERR_NOMOREOBJECTS;
  const Child& c = node_->children[nextChild_];
  IDirectXFileObject* made = nullptr;
  // A child with its own node is an embedded object. Any other child is a reference, kept by name
  // and/or GUID.
  if (c.node) {
    made = new (std::nothrow) DataObject(doc_, c.node.get());
  } else {
    made = new (std::nothrow) ReferenceObject(doc_, &c);
  }
  if (made == nullptr) return E_OUTOFMEMORY;
  // The cursor advances only after the allocation succeeded, so after an out-of-memory failure the
  // same child is offered again.
  ++nextChild_;
  *child = made;
  return DXFILE_OK;
}

// Enumerates the top-level objects of one parsed file. next_ only moves forward. The lookups by
// GUID and by name ignore next_, scan only the top-level objects and return the first match.
class EnumObject final : public RefCounted<IDirectXFileEnumObject> {
 public:
  explicit EnumObject(DocumentRef doc) : doc_(std::move(doc)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(riid, object, {&IID_IUnknown, &IID_IDirectXFileEnumObject});
  }
  HRESULT GetNextDataObject(IDirectXFileData** object) override {
    if (object == nullptr) return DXFILEERR_BADVALUE;
    if (next_ >= doc_->objects.size()) return DXFILEERR_NOMOREOBJECTS;
    return Hand(doc_->objects[next_++].get(), object);
  }
  HRESULT GetDataObjectById(REFGUID id, IDirectXFileData** object) override {
    if (object == nullptr) return DXFILEERR_BADVALUE;
    for (const auto& node : doc_->objects) {
      if (IsEqualGUID(node->id, id)) return Hand(node.get(), object);
    }
    return DXFILEERR_NOTFOUND;
  }
  HRESULT GetDataObjectByName(LPCSTR name, IDirectXFileData** object) override {
    if (object == nullptr || name == nullptr) return DXFILEERR_BADVALUE;
    for (const auto& node : doc_->objects) {
      if (node->name == name) return Hand(node.get(), object);
    }
    return DXFILEERR_NOTFOUND;
  }

 private:
  HRESULT Hand(const DataNode* node, IDirectXFileData** object) {
    auto* made = new (std::nothrow) DataObject(doc_, node);
    if (made == nullptr) return E_OUTOFMEMORY;
    *object = made;
    return DXFILE_OK;
  }

  DocumentRef doc_;
  size_t next_ = 0;
};

// Reads in 64 KiB chunks until fread returns zero, then checks ferror to tell a read error apart
// from end of file. A failure to grow the vector becomes E_OUTOFMEMORY. The file is closed on
// every path that follows a successful fopen.
HRESULT ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return DXFILEERR_FILENOTFOUND;
  HRESULT hr = DXFILE_OK;
  try {
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    if (std::ferror(f)) hr = DXFILEERR_BADFILE;
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  std::fclose(f);
  return hr;
}

// Holds the templates registered so far. Each enum object's document starts from a copy of them,
// so later registrations do not change documents already parsed.
class FileObject final : public RefCounted<IDirectXFile> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(riid, object, {&IID_IUnknown, &IID_IDirectXFile});
  }
  HRESULT CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, IDirectXFileEnumObject** out) override;
  HRESULT CreateSaveObject(LPCSTR, DXFILEFORMAT, IDirectXFileSaveObject**) override { return E_NOTIMPL; }
  HRESULT RegisterTemplates(LPVOID data, DWORD size) override;

 private:
  TemplateRegistry templates_;
};

HRESULT FileObject::CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, IDirectXFileEnumObject** out) {
  if (out == nullptr || source == nullptr) return DXFILEERR_BADVALUE;
  std::vector<uint8_t> fileBytes;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  // The low four bits select the kind of source, and the other bits are not looked at here.
  switch (options & 0xF) {
    case DXFILELOAD_FROMFILE: {
      // fileBytes lives only until this function returns, so whatever the document keeps must be
      // copied out of it during ParseFile.
      if (HRESULT hr = ReadWholeFile(static_cast<const char*>(source), &fileBytes); FAILED(hr)) return hr;
      bytes = fileBytes.data();
      size = fileBytes.size();
      break;
    }
    case DXFILELOAD_FROMMEMORY: {
      const auto* memory = static_cast<const DXFILELOADMEMORY*>(source);
      // An empty block may have a null pointer. OpenBody then refuses it as a bad file type.
      if (memory->lpMemory == nullptr && memory->dSize != 0) return DXFILEERR_BADVALUE;
      bytes = static_cast<const uint8_t*>(memory->lpMemory);
      size = memory->dSize;
      break;
    }
    default:
      return DXFILEERR_BADVALUE;  // resources, streams and URLs do not exist here
  }
  std::shared_ptr<Document> doc;
  try {
    doc = std::make_shared<Document>();
    doc->templates = templates_;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The parse starts from a copy of the registered templates. Templates defined in the file
  // therefore stay with this document and never reach templates_.
  if (HRESULT hr = ParseFile(bytes, size, false, doc.get()); FAILED(hr)) return hr;
  auto* made = new (std::nothrow) EnumObject(std::move(doc));
  if (made == nullptr) return E_OUTOFMEMORY;
  *out = made;
  return DXFILE_OK;
}

HRESULT FileObject::RegisterTemplates(LPVOID data, DWORD size) {
  if (data == nullptr) return DXFILEERR_BADVALUE;
  // Parse into a copy, so that a block that fails leaves the registry as it was.
  Document scratch;
  try {
    scratch.templates = templates_;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // With templatesOnly set, a data object anywhere in the block fails the whole registration.
  if (HRESULT hr = ParseFile(static_cast<const uint8_t*>(data), size, true, &scratch); FAILED(hr)) return hr;
  templates_ = std::move(scratch.templates);
  return DXFILE_OK;
}

}  // namespace
}  // namespace xfile

// Creates a parser object with an empty template registry. The caller owns the single reference it
// starts with.
HRESULT DirectXFileCreate(IDirectXFile** file) {
  if (file == nullptr) return DXFILEERR_BADVALUE;
  auto* made = new (std::nothrow) xfile::FileObject();
  if (made == nullptr) return E_OUTOFMEMORY;
  *file = made;
  return DXFILE_OK;
}
