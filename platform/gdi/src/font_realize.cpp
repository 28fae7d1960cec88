/*
 * Turns a LOGFONTA into a Pango font description plus the pixel metrics that GDI-style line layout
 * needs. Realize is the entry point. It builds a family list by normalising the face name and then
 * matching it to a known family or falling back by pitch, family and character set. It then
 * measures the face's ascent and descent at a reference size, derives the em size and cell height
 * from lfHeight, and stores all of it on the Font. Two Pango contexts, one antialiased and one
 * not, share one font map and are made on first use; Realize returns at once for a font already
 * realised.
 */
#include "font_realize.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace gdi {
namespace {

constexpr double kDpi = 96.0;
constexpr int64_t kMaxPixels = 2048;      // larger requests are drawn at this size
constexpr int64_t kDefaultCellHeight = 16;
constexpr double kReferenceEm = 256.0;    // size at which cell heights are measured

// Full-width ASCII and the ideographic space become ASCII, letters lower case,
// spaces and a leading '@' (vertical-writing faces) are dropped.
std::string NormalizedFace(const char* face, size_t size) {
  std::string in(face, strnlen(face, size));
  std::string out;
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    // U+FF01..U+FF5E are EF BC 81..EF BD 9E; U+3000 is E3 80 80.
    if (c == 0xEF && i + 2 < in.size()) {
      unsigned char b1 = static_cast<unsigned char>(in[i + 1]);
      unsigned char b2 = static_cast<unsigned char>(in[i + 2]);
      // The low six bits of the two continuation bytes rebuild the code point. For example, U+FF2D
      // becomes 0x2D - 0x01 + 0x21 = 0x4D, which is 'M' and is stored as 'm'.
      unsigned code = 0xFF00u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
      if ((b1 == 0xBC || b1 == 0xBD) && code >= 0xFF01 && code <= 0xFF5E) {
        c = static_cast<unsigned char>(code - 0xFF01 + 0x21);
        i += 3;
        if (c != ' ') out += static_cast<char>(std::tolower(c));
        continue;
      }
    }
    if (c == 0xE3 && i + 2 < in.size() && in[i + 1] == '\x80' && in[i + 2] == '\x80') {
      i += 3;
      continue;
    }
    // Spaces and commas are dropped anywhere, but '@' only while nothing has been kept yet; e.g.
    // "MS UI Gothic" becomes "msuigothic".
    if (c == ' ' || c == ',' || (c == '@' && out.empty())) {
      ++i;
      continue;
    }
    // Bytes of other multibyte characters pass through unchanged, so Japanese names such as ゴシック
    // can still be matched below.
    out += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    ++i;
  }
  return out;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool JapaneseCharset(BYTE charSet) { return charSet == SHIFTJIS_CHARSET; }

bool FixedPitch(const LOGFONTA& d) {
  // The low two bits hold the pitch and the high nibble the family; either FIXED_PITCH or
  // FF_MODERN counts as fixed.
  return (d.lfPitchAndFamily & 0x03) == FIXED_PITCH || (d.lfPitchAndFamily & 0xF0) == FF_MODERN;
}

// The family for a known face name, or empty.
std::string KnownFamily(std::string_view face) {
  const bool gothic = Contains(face, "gothic") || Contains(face, "ゴシック");
  const bool proportionalGothic = Contains(face, "pgothic") || Contains(face, "pゴシック") ||
                                  Contains(face, "uigothic") || Contains(face, "meiryo") ||
                                  Contains(face, "メイリオ") || face == "system" || face == "msshelldlg" ||
                                  face == "msshelldlg2";
  // Proportional names are tested first because they also contain "gothic": "mspgothic" gives
  // IPAPGothic, while "msgothic" gives IPAGothic.
  if (proportionalGothic) return "IPAPGothic";
  if (gothic) return "IPAGothic";
  if (Contains(face, "mincho") || Contains(face, "明朝")) {
    return Contains(face, "pmincho") || Contains(face, "p明朝") ? "IPAPMincho,serif" : "IPAMincho,serif";
  }
  static constexpr std::string_view kMono[] = {"courier", "couriernew", "terminal", "fixedsys", "consolas",
                                               "lucidaconsole"};
  static constexpr std::string_view kSerif[] = {"timesnewroman", "times", "georgia", "serif"};
  static constexpr std::string_view kSans[] = {"arial", "mssansserif", "tahoma", "verdana", "segoeui",
                                               "helvetica", "sans-serif", "sans"};
  // Mono, serif and sans names must equal the whole normalised face, unlike the Japanese names
  // above, which match as substrings.
  for (auto name : kMono) {
    if (face == name) return "monospace";
  }
  for (auto name : kSerif) {
    if (face == name) return "serif";
  }
  for (auto name : kSans) {
    if (face == name) return "sans-serif";
  }
  if (face == "monospace") return "monospace";
  return {};
}

std::string FallbackFamily(const LOGFONTA& d) {
  const bool japanese = JapaneseCharset(d.lfCharSet);
  // Fixed pitch outranks the family nibble, and a Japanese charset picks the IPA Gothic faces in
  // place of the generic ones.
  if (FixedPitch(d)) return japanese ? "IPAGothic" : "monospace";
  if ((d.lfPitchAndFamily & 0xF0) == FF_ROMAN) return "serif";
  return japanese ? "IPAPGothic" : "sans-serif";
}

PangoFontMap* SharedFontMap() {
  // There is one font map for the process and it is never freed; both contexts draw from it.
  static PangoFontMap* map = pango_cairo_font_map_new();
  return map;
}

PangoContext* MakeContext(bool antialias) {
  PangoContext* context = pango_font_map_create_context(SharedFontMap());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Hinted metrics and rounded glyph positions keep advances in whole pixels, as GDI's are.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, kDpi);
  pango_context_set_round_glyph_positions(context, TRUE);
  return context;
}

struct Proportions {
  double ascent = 0.88;  // of the em; replaced by the face's own figures
  double descent = 0.12;
};

// The face's ascent and descent as fractions of the em, measured at a large
// size so that Pango's whole-pixel rounding does not matter.
Proportions MeasureProportions(PangoContext* context, PangoFontDescription* description, PangoLanguage* language) {
  Proportions p;
  // This sets the description's size as a side effect, so Realize must set the real size after
  // calling it.
  pango_font_description_set_absolute_size(description, kReferenceEm * PANGO_SCALE);
  PangoFont* font = pango_context_load_font(context, description);
  if (!font) return p;
  PangoFontMetrics* metrics = pango_font_get_metrics(font, language);
  double ascent = pango_font_metrics_get_ascent(metrics) / (kReferenceEm * PANGO_SCALE);
  double descent = pango_font_metrics_get_descent(metrics) / (kReferenceEm * PANGO_SCALE);
  // If the metrics give no positive ascent or a negative descent, the 0.88/0.12 defaults stay, as
  // they do when no font loads.
  if (ascent > 0 && descent >= 0) p = {ascent, descent};
  pango_font_metrics_unref(metrics);
  g_object_unref(font);
  return p;
}

}  // namespace

std::string FamilyList(const LOGFONTA& d) {
  std::string face = NormalizedFace(d.lfFaceName, sizeof d.lfFaceName);
  std::string known = KnownFamily(face);
  if (!known.empty()) return known;
  std::string fallback = FallbackFamily(d);
  if (face.empty()) return fallback;
  // The name as written (commas would split Pango's list), then the fallback.
  std::string own(d.lfFaceName, strnlen(d.lfFaceName, sizeof d.lfFaceName));
  // For example, an unknown face "Foo,Bar" of default pitch and a Western charset gives "Foo
  // Bar,sans-serif".
  std::replace(own.begin(), own.end(), ',', ' ');
  return own + "," + fallback;
}

PangoContext* SharedContext(bool antialias) {
  static PangoContext* smooth = MakeContext(true);
  static PangoContext* sharp = MakeContext(false);
  return antialias ? smooth : sharp;
}

void Realize(Font& font) {
  if (font.pango) return;
  const LOGFONTA& d = font.desc;
  font.antialias = d.lfQuality != NONANTIALIASED_QUALITY;
  std::string families = FamilyList(d);
  // "ja" follows a Japanese charset, or any IPA family in the list, which includes Japanese face
  // names given under another charset.
  bool japanese = JapaneseCharset(d.lfCharSet) || Contains(families, "IPA");
  font.language = pango_language_from_string(japanese ? "ja" : "en");

  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, families.c_str());
  // FW_DONTCARE becomes FW_NORMAL; other weights are clamped to 100..1000 and passed to Pango on
  // the same numeric scale.
  LONG weight = d.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(d.lfWeight, 100, 1000);
  pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(description, d.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

  // Lines are laid out GDI's way: every line of the font is one cell high,
  // whatever fallback faces some characters come from, with the baseline
  // the rounded ascent below its top.
  PangoContext* context = SharedContext(font.antialias);
  Proportions p = MeasureProportions(context, description, font.language);
  double em;
  // A negative lfHeight is the em itself. For example, -12 with the default proportions gives em
  // 12, cellHeight lround(12 × 1.0) = 12 and ascent lround(10.56) = 11.
  if (d.lfHeight < 0) {
    em = static_cast<double>(std::min<int64_t>(-static_cast<int64_t>(d.lfHeight), kMaxPixels));
    font.cellHeight = static_cast<int>(std::lround(em * (p.ascent + p.descent)));
  } else {
    // A cell height: the face scaled so that ascent plus descent fill it.
    int64_t cell = d.lfHeight == 0 ? kDefaultCellHeight : std::min<int64_t>(d.lfHeight, kMaxPixels);
    // For example, lfHeight 16 with ascent 0.9 and descent 0.2 gives em = 16 / 1.1 ≈ 14.55,
    // cellHeight 16 and ascent lround(13.09) = 13.
    em = static_cast<double>(cell) / (p.ascent + p.descent);
    font.cellHeight = static_cast<int>(cell);
  }
  // The cell is at least 1 pixel high and the baseline stays inside it, whatever proportions were
  // measured.
  font.cellHeight = std::max(font.cellHeight, 1);
  font.ascent = std::clamp(static_cast<int>(std::lround(em * p.ascent)), 0, font.cellHeight);
  pango_font_description_set_absolute_size(description, std::max(1.0, em) * PANGO_SCALE);

  PangoFont* loaded = pango_context_load_font(context, description);
  if (loaded) {
    PangoFontMetrics* metrics = pango_font_get_metrics(loaded, font.language);
    font.averageCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(metrics));
    pango_font_metrics_unref(metrics);
    g_object_unref(loaded);
  }
  // When no width could be measured, half the em is used: em 12 gives 6.
  if (font.averageCharWidth <= 0) font.averageCharWidth = std::max(1, static_cast<int>(em / 2));
  font.pango = description;
}

}  // namespace gdi
