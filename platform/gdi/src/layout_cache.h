// Laid-out text, measured line by line. Each DC keeps the few layouts it made
// last: DrawText is usually called twice for the same text (measure, then
// draw), and the same texts come back frame after frame.
#pragma once

#include <pango/pango.h>

#include <memory>
#include <string>
#include <vector>

#include "gdi_objects.h"

namespace gdi {

struct LineBox {
  PangoLayoutLine* line;  // owned by the layout
  int originX;            // where the line's origin sits left of its logical box, pixels
  int width;              // logical width, pixels
  int top;                // logical top below the layout's top, pixels
  int height;
  int baseline;           // baseline below the layout's top, pixels
};

struct LayoutCacheEntry {
  ~LayoutCacheEntry();
  std::shared_ptr<Font> font;
  std::string source;  // the UTF-8 text before preparation
  UINT format = 0;     // the flags that shape the layout
  int width = -1;      // wrapping or ellipsis width, -1 for none
  PangoLayout* layout = nullptr;
  std::vector<LineBox> lines;
  int textWidth = 0;   // widest line
  int textHeight = 0;  // all lines, 0 for an empty text
};

// The layout of `source` in `font` for `format` (tab-stop bits already
// resolved) and the box width, from the DC's cache or made now. Caller holds Lock().
const LayoutCacheEntry& LayoutFor(Dc& dc, const std::shared_ptr<Font>& font, const std::string& source,
                                  UINT format, long long boxWidth);

}  // namespace gdi
