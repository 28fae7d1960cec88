// DrawTextA and DrawTextW: layout by Pango, placement by the DT_ flags, pixels
// by Cairo into the DIB section selected into the DC.
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "gdi_objects.h"
#include "layout_cache.h"
#include "text_prepare.h"

namespace gdi {
namespace {

void SetColor(cairo_t* cr, COLORREF color) {
  cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

LONG ClampLong(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

void Paint(const Dc& dc, const LayoutCacheEntry& text, const RECT& rect, long long top, UINT format) {
  const Dib& dib = *dc.bitmap;
  cairo_surface_mark_dirty(dib.surface);  // the caller may have written the bits
  cairo_t* cr = cairo_create(dib.surface);
  // Cairo addresses rows in memory order; for a bottom-up DIB the axis is flipped so that rect and
  // top keep GDI's top-down meaning.
  if (!dib.topDown) {
    cairo_translate(cr, 0, dib.height);
    cairo_scale(cr, 1, -1);
  }
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(cr, rect.left, rect.top, static_cast<double>(rect.right) - rect.left,
                    static_cast<double>(rect.bottom) - rect.top);
    cairo_clip(cr);
  }
  for (const LineBox& line : text.lines) {
    long long x = rect.left;
    if (format & DT_CENTER) {
      x = rect.left + ((static_cast<long long>(rect.right) - rect.left - line.width) >> 1);
    } else if (format & DT_RIGHT) {
      x = static_cast<long long>(rect.right) - line.width;
    }
    // In OPAQUE mode only each line's own box is filled with the background colour, before its
    // glyphs are drawn.
    if (dc.bkMode == OPAQUE) {
      SetColor(cr, dc.bkColor);
      cairo_rectangle(cr, static_cast<double>(x), static_cast<double>(top + line.top), line.width, line.height);
      cairo_fill(cr);
    }
    SetColor(cr, dc.textColor);
    cairo_move_to(cr, static_cast<double>(x + line.originX), static_cast<double>(top + line.baseline));
    pango_cairo_show_layout_line(cr, line.line);
  }
  cairo_destroy(cr);
  // The flush lets the caller read the finished pixels through the section's bits.
  cairo_surface_flush(dib.surface);
}

int DrawUtf8(HDC handle, const std::string& utf8, RECT* rect, UINT format) {
  Dc* dc = FindDc(handle);
  if (!dc) return 0;
  // With DT_TABSTOP bits 8-15 are the tab width, not flags.
  UINT flags = (format & DT_TABSTOP) ? (format & ~0xFF00u) : format;
  // DT_INTERNAL draws with the stock system font instead of the one selected into the DC.
  std::shared_ptr<Font> font = (flags & DT_INTERNAL) ? FindFont(GetStockObject(SYSTEM_FONT)) : dc->font;
  if (!font) return 0;

  const long long boxWidth = static_cast<long long>(rect->right) - rect->left;
  const LayoutCacheEntry& text = LayoutFor(*dc, font, utf8, format, boxWidth);
  // For an empty layout, DT_CALCRECT collapses rect to its top-left corner, and 0 is returned
  // either way.
  if (text.textHeight == 0) {
    if (flags & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    return 0;
  }

  long long top = rect->top;
  // Vertical placement applies only to single-line text; e.g. top 10, bottom 50 and height 16 with
  // DT_VCENTER give top 22.
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER) {
      top = rect->top + ((static_cast<long long>(rect->bottom) - rect->top - text.textHeight) >> 1);
    } else if (flags & DT_BOTTOM) {
      top = static_cast<long long>(rect->bottom) - text.textHeight;
    }
  }
  // When the text was moved down, the result is the distance from rect.top to the text's bottom,
  // 22 + 16 - 10 = 28 in that example; otherwise it is the text height.
  const bool offsetResult = (flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM));
  const int result = offsetResult ? static_cast<int>(std::clamp<long long>(top + text.textHeight - rect->top, INT_MIN, INT_MAX))
                                  : text.textHeight;

  // DT_CALCRECT only measures: rect takes the text's size and nothing is painted.
  if (flags & DT_CALCRECT) {
    rect->right = ClampLong(static_cast<long long>(rect->left) + text.textWidth);
    rect->bottom = ClampLong(static_cast<long long>(rect->top) + text.textHeight);
    return result;
  }
  // A DC still on the placeholder has no surface, so the text is laid out but not drawn.
  if (dc->bitmap && dc->bitmap->surface) Paint(*dc, text, *rect, top, flags);
  return result;
}

}  // namespace
}  // namespace gdi

// Null text or a null rect returns 0 before the lock is taken; conversion and drawing both run
// under the lock.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
  if (!text || !rect) return 0;
  std::lock_guard lock(gdi::Lock());
  return gdi::DrawUtf8(dc, gdi::Utf8FromNarrow(text, count), rect, format);
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (!text || !rect) return 0;
  std::lock_guard lock(gdi::Lock());
  return gdi::DrawUtf8(dc, gdi::Utf8FromWide(text, count), rect, format);
}
