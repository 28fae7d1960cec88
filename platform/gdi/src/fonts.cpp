// CreateFontA, CreateFontIndirectA and the font side of GetObjectA.
#include <cstring>
#include <mutex>

#include "gdi_objects.h"

HFONT CreateFontIndirectA(const LOGFONTA* description) {
  if (!description) return nullptr;
  auto font = std::make_shared<gdi::Font>(*description);
  // The last byte is forced to 0, so a face name without a terminator still ends inside the array.
  font->desc.lfFaceName[LF_FACESIZE - 1] = 0;
  std::lock_guard lock(gdi::Lock());
  return static_cast<HFONT>(gdi::AddFont(std::move(font)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA d{};
  d.lfHeight = height;
  d.lfWidth = width;
  d.lfEscapement = escapement;
  d.lfOrientation = orientation;
  d.lfWeight = weight;
  d.lfItalic = static_cast<BYTE>(italic);
  d.lfUnderline = static_cast<BYTE>(underline);
  d.lfStrikeOut = static_cast<BYTE>(strikeOut);
  d.lfCharSet = static_cast<BYTE>(charSet);
  d.lfOutPrecision = static_cast<BYTE>(outPrecision);
  d.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  d.lfQuality = static_cast<BYTE>(quality);
  d.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // d is zero-filled and at most LF_FACESIZE - 1 bytes are copied, so the name stays terminated
  // and longer names are cut.
  if (faceName) std::strncpy(d.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&d);
}

namespace {

// A null buffer asks for the object's size. Otherwise at most size bytes are copied and their
// count is returned; e.g. size 20 copies only the first 20 bytes.
int CopyOut(const void* object, int objectSize, int size, LPVOID buffer) {
  if (!buffer) return objectSize;
  if (size <= 0) return 0;
  int copied = size < objectSize ? size : objectSize;
  std::memcpy(buffer, object, static_cast<size_t>(copied));
  return copied;
}

}  // namespace

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  std::lock_guard lock(gdi::Lock());
  if (auto font = gdi::FindFont(object)) return CopyOut(&font->desc, sizeof(LOGFONTA), size, buffer);
  auto dib = gdi::FindDib(object);
  if (!dib) return 0;
  DIBSECTION section{};
  section.dsBm.bmType = 0;
  section.dsBm.bmWidth = dib->width;
  section.dsBm.bmHeight = dib->height;
  section.dsBm.bmWidthBytes = dib->width * 4;
  section.dsBm.bmPlanes = 1;
  section.dsBm.bmBitsPixel = 32;
  section.dsBm.bmBits = dib->bits;
  section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  section.dsBmih.biWidth = dib->width;
  // The stored height is positive, so a top-down section gets its negative sign back here.
  section.dsBmih.biHeight = dib->topDown ? -dib->height : dib->height;
  section.dsBmih.biPlanes = 1;
  section.dsBmih.biBitCount = 32;
  section.dsBmih.biCompression = BI_RGB;
  section.dsBmih.biSizeImage = static_cast<DWORD>(dib->width) * static_cast<DWORD>(dib->height) * 4;
  // A buffer large enough for a DIBSECTION gets the whole structure; a smaller one, or a size
  // query with a null buffer, gets only the BITMAP part.
  if (buffer && size >= static_cast<int>(sizeof(DIBSECTION))) return CopyOut(&section, sizeof section, size, buffer);
  return CopyOut(&section.dsBm, sizeof(BITMAP), size, buffer);
}
