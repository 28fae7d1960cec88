// GxLoadMeshFromX over bad input: every malformed file is an error result that
// leaves no mesh, no buffer and no runtime object behind (the fixture checks
// the runtime's live objects after each test); a value that cannot be taken
// as it is, such as a colour that is not a number, is taken soundly.
#include <algorithm>
#include <limits>

#include "dxfile.h"
#include "gfx/mesh/xfile_templates.h"
#include "win_file.h"
#include "win_module.h"
#include "xfile_mesh_fixture.h"

namespace {

// One malformed file per row: a description that also becomes the test name, the file after its
// header, and the exact result the loader must return.
struct BadMesh {
  const char* what;
  const char* body;  // after "xof 0303txt 0032"
  // Compared exactly in both text and binary, so each encoding must give the same code; parser
  // codes such as the unresolved reference's are passed on unchanged instead of being folded into
  // E_FAIL.
  HRESULT expected;
};

// Worked cases: face 0,0,1 repeats a vertex and is dropped, leaving no faces; the representatives
// 1,2,2 send vertex 0 to 1 while 1 goes to 2, so 1 is not its own; FaceAdjacency needs three
// entries per face, 3 here, not 6; FVFData 258 asks for more than three values for three vertices,
// and eight FVFData sets plus MeshTextureCoords would make a ninth.
const BadMesh kBadMeshes[] = {
    {"no mesh at all", "Frame { }", E_FAIL},
    {"only an empty mesh", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0; ; }", E_FAIL},
    {"mesh without vertices", "Mesh { 0; ; 1; 3; 0,1,2;; }", E_FAIL},
    {"only degenerate triangles", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,0,1;; }", E_FAIL},
    {"index beyond the vertices", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }", E_FAIL},
    {"face of two indices", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2; 0,1;; }", E_FAIL},
    {"three materials, two given",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 3; 1; 0;; "
     "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
     E_FAIL},
    {"material index beyond the list",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 1;; "
     "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
     E_FAIL},
    {"unresolvable material reference",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }",
     static_cast<HRESULT>(0x88760357)},  // the parser's "not found", passed on
    {"texture coordinates for too few vertices",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }", E_FAIL},
    {"colour of a vertex that does not exist",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshVertexColors { 1; 3; 1;1;1;1;;; } }", E_FAIL},
    {"normal faces do not match the faces",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4; 0,0,0,0;; } }", E_FAIL},
    {"normal index beyond the normals",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3; 0,0,1;; } }", E_FAIL},
    {"duplication indices for too few vertices",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; VertexDuplicationIndices { 2; 2; 0,1;; } }",
     D3DERR_INVALIDCALL},
    {"representative that is not its own",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; VertexDuplicationIndices { 3; 3; 1,2,2;; } }",
     D3DERR_INVALIDCALL},
    {"representative beyond the vertices",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; VertexDuplicationIndices { 3; 3; 0,1,7;; } }", E_FAIL},
    {"adjacency of the wrong size",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; FaceAdjacency { 6; 0,0,0,0,0,0;; } }", D3DERR_INVALIDCALL},
    {"adjacency naming a face that does not exist",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; FaceAdjacency { 3; 0,5,0;; } }", E_FAIL},
    {"FVFData too small for its format",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; FVFData { 258; 3; 0,0,0;; } }", E_FAIL},
    {"FVFData with eight sets and texture coordinates",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; FVFData { 2048; 48; "
     "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0;; } "
     "MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; } }",
     D3DERR_INVALIDCALL},
    {"a good mesh, then a bad one",
     "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; } Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,9;; }", E_FAIL},
    {"unclosed mesh", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;", static_cast<HRESULT>(0x88760362)},
};

// Found by argument-dependent lookup, so gtest prints a failing case by its description rather
// than as the struct's raw bytes.
void PrintTo(const BadMesh& bad, std::ostream* os) { *os << bad.what; }

class BadXFile : public XFileMeshTest, public ::testing::WithParamInterface<BadMesh> {};

TEST_P(BadXFile, FailsAndLeavesNothingBehind) {
  const BadMesh& bad = GetParam();
  // The same body is tried in both encodings, so an error must be caught whether the numbers came
  // from text or from binary.
  for (XEncoding encoding : {XEncoding::Text, XEncoding::Binary}) {
    // The table holds only bodies; the text header is put in front here for every row alike.
    const Loaded l = Load(std::string("xof 0303txt 0032 ") + bad.body, encoding);
    EXPECT_EQ(l.hr, bad.expected) << xfile_test::EncodingName(encoding);
    // Besides the code, none of the three outputs may be set, since a failed load must hand
    // nothing back.
    EXPECT_FALSE(l.mesh);
    EXPECT_FALSE(l.adjacency);
    EXPECT_FALSE(l.materials);
  }
}

// gtest accepts only letters, digits and underscores in names, so every other character of the
// description becomes an underscore: "no mesh at all" gives no_mesh_at_all.
INSTANTIATE_TEST_SUITE_P(Table, BadXFile, ::testing::ValuesIn(kBadMeshes), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// A binary file can carry a colour channel that is not a number: it counts
// as 0 instead of going through an undefined conversion.
TEST_F(XFileMeshTest, NotANumberColourChannelCountsAsZero) {
  // Binary keeps each float as four raw bytes, which lets the red channel be overwritten below
  // after encoding.
  std::vector<uint8_t> bytes = xfile_test::Encode(R"(xof 0303txt 0032
Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3; 0,1,2;;
  MeshVertexColors { 1; 0; 0.125;0.75;0.25;0.5;;; } })",
                                                  XEncoding::Binary);
  // 0.125 is the only such value in the text, so its bytes mark the red channel; the other
  // channels give g 0.75, b 0.25 and a 0.5.
  const float marker = 0.125f, nan = std::numeric_limits<float>::quiet_NaN();
  uint8_t markerBytes[4];
  std::memcpy(markerBytes, &marker, 4);
  // Takes the first four bytes equal to 0.125f; the assertion stops the test if the encoder did
  // not write them.
  const auto at = std::search(bytes.begin(), bytes.end(), markerBytes, markerBytes + 4);
  ASSERT_NE(at, bytes.end());
  // Writes the NaN's bytes over the marker in place, after encoding, so the file holds a colour
  // the text could not produce.
  std::memcpy(&*at, &nan, 4);
  ComPtr<IGxMesh> mesh;
  // Must still load: a NaN channel is a value to convert, not a malformed file.
  ASSERT_EQ(GxLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), GX_MESH_MANAGED, device_.Get(),
                                    nullptr, nullptr, nullptr, mesh.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(ReadVertices(mesh.Get())[0].color, 0x8000BF40u);  // a 128, r 0 (not a number), g 191, b 64
}

// Argument checks come before the file is read, so "a.x" never has to exist; then the loader's
// dependence on the parser module is checked by removing and restoring it.
TEST_F(XFileMeshTest, ArgumentsAndTheParserModule) {
  ComPtr<IGxMesh> mesh;
  EXPECT_EQ(GxLoadMeshFromX(nullptr, 0, device_.Get(), nullptr, nullptr, nullptr, mesh.ReleaseAndGetAddressOf()),
            D3DERR_INVALIDCALL);
  // A null output mesh is refused even though every other output is also null.
  EXPECT_EQ(GxLoadMeshFromX("a.x", 0, device_.Get(), nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // A path that does not exist reaches the parser, whose own code is returned unchanged.
  EXPECT_EQ(GxLoadMeshFromX("/nonexistent/a.x", 0, device_.Get(), nullptr, nullptr, nullptr,
                            mesh.ReleaseAndGetAddressOf()),
            static_cast<HRESULT>(0x88760359));  // the parser's "file not found"

  // Without the module, or without its export, the error comes from the system's error code.
  KernelTestUnregisterModule("xfile.dll");
  // 0x80070000 with a system error code is the usual HRESULT form of a Win32 error.
  EXPECT_EQ(GxLoadMeshFromX("a.x", 0, device_.Get(), nullptr, nullptr, nullptr, mesh.ReleaseAndGetAddressOf()),
            static_cast<HRESULT>(0x80070000u | ERROR_MOD_NOT_FOUND));
  // Registered with no exports, the module is found but DirectXFileCreate is not.
  KernelRegisterModule("xfile.dll", nullptr, 0);
  EXPECT_EQ(GxLoadMeshFromX("a.x", 0, device_.Get(), nullptr, nullptr, nullptr, mesh.ReleaseAndGetAddressOf()),
            static_cast<HRESULT>(0x80070000u | ERROR_PROC_NOT_FOUND));
  // Registers the real DirectXFileCreate again so that later tests in the same process load
  // normally; this must come last.
  const DirectXFileCreateFunction create = &DirectXFileCreate;
  const ModuleExport exports[] = {{"DirectXFileCreate", reinterpret_cast<FARPROC>(create)}};
  KernelRegisterModule("xfile.dll", exports, 1);
  // After all these failed calls, the mesh pointer was never set.
  EXPECT_FALSE(mesh);
}

// Pins the built-in template blocks byte for byte, then shows that the parser accepts all three
// blocks in order: standard, skin, extra.
TEST(XFileTemplateBlocks, SizesAndTheParserAcceptsThem) {
  using namespace xfile_mesh;
  const std::vector<uint8_t>& standard = StandardTemplatesBinary();
  // A change to the binary block's size or header shows up here before any mesh test fails.
  ASSERT_EQ(standard.size(), 3278u);
  EXPECT_EQ(std::string(standard.begin(), standard.begin() + 16), "xof 0302bin 0064");
  const std::string& skin = SkinTemplatesText();
  const std::string& extra = ExtraTemplatesText();
  EXPECT_EQ(skin.size(), 1366u);
  EXPECT_EQ(extra.size(), 1175u);
  // The text blocks keep their exact spacing, so offsets and lengths stay as pinned.
  EXPECT_EQ(skin.substr(0, 35), "xof 0303txt 0032        template XS");
  EXPECT_NE(skin.find("             WORD nMaxSkinWeightsPerVertex;"), std::string::npos);
  // Twelve spaces before this one member line, thirteen before every other.
  EXPECT_NE(skin.find(";" + std::string(12, ' ') + "DWORD nWeights;"), std::string::npos);
  EXPECT_NE(skin.find("array float weights[nWeights];"), std::string::npos);
  // The extra block ends in a closing brace and one space.
  EXPECT_EQ(extra.substr(extra.size() - 2), "} ");

  IDirectXFile* parser = nullptr;
  ASSERT_EQ(DirectXFileCreate(&parser), DXFILE_OK);
  // RegisterTemplates takes a non-const pointer, hence the casts; the data is only read.
  EXPECT_EQ(parser->RegisterTemplates(const_cast<uint8_t*>(standard.data()), static_cast<DWORD>(standard.size())), DXFILE_OK);
  EXPECT_EQ(parser->RegisterTemplates(const_cast<char*>(skin.data()), static_cast<DWORD>(skin.size())), DXFILE_OK);
  EXPECT_EQ(parser->RegisterTemplates(const_cast<char*>(extra.data()), static_cast<DWORD>(extra.size())), DXFILE_OK);
  // Every one of the 35 standard templates arrived: a data object of the last one parses.
  const std::string file = "xof 0303txt 0032 RightHanded { 1; } PMInfo { 0;; 1; 2; 3; 0;; 0;; }";
  // The in-memory source is a pointer and a length; the string needs no terminator.
  DXFILELOADMEMORY memory{const_cast<char*>(file.data()), static_cast<DWORD>(file.size())};
  IDirectXFileEnumObject* objects = nullptr;
  EXPECT_EQ(parser->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, &objects), DXFILE_OK);
  // Released only if created, so a failed CreateEnumObject does not leave a null dereference
  // behind.
  if (objects != nullptr) objects->Release();
  parser->Release();
}

}  // namespace
