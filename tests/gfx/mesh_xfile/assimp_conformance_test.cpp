// Conformance against an independent reader: real X files that nobody here
// wrote (Debian's assimp-testmodels) loaded by GxLoadMeshFromX and by Assimp,
// comparing triangle and vertex counts, bounding boxes and the materials of
// the triangles. Skipped, with the reason, where Assimp or the models are
// missing.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "xfile_mesh_fixture.h"

#if KELVANE_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace {

constexpr const char* kModelDir = "/usr/share/assimp/models/X/";

struct Summary {
  size_t triangles = 0;
  size_t vertices = 0;
  size_t distinctVertices = 0;  // ours: vertices used by a face that differ in position, normal, texture or colour
  float lo[3] = {INFINITY, INFINITY, INFINITY};
  float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  std::map<std::string, size_t> trianglesByMaterial;  // material key -> triangles drawn with it
  std::set<std::string> textures;

  void Extend(const float p[3]) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::fmin(lo[k], p[k]);
      hi[k] = std::fmax(hi[k], p[k]);
    }
  }
  std::string Describe() const {
    std::ostringstream s;
    s << triangles << " triangles, " << vertices << " vertices (" << distinctVertices << " distinct), box (" << lo[0] << " " << lo[1] << " " << lo[2]
      << ")-(" << hi[0] << " " << hi[1] << " " << hi[2] << "), materials:";
    for (const auto& [key, count] : trianglesByMaterial) s << " [" << key << "]x" << count;
    return s.str();
  }
};

// Diffuse colour to two decimals, and the texture name: enough to tell the
// materials of these models apart, not so exact that float printing differs.
// Alpha stays out: the default material's is 0 here, 1 in Assimp.
std::string MaterialKey(float r, float g, float b, const std::string& texture) {
  char text[96];
  std::snprintf(text, sizeof(text), "%.2f %.2f %.2f", r, g, b);
  return std::string(text) + (texture.empty() ? "" : " " + texture);
}

// Assimp reads "\\" in a text string as one backslash; the X-file parser
// here keeps the string's bytes as they are. Compare them the same way.
std::string Unescaped(std::string name) {
  for (size_t at = name.find("\\\\"); at != std::string::npos; at = name.find("\\\\", at + 1)) name.erase(at, 1);
  return name;
}

class AssimpConformance : public XFileMeshTest, public ::testing::WithParamInterface<const char*> {
 protected:
  Summary Ours(const std::string& path) {
    Summary s;
    Loaded l;
    l.hr = GxLoadMeshFromX(path.c_str(), GX_MESH_MANAGED, device_.Get(), l.adjacency.ReleaseAndGetAddressOf(),
                           l.materials.ReleaseAndGetAddressOf(), &l.materialCount, l.mesh.ReleaseAndGetAddressOf());
    EXPECT_EQ(l.hr, S_OK) << path;
    if (FAILED(l.hr)) return s;
    s.triangles = l.mesh->GetFaceCount();
    s.vertices = l.mesh->GetVertexCount();
    std::set<std::vector<float>> distinct;
    const std::vector<Vertex> vertices = ReadVertices(l.mesh.Get());
    std::vector<bool> used(vertices.size(), false);
    for (const auto& face : ReadFaces(l.mesh.Get())) {
      for (DWORD i : face) used[i] = true;
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
      const Vertex& v = vertices[i];
      s.Extend(v.position.data());
      if (!used[i]) continue;
      std::vector<float> key(v.position.begin(), v.position.end());
      key.insert(key.end(), v.normal.begin(), v.normal.end());
      key.insert(key.end(), v.uv.begin(), v.uv.end());
      key.push_back(static_cast<float>(v.color));
      distinct.insert(key);
    }
    s.distinctVertices = distinct.size();
    for (DWORD id : ReadAttributes(l.mesh.Get())) {
      const GxMaterial& m = l.Material(id);
      const std::string texture = m.pTextureFilename ? Unescaped(m.pTextureFilename) : "";
      ++s.trianglesByMaterial[MaterialKey(m.MatD3D.Diffuse.r, m.MatD3D.Diffuse.g, m.MatD3D.Diffuse.b, texture)];
      if (!texture.empty()) s.textures.insert(texture);
    }
    return s;
  }

#if KELVANE_HAVE_ASSIMP
  static void Walk(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent, Summary& s) {
    const aiMatrix4x4 world = parent * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
      s.vertices += mesh->mNumVertices;
      for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        const aiVector3D p = world * mesh->mVertices[v];
        const float xyz[3] = {p.x, p.y, p.z};
        s.Extend(xyz);
      }
      const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
      aiColor4D diffuse(0, 0, 0, 0);
      aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &diffuse);
      aiString texture;
      std::string name;
      if (aiGetMaterialTexture(material, aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) name = texture.C_Str();
      size_t triangles = 0;
      for (unsigned f = 0; f < mesh->mNumFaces; ++f) triangles += mesh->mFaces[f].mNumIndices == 3;
      s.triangles += triangles;
      s.trianglesByMaterial[MaterialKey(diffuse.r, diffuse.g, diffuse.b, name)] += triangles;
      if (!name.empty()) s.textures.insert(name);
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) Walk(scene, node->mChildren[c], world, s);
  }

  static Summary Theirs(const std::string& path, unsigned flags) {
    Summary s;
    const aiScene* scene = aiImportFile(path.c_str(), flags);
    EXPECT_NE(scene, nullptr) << "Assimp could not read " << path << ": " << aiGetErrorString();
    if (scene == nullptr) return s;
    Walk(scene, scene->mRootNode, aiMatrix4x4(), s);
    aiReleaseImport(scene);
    return s;
  }
#endif
};

TEST_P(AssimpConformance, SameGeometryAndMaterialsAsAssimp) {
#if !KELVANE_HAVE_ASSIMP
  GTEST_SKIP() << "Assimp (libassimp-dev) was not found when this test was built";
#else
  const std::string path = std::string(kModelDir) + GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing (Debian package assimp-testmodels)";
  const Summary ours = Ours(path);
  if (HasFailure()) return;
  // Assimp's joined vertices: one per distinct position, normal, texture coordinate and colour.
  const Summary theirs = Theirs(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
  std::printf("  %s\n    ours:   %s\n    assimp: %s\n", GetParam(), ours.Describe().c_str(), theirs.Describe().c_str());
  EXPECT_EQ(ours.triangles, theirs.triangles);
  // Assimp joins vertices whose attributes differ by less than a small
  // tolerance; counted exactly, a few more vertices are distinct (2 of 4132
  // in fromtruespace_bin32.x), never fewer.
  EXPECT_GE(ours.distinctVertices, theirs.vertices);
  EXPECT_LE(ours.distinctVertices - theirs.vertices, theirs.vertices / 1000);
  // Vertices beyond the distinct ones are exact copies the file itself holds
  // (the loader keeps every vertex of the file); never more than a few.
  EXPECT_LE(ours.vertices - ours.distinctVertices, ours.vertices / 100);
  // Assimp turns the left-handed X coordinates right-handed by negating z.
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(ours.lo[k], theirs.lo[k], 1e-5f) << "axis " << k;
    EXPECT_NEAR(ours.hi[k], theirs.hi[k], 1e-5f) << "axis " << k;
  }
  EXPECT_NEAR(ours.lo[2], -theirs.hi[2], 1e-5f);
  EXPECT_NEAR(ours.hi[2], -theirs.lo[2], 1e-5f);
  EXPECT_EQ(ours.trianglesByMaterial, theirs.trianglesByMaterial);
#endif
}

// Files that use templates of the later DirectX 9 set (DeclData,
// AnimTicksPerSecond, TextureFileName) without defining them: the parser
// here knows only the templates registered with it or defined in the file,
// so these are refused, where Assimp skips what it does not know.
class LaterTemplateModels : public AssimpConformance {};

TEST_P(LaterTemplateModels, UndefinedTemplatesAreRefused) {
  const std::string path = std::string(kModelDir) + GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing (Debian package assimp-testmodels)";
  ComPtr<IGxMesh> mesh;
  EXPECT_EQ(GxLoadMeshFromX(path.c_str(), GX_MESH_MANAGED, device_.Get(), nullptr, nullptr, nullptr,
                            mesh.ReleaseAndGetAddressOf()),
            static_cast<HRESULT>(0x88760363));  // DXFILEERR_NOTEMPLATE
  EXPECT_FALSE(mesh);
}

std::string TestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char* c = info.param; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Models, AssimpConformance,
                         ::testing::Values("test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x",
                                           "kwxport_test_cubewithvcolors.x", "fromtruespace_bin32.x", "Testwuson.X",
                                           "BCN_Epileptic.X"),
                         TestName);
INSTANTIATE_TEST_SUITE_P(Models, LaterTemplateModels, ::testing::Values("test.x", "anim_test.x"), TestName);

}  // namespace
