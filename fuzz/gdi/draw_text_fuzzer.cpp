// Input: format flags (4 bytes), a rectangle (four 16-bit coordinates), the
// font height (1 byte, signed) and face (1 byte), a count (2 bytes, signed),
// then the text, drawn once as UTF-8 and once as UTF-16.
#include <cstdint>
#include <cstring>
#include <vector>

#include "win_gdi.h"

namespace {

// A 96 x 48, 32-bit, top-down (negative height) DIB selected into a memory DC; made once as a
// static and reused for every input.
struct Canvas {
  Canvas() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 96, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    SelectObject(dc, bitmap);
  }
  HDC dc;
  HBITMAP bitmap;
};

// Takes a T from the front of the input and advances past it; with too few bytes left it returns
// zero and consumes nothing, so short inputs still reach DrawText with zeroed fields.
template <typename T>
T Take(const uint8_t*& data, size_t& size) {
  T value{};
  if (size >= sizeof value) {
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Canvas canvas;
  static const char* const faces[] = {"ゴシック", "ＭＳ Ｐゴシック", "", "No Such Face", "Courier New", "@明朝"};
  const UINT format = Take<uint32_t>(data, size);
  RECT rect;
  rect.left = Take<int16_t>(data, size);
  rect.top = Take<int16_t>(data, size);
  rect.right = Take<int16_t>(data, size);
  rect.bottom = Take<int16_t>(data, size);
  const int8_t height = Take<int8_t>(data, size);
  const uint8_t face = Take<uint8_t>(data, size);
  const int16_t count = Take<int16_t>(data, size);
  if (size > 512) size = 512;  // long lines only cost time

  // Bits of face choose bold, italic, underline, strikeout, non-antialiased quality and fixed
  // pitch; face % 6 picks the name.
  HFONT font = CreateFontA(height, 0, 0, 0, (face & 0x80) ? FW_BOLD : 0, face & 0x40, face & 0x20, face & 0x10,
                           SHIFTJIS_CHARSET, 0, 0, (face & 0x08) ? NONANTIALIASED_QUALITY : 0,
                           (face & 0x04) ? FIXED_PITCH : 0, faces[face % 6]);
  HGDIOBJ previous = SelectObject(canvas.dc, font);
  // The terminator lets a count of -1 stop at the end of the input.
  std::vector<char> narrow(data, data + size);
  narrow.push_back(0);
  RECT r = rect;
  DrawTextA(canvas.dc, narrow.data(), count, &r, format);
  // The same bytes read as UTF-16 units; an odd last byte is dropped, and the extra zero unit ends
  // the string.
  std::vector<WCHAR> wide(size / 2 + 1, 0);
  std::memcpy(wide.data(), data, size / 2 * 2);
  r = rect;
  DrawTextW(canvas.dc, wide.data(), count, &r, format);
  // The previous font goes back in before DeleteObject, so the static DC never holds a deleted
  // font.
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
  return 0;
}
