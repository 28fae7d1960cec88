/*
 * Helpers that reach the X file parser through the loaded module's exported creation function,
 * then register template text with it or open an enumerator over an in-memory file. A test first
 * gets an IDirectXFile from CreateParser and passes that pointer to Register and OpenMemory.
 * kTemplates is a text-format template set whose "xof 0303txt 0032" header fits what Encode
 * expects.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_ptr.h"
#include "dxfile.h"
#include "win_module.h"
#include "xfile_encoding.h"

namespace xfile_test {

// The parser reached the way programs reach it: by module and export name.
inline ComPtr<IDirectXFile> CreateParser() {
  // GetModuleHandleA only finds a module already loaded in the process; it does not load one.
  HMODULE module = GetModuleHandleA("xfile.dll");
  // EXPECT rather than ASSERT lets the test go on, and on failure an empty ComPtr is returned.
  EXPECT_NE(module, nullptr);
  auto create = reinterpret_cast<DirectXFileCreateFunction>(GetProcAddress(module, "DirectXFileCreate"));
  EXPECT_NE(create, nullptr);
  ComPtr<IDirectXFile> file;
  if (create != nullptr) {
    EXPECT_EQ(create(file.ReleaseAndGetAddressOf()), DXFILE_OK);
  }
  return file;
}

inline HRESULT Register(IDirectXFile* file, const std::string& text) {
  // The interface takes a non-const buffer, hence the const_cast; the size is narrowed to DWORD.
  return file->RegisterTemplates(const_cast<char*>(text.data()), static_cast<DWORD>(text.size()));
}

inline HRESULT OpenMemory(IDirectXFile* file, const std::vector<uint8_t>& bytes, ComPtr<IDirectXFileEnumObject>* out) {
  DXFILELOADMEMORY memory{const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size())};
  // ReleaseAndGetAddressOf drops any enumerator already held in *out before the new one is
  // written.
  return file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, out->ReleaseAndGetAddressOf());
}

// A few templates in the shape of the standard ones, with every kind of member.
inline const std::string kTemplates = R"(xof 0303txt 0032
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433> DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [ ... ] }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433> FLOAT power; [ ... ] }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [ ... ] }
template Mixed { <11111111-2222-3333-4455-66778899AABB> WORD w; SWORD s; UCHAR c; DOUBLE d; array float m[2][3]; }
)";

}  // namespace xfile_test
