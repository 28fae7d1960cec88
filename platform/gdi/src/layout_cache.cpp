/*
 * Builds Pango layouts for DrawText-style text and keeps the last eight per DC, most recently used
 * at the back. LayoutFor cuts the format down to the flags that change a layout and works out the
 * wrapping width. It then either moves a matching entry to the back or has MakeLayout prepare the
 * text, set font, attributes, tabs and width, and Measure the result into line boxes. Entries
 * match on font pointer, format, width and source text. A returned reference stays valid only
 * until a later LayoutFor call evicts its entry.
 */
#include "layout_cache.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "font_realize.h"
#include "text_prepare.h"

namespace gdi {
namespace {

constexpr size_t kCachedLayouts = 8;
constexpr long long kMaxLayoutWidth = 1 << 20;  // pixels; keeps Pango units inside int
constexpr UINT kLayoutFlags = DT_WORDBREAK | DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | 0xFF00 | DT_NOPREFIX |
                              DT_HIDEPREFIX | DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;

bool Wraps(UINT format) { return (format & DT_WORDBREAK) && !(format & DT_SINGLELINE); }
bool Ellipsizes(UINT format) { return format & (DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS); }

void AddAttributes(PangoLayout* layout, const Font& font, const PreparedText& prepared) {
  PangoAttrList* attributes = pango_attr_list_new();
  // The language attribute is always added. The font-wide underline and strikeout keep the default
  // range, which covers the whole text.
  pango_attr_list_insert(attributes, pango_attr_language_new(font.language));
  if (font.desc.lfUnderline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.desc.lfStrikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
  for (auto [start, end] : prepared.underlined) {
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    // The indices are byte offsets into the prepared text, as PrepareText records them, not into
    // the source.
    underline->start_index = start;
    underline->end_index = end;
    pango_attr_list_insert(attributes, underline);
  }
  pango_layout_set_attributes(layout, attributes);
  // The layout keeps its own reference to the list, so this reference can be dropped here.
  pango_attr_list_unref(attributes);
}

void Measure(LayoutCacheEntry& entry, const Font& font) {
  // Pango still reports one line for an empty text, so returning here keeps lines empty and both
  // sizes 0.
  if (pango_layout_get_character_count(entry.layout) == 0) return;
  int top = 0;
  for (GSList* item = pango_layout_get_lines_readonly(entry.layout); item; item = item->next) {
    auto* line = static_cast<PangoLayoutLine*>(item->data);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    LineBox box;
    box.line = line;
    box.originX = -PANGO_PIXELS(logical.x);
    // Rounding up makes the box cover a partly filled last pixel.
    box.width = PANGO_PIXELS_CEIL(logical.width);
    box.top = top;
    // Every line gets the font's cell height, not Pango's logical height. With cellHeight 16 and
    // ascent 13, three lines get tops 0, 16 and 32, baselines 13, 29 and 45, and textHeight 48.
    box.height = font.cellHeight;
    box.baseline = top + font.ascent;
    entry.textWidth = std::max(entry.textWidth, box.width);
    entry.lines.push_back(box);
    top += font.cellHeight;
  }
  entry.textHeight = top;
}

std::unique_ptr<LayoutCacheEntry> MakeLayout(const std::shared_ptr<Font>& font, const std::string& source,
                                             UINT format, int width) {
  auto entry = std::make_unique<LayoutCacheEntry>();
  entry->font = font;
  entry->source = source;
  entry->format = format;
  entry->width = width;

  // With DT_TABSTOP bits 8-15 are the tab width, not flags.
  const UINT flags = (format & DT_TABSTOP) ? (format & ~0xFF00u) : format;
  PreparedText prepared = PrepareText(source, flags);
  PangoLayout* layout = pango_layout_new(SharedContext(font->antialias));
  // Stored right away so the entry's destructor releases the layout.
  entry->layout = layout;
  pango_layout_set_font_description(layout, font->pango);
  AddAttributes(layout, *font, prepared);
  pango_layout_set_text(layout, prepared.text.data(), static_cast<int>(prepared.text.size()));
  if (flags & DT_EXPANDTABS) {
    int characters = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    // A tab width of 0 in the format falls back to 8 characters.
    if (characters == 0) characters = 8;
    // The single stop is in pixels. For example, 4 characters at an average width of 7 gives stops
    // every 28 pixels.
    PangoTabArray* tabs = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, characters * font->averageCharWidth);
    pango_layout_set_tabs(layout, tabs);
    pango_tab_array_free(tabs);
  }
  // A width of -1 leaves the layout unbounded, so lines break only at the newlines the text holds.
  if (width >= 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    if (Ellipsizes(flags)) {
      pango_layout_set_ellipsize(layout, (flags & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    }
  }
  Measure(*entry, *font);
  return entry;
}

}  // namespace

LayoutCacheEntry::~LayoutCacheEntry() {
  if (layout) g_object_unref(layout);
}

const LayoutCacheEntry& LayoutFor(Dc& dc, const std::shared_ptr<Font>& font, const std::string& source,
                                  UINT format, long long boxWidth) {
  Realize(*font);
  // Flags that don't shape the layout, such as alignment, are dropped, so formats that differ only
  // in them share an entry.
  format &= kLayoutFlags;
  const UINT flags = (format & DT_TABSTOP) ? (format & ~0xFF00u) : format;
  int width = -1;
  // The box width is only a key when it is used. The clamp turns a negative width into 0 and
  // 5,000,000 into 1,048,576, and 1,048,576 times PANGO_SCALE still fits an int.
  if (Wraps(flags) || Ellipsizes(flags)) width = static_cast<int>(std::clamp(boxWidth, 0LL, kMaxLayoutWidth));
  auto& cache = dc.layouts;
  for (size_t i = 0; i < cache.size(); ++i) {
    auto& e = *cache[i];
    if (e.font == font && e.format == format && e.width == width && e.source == source) {
      // Moves the hit to the back, making it the most recently used.
      std::rotate(cache.begin() + static_cast<long>(i), cache.begin() + static_cast<long>(i) + 1, cache.end());
      return *cache.back();
    }
  }
  // The front entry is the least recently used, so it is evicted first.
  if (cache.size() >= kCachedLayouts) cache.erase(cache.begin());
  cache.push_back(MakeLayout(font, source, format, width));
  return *cache.back();
}

}  // namespace gdi
