/*
 * Builds template documents from tables of name, identifier, member declarations and allowed
 * children: the standard templates as a binary token stream, and the skin and extra templates each
 * as a one-line text document. MemberLines splits the members into lines that each end with a
 * semicolon. TextDocument copies those lines between runs of spaces, while BinaryDocument splits
 * each line into words and emits them as little-endian tokens through TokenWriter. Each public
 * accessor builds its document once, on its first call, into a function-local static and
 * afterwards returns a reference to it.
 */
#include "gfx/mesh/xfile_templates.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace xfile_mesh {
namespace {

// name | identifier | members | children ("..." open, else the allowed names)
struct TemplateText {
  const char* name;
  const char* id;
  const char* members;
  // "" marks a closed template and "..." an open one; anything else is a comma-separated list of
  // names without spaces.
  const char* children;
};

// Only this table goes into the binary document.
constexpr TemplateText kStandard[] = {
    {"Header", "3D82AB43-62DA-11CF-AB39-0020AF71E433", "WORD major; WORD minor; DWORD flags;", ""},
    {"Vector", "3D82AB5E-62DA-11CF-AB39-0020AF71E433", "FLOAT x; FLOAT y; FLOAT z;", ""},
    {"Coords2d", "F6F23F44-7686-11CF-8F52-0040333594A3", "FLOAT u; FLOAT v;", ""},
    {"Matrix4x4", "F6F23F45-7686-11CF-8F52-0040333594A3", "array FLOAT matrix [16];", ""},
    {"ColorRGBA", "35FF44E0-6C7C-11CF-8F52-0040333594A3", "FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha;", ""},
    {"ColorRGB", "D3E16E81-7835-11CF-8F52-0040333594A3", "FLOAT red; FLOAT green; FLOAT blue;", ""},
    {"IndexedColor", "1630B820-7842-11CF-8F52-0040333594A3", "DWORD index; ColorRGBA indexColor;", ""},
    {"Boolean", "537DA6A0-CA37-11D0-941C-0080C80CFA7B", "DWORD truefalse;", ""},
    {"Boolean2d", "4885AE63-78E8-11CF-8F52-0040333594A3", "Boolean u; Boolean v;", ""},
    {"MaterialWrap", "4885AE60-78E8-11CF-8F52-0040333594A3", "Boolean u; Boolean v;", ""},
    {"TextureFilename", "A42790E1-7810-11CF-8F52-0040333594A3", "STRING filename;", ""},
    {"Material", "3D82AB4D-62DA-11CF-AB39-0020AF71E433",
     "ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor;", "..."},
    {"MeshFace", "3D82AB5F-62DA-11CF-AB39-0020AF71E433",
     "DWORD nFaceVertexIndices; array DWORD faceVertexIndices [nFaceVertexIndices];", ""},
    {"MeshFaceWraps", "ED1EC5C0-C0A8-11D0-941C-0080C80CFA7B",
     "DWORD nFaceWrapValues; array Boolean2d faceWrapValues [nFaceWrapValues];", ""},
    {"MeshTextureCoords", "F6F23F40-7686-11CF-8F52-0040333594A3",
     "DWORD nTextureCoords; array Coords2d textureCoords [nTextureCoords];", ""},
    {"MeshMaterialList", "F6F23F42-7686-11CF-8F52-0040333594A3",
     "DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes [nFaceIndexes];", "Material"},
    {"MeshNormals", "F6F23F43-7686-11CF-8F52-0040333594A3",
     "DWORD nNormals; array Vector normals [nNormals]; DWORD nFaceNormals; array MeshFace faceNormals [nFaceNormals];",
     ""},
    {"MeshVertexColors", "1630B821-7842-11CF-8F52-0040333594A3",
     "DWORD nVertexColors; array IndexedColor vertexColors [nVertexColors];", ""},
    {"Mesh", "3D82AB44-62DA-11CF-AB39-0020AF71E433",
     "DWORD nVertices; array Vector vertices [nVertices]; DWORD nFaces; array MeshFace faces [nFaces];", "..."},
    {"FrameTransformMatrix", "F6F23F41-7686-11CF-8F52-0040333594A3", "Matrix4x4 frameMatrix;", ""},
    {"Frame", "3D82AB46-62DA-11CF-AB39-0020AF71E433", "", "..."},
    {"FloatKeys", "10DD46A9-775B-11CF-8F52-0040333594A3", "DWORD nValues; array FLOAT values [nValues];", ""},
    {"TimedFloatKeys", "F406B180-7B3B-11CF-8F52-0040333594A3", "DWORD time; FloatKeys tfkeys;", ""},
    {"AnimationKey", "10DD46A8-775B-11CF-8F52-0040333594A3",
     "DWORD keyType; DWORD nKeys; array TimedFloatKeys keys [nKeys];", ""},
    {"AnimationOptions", "E2BF56C0-840F-11CF-8F52-0040333594A3", "DWORD openclosed; DWORD positionquality;", ""},
    {"Animation", "3D82AB4F-62DA-11CF-AB39-0020AF71E433", "", "..."},
    {"AnimationSet", "3D82AB50-62DA-11CF-AB39-0020AF71E433", "", "Animation"},
    {"InlineData", "3A23EEA0-94B1-11D0-AB39-0020AF71E433", "", "BINARY"},
    {"Url", "3A23EEA1-94B1-11D0-AB39-0020AF71E433", "DWORD nUrls; array STRING urls [nUrls];", ""},
    {"ProgressiveMesh", "8A63C360-997D-11D0-941C-0080C80CFA7B", "", "Url,InlineData"},
    {"Guid", "A42790E0-7810-11CF-8F52-0040333594A3", "DWORD data1; WORD data2; WORD data3; array UCHAR data4 [8];", ""},
    {"StringProperty", "7F0F21E0-BFE1-11D1-82C0-00A0C9697271", "STRING key; STRING value;", ""},
    {"PropertyBag", "7F0F21E1-BFE1-11D1-82C0-00A0C9697271", "", "StringProperty"},
    {"ExternalVisual", "98116AA0-BDBA-11D1-82C0-00A0C9697271", "Guid guidExternalVisual;", "..."},
    {"RightHanded", "7F5D5EA0-D53A-11D1-82C0-00A0C9697271", "DWORD bRightHanded;", ""},
};

// Written only as text; every row has either no children or open ones, the two cases the text
// writer handles.
constexpr TemplateText kSkin[] = {
    {"XSkinMeshHeader", "3CF169CE-FF7C-44ab-93C0-F78F62D172E2",
     "WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones;", ""},
    {"VertexDuplicationIndices", "B8D65549-D7C9-4995-89CF-53A9A8B031E3",
     "DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices];", ""},
    {"FaceAdjacency", "A64C844A-E282-4756-8B80-250CDE04398C", "DWORD nIndices; array DWORD indices[nIndices];", ""},
    {"SkinWeights", "6F0D123B-BAD2-4167-A0D0-80224F25FABB",
     "STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array float weights[nWeights]; "
     "Matrix4x4 matrixOffset;",
     ""},
    {"Patch", "A3EB5D44-FC22-429D-9AFB-3221CB9719A6", "DWORD nControlIndices; array DWORD controlIndices[nControlIndices];",
     ""},
    {"PatchMesh", "D02C95CC-EDBA-4305-9B5D-1820D7704BBF",
     "DWORD nVertices; array Vector vertices[nVertices]; DWORD nPatches; array Patch patches[nPatches];", "..."},
};

// Written only as text; no row here has children.
constexpr TemplateText kExtra[] = {
    {"FVFData", "B6E70A0E-8EF9-4e83-94AD-ECC8B0C04897", "DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords];", ""},
    {"PMAttributeRange", "917E0427-C61E-4a14-9C64-AFE65F9E9844",
     "DWORD iFaceOffset; DWORD nFacesMin; DWORD nFacesMax; DWORD iVertexOffset; DWORD nVerticesMin; DWORD nVerticesMax;",
     ""},
    {"PMVSplitRecord", "574CCC14-F0B3-4333-822D-93E8A8A08E4C", "DWORD iFaceCLW; DWORD iVlrOffset; DWORD iCode;", ""},
    {"PMInfo", "B6C3E656-EC8B-4b92-9B62-681659522947",
     "DWORD nAttributes; array PMAttributeRange attributeRanges[nAttributes]; DWORD nMaxValence; DWORD "
     "nMinLogicalVertices; DWORD nMaxLogicalVertices; DWORD nVSplits; array PMVSplitRecord splitRecords[nVSplits]; "
     "DWORD nAttributeMispredicts; array DWORD attributeMispredicts[nAttributeMispredicts];",
     ""},
};

// The member lines of a template, each with its semicolon.
std::vector<std::string> MemberLines(const char* members) {
  // Leading spaces are dropped and each line keeps its semicolon, so "FLOAT u; FLOAT v;" gives
  // "FLOAT u;" and "FLOAT v;". Text after the last semicolon is dropped, and empty members give no
  // lines.
  std::vector<std::string> lines;
  std::string_view rest(members);
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const size_t end = rest.find(';');
    if (end == std::string_view::npos) break;
    lines.emplace_back(rest.substr(0, end + 1));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// One line: runs of spaces between the tokens, as the documents were written.
template <size_t N>
std::string TextDocument(const TemplateText (&templates)[N]) {
  // The 16-character X header, then eight spaces before the first template.
  std::string s = "xof 0303txt 0032" + std::string(8, ' ');
  for (size_t i = 0; i < N; ++i) {
    const TemplateText& t = templates[i];
    if (i > 0) s += std::string(9, ' ');
    // Each template is "template", its name, "{" and the identifier in angle brackets, with nine
    // or thirteen spaces between them.
    s += std::string("template ") + t.name + std::string(9, ' ') + "{" + std::string(13, ' ') + "<" + t.id + ">";
    for (const std::string& line : MemberLines(t.members)) {
      // Only the member line "DWORD nWeights;" gets twelve spaces; every other line gets thirteen.
      s += std::string(line == "DWORD nWeights;" ? 12 : 13, ' ') + line;
    }
    // Open templates get "[ ... ]"; other child lists are not written in text.
    if (std::strcmp(t.children, "...") == 0) s += std::string(13, ' ') + "[ ... ]";
    s += std::string(9, ' ') + "}";
  }
  // A single trailing space ends the document.
  return s + " ";
}

// Binary X tokens.
class TokenWriter {
 public:
  enum : uint16_t {
    kName = 1, kInteger = 3, kGuid = 5, kOBrace = 10, kCBrace = 11, kOBracket = 14, kCBracket = 15, kDot = 18,
    kComma = 19, kSemicolon = 20, kTemplate = 31, kWord = 40, kDword = 41, kFloat = 42, kUchar = 45, kLpstr = 49,
    kArray = 52,
  };
  void Token(uint16_t t) { Put16(t); }
  // A name token carries a 32-bit length and then the characters, with no terminating nul.
  void Name(std::string_view s) {
    Put16(kName);
    Put32(static_cast<uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  void Integer(uint32_t v) {
    Put16(kInteger);
    Put32(v);
  }
  // Expects the canonical text form with dashes at 8, 13, 18 and 23: data1 comes from 8 hex
  // digits, data2 and data3 from 4 each, and eight single bytes from the last two groups.
  void Guid(std::string_view text) {
    Put16(kGuid);
    auto hex = [&](size_t at, size_t digits) {
      uint32_t v = 0;
      for (size_t i = 0; i < digits; ++i) {
        // Upper-casing lets lowercase hex digits, which some identifiers in the tables use, parse
        // the same as uppercase ones.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + i])));
        v = v << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
      }
      return v;
    };
    // data1, data2 and data3 go out little-endian through Put32 and Put16, while the eight bytes
    // after them stay in text order.
    Put32(hex(0, 8));
    Put16(static_cast<uint16_t>(hex(9, 4)));
    Put16(static_cast<uint16_t>(hex(14, 4)));
    for (size_t i = 0; i < 2; ++i) bytes_.push_back(static_cast<uint8_t>(hex(19 + 2 * i, 2)));
    for (size_t i = 0; i < 6; ++i) bytes_.push_back(static_cast<uint8_t>(hex(24 + 2 * i, 2)));
  }
  // Primitive type names map to their own tokens; any other type, such as a template name like
  // Vector or Boolean2d, is written as a name token.
  void Type(std::string_view type) {
    static const struct {
      const char* text;
      uint16_t token;
    } kPrimitives[] = {{"WORD", kWord}, {"DWORD", kDword}, {"FLOAT", kFloat}, {"UCHAR", kUchar}, {"STRING", kLpstr}};
    for (const auto& p : kPrimitives) {
      if (type == p.text) return Token(p.token);
    }
    Name(type);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  // Low byte first, so every 16- and 32-bit value comes out little-endian.
  void Put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    Put16(static_cast<uint16_t>(v));
    Put16(static_cast<uint16_t>(v >> 16));
  }
  std::vector<uint8_t> bytes_;
};

// Spaces and semicolons only separate words, while each bracket is a word of its own even without
// spaces: "array DWORD indices[nIndices];" gives array, DWORD, indices, [, nIndices, ].
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == ';') {
      ++i;
      continue;
    }
    if (line[i] == '[' || line[i] == ']') {
      words.push_back(line.substr(i, 1));
      ++i;
      continue;
    }
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != ';' && line[j] != '[' && line[j] != ']') ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

std::vector<uint8_t> BinaryDocument() {
  TokenWriter w;
  // Only the header's 16 characters are copied, not the array's terminating nul.
  const char header[] = "xof 0302bin 0064";
  w.bytes().assign(header, header + 16);
  for (const TemplateText& t : kStandard) {
    w.Token(TokenWriter::kTemplate);
    w.Name(t.name);
    w.Token(TokenWriter::kOBrace);
    w.Guid(t.id);
    for (const std::string& line : MemberLines(t.members)) {
      const std::vector<std::string_view> words = Words(line);
      // Array lines split as array, type, name, [, size, ], so the size is words[4]: a number such
      // as 16 becomes an integer token, and a member name such as nVertices becomes a name token.
      if (words[0] == "array") {
        // array TYPE name [ size ]
        w.Token(TokenWriter::kArray);
        w.Type(words[1]);
        w.Name(words[2]);
        w.Token(TokenWriter::kOBracket);
        if (std::isdigit(static_cast<unsigned char>(words[4][0]))) {
          w.Integer(static_cast<uint32_t>(std::stoul(std::string(words[4]))));
        } else {
          w.Name(words[4]);
        }
        w.Token(TokenWriter::kCBracket);
      } else {
        // A plain member is a type and then a name, as in "WORD major;".
        w.Type(words[0]);
        w.Name(words[1]);
      }
      // Every member ends with a semicolon token, whatever its kind.
      w.Token(TokenWriter::kSemicolon);
    }
    // Open templates write [ then three dot tokens and ], while a restricted list writes its names
    // between comma tokens, so "Url,InlineData" gives Url , InlineData.
    if (std::strcmp(t.children, "...") == 0) {
      w.Token(TokenWriter::kOBracket);
      for (int i = 0; i < 3; ++i) w.Token(TokenWriter::kDot);
      w.Token(TokenWriter::kCBracket);
    } else if (t.children[0] != '\0') {
      w.Token(TokenWriter::kOBracket);
      std::string_view names(t.children);
      for (bool first = true; !names.empty(); first = false) {
        if (!first) w.Token(TokenWriter::kComma);
        const size_t comma = names.find(',');
        w.Name(names.substr(0, comma));
        // Once no comma is left, the rest is emptied and the loop ends after the last name.
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
      }
      w.Token(TokenWriter::kCBracket);
    }
    w.Token(TokenWriter::kCBrace);
  }
  // bytes() returns a reference into w, so the move keeps the vector from being copied.
  return std::move(w.bytes());
}

}  // namespace

const std::vector<uint8_t>& StandardTemplatesBinary() {
  // Built once on the first call; C++ runs the initialisation of a function-local static exactly
  // once, even across threads.
  static const std::vector<uint8_t> block = BinaryDocument();
  return block;
}

const std::string& SkinTemplatesText() {
  // Built once on the first call from the skin table.
  static const std::string text = TextDocument(kSkin);
  return text;
}

const std::string& ExtraTemplatesText() {
  // Built once on the first call from the extra table.
  static const std::string text = TextDocument(kExtra);
  return text;
}

}  // namespace xfile_mesh
