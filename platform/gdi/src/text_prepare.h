// Turning DrawText's input into the text Pango lays out: valid UTF-8, the
// '&' prefixes resolved, line breaks and tabs as the format asks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win_gdi.h"

namespace gdi {

// At most `count` bytes (all with -1), never past a terminating zero; invalid
// sequences become U+FFFD.
std::string Utf8FromNarrow(const char* text, int count);
// The same for UTF-16; unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const WCHAR* text, int count);

struct PreparedText {
  std::string text;
  std::vector<std::pair<unsigned, unsigned>> underlined;  // byte ranges of prefixed characters
};

// Without DT_NOPREFIX "&x" draws x underlined (only hidden with DT_HIDEPREFIX)
// and "&&" draws "&". With DT_SINGLELINE carriage returns and line feeds are
// dropped; otherwise CR LF, CR and LF each end a line. Tabs stay only with
// DT_EXPANDTABS.
PreparedText PrepareText(const std::string& utf8, UINT format);

}  // namespace gdi
