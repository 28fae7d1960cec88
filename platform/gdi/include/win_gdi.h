// GDI: fonts, memory device contexts, 32-bit DIB sections and DrawText, with
// the platform's names and values. Text is laid out by Pango and drawn by
// Cairo; fonts are found through fontconfig. 8-bit strings are UTF-8.
//
// Stock objects come from the window layer's GetStockObject (win_window.h);
// the stock fonts it hands out can be selected into a DC and described with
// GetObjectA here.
#pragma once

#include "win_types.h"
#include "win_window.h"

KELVANE_DECLARE_HANDLE(HPALETTE);

// ---- stock objects beyond those the window layer names ------------------------
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;

// ---- fonts ------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
  LONG lfHeight;       // < 0: character (em) height in pixels; > 0: cell height; 0: the default
  LONG lfWidth;        // kept, not applied: glyphs keep their natural width
  LONG lfEscapement;   // kept, not applied: text is drawn horizontally
  LONG lfOrientation;  // kept, not applied
  LONG lfWeight;       // FW_*, 0 for the default (normal)
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];  // UTF-8, zero-terminated within the array
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes on the platform");
using LPLOGFONTA = LOGFONTA*;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_EXTRALIGHT = 200;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_EXTRABOLD = 800;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;

constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;  // drawn without grey levels
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;       // grey levels here too: no colour fringes

// lfPitchAndFamily: pitch in bits 0-1, family in bits 4-7.
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;  // fixed pitch: a monospace face
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);  // a null face name asks for the default
HFONT CreateFontIndirectA(const LOGFONTA* description);                    // null on a null description

// ---- bitmaps and DIB sections -------------------------------------------------------
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: top-down rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes on the platform");

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

// Only 32-bit BI_RGB sections in process memory (no file-mapping section) are
// made: pixels B, G, R, X, rows 4 x width bytes apart, zero at creation.
// Null for anything else or when the memory cannot be had.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// ---- device contexts ------------------------------------------------------------------
// A memory DC starts with a 1x1 placeholder bitmap (text drawn into it is only
// measured) and SYSTEM_FONT; `dc` is accepted and ignored, null included.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);  // does not delete the objects selected into it

// Fonts and bitmaps. Returns the object of the same kind that was selected
// before, or null (a bitmap already selected into another DC, an unknown handle).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails (FALSE) on a bitmap still selected into a DC; a font may be deleted
// while selected: the DC keeps drawing with it until another is selected.
// Stock objects stay and answer TRUE.
BOOL DeleteObject(HGDIOBJ object);
// Fonts: a LOGFONTA; bitmaps: a BITMAP, or a DIBSECTION when the buffer holds
// one. A null buffer asks for the size; a short buffer takes what fits.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

int SetBkMode(HDC dc, int mode);                 // the previous mode, 0 on failure
COLORREF SetBkColor(HDC dc, COLORREF color);     // the previous colour, CLR_INVALID on failure
COLORREF SetTextColor(HDC dc, COLORREF color);   // the previous colour, CLR_INVALID on failure

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

int GetDeviceCaps(HDC dc, int index);  // 96 pixels per logical inch; 0 for an unknown DC or index

// Waits for nothing: drawing is done when a call returns.
BOOL GdiFlush();

// ---- DrawText -------------------------------------------------------------------------
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;   // with DT_SINGLELINE
constexpr UINT DT_BOTTOM = 0x00000008;    // with DT_SINGLELINE
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;   // bits 8-15 give the tab width in characters
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;  // accepted; the string is never written
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;

// The height of the text (with DT_VCENTER or DT_BOTTOM on a single line, the
// offset from rect->top to the bottom of the text), 0 on failure. A count of
// -1 means zero-terminated; a count is never read past a terminating zero.
// Invalid UTF-8 and unpaired surrogates are drawn as U+FFFD.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
