// DrawText: measuring, placement by the DT_ flags, clipping, prefixes, tabs,
// line breaks, the pixels it leaves, and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "gdi_canvas.h"

namespace {

class DrawTextTest : public ::testing::Test {
 protected:
  // Every test draws with the same 20-pixel fixed-pitch font on a 320x120 canvas, so widths in the
  // tests work out as 10 per Latin letter and 20 per Japanese character.
  DrawTextTest() : canvas_(320, 120) { canvas_.UseFont(20, "ゴシック", FIXED_PITCH); }
  // r is taken by value, so DT_CALCRECT cannot change the caller's rectangle, and -1 means the
  // text runs up to its terminating zero.
  int Draw(const char* text, RECT r, UINT format) { return DrawTextA(canvas_.dc(), text, -1, &r, format); }
  GdiCanvas canvas_;
};

TEST_F(DrawTextTest, CalcRectOnAPointGivesTheTextSizeAndDrawsNothing) {
  // A zero-sized rectangle at (10,20) is grown by DT_CALCRECT to fit the text, keeping its
  // top-left corner.
  RECT r{10, 20, 10, 20};
  int height = DrawTextA(canvas_.dc(), "FPS:", -1, &r, DT_CALCRECT);
  EXPECT_EQ(height, 20);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom, 40);
  // Four letters at 10 pixels each move the right edge from 10 to 50.
  EXPECT_EQ(r.right, 10 + 4 * 10) << "IPAGothic's Latin letters are half an em wide";
  // DT_CALCRECT only measures, so no pixel is touched.
  EXPECT_EQ(canvas_.Coverage(), 0);
}

TEST_F(DrawTextTest, DrawnTextSitsInsideItsMeasuredBox) {
  RECT r{10, 20, 10, 20};
  DrawTextA(canvas_.dc(), "FPS:", -1, &r, DT_CALCRECT);
  // Without DT_SINGLELINE, DT_BOTTOM has no effect, so the text is drawn at the top of the
  // measured box and the height 20 comes back.
  EXPECT_EQ(Draw("FPS:", r, DT_BOTTOM), 20);
  // Ink(1) bounds every pixel with any ink at all, antialiased edges included, while Ink(128)
  // keeps only the strong pixels.
  InkBox ink = canvas_.Ink(1);
  EXPECT_GE(ink.left, r.left);
  EXPECT_GE(ink.top, r.top);
  EXPECT_LE(ink.right, r.right);
  EXPECT_LE(ink.bottom, r.bottom);
  // The capital's top lies near the ascent line and its foot on the baseline,
  // 0.88 of the cell down in IPAGothic.
  InkBox strong = canvas_.Ink(128);
  // 0.88 of the 20-pixel cell is 17.6, so the baseline is expected at 18 within one pixel.
  EXPECT_NEAR(strong.bottom - r.top, 18, 1);
  EXPECT_LT(strong.top - r.top, 6);
}

TEST_F(DrawTextTest, AlignmentFlagsPlaceTheText) {
  RECT box{0, 0, 300, 100};
  // Measure gives a rectangle from the origin, so its right and bottom are the text's width and
  // height.
  RECT size = canvas_.Measure("Hello");
  const int w = size.right, h = size.bottom;
  // The result column is the return value: for DT_VCENTER with h=20 the line's top is
  // (100-20)/2=40 and 40+20=60 comes back; for DT_BOTTOM it is 80+20=100.
  struct Case {
    UINT format;
    int left, top, result;
  } cases[] = {
      {DT_LEFT | DT_TOP, 0, 0, h},
      {DT_CENTER, (300 - w) / 2, 0, h},
      {DT_RIGHT, 300 - w, 0, h},
      {DT_SINGLELINE | DT_VCENTER, 0, (100 - h) / 2, (100 - h) / 2 + h},
      {DT_SINGLELINE | DT_BOTTOM, 0, 100 - h, 100},
      {DT_BOTTOM, 0, 0, h},  // only for single lines
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 300 - w, 100 - h, 100},
  };
  for (const Case& c : cases) {
    canvas_.Clear();
    EXPECT_EQ(Draw("Hello", box, c.format), c.result) << c.format;
    // The opaque background of the line shows exactly where the text went.
    SetTextColor(canvas_.dc(), 0);
    SetBkColor(canvas_.dc(), 0xFFFFFF);
    canvas_.Clear();
    Draw("Hello", box, c.format);
    InkBox line = canvas_.Ink(255);
    EXPECT_EQ(line.left, c.left) << c.format;
    EXPECT_EQ(line.top, c.top) << c.format;
    EXPECT_EQ(line.right - line.left, w) << c.format;
    EXPECT_EQ(line.bottom - line.top, h) << c.format;
    // The white-on-black colours are restored for the first draw of the next case.
    SetTextColor(canvas_.dc(), 0xFFFFFF);
    SetBkColor(canvas_.dc(), 0);
  }
}

TEST_F(DrawTextTest, LinesBreakAtLineEndsAndWordsUnlessSingleLine) {
  const int line = canvas_.Measure("A").bottom;
  // "\n", "\r\n" and "\r" each end a line, making four lines.
  EXPECT_EQ(canvas_.Measure("one\ntwo\r\nthree\rfour").bottom, 4 * line);
  EXPECT_EQ(canvas_.Measure("one\ntwo", DT_SINGLELINE).bottom, line);
  // With DT_SINGLELINE the break characters are dropped and add no width.
  EXPECT_EQ(canvas_.Measure("one\ntwo", DT_SINGLELINE).right, canvas_.Measure("onetwo").right);

  // Bottom starts at 0 because DT_CALCRECT sets it from the lines the wrapping produces.
  RECT narrow{0, 0, 100, 0};
  int height = DrawTextA(canvas_.dc(), "alpha beta gamma delta", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(height, narrow.bottom);
  EXPECT_GE(height, 3 * line);
  EXPECT_LE(narrow.right, 100);
  RECT japanese{0, 0, 100, 0};
  DrawTextA(canvas_.dc(), "人工衛星の軌道シミュレーター", -1, &japanese, DT_WORDBREAK | DT_CALCRECT);
  // At 20 pixels per character, 5 fit in 100, so 14 characters make lines of 5, 5 and 4.
  EXPECT_EQ(japanese.bottom, 3 * line) << "Japanese breaks between characters: 14 of 20 pixels into 100";
  // DT_SINGLELINE wins over DT_WORDBREAK.
  EXPECT_EQ(canvas_.Measure("alpha beta", DT_WORDBREAK | DT_SINGLELINE).bottom, line);
}

TEST_F(DrawTextTest, PrefixesTabsAndEllipsis) {
  // An & is a prefix and takes no width; with DT_NOPREFIX it is drawn, DT_HIDEPREFIX changes
  // nothing, and "&&" draws a single &.
  EXPECT_EQ(canvas_.Measure("&File").right, canvas_.Measure("File").right);
  EXPECT_EQ(canvas_.Measure("&File", DT_NOPREFIX).right, canvas_.Measure("&File", DT_NOPREFIX | DT_HIDEPREFIX).right);
  EXPECT_GT(canvas_.Measure("&File", DT_NOPREFIX).right, canvas_.Measure("File").right);
  EXPECT_EQ(canvas_.Measure("A&&B").right, canvas_.Measure("A&B", DT_NOPREFIX).right);

  // The prefixed letter is underlined, unless hidden.
  RECT box{0, 0, 300, 100};
  Draw("&File", box, 0);
  long shown = canvas_.Coverage();
  canvas_.Clear();
  Draw("&File", box, DT_HIDEPREFIX);
  // Drawing with the underline leaves more covered pixels than drawing with DT_HIDEPREFIX.
  EXPECT_GT(shown, canvas_.Coverage());

  // The font is fixed pitch, so the width of "a" is the cell of every Latin letter.
  const int cell = canvas_.Measure("a").right;
  // Default tab stops are every 8 cells: "a" starts at 0, the tab moves to cell 8, and "b" ends at
  // 9 cells.
  EXPECT_EQ(canvas_.Measure("a\tb", DT_EXPANDTABS).right, 8 * cell + cell);
  // DT_TABSTOP takes bits 8-15 for the width, DT_CALCRECT among them: look at the ink.
  RECT line{0, 0, 300, 40};
  Draw("\tI", line, DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
  EXPECT_GE(canvas_.Ink().left, 4 * cell);
  EXPECT_LT(canvas_.Ink().left, 5 * cell);
  canvas_.Clear();
  EXPECT_EQ(canvas_.Measure("a\tb").right, 2 * cell) << "tabs only count with DT_EXPANDTABS";

  RECT ellipsis{0, 0, 60, 40};
  DrawTextA(canvas_.dc(), "a long long line", -1, &ellipsis, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  // DT_END_ELLIPSIS keeps the measured line within the 60-pixel width instead of letting it grow.
  EXPECT_LE(ellipsis.right, 60);
}

TEST_F(DrawTextTest, ClipsToTheRectangleUnlessNoClip) {
  RECT small{0, 0, 15, 10};
  // "WWWW" is 40 by 20 pixels, larger than the 15 by 10 rectangle, so clipping shows on both axes.
  Draw("WWWW", small, 0);
  InkBox clipped = canvas_.Ink(1);
  EXPECT_LE(clipped.right, 15);
  EXPECT_LE(clipped.bottom, 10);
  canvas_.Clear();
  Draw("WWWW", small, DT_NOCLIP);
  InkBox whole = canvas_.Ink(1);
  EXPECT_GT(whole.right, 30);
  EXPECT_GT(whole.bottom, 10);
}

// The four 20-pixel characters fill the 80x20 area checked below, where in opaque mode the black
// line background covers the clear colour entirely.
TEST_F(DrawTextTest, WhiteOnBlackIsGreyOnlyAndTransparentModeKeepsTheBackground) {
  RECT box{0, 0, 300, 100};
  canvas_.Clear(0x00204080);
  Draw("人工衛星", box, 0);
  int grey = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 80; ++x) {
      uint32_t p = canvas_.At(x, y);
      uint8_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
      ASSERT_TRUE(b == g && g == r) << "colour fringes at " << x << "," << y;
      // Pixels strictly between 0 and 255 are the antialiased edges.
      if (b > 0 && b < 255) ++grey;
    }
  }
  EXPECT_GT(grey, 0) << "edges are antialiased";

  canvas_.Clear(0x00204080);
  // In transparent mode the clear colour stays between the glyphs: more than 800 of the 1600
  // pixels keep it, and more than 20 are pure white.
  SetBkMode(canvas_.dc(), TRANSPARENT);
  Draw("人工衛星", box, 0);
  int kept = 0, white = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 80; ++x) {
      kept += canvas_.At(x, y) == 0x00204080;
      white += (canvas_.At(x, y) & 0xFFFFFF) == 0xFFFFFF;
    }
  }
  EXPECT_GT(kept, 80 * 20 / 2);
  EXPECT_GT(white, 20);
  // The default opaque mode is put back for later draws on this DC.
  SetBkMode(canvas_.dc(), OPAQUE);
}

TEST_F(DrawTextTest, NarrowAndWideStringsDrawTheSame) {
  const char* narrow = "人工衛星の軌道 𝄞";
  // The last character lies outside the 16-bit range, so it takes a surrogate pair in the UTF-16
  // string and 4 bytes in UTF-8.
  std::u16string wide = u"人工衛星の軌道 𝄞";
  RECT a{0, 0, 300, 100}, b{0, 0, 300, 100};
  DrawTextA(canvas_.dc(), narrow, -1, &a, DT_CALCRECT);
  DrawTextW(canvas_.dc(), wide.c_str(), -1, &b, DT_CALCRECT);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
  RECT counted{0, 0, 0, 0};
  // A count of 2 UTF-16 units covers the first two characters.
  DrawTextW(canvas_.dc(), wide.c_str(), 2, &counted, DT_CALCRECT);
  EXPECT_EQ(counted.right, canvas_.Measure("人工").right);
}

TEST_F(DrawTextTest, BottomUpSectionsAreDrawnTheRightWayUp) {
  GdiCanvas up(64, 32, false);
  up.UseFont(20, "ゴシック", FIXED_PITCH);
  RECT r{0, 0, 64, 32};
  DrawTextA(up.dc(), "T", -1, &r, 0);
  // The rows are read in screen order whatever the section's order in memory, so a small top value
  // means the glyph is upright.
  InkBox ink = up.Ink(128);  // read in screen order
  ASSERT_FALSE(ink.empty());
  EXPECT_LT(ink.top, 8);
  // The bar of the T is at the top on screen: wider ink near the top row.
  int topWidth = 0, lowWidth = 0;
  for (int x = 0; x < 64; ++x) {
    // The bar of the T lies on the top ink row and the stem near the bottom, so the bar row has
    // more strong pixels.
    topWidth += up.Blue(x, ink.top) >= 128;
    lowWidth += up.Blue(x, ink.bottom - 2) >= 128;
  }
  EXPECT_GT(topWidth, lowWidth);
}

TEST_F(DrawTextTest, BadInputIsRefusedOrMadeSafe) {
  RECT r{0, 0, 100, 40};
  EXPECT_EQ(DrawTextA(canvas_.dc(), nullptr, -1, &r, 0), 0);
  EXPECT_EQ(DrawTextA(canvas_.dc(), "x", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(canvas_.dc(), nullptr, -1, &r, 0), 0);
  // A handle that was never created is refused just like a null DC.
  EXPECT_EQ(DrawTextA(reinterpret_cast<HDC>(0x4321), "x", -1, &r, 0), 0);
  EXPECT_EQ(DrawTextA(nullptr, "x", -1, &r, 0), 0);

  // A count past the end stops at the terminating zero.
  const char shortText[] = "ab";
  RECT past{0, 0, 0, 0};
  // The count of 1000 runs past the array, and the measure stops at the terminating zero, giving
  // the width of "ab".
  DrawTextA(canvas_.dc(), shortText, 1000, &past, DT_CALCRECT);
  EXPECT_EQ(past.right, canvas_.Measure("ab").right);
  const char16_t wideText[] = u"ab";
  RECT widePast{0, 0, 0, 0};
  DrawTextW(canvas_.dc(), wideText, 1000, &widePast, DT_CALCRECT);
  EXPECT_EQ(widePast.right, past.right);

  // Invalid UTF-8 and unpaired surrogates draw a replacement character each.
  const char* broken[] = {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE3\x81", "\xF4\x90\x80\x80"};
  // Each broken sequence still measures as one 20-pixel line with some width.
  for (const char* text : broken) {
    RECT m{0, 0, 0, 0};
    EXPECT_EQ(DrawTextA(canvas_.dc(), text, -1, &m, DT_CALCRECT), 20) << text;
    EXPECT_GT(m.right, 0);
  }
  // Neither surrogate has its partner here, so each one is replaced.
  const char16_t lone[] = {0xD800, u'a', 0xDC00, 0};
  RECT m{0, 0, 0, 0};
  EXPECT_EQ(DrawTextW(canvas_.dc(), lone, -1, &m, DT_CALCRECT), 20);

  // Empty text, and rectangles at the ends of the coordinate range.
  RECT empty{5, 5, 5, 5};
  // Empty text returns 0 and leaves the rectangle as it was.
  EXPECT_EQ(DrawTextA(canvas_.dc(), "", -1, &empty, DT_CALCRECT), 0);
  EXPECT_EQ(empty.right, 5);
  // A rectangle spanning the full int range is drawn into without its sizes overflowing, and a
  // positive height comes back.
  RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_GT(DrawTextA(canvas_.dc(), "wide\tline\nnext", -1, &huge, DT_WORDBREAK | DT_EXPANDTABS | DT_CENTER), 0);
  // "xyz" needs 30 pixels but only 5 are left before INT32_MAX, and the right edge is held there.
  RECT edge{INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX};
  EXPECT_EQ(DrawTextA(canvas_.dc(), "xyz", -1, &edge, DT_CALCRECT), 20);
  EXPECT_EQ(edge.right, INT32_MAX);
  // Worked numbers: the height is 0-100=-100, the vertical offset (-100-20)/2=-60, and the
  // returned -60+20 gives -40.
  RECT inverted{100, 100, 0, 0};
  // The text's bottom lies 40 pixels above the rectangle's top here.
  EXPECT_EQ(DrawTextA(canvas_.dc(), "words in a box", -1, &inverted, DT_WORDBREAK | DT_SINGLELINE | DT_VCENTER), -40);

  // A DC with no section selected measures but has nowhere to draw.
  HDC bare = CreateCompatibleDC(nullptr);
  // A DC with no bitmap selected still reports a height for the text, and DeleteDC then frees the
  // DC.
  RECT b{0, 0, 50, 50};
  EXPECT_GT(DrawTextA(bare, "x", -1, &b, 0), 0);
  DeleteDC(bare);
}

}  // namespace
