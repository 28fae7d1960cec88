// The X-file parser's interfaces: a parser object that registers templates and
// opens files, an enumerator of the top-level data objects, data objects with
// their members laid out as plain little-endian records, and references to
// other data objects.
//
// Member layout handed out by IDirectXFileData::GetData: the members in
// template order, no padding; WORD/SWORD 2 bytes, DWORD/SDWORD/FLOAT 4, DOUBLE 8,
// CHAR/UCHAR/BYTE 1, a STRING a pointer to a NUL-terminated copy owned by the
// object; arrays element after element; members of a template type nested in
// place. The data stays valid while any object of the same file is held.
#pragma once

#include "win_types.h"

using DXFILEFORMAT = DWORD;
constexpr DXFILEFORMAT DXFILEFORMAT_BINARY = 0;
constexpr DXFILEFORMAT DXFILEFORMAT_TEXT = 1;
constexpr DXFILEFORMAT DXFILEFORMAT_COMPRESSED = 2;

using DXFILELOADOPTIONS = DWORD;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMFILE = 0x00;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMRESOURCE = 0x01;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMMEMORY = 0x02;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMSTREAM = 0x04;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMURL = 0x08;

// The source of DXFILELOAD_FROMMEMORY.
struct DXFILELOADMEMORY {
  LPVOID lpMemory;
  DWORD dSize;
};

#define MAKE_DXFILEHRESULT(code) MAKE_HRESULT(1, 0x876, code)
constexpr HRESULT DXFILE_OK = 0;
constexpr HRESULT DXFILEERR_BADOBJECT = MAKE_DXFILEHRESULT(850);
constexpr HRESULT DXFILEERR_BADVALUE = MAKE_DXFILEHRESULT(851);
constexpr HRESULT DXFILEERR_BADTYPE = MAKE_DXFILEHRESULT(852);
constexpr HRESULT DXFILEERR_BADSTREAMHANDLE = MAKE_DXFILEHRESULT(853);
constexpr HRESULT DXFILEERR_BADALLOC = MAKE_DXFILEHRESULT(854);
constexpr HRESULT DXFILEERR_NOTFOUND = MAKE_DXFILEHRESULT(855);
constexpr HRESULT DXFILEERR_NOTDONEYET = MAKE_DXFILEHRESULT(856);
constexpr HRESULT DXFILEERR_FILENOTFOUND = MAKE_DXFILEHRESULT(857);
constexpr HRESULT DXFILEERR_RESOURCENOTFOUND = MAKE_DXFILEHRESULT(858);
constexpr HRESULT DXFILEERR_URLNOTFOUND = MAKE_DXFILEHRESULT(859);
constexpr HRESULT DXFILEERR_BADRESOURCE = MAKE_DXFILEHRESULT(860);
constexpr HRESULT DXFILEERR_BADFILETYPE = MAKE_DXFILEHRESULT(861);
constexpr HRESULT DXFILEERR_BADFILEVERSION = MAKE_DXFILEHRESULT(862);
constexpr HRESULT DXFILEERR_BADFILEFLOATSIZE = MAKE_DXFILEHRESULT(863);
constexpr HRESULT DXFILEERR_BADFILECOMPRESSIONTYPE = MAKE_DXFILEHRESULT(864);
constexpr HRESULT DXFILEERR_BADFILE = MAKE_DXFILEHRESULT(865);
constexpr HRESULT DXFILEERR_PARSEERROR = MAKE_DXFILEHRESULT(866);
constexpr HRESULT DXFILEERR_NOTEMPLATE = MAKE_DXFILEHRESULT(867);
constexpr HRESULT DXFILEERR_BADARRAYSIZE = MAKE_DXFILEHRESULT(868);
constexpr HRESULT DXFILEERR_BADDATAREFERENCE = MAKE_DXFILEHRESULT(869);
constexpr HRESULT DXFILEERR_INTERNALERROR = MAKE_DXFILEHRESULT(870);
constexpr HRESULT DXFILEERR_NOMOREOBJECTS = MAKE_DXFILEHRESULT(871);
constexpr HRESULT DXFILEERR_BADINTRINSICS = MAKE_DXFILEHRESULT(872);
constexpr HRESULT DXFILEERR_NOMORESTREAMHANDLES = MAKE_DXFILEHRESULT(873);
constexpr HRESULT DXFILEERR_NOMOREDATA = MAKE_DXFILEHRESULT(874);
constexpr HRESULT DXFILEERR_BADCACHEFILE = MAKE_DXFILEHRESULT(875);
constexpr HRESULT DXFILEERR_NOINTERNET = MAKE_DXFILEHRESULT(876);

// {3D82AB40-62DA-11CF-AB39-0020AF71E433}
inline constexpr IID IID_IDirectXFile = {0x3D82AB40, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
// {3D82AB41-62DA-11CF-AB39-0020AF71E433}
inline constexpr IID IID_IDirectXFileEnumObject = {0x3D82AB41, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
// {3D82AB42-62DA-11CF-AB39-0020AF71E433}
inline constexpr IID IID_IDirectXFileSaveObject = {0x3D82AB42, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
// {3D82AB43-62DA-11CF-AB39-0020AF71E433}
inline constexpr IID IID_IDirectXFileObject = {0x3D82AB43, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
// {3D82AB44-62DA-11CF-AB39-0020AF71E433}
inline constexpr IID IID_IDirectXFileData = {0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
// {3D82AB45-62DA-11CF-AB39-0020AF71E433}
inline constexpr IID IID_IDirectXFileDataReference = {0x3D82AB45, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
// {3D82AB46-62DA-11CF-AB39-0020AF71E433}
inline constexpr IID IID_IDirectXFileBinary = {0x3D82AB46, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};

struct IDirectXFileEnumObject;
struct IDirectXFileSaveObject;
struct IDirectXFileData;

struct IDirectXFile : IUnknown {
  // pvSource: a file name (DXFILELOAD_FROMFILE) or a DXFILELOADMEMORY (DXFILELOAD_FROMMEMORY).
  virtual HRESULT CreateEnumObject(LPVOID pvSource, DXFILELOADOPTIONS dwLoadOptions,
                                   IDirectXFileEnumObject** ppEnumObj) = 0;
  virtual HRESULT CreateSaveObject(LPCSTR szFileName, DXFILEFORMAT dwFileFormat,
                                   IDirectXFileSaveObject** ppSaveObj) = 0;
  // A complete X file (header included) holding only template definitions.
  virtual HRESULT RegisterTemplates(LPVOID pvData, DWORD cbSize) = 0;

 protected:
  ~IDirectXFile() = default;
};

struct IDirectXFileEnumObject : IUnknown {
  virtual HRESULT GetNextDataObject(IDirectXFileData** ppDataObj) = 0;
  virtual HRESULT GetDataObjectById(REFGUID rguid, IDirectXFileData** ppDataObj) = 0;
  virtual HRESULT GetDataObjectByName(LPCSTR szName, IDirectXFileData** ppDataObj) = 0;

 protected:
  ~IDirectXFileEnumObject() = default;
};

struct IDirectXFileObject : IUnknown {
  // With a null buffer *pdwBufLen receives the size the name needs, terminator included.
  virtual HRESULT GetName(LPSTR pstrNameBuf, LPDWORD pdwBufLen) = 0;
  virtual HRESULT GetId(GUID* pGuid) = 0;

 protected:
  ~IDirectXFileObject() = default;
};

struct IDirectXFileData : IDirectXFileObject {
  // szMember null: the whole object's data; else the named member's.
  virtual HRESULT GetData(LPCSTR szMember, DWORD* pcbSize, void** ppvData) = 0;
  virtual HRESULT GetType(const GUID** ppguid) = 0;
  virtual HRESULT GetNextObject(IDirectXFileObject** ppChildObj) = 0;
  virtual HRESULT AddDataObject(IDirectXFileData* pDataObj) = 0;
  virtual HRESULT AddDataReference(LPCSTR szRef, const GUID* pguidRef) = 0;
  virtual HRESULT AddBinaryObject(LPCSTR szName, const GUID* pguid, LPCSTR szMimeType, LPVOID pvData,
                                  DWORD cbSize) = 0;

 protected:
  ~IDirectXFileData() = default;
};

struct IDirectXFileDataReference : IDirectXFileObject {
  virtual HRESULT Resolve(IDirectXFileData** ppDataObj) = 0;

 protected:
  ~IDirectXFileDataReference() = default;
};

using LPDIRECTXFILE = IDirectXFile*;
using LPDIRECTXFILEENUMOBJECT = IDirectXFileEnumObject*;
using LPDIRECTXFILEOBJECT = IDirectXFileObject*;
using LPDIRECTXFILEDATA = IDirectXFileData*;
using LPDIRECTXFILEDATAREFERENCE = IDirectXFileDataReference*;

// The module's one export. Programs normally reach it by name through
// GetProcAddress(GetModuleHandleA("xfile.dll"), "DirectXFileCreate").
HRESULT DirectXFileCreate(IDirectXFile** lplpDirectXFile);
using DirectXFileCreateFunction = HRESULT (*)(IDirectXFile**);
