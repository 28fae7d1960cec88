// GDI objects: fonts and their descriptions, DIB sections, memory DCs and what
// may be selected into them or deleted.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_canvas.h"
#include "win_gdi.h"

namespace {

BITMAPINFO Header32(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Round-trips each non-default field of a created font through GetObjectA, then checks that a
// deleted handle is gone for good while a copy made from its description lives on.
TEST(GdiFonts, DescriptionComesBackAsCreatedAndGoesWithDeleteObject) {
  HFONT font = CreateFontA(-30, 0, 0, 0, FW_BOLD, TRUE, FALSE, TRUE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, "ゴシック");
  ASSERT_TRUE(font);
  // A null buffer asks only for the size: 60 is sizeof(LOGFONTA), which is five LONGs (20 bytes)
  // plus eight BYTEs (8) plus the 32-byte face name.
  EXPECT_EQ(GetObjectA(font, 0, nullptr), 60);
  LOGFONTA d{};
  ASSERT_EQ(GetObjectA(font, sizeof d, &d), 60);
  EXPECT_EQ(d.lfHeight, -30);
  EXPECT_EQ(d.lfWeight, FW_BOLD);
  EXPECT_EQ(d.lfItalic, 1);
  EXPECT_EQ(d.lfStrikeOut, 1);
  EXPECT_EQ(d.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(d.lfPitchAndFamily, FIXED_PITCH);
  EXPECT_STREQ(d.lfFaceName, "ゴシック");

  // A short buffer takes what fits and nothing more.
  unsigned char part[8];
  // Filling the buffer with 0xAB marks the bytes nobody wrote, so part[4] still holding it shows
  // the copy stopped at the four bytes asked for.
  std::memset(part, 0xAB, sizeof part);
  EXPECT_EQ(GetObjectA(font, 4, part), 4);
  EXPECT_EQ(part[4], 0xAB);

  // The description read back makes a second, distinct handle, which must outlive the deletion of
  // the first.
  HFONT copy = CreateFontIndirectA(&d);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, font);
  EXPECT_TRUE(DeleteObject(font));
  // Once deleted, the handle describes nothing (0 bytes) and a second DeleteObject on it fails.
  EXPECT_EQ(GetObjectA(font, sizeof d, &d), 0);
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(GetObjectA(copy, sizeof d, &d), 60);
  EXPECT_TRUE(DeleteObject(copy));
}

TEST(GdiFonts, OverlongFaceNameIsCutAndNullInputsFail) {
  LOGFONTA d{};
  // All 32 bytes of the name are 'x' with no terminator; the font keeps 31 of them, so the name
  // read back ends in a null inside LF_FACESIZE.
  std::memset(d.lfFaceName, 'x', sizeof d.lfFaceName);  // no terminator
  HFONT font = CreateFontIndirectA(&d);
  ASSERT_TRUE(font);
  LOGFONTA back{};
  GetObjectA(font, sizeof back, &back);
  EXPECT_EQ(std::strlen(back.lfFaceName), 31u);
  DeleteObject(font);
  // A null LOGFONTA pointer is refused, while a null face name passed to CreateFontA still yields
  // a usable font.
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
  HFONT unnamed = CreateFontA(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(unnamed);
  DeleteObject(unnamed);
  // Null handles are rejected: GetObjectA copies nothing and DeleteObject reports failure.
  EXPECT_EQ(GetObjectA(nullptr, 60, &back), 0);
  EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(GdiFonts, StockFontsAreDescribedSelectableAndSurviveDeleteObject) {
  for (int index : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_FIXED_FONT, OEM_FIXED_FONT}) {
    HGDIOBJ stock = GetStockObject(index);
    LOGFONTA d{};
    EXPECT_EQ(GetObjectA(stock, sizeof d, &d), 60) << index;
    EXPECT_NE(d.lfHeight, 0) << index;
    // DeleteObject on a stock object reports success but leaves it in place, so the same handle
    // still describes a 60-byte LOGFONTA afterwards.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetObjectA(stock, sizeof d, &d), 60) << "stock objects stay";
  }
  // A brush is a stock object but not a font.
  LOGFONTA d{};
  // A brush handle asked for a LOGFONTA gives back 0 bytes.
  EXPECT_EQ(GetObjectA(GetStockObject(WHITE_BRUSH), sizeof d, &d), 0);

  GdiCanvas canvas(64, 32);
  HGDIOBJ previous = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  // The canvas constructor selects only its bitmap, so the font handed back is the one every new
  // DC starts with.
  EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT)) << "a new DC holds the system font";
  EXPECT_GT(canvas.Measure("Ag").bottom, 0);
  // Putting the system font back leaves the DC as the canvas destructor expects, since the canvas
  // itself never selected a font.
  SelectObject(canvas.dc(), previous);
}

// Both row orders of a 7×5 32-bit section: bmWidthBytes is 7 × 4 = 28, bmHeight is always reported
// as 5, and only dsBmih keeps the signed height that was asked for.
TEST(GdiDibSection, MadeZeroedTopDownOrBottomUpAndDescribed) {
  for (LONG height : {-5, 5}) {
    BITMAPINFO info = Header32(7, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(bits);
    const auto* bytes = static_cast<const unsigned char*>(bits);
    // 7 × 5 × 4 = 140 bytes, each of which must start at zero.
    for (int i = 0; i < 7 * 5 * 4; ++i) ASSERT_EQ(bytes[i], 0);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 7);
    EXPECT_EQ(section.dsBm.bmHeight, 5);
    EXPECT_EQ(section.dsBm.bmWidthBytes, 28);
    EXPECT_EQ(section.dsBm.bmBits, bits);
    EXPECT_EQ(section.dsBmih.biHeight, height);
    BITMAP plain{};
    // The buffer size picks the structure: a BITMAP-sized buffer gets the shorter BITMAP
    // description rather than the DIBSECTION.
    EXPECT_EQ(GetObjectA(bitmap, sizeof plain, &plain), static_cast<int>(sizeof plain));
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

// Each case turns one valid 32-bit header into one the section maker refuses; for the largest,
// 32767 × 32767 × 4 bytes comes to about 4.29e9.
TEST(GdiDibSection, RejectsWhatItCannotMake) {
  struct Case {
    const char* what;
    LONG width, height;
    WORD bits;
    DWORD compression;
  } cases[] = {
      {"24-bit", 4, 4, 24, BI_RGB},         {"bit fields", 4, 4, 32, BI_BITFIELDS},
      {"zero width", 0, 4, 32, BI_RGB},      {"negative width", -4, 4, 32, BI_RGB},
      {"zero height", 4, 0, 32, BI_RGB},     {"too wide", 40000, 1, 32, BI_RGB},
      {"over a gigabyte", 32767, -32767, 32, BI_RGB},
  };
  for (const Case& c : cases) {
    BITMAPINFO info = Header32(c.width, c.height);
    info.bmiHeader.biBitCount = c.bits;
    info.bmiHeader.biCompression = c.compression;
    // The out-pointer is preset to 0x1 so the check below can tell that a refusal leaves it
    // untouched.
    void* bits = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.what;
    EXPECT_EQ(bits, reinterpret_cast<void*>(0x1)) << c.what << ": nothing written on failure";
  }
  BITMAPINFO info = Header32(4, 4);
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, reinterpret_cast<HANDLE>(8), 0), nullptr)
      << "file-mapping sections are not supported";
  // 12 is the size of the older BITMAPCOREHEADER; a header that short is refused.
  info.bmiHeader.biSize = 12;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(GdiDc, SelectionSwapsAndGuardsBitmaps) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(first && second);
  BITMAPINFO info = Header32(8, -8);
  // A null bits pointer is accepted when the caller has no use for the pixel address.
  HBITMAP bitmap = CreateDIBSection(first, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  ASSERT_TRUE(bitmap);

  // SelectObject returns the DC's initial bitmap; keeping it is the only way to take the DIB out
  // of the DC again.
  HGDIOBJ placeholder = SelectObject(first, bitmap);
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "a bitmap lives in one DC at a time";
  EXPECT_FALSE(DeleteObject(bitmap)) << "selected bitmaps cannot be deleted";
  EXPECT_EQ(SelectObject(first, placeholder), bitmap);
  // The second DC hands back the same initial-bitmap handle the first one did, so both DCs start
  // with that one bitmap.
  EXPECT_EQ(SelectObject(second, bitmap), placeholder);
  // The DIB is still selected in second, and deleting that DC is what lets the following
  // DeleteObject succeed.
  EXPECT_TRUE(DeleteDC(second)) << "deleting the DC lets go of its bitmap";
  EXPECT_TRUE(DeleteObject(bitmap));

  // A null handle, an unknown object handle and an unknown DC all make SelectObject return null.
  EXPECT_EQ(SelectObject(first, nullptr), nullptr);
  EXPECT_EQ(SelectObject(first, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(0x1234), placeholder), nullptr);
  EXPECT_TRUE(DeleteDC(first));
  EXPECT_FALSE(DeleteDC(first));
}

// Each setter returns the previous value, so the first calls read the defaults of a new DC:
// OPAQUE, a white background (0xFFFFFF) and black text (0). Mode 7 is not a valid mode: it returns
// 0 and, as the next call shows, leaves TRANSPARENT in place.
TEST(GdiDc, ModesColoursAndCapsAnswerPerDc) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetBkColor(dc, 0), 0xFFFFFFu);
  EXPECT_EQ(SetTextColor(dc, 0xFFFFFF), 0u);
  EXPECT_EQ(SetTextColor(dc, 0x123456), 0xFFFFFFu);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  DeleteDC(dc);
  // Once the DC is deleted, the same handle answers 0 or CLR_INVALID.
  EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
  EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
}

// Deleting a font while it is selected succeeds, yet the DC goes on drawing with it. When it is
// swapped out, SelectObject still returns its handle, but selecting that handle again yields null.
TEST(GdiDc, FontDeletedWhileSelectedKeepsDrawing) {
  GdiCanvas canvas(128, 64);
  HFONT font = CreateFontA(20, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ゴシック");
  HGDIOBJ previous = SelectObject(canvas.dc(), font);
  EXPECT_TRUE(DeleteObject(font));
  RECT r{0, 0, 128, 64};
  EXPECT_GT(DrawTextA(canvas.dc(), "abc", -1, &r, DT_NOCLIP), 0);
  EXPECT_GT(canvas.Coverage(), 0);
  EXPECT_EQ(SelectObject(canvas.dc(), previous), font);
  EXPECT_EQ(SelectObject(canvas.dc(), font), nullptr) << "the deleted handle selects nothing";
}

}  // namespace
