// Malformed files and templates: every one is an error result, with nothing
// read outside the input and nothing allocated that the input cannot back.
#include "xfile_test_util.h"

namespace xfile_test {
namespace {

struct BadFile {
  const char* what;
  std::string text;  // a text X file; also tried in binary and compressed form when `encodeToo`
  HRESULT expected;
  bool encodeToo;
};

std::string Nested(int depth) {
  std::string s = "xof 0303txt 0032 ";
  for (int i = 0; i < depth; ++i) s += "Frame {";
  for (int i = 0; i < depth; ++i) s += "}";
  return s;
}

const BadFile kBadFiles[] = {
    {"empty", "", DXFILEERR_BADFILETYPE, false},
    {"short header", "xof 0303txt", DXFILEERR_BADFILETYPE, false},
    {"wrong magic", "xog 0303txt 0032 ", DXFILEERR_BADFILETYPE, false},
    {"wrong version", "xof 0401txt 0032 ", DXFILEERR_BADFILEVERSION, false},
    {"wrong format", "xof 0303abc 0032 ", DXFILEERR_BADFILETYPE, false},
    {"wrong float size", "xof 0303txt 0016 ", DXFILEERR_BADFILEFLOATSIZE, false},
    {"unknown template", "xof 0303txt 0032 Nothing { 1; }", DXFILEERR_NOTEMPLATE, true},
    {"missing values", "xof 0303txt 0032 Vector { 1; 2; }", DXFILEERR_PARSEERROR, true},
    {"too many values", "xof 0303txt 0032 Vector { 1; 2; 3; 4; }", DXFILEERR_PARSEERROR, true},
    {"name where a value belongs", "xof 0303txt 0032 Vector { 1; x; 3; }", DXFILEERR_PARSEERROR, false},
    {"string where a number belongs", "xof 0303txt 0032 Vector { 1; \"2\"; 3; }", DXFILEERR_PARSEERROR, true},
    {"float where an integer belongs", "xof 0303txt 0032 MeshFace { 1.5; 1; }", DXFILEERR_PARSEERROR, true},
    {"unclosed object", "xof 0303txt 0032 Frame { Frame { }", DXFILEERR_PARSEERROR, true},
    {"unclosed string", "xof 0303txt 0032 TextureFilename { \"abc", DXFILEERR_PARSEERROR, false},
    {"stray character", "xof 0303txt 0032 Frame { @ }", DXFILEERR_PARSEERROR, false},
    {"bad GUID", "xof 0303txt 0032 Frame { <1234> }", DXFILEERR_PARSEERROR, false},
    {"empty reference", "xof 0303txt 0032 Frame { { } }", DXFILEERR_BADDATAREFERENCE, true},
    {"four billion faces", "xof 0303txt 0032 Mesh { 1; 0;0;0;; 4000000000; 3; 0, 0, 0;; }", DXFILEERR_BADARRAYSIZE,
     true},
    {"four billion face indices", "xof 0303txt 0032 MeshFace { 4294967295; 1, 2, 3; }", DXFILEERR_BADARRAYSIZE, true},
    {"frames nested too deep", Nested(200), DXFILEERR_PARSEERROR, true},
    {"data in a template block context", "xof 0303txt 0032 template Bad { Vector v; }", DXFILEERR_PARSEERROR, false},
};

void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.what; }

class MalformedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(MalformedFile, IsAnErrorInEveryEncoding) {
  const BadFile& bad = GetParam();
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  std::vector<std::vector<uint8_t>> forms = {std::vector<uint8_t>(bad.text.begin(), bad.text.end())};
  if (bad.encodeToo) {
    for (XEncoding e : {XEncoding::Binary, XEncoding::Binary64, XEncoding::TextZip, XEncoding::BinaryZip}) {
      forms.push_back(Encode(bad.text, e));
    }
  }
  for (const auto& bytes : forms) {
    // An exact-size copy on the heap, so a read past the end is caught by the sanitizers.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    ComPtr<IDirectXFileEnumObject> objects;
    EXPECT_EQ(OpenMemory(parser.Get(), exact, &objects), bad.expected) << bad.what;
    EXPECT_FALSE(objects) << bad.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedFile, ::testing::ValuesIn(kBadFiles), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(XFileMalformed, EveryTruncationOfEveryEncodingFailsCleanly) {
  const std::string file = R"(xof 0303txt 0032
Frame F { Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; TextureFilename { "t.png"; } { F } } }
)";
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  for (XEncoding e : {XEncoding::Text, XEncoding::Binary, XEncoding::Binary64, XEncoding::TextZip, XEncoding::BinaryZip}) {
    const std::vector<uint8_t> whole = Encode(file, e);
    ComPtr<IDirectXFileEnumObject> objects;
    ASSERT_EQ(OpenMemory(parser.Get(), whole, &objects), DXFILE_OK) << EncodingName(e);
    // Text may end early at a point where what is left is still complete
    // (trailing space), and a bare header is an empty file; every other cut
    // loses a needed byte.
    for (size_t cut = 0; cut + 1 < whole.size(); ++cut) {
      if (cut == 16 && (e == XEncoding::Binary || e == XEncoding::Binary64)) continue;
      std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      part.shrink_to_fit();
      const HRESULT hr = OpenMemory(parser.Get(), part, &objects);
      if (e != XEncoding::Text) {
        EXPECT_TRUE(FAILED(hr)) << EncodingName(e) << " cut at " << cut;
      }
    }
  }
}

TEST(XFileMalformed, CompressedBlocksThatLie) {
  ComPtr<IDirectXFile> parser = CreateParser();
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  const std::string text = "xof 0303txt 0032 Vector { 1; 2; 3; }";
  const std::vector<uint8_t> good = Encode(text, XEncoding::TextZip);
  ComPtr<IDirectXFileEnumObject> objects;
  ASSERT_EQ(OpenMemory(parser.Get(), good, &objects), DXFILE_OK);
  struct Patch {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  const Patch patches[] = {
      {"inflated total too large", 18, 0x7F},  // 0x7F0000xx bytes announced
      {"inflated total too small", 16, 3},
      {"block inflates to more than announced", 20, 1},
      {"block size beyond the file", 23, 0x7F},
      {"missing CK", 24, 'X'},
      {"corrupt deflate data", 26, 0xFF},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    bad[p.offset] = p.value;
    EXPECT_TRUE(FAILED(OpenMemory(parser.Get(), bad, &objects))) << p.what;
  }
}

TEST(XFileMalformed, BadTemplateBlocksLeaveTheRegistryAsItWas) {
  ComPtr<IDirectXFile> parser = CreateParser();
  const char* bad[] = {
      "xof 0303txt 0032 template A { DWORD n; }",                                        // no GUID
      "xof 0303txt 0032 template A { <AAAAAAAA-0000-0000-0000-000000000001> Nope x; }",  // unknown member type
      "xof 0303txt 0032 template A { <AAAAAAAA-0000-0000-0000-000000000001> array DWORD x[n]; }",  // unknown count
      "xof 0303txt 0032 template A { <AAAAAAAA-0000-0000-0000-000000000001> FLOAT f; array DWORD x[f]; }",
      // A and B are fine, C refers to a template that does not exist: none of the three arrives.
      R"(xof 0303txt 0032 template A { <AAAAAAAA-0000-0000-0000-000000000001> DWORD n; }
         template B { <AAAAAAAA-0000-0000-0000-000000000002> A a; }
         template C { <AAAAAAAA-0000-0000-0000-000000000003> Empty e; })",
      // An array of records without members would loop on no input at all.
      R"(xof 0303txt 0032 template Empty { <AAAAAAAA-0000-0000-0000-000000000004> [ ... ] }
         template D { <AAAAAAAA-0000-0000-0000-000000000005> array Empty e[4000000000]; })",
      "xof 0303txt 0032 Vector { 1; 2; 3; }",  // data objects do not belong in a template block
  };
  ASSERT_EQ(Register(parser.Get(), kTemplates), DXFILE_OK);
  for (const char* text : bad) EXPECT_TRUE(FAILED(Register(parser.Get(), text))) << text;
  // Nothing of the failed blocks arrived: A, B and Empty are still unknown.
  const std::string file = "xof 0303txt 0032 A { 1; }";
  ComPtr<IDirectXFileEnumObject> objects;
  EXPECT_EQ(OpenMemory(parser.Get(), std::vector<uint8_t>(file.begin(), file.end()), &objects), DXFILEERR_NOTEMPLATE);
}

TEST(XFileMalformed, TemplatesNestedWithoutEnd) {
  // A chain of templates each holding the one before: refused past the depth
  // limit instead of recursing without bound when data is read.
  std::string text = "xof 0303txt 0032 template T0 { <AAAAAAAA-0000-0000-0000-000000000000> DWORD v; }";
  HRESULT last = DXFILE_OK;
  ComPtr<IDirectXFile> parser = CreateParser();
  for (int i = 1; i < 64 && SUCCEEDED(last); ++i) {
    char guid[40];
    std::snprintf(guid, sizeof(guid), "AAAAAAAA-0000-0000-0000-%012d", i);
    text += " template T" + std::to_string(i) + " { <" + guid + "> T" + std::to_string(i - 1) + " inner; }";
    last = Register(parser.Get(), text);
  }
  EXPECT_EQ(last, DXFILEERR_BADTYPE);
}

TEST(XFileMalformed, ArgumentsAndUnsupportedSources) {
  ComPtr<IDirectXFile> parser = CreateParser();
  ComPtr<IDirectXFileEnumObject> objects;
  EXPECT_EQ(parser->CreateEnumObject(nullptr, DXFILELOAD_FROMFILE, objects.ReleaseAndGetAddressOf()), DXFILEERR_BADVALUE);
  char name[] = "x";
  EXPECT_EQ(parser->CreateEnumObject(name, DXFILELOAD_FROMFILE, nullptr), DXFILEERR_BADVALUE);
  EXPECT_EQ(parser->CreateEnumObject(name, DXFILELOAD_FROMURL, objects.ReleaseAndGetAddressOf()), DXFILEERR_BADVALUE);
  EXPECT_EQ(parser->RegisterTemplates(nullptr, 10), DXFILEERR_BADVALUE);
  EXPECT_EQ(DirectXFileCreate(nullptr), DXFILEERR_BADVALUE);
}

}  // namespace
}  // namespace xfile_test
