// The GDI object table: fonts, DIB sections and memory DCs behind handles.
// Every public GDI call takes the one lock (Pango's font map and layouts are
// not thread-safe) and then works on these objects.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win_gdi.h"

namespace gdi {

std::mutex& Lock();

// A font as created: its description, and its Pango face once realised.
struct Font {
  explicit Font(const LOGFONTA& d) : desc(d) {}
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  LOGFONTA desc;
  PangoFontDescription* pango = nullptr;  // null until first use
  PangoLanguage* language = nullptr;
  bool antialias = true;
  int averageCharWidth = 0;  // pixels, for tab stops
  int ascent = 0;            // pixels from a line's top to its baseline
  int cellHeight = 0;        // pixels from one line's top to the next
};

// A DIB section: pixels in B, G, R, X order, with a Cairo surface over them.
struct Dib {
  ~Dib();
  Dib() = default;
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  LONG width = 0;
  LONG height = 0;  // positive
  bool topDown = true;
  BYTE* bits = nullptr;
  cairo_surface_t* surface = nullptr;
  int selectedCount = 0;  // DCs holding it (at most one)
};

struct LayoutCacheEntry;

struct Dc {
  Dc();
  ~Dc();
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;
  HGDIOBJ fontHandle = nullptr;
  std::shared_ptr<Font> font;
  HGDIOBJ bitmapHandle = nullptr;
  std::shared_ptr<Dib> bitmap;  // null: the 1x1 placeholder
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  std::vector<std::unique_ptr<LayoutCacheEntry>> layouts;  // most recent last
};

// The placeholder bitmap of a new memory DC; owned by no one, never deleted.
HBITMAP PlaceholderBitmap();

HGDIOBJ AddFont(std::shared_ptr<Font> font);
HGDIOBJ AddDib(std::shared_ptr<Dib> dib);
HDC AddDc(std::unique_ptr<Dc> dc);

// Lookups: null when the handle is not of that kind. Stock fonts resolve to
// shared descriptions made on first use.
std::shared_ptr<Font> FindFont(HGDIOBJ handle);
std::shared_ptr<Dib> FindDib(HGDIOBJ handle);
Dc* FindDc(HDC handle);

bool RemoveFont(HGDIOBJ handle);
bool RemoveDib(HGDIOBJ handle);
bool RemoveDc(HDC handle);
bool IsStockObject(HGDIOBJ handle);

}  // namespace gdi
