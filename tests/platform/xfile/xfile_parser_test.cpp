// The parser over well-formed files: the same content in text, binary (32- and
// 64-bit floats) and compressed form must give the same objects and data.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "comma_locale.h"
#include "xfile_test_util.h"

namespace xfile_test {
namespace {

// Checks the X-file parser on well-formed input. kFile is encoded in each XEncoding, opened from
// memory and walked through its enumerator. At reads typed values out of the raw data blocks at
// byte offsets. NameOf and NextChildData wrap the two-call name query and the query from a child
// to its data interface. kFile holds a material with a GUID and a texture child, a frame tree
// whose mesh refers to that material by name and by GUID, and a top-level object of mixed member
// types. Further tests cover templates defined in a file or given as a binary block, binary face
// arrays cut into lists, long text number runs, the process locale and loading from a path.
const std::string kFile = R"(xof 0303txt 0032
// a comment
Material Red { <01234567-89AB-CDEF-0123-456789ABCDEF> 2.5;
  TextureFilename { "red map.png"; }
}
Frame Root {
  Frame Inner {
    Mesh Quad {
      4;
      0.0; 0.0; 0.0;, 1.5; 0.0; 0.0;, 1.5; -2.25; 0.0;, 0.0; 1e2; 0.5;;
      2;
      4; 0, 1, 2, 3;,
      3; 0, 2, 3;;
      { Red }
      { <01234567-89AB-CDEF-0123-456789ABCDEF> }
      Material { 7; }
    }
  }
}
Mixed { 65535; -2; 200; 0.125; 1; 2; 3; 4; 5; 6; }
)";

template <typename T>
T At(const void* data, size_t offset) {
  T v;
  // memcpy allows reads at unaligned offsets, such as the double at offset 5 in Mixed's data.
  std::memcpy(&v, static_cast<const uint8_t*>(data) + offset, sizeof(T));
  return v;
}

std::string NameOf(IDirectXFileObject* object) {
  DWORD size = 0;
  // The first call, with a null buffer, gets the size including the terminator. The second call
  // fills the buffer, and the resize drops the terminator. An unnamed object reports 1 and so
  // yields "".
  EXPECT_EQ(object->GetName(nullptr, &size), DXFILE_OK);
  std::string name(size, '\0');
  EXPECT_EQ(object->GetName(name.data(), &size), DXFILE_OK);
  name.resize(size - 1);
  return name;
}

ComPtr<IDirectXFileData> NextChildData(IDirectXFileData* parent) {
  ComPtr<IDirectXFileObject> child;
  EXPECT_EQ(parent->GetNextObject(child.ReleaseAndGetAddressOf()), DXFILE_OK);
  ComPtr<IDirectXFileData> data;
  if (child) {
    // A reference child fails this query, which leaves data null. Callers therefore assert on the
    // result.
    EXPECT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(data.ReleaseAndGetAddressOf())), S_OK);
  }
  return data;
}

class EveryEncoding : public ::testing::TestWithParam<XEncoding> {};

TEST_P(EveryEncoding, ObjectsDataChildrenAndReferences) {
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_TRUE(parser);
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  const std::vector<uint8_t> bytes = Encode(kFile, GetParam());
  ComPtr<IDirectXFileEnumObject> objects;
  ASSERT_EQ(OpenMemory(parser.Get(), bytes, &objects), DXFILE_OK);
  parser.Reset();  // the enumerator and its data do not depend on the parser object

  ComPtr<IDirectXFileData> material;
  ASSERT_EQ(objects->GetNextDataObject(material.ReleaseAndGetAddressOf()), DXFILE_OK);
  EXPECT_EQ(NameOf(material.Get()), "Red");
  GUID id{};
  ASSERT_EQ(material->GetId(&id), DXFILE_OK);
  // Data1 and the last byte of Data4 are the first and last parts of the GUID written for Red.
  EXPECT_EQ(id.Data1, 0x01234567u);
  EXPECT_EQ(id.Data4[7], 0xEF);
  ComPtr<IDirectXFileData> texture = NextChildData(material.Get());
  ASSERT_TRUE(texture);
  DWORD size = 0;
  void* data = nullptr;
  ASSERT_EQ(texture->GetData(nullptr, &size, &data), DXFILE_OK);
  // A string member is stored as a char pointer, so the data is exactly one pointer wide.
  ASSERT_EQ(size, sizeof(char*));
  EXPECT_STREQ(At<const char*>(data, 0), "red map.png");

  ComPtr<IDirectXFileData> root;
  ASSERT_EQ(objects->GetNextDataObject(root.ReleaseAndGetAddressOf()), DXFILE_OK);
  ComPtr<IDirectXFileData> inner = NextChildData(root.Get());
  ASSERT_TRUE(inner);
  EXPECT_EQ(NameOf(inner.Get()), "Inner");
  ComPtr<IDirectXFileData> mesh = NextChildData(inner.Get());
  ASSERT_TRUE(mesh);
  const GUID* type = nullptr;
  ASSERT_EQ(mesh->GetType(&type), DXFILE_OK);
  EXPECT_TRUE(IsEqualGUID(*type, IID_IDirectXFileData));  // Mesh shares its identifier with the interface

  ASSERT_EQ(mesh->GetData(nullptr, &size, &data), DXFILE_OK);
  // 4 + 4 vertices * 12 + 4 + (4 + 16) + (4 + 12)
  ASSERT_EQ(size, 4u + 48 + 4 + 20 + 16);
  EXPECT_EQ(At<uint32_t>(data, 0), 4u);
  // Vertex 2's y is at 4 + 24 + 4 and holds -2.25. Vertex 3's y, written as 1e2, must read as 100.
  EXPECT_EQ(At<float>(data, 4 + 12 * 2 + 4), -2.25f);
  EXPECT_EQ(At<float>(data, 4 + 12 * 3 + 4), 100.0f);
  // nFaces follows the 4-byte count and 48 bytes of vertices, so it sits at 52. Face 0 starts at
  // 56 with count 4, and its last index, at 56 + 16, is 3. Face 1 starts at 76 with count 3, and
  // its last index, at 88, is also 3.
  EXPECT_EQ(At<uint32_t>(data, 52), 2u);
  EXPECT_EQ(At<uint32_t>(data, 56), 4u);
  EXPECT_EQ(At<uint32_t>(data, 56 + 16), 3u);
  EXPECT_EQ(At<uint32_t>(data, 56 + 20 + 12), 3u);
  DWORD memberSize = 0;
  void* member = nullptr;
  ASSERT_EQ(mesh->GetData("nFaces", &memberSize, &member), DXFILE_OK);
  EXPECT_EQ(memberSize, 4u);
  // Looking up a named member returns a pointer into the same block as the whole data.
  EXPECT_EQ(static_cast<uint8_t*>(member) - static_cast<uint8_t*>(data), 52);
  EXPECT_EQ(mesh->GetData("noSuchMember", &memberSize, &member), DXFILEERR_BADDATAREFERENCE);

  // Two references (by name, by GUID) to the same material, then an object of its own.
  for (int i = 0; i < 2; ++i) {
    ComPtr<IDirectXFileObject> child;
    ASSERT_EQ(mesh->GetNextObject(child.ReleaseAndGetAddressOf()), DXFILE_OK);
    ComPtr<IDirectXFileData> notData;
    // A reference is not a data object; only the reference interface answers.
    EXPECT_EQ(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(notData.ReleaseAndGetAddressOf())), E_NOINTERFACE);
    ComPtr<IDirectXFileDataReference> ref;
    ASSERT_EQ(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(ref.ReleaseAndGetAddressOf())), S_OK);
    ComPtr<IDirectXFileData> resolved;
    ASSERT_EQ(ref->Resolve(resolved.ReleaseAndGetAddressOf()), DXFILE_OK);
    EXPECT_EQ(NameOf(resolved.Get()), "Red");
    ASSERT_EQ(resolved->GetData(nullptr, &size, &data), DXFILE_OK);
    // Both references resolve to Red, whose first value is 2.5.
    EXPECT_EQ(At<float>(data, 0), 2.5f);
  }
  ComPtr<IDirectXFileData> own = NextChildData(mesh.Get());
  ASSERT_TRUE(own);
  // The inline Material has no name, so its name is empty.
  EXPECT_EQ(NameOf(own.Get()), "");
  ComPtr<IDirectXFileObject> none;
  // After the two references and the inline object, the mesh has no children left.
  EXPECT_EQ(mesh->GetNextObject(none.ReleaseAndGetAddressOf()), DXFILEERR_NOMOREOBJECTS);

  ComPtr<IDirectXFileData> mixed;
  ASSERT_EQ(objects->GetNextDataObject(mixed.ReleaseAndGetAddressOf()), DXFILE_OK);
  ASSERT_EQ(mixed->GetData(nullptr, &size, &data), DXFILE_OK);
  // A WORD, a 16-bit signed value, a byte, a double and six floats are packed without padding, so
  // the double sits at offset 5 and the floats start at 13.
  ASSERT_EQ(size, 2u + 2 + 1 + 8 + 24);
  EXPECT_EQ(At<uint16_t>(data, 0), 65535);
  EXPECT_EQ(At<int16_t>(data, 2), -2);
  EXPECT_EQ(At<uint8_t>(data, 4), 200);
  EXPECT_EQ(At<double>(data, 5), 0.125);
  // The sixth float, at 13 + 20, holds 6.
  EXPECT_EQ(At<float>(data, 13 + 5 * 4), 6.0f);
  EXPECT_EQ(objects->GetNextDataObject(mixed.ReleaseAndGetAddressOf()), DXFILEERR_NOMOREOBJECTS);

  // Lookup of top-level objects by name and identifier.
  ComPtr<IDirectXFileData> found;
  EXPECT_EQ(objects->GetDataObjectByName("Root", found.ReleaseAndGetAddressOf()), DXFILE_OK);
  // id still holds Red's GUID, read earlier.
  EXPECT_EQ(objects->GetDataObjectById(id, found.ReleaseAndGetAddressOf()), DXFILE_OK);
  EXPECT_EQ(NameOf(found.Get()), "Red");
  // Quad is nested inside Root, so a lookup of top-level names does not find it.
  EXPECT_EQ(objects->GetDataObjectByName("Quad", found.ReleaseAndGetAddressOf()), DXFILEERR_NOTFOUND);

  // Data stays valid while an object of the file is held, even after the enumerator goes.
  objects.Reset();
  root.Reset();
  inner.Reset();
  // The texture was obtained from Red, and Red's data must still be readable.
  ASSERT_EQ(texture->GetData(nullptr, &size, &data), DXFILE_OK);
  EXPECT_STREQ(At<const char*>(data, 0), "red map.png");
}

INSTANTIATE_TEST_SUITE_P(Encodings, EveryEncoding,
                         ::testing::Values(XEncoding::Text, XEncoding::Binary, XEncoding::Binary64, XEncoding::TextZip,
                                           XEncoding::BinaryZip),
                         [](const auto& info) { return std::string(EncodingName(info.param)); });

TEST(XFileParser, TemplatesDefinedInTheFileAndBinaryTemplateBlocks) {
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_TRUE(parser);
  // A template block in binary form registers like the text one.
  const std::vector<uint8_t> block = Encode(kTemplates, XEncoding::Binary);
  // RegisterTemplates takes a non-const pointer.
  ASSERT_EQ(parser->RegisterTemplates(const_cast<uint8_t*>(block.data()), static_cast<DWORD>(block.size())), DXFILE_OK);
  // This file uses version 0302 and defines its own Pair template from two Vectors.
  const std::string file = R"(xof 0302txt 0032
template Pair { <AAAAAAAA-0000-0000-0000-000000000001> Vector a; Vector b; }
Pair { 1;2;3;;4;5;6;; }
)";
  ComPtr<IDirectXFileEnumObject> objects;
  ASSERT_EQ(OpenMemory(parser.Get(), std::vector<uint8_t>(file.begin(), file.end()), &objects), DXFILE_OK);
  ComPtr<IDirectXFileData> pair;
  ASSERT_EQ(objects->GetNextDataObject(pair.ReleaseAndGetAddressOf()), DXFILE_OK);
  DWORD size = 0;
  void* data = nullptr;
  // Member b is the second Vector, 12 bytes long; its z at offset 8 is 6.
  ASSERT_EQ(pair->GetData("b", &size, &data), DXFILE_OK);
  ASSERT_EQ(size, 12u);
  EXPECT_EQ(At<float>(data, 8), 6.0f);
  // A file's own templates stay with that file.
  ASSERT_EQ(Register(parser.Get(), "xof 0303txt 0032 template X { <AAAAAAAA-0000-0000-0000-000000000002> Pair p; }"),
            DXFILEERR_NOTEMPLATE);
}

// Binary files may cut the integers of a face array into lists anywhere, or
// give some as single integers: every cut gives the data the text gives.
TEST(XFileParser, BinaryFaceIntegersCutIntoListsAnywhere) {
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  // Three faces: a quad, a triangle and a face of no indices.
  const std::vector<uint32_t> faces = {3, 4, 0, 1, 2, 3, 3, 0, 2, 3, 0};
  const std::string text = "xof 0302txt 0032 Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 3; 4; 0,1,2,3;, 3; 0,2,3;, 0;;; }";
  // Returns the open result on failure; otherwise it copies the first object's data into `data`.
  auto open = [&](const std::vector<uint8_t>& file, std::vector<uint8_t>* data) {
    ComPtr<IDirectXFileEnumObject> objects;
    if (HRESULT hr = OpenMemory(parser.Get(), file, &objects); FAILED(hr)) return hr;
    ComPtr<IDirectXFileData> mesh;
    EXPECT_EQ(objects->GetNextDataObject(mesh.ReleaseAndGetAddressOf()), DXFILE_OK);
    DWORD size = 0;
    void* bytes = nullptr;
    EXPECT_EQ(mesh->GetData(nullptr, &size, &bytes), DXFILE_OK);
    data->assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    return DXFILE_OK;
  };
  // The mesh in binary with the face integers given as `pieces`; a piece of
  // one integer is a single integer token when `single` is set.
  auto binary = [](const std::vector<std::vector<uint32_t>>& pieces, bool single) {
    BinaryWriter w(false);
    w.Name("Mesh");
    w.Token(10);
    w.IntegerList({4});
    w.FloatList({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    for (const auto& piece : pieces) {
      if (piece.size() == 1 && single) {
        w.Integer(piece[0]);
      } else {
        w.IntegerList(piece);
      }
    }
    w.Token(11);
    // The 16-byte header declares a binary body with 32-bit floats.
    const std::string header = "xof 0302bin 0032";
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), w.bytes().begin(), w.bytes().end());
    return file;
  };
  std::vector<uint8_t> expected;
  ASSERT_EQ(open(std::vector<uint8_t>(text.begin(), text.end()), &expected), DXFILE_OK);
  // The text form gives a count, 48 bytes of vertices, the face count, 20 bytes for the quad, 16
  // for the triangle and 4 for the empty face.
  ASSERT_EQ(expected.size(), 4u + 48 + 4 + 20 + 16 + 4);

  // Bit i of `cuts` ends a piece after integer i.
  for (uint32_t cuts = 0; cuts < (1u << (faces.size() - 1)); ++cuts) {
    std::vector<std::vector<uint32_t>> pieces(1);
    for (size_t i = 0; i < faces.size(); ++i) {
      pieces.back().push_back(faces[i]);
      if (i + 1 < faces.size() && (cuts >> i & 1)) pieces.emplace_back();
    }
    for (bool single : {false, true}) {
      std::vector<uint8_t> data;
      ASSERT_EQ(open(binary(pieces, single), &data), DXFILE_OK) << "cuts " << cuts << " single " << single;
      EXPECT_EQ(data, expected) << "cuts " << cuts << " single " << single;
    }
  }

  // A list that holds more than the faces, or a face that claims more indices than there are, is refused.
  std::vector<uint32_t> longer = faces;
  longer.push_back(0);  // would read as a fourth face of no indices
  std::vector<uint8_t> data;
  // A trailing 0 beyond the three faces is refused rather than read as extra data.
  EXPECT_EQ(open(binary({longer}, false), &data), DXFILEERR_PARSEERROR);
  std::vector<uint32_t> claims = faces;
  // Element 6 is the triangle's index count. Setting it to 40 claims more indices than the list
  // holds, and the largest DWORD is tried as well.
  claims[6] = 40;
  EXPECT_TRUE(FAILED(open(binary({claims}, false), &data)));
  claims[6] = 0xFFFFFFFF;
  EXPECT_TRUE(FAILED(open(binary({claims}, false), &data)));
}

// Long runs of numbers in text, with values only the general number reader
// takes ("+7", "1e2", "12345678901234567890") at every few places, comments and
// line breaks between: every value arrives, and a wrong one is refused
// wherever it stands in the run.
TEST(XFileParser, LongTextNumberRunsWithOddlyWrittenValues) {
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  // 70 vertices give 210 coordinates, followed by 150 indices in one face.
  constexpr int kVertices = 70, kIndices = 150;
  // `bad` replaces value `badAt`, counting the coordinates, then the indices.
  auto file = [&](int badAt, const char* bad) {
    std::string text = "xof 0302txt 0032 Mesh { " + std::to_string(kVertices) + ";\n";
    for (int i = 0; i < kVertices * 3; ++i) {
      std::string value = std::to_string(i) + ".25";
      // Every seventh coordinate from 3 gets a plus sign. Every eleventh from 5 is written in
      // exponent form; for example, i = 5 gives "525e-2", which is 5.25.
      if (i % 7 == 3) value = "+" + value;
      if (i % 11 == 5) value = std::to_string(i) + "25e-2";
      if (i == badAt) value = bad;
      // Each coordinate ends with ';' and every third ends with ";," to close a vector. A line
      // comment follows every thirteenth coordinate.
      text += value + (i % 3 == 2 ? ";," : ";") + (i % 13 == 0 ? " // note\n" : " ");
    }
    // The vertex list is closed, then one face of 150 indices begins.
    text += ";\n1;\n" + std::to_string(kIndices) + ";\n";
    for (int i = 0; i < kIndices; ++i) {
      std::string value = std::to_string(i % kVertices);
      if (i % 9 == 4) value = "+" + value;
      if (kVertices * 3 + i == badAt) value = bad;
      text += value + (i + 1 < kIndices ? ", " : ";;");
      // A '#' line comment follows every seventeenth index.
      if (i % 17 == 0) text += "\n# note\n";
    }
    text += "; }";
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  ComPtr<IDirectXFileEnumObject> objects;
  ASSERT_EQ(OpenMemory(parser.Get(), file(-1, ""), &objects), DXFILE_OK);
  ComPtr<IDirectXFileData> mesh;
  ASSERT_EQ(objects->GetNextDataObject(mesh.ReleaseAndGetAddressOf()), DXFILE_OK);
  DWORD size = 0;
  void* data = nullptr;
  ASSERT_EQ(mesh->GetData(nullptr, &size, &data), DXFILE_OK);
  // The data holds 4 + 840 vertex bytes, the face count, the index count and 600 index bytes.
  ASSERT_EQ(size, 4u + kVertices * 12 + 4 + 4 + kIndices * 4);
  for (int i = 0; i < kVertices * 3; ++i) EXPECT_EQ(At<float>(data, 4 + 4 * i), i + 0.25f) << i;
  // Indices start after the vertices and the two counts, at 4 + 840 + 8.
  for (int i = 0; i < kIndices; ++i) EXPECT_EQ(At<uint32_t>(data, 4 + kVertices * 12 + 8 + 4 * i), uint32_t(i % kVertices)) << i;

  // Bad values are placed at the first coordinate, on both sides of 64 in each run, at coordinate
  // 150 and at the last index.
  for (int at : {0, 63, 64, 65, 150, kVertices * 3 + 63, kVertices * 3 + 64, kVertices * 3 + 149}) {
    const bool index = at >= kVertices * 3;
    // In coordinates an opening brace is tried; in indices a float is tried, since it is wrong
    // only there.
    for (const char* bad : {"x", "\"1\"", index ? "2.5" : "{"}) {
      EXPECT_EQ(OpenMemory(parser.Get(), file(at, bad), &objects), DXFILEERR_PARSEERROR) << at << " " << bad;
    }
  }
}

TEST(XFileParser, NumbersIgnoreTheProcessLocale) {
  // The name is copied because a later setlocale call may overwrite the returned string.
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  const std::string restore = saved ? saved : "C";
  if (!test_support::UseCommaDecimalLocale()) {
    std::setlocale(LC_NUMERIC, restore.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed and localedef could not make one";
  }
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  const std::string file = "xof 0303txt 0032 Vector { 1.5; -0.25; 3e-1; }";
  ComPtr<IDirectXFileEnumObject> objects;
  const HRESULT hr = OpenMemory(parser.Get(), std::vector<uint8_t>(file.begin(), file.end()), &objects);
  // The locale is restored before any assertion can return early from the test.
  std::setlocale(LC_NUMERIC, restore.c_str());
  ASSERT_EQ(hr, DXFILE_OK);
  ComPtr<IDirectXFileData> v;
  ASSERT_EQ(objects->GetNextDataObject(v.ReleaseAndGetAddressOf()), DXFILE_OK);
  DWORD size = 0;
  void* data = nullptr;
  ASSERT_EQ(v->GetData(nullptr, &size, &data), DXFILE_OK);
  EXPECT_EQ(At<float>(data, 0), 1.5f);
  EXPECT_EQ(At<float>(data, 4), -0.25f);
  // "3e-1" must give the same float as 0.3f.
  EXPECT_EQ(At<float>(data, 8), 0.3f);
}

TEST(XFileParser, LoadsFromAFile) {
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  const std::string path = ::testing::TempDir() + "xfile_parser_test.x";
  {
    const std::vector<uint8_t> bytes = Encode(kFile, XEncoding::BinaryZip);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ComPtr<IDirectXFileEnumObject> objects;
  ASSERT_EQ(parser->CreateEnumObject(const_cast<char*>(path.c_str()), DXFILELOAD_FROMFILE, objects.ReleaseAndGetAddressOf()),
            DXFILE_OK);
  ComPtr<IDirectXFileData> first;
  EXPECT_EQ(objects->GetNextDataObject(first.ReleaseAndGetAddressOf()), DXFILE_OK);
  // Removing the file after the first object is read checks that a missing path gives
  // DXFILEERR_FILENOTFOUND.
  std::remove(path.c_str());
  EXPECT_EQ(parser->CreateEnumObject(const_cast<char*>(path.c_str()), DXFILELOAD_FROMFILE, objects.ReleaseAndGetAddressOf()),
            DXFILEERR_FILENOTFOUND);
}

}  // namespace
}  // namespace xfile_test
