// How font descriptions become faces and sizes: the face-name mapping onto the
// installed families, and the GDI height rules.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <mutex>
#include <string>

#include "font_realize.h"
#include "gdi_canvas.h"

namespace {

LOGFONTA Describe(const char* face, BYTE pitchAndFamily, BYTE charSet = SHIFTJIS_CHARSET) {
  LOGFONTA d{};
  d.lfHeight = -20;
  d.lfCharSet = charSet;
  d.lfPitchAndFamily = pitchAndFamily;
  std::strncpy(d.lfFaceName, face, LF_FACESIZE - 1);
  return d;
}

// The family of the face fontconfig actually gives for the description.
std::string RealisedFamily(const LOGFONTA& d) {
  std::lock_guard lock(gdi::Lock());
  gdi::Font font(d);
  gdi::Realize(font);
  PangoFont* loaded = pango_context_load_font(gdi::SharedContext(true), font.pango);
  if (!loaded) return {};
  PangoFontDescription* description = pango_font_describe(loaded);
  std::string family = pango_font_description_get_family(description);
  pango_font_description_free(description);
  g_object_unref(loaded);
  return family;
}

TEST(GdiFontMapping, FaceNamesMapOntoInstalledFamilies) {
  struct Case {
    const char* face;
    BYTE pitchAndFamily;
    BYTE charSet;
    const char* families;
  } cases[] = {
      {"ゴシック", FIXED_PITCH, SHIFTJIS_CHARSET, "IPAGothic"},
      {"ＭＳ ゴシック", DEFAULT_PITCH, SHIFTJIS_CHARSET, "IPAGothic"},
      {"MS Gothic", DEFAULT_PITCH, ANSI_CHARSET, "IPAGothic"},
      {"ＭＳ Ｐゴシック", DEFAULT_PITCH, SHIFTJIS_CHARSET, "IPAPGothic"},
      {"Ｐゴシック", VARIABLE_PITCH, SHIFTJIS_CHARSET, "IPAPGothic"},
      {"MS UI Gothic", DEFAULT_PITCH, SHIFTJIS_CHARSET, "IPAPGothic"},
      {"@ＭＳ 明朝", DEFAULT_PITCH, SHIFTJIS_CHARSET, "IPAMincho,serif"},
      {"Courier New", DEFAULT_PITCH, ANSI_CHARSET, "monospace"},
      {"Times New Roman", DEFAULT_PITCH, ANSI_CHARSET, "serif"},
      {"Arial", DEFAULT_PITCH, ANSI_CHARSET, "sans-serif"},
      {"", FIXED_PITCH, ANSI_CHARSET, "monospace"},
      {"", FF_MODERN, ANSI_CHARSET, "monospace"},
      {"", FF_MODERN, SHIFTJIS_CHARSET, "IPAGothic"},
      {"", DEFAULT_PITCH, SHIFTJIS_CHARSET, "IPAPGothic"},
      {"", FF_ROMAN, ANSI_CHARSET, "serif"},
      {"No Such Face", DEFAULT_PITCH, ANSI_CHARSET, "No Such Face,sans-serif"},
      {"Odd,Name", FIXED_PITCH, ANSI_CHARSET, "Odd Name,monospace"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gdi::FamilyList(Describe(c.face, c.pitchAndFamily, c.charSet)), c.families) << c.face;
  }
}

TEST(GdiFontMapping, JapaneseNamesReachTheIpaFacesAndUnknownNamesStillGetAFace) {
  EXPECT_EQ(RealisedFamily(Describe("ゴシック", FIXED_PITCH)), "IPAGothic");
  EXPECT_EQ(RealisedFamily(Describe("ＭＳ Ｐゴシック", DEFAULT_PITCH)), "IPAPGothic");
  EXPECT_FALSE(RealisedFamily(Describe("No Such Face", DEFAULT_PITCH, ANSI_CHARSET)).empty());
}

// Line height of one line of text in a font of the given lfHeight.
int LineHeight(LONG height, const char* face) {
  GdiCanvas canvas(16, 16);
  canvas.UseFont(height, face);
  return canvas.Measure("Ag").bottom;
}

TEST(GdiFontHeight, PositiveIsTheCellNegativeTheCharacterHeight) {
  for (LONG h : {12, 16, 30, 47}) {
    // A cell height is what a line takes.
    EXPECT_NEAR(LineHeight(h, "ゴシック"), h, 1) << h;
    EXPECT_NEAR(LineHeight(h, "Courier New"), h, 1) << h;
    // A character height leaves room for the face's ascent and descent
    // beyond the em, never less than the em.
    EXPECT_GE(LineHeight(-h, "Courier New"), h) << h;
  }
  // Height 0 asks for a default size; absurd sizes are held to a sane one.
  EXPECT_GT(LineHeight(0, "ゴシック"), 8);
  EXPECT_LE(LineHeight(-2147483647 - 1, "ゴシック"), 2100);
  EXPECT_LE(LineHeight(2147483647, "ゴシック"), 2100);
}

TEST(GdiFontHeight, WeightAndItalicChangeTheInk) {
  auto ink = [](LONG weight, BYTE italic) {
    GdiCanvas canvas(200, 40);
    HFONT font = CreateFontA(-24, 0, 0, 0, weight, italic, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ゴシック");
    HGDIOBJ previous = SelectObject(canvas.dc(), font);
    RECT r{0, 0, 200, 40};
    DrawTextA(canvas.dc(), "IIII", -1, &r, DT_SINGLELINE);
    SelectObject(canvas.dc(), previous);
    DeleteObject(font);
    return canvas.Coverage();
  };
  long normal = ink(FW_NORMAL, 0);
  EXPECT_GT(ink(FW_BOLD, 0), normal * 11 / 10) << "bold strokes are thicker";
  EXPECT_NE(ink(FW_NORMAL, 1), normal) << "italic slants";
}

}  // namespace
