// A memory DC with a 32-bit DIB section selected, white text on black, and
// helpers that read back what DrawText left in the pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "win_gdi.h"

struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive; all 0 when nothing is inked
  bool empty() const { return right <= left; }
};

class GdiCanvas {
 public:
  GdiCanvas(int width, int height, bool topDown = true) : width_(width), height_(height), topDown_(topDown) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, 0);
    SetTextColor(dc_, 0xFFFFFF);
  }
  ~GdiCanvas() {
    SelectObject(dc_, oldBitmap_);
    if (font_) SelectObject(dc_, oldFont_);
    if (font_) DeleteObject(font_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void UseFont(int height, const char* face, BYTE pitchAndFamily = DEFAULT_PITCH, LONG weight = FW_NORMAL,
               BYTE charSet = SHIFTJIS_CHARSET) {
    HFONT font = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charSet, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face);
    ASSERT_TRUE(font);
    HGDIOBJ previous = SelectObject(dc_, font);
    if (font_) {
      DeleteObject(font_);
    } else {
      oldFont_ = previous;
    }
    font_ = font;
  }

  void Clear(uint32_t value = 0) {
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = value;
  }
  // The pixel at (x, y) as seen on screen, whatever the row order.
  uint32_t At(int x, int y) const {
    int row = topDown_ ? y : height_ - 1 - y;
    return bits_[row * width_ + x];
  }
  uint8_t Blue(int x, int y) const { return static_cast<uint8_t>(At(x, y)); }
  // The box of pixels whose blue byte is at least `threshold`.
  InkBox Ink(uint8_t threshold = 128) const {
    InkBox box{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (Blue(x, y) < threshold) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
    if (box.right == 0) box = InkBox{};
    return box;
  }
  // Sum of the blue bytes: how much was inked.
  long Coverage() const {
    long sum = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) sum += Blue(x, y);
    }
    return sum;
  }
  RECT Measure(const char* text, UINT format = 0) {
    RECT r{0, 0, 0, 0};
    DrawTextA(dc_, text, -1, &r, format | DT_CALCRECT);
    return r;
  }

  HDC dc() const { return dc_; }
  uint32_t* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  bool topDown_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  uint32_t* bits_ = nullptr;
};
