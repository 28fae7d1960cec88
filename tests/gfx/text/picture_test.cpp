// Pictures of text drawn through the software runtime: the frame-rate text in
// the application's font and a Japanese sentence in a proportional Gothic
// face, on a coloured background. They are compared as alpha coverage within
// a tolerance, so that a point release of the font packages does not fail
// them, and checked for what must hold exactly: an untouched background,
// crisp stems and the baseline where GDI puts it.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/text/gx_font.h"
#include "sprite_fixture.h"

namespace {

constexpr UINT kWidth = 320, kHeight = 64;
constexpr DWORD kBackground = 0xFF203060;

struct Coverage {
  std::vector<BYTE> alpha = std::vector<BYTE>(kWidth * kHeight);
  BYTE& at(UINT x, UINT y) { return alpha[y * kWidth + x]; }
  BYTE at(UINT x, UINT y) const { return alpha[y * kWidth + x]; }
};

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Box InkBox(const Coverage& c, BYTE threshold) {
  Box b;
  for (UINT y = 0; y < kHeight; ++y) {
    for (UINT x = 0; x < kWidth; ++x) {
      if (c.at(x, y) < threshold) continue;
      b.left = std::min<int>(b.left, x);
      b.top = std::min<int>(b.top, y);
      b.right = std::max<int>(b.right, x + 1);
      b.bottom = std::max<int>(b.bottom, y + 1);
    }
  }
  return b;
}

std::string Fixture(const char* name) {
  const char* root = std::getenv("KELVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/gfx/text/fixtures/" + name + ".png";
}

bool WritePng(const std::string& path, const void* pixels, UINT format) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = format;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
}

bool ReadCoverage(const std::string& path, Coverage* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_GRAY;
  if (image.width != kWidth || image.height != kHeight) {
    png_image_free(&image);
    return false;
  }
  return png_image_finish_read(&image, nullptr, out->alpha.data(), 0, nullptr) != 0;
}

class TextPictureTest : public SpriteDeviceTest {
 protected:
  void SetUp() override {
    SpriteDeviceTest::SetUp();
    StartDevice(D3D8TestDefaultProfile(), kWidth, kHeight);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1, 0);
  }
  void TearDown() override {
    font_.Reset();
    SpriteDeviceTest::TearDown();
  }

  void MakeFont(int height, DWORD pitch, const char* face) {
    HFONT gdiFont = CreateFontA(height, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitch, face);
    ASSERT_EQ(GxCreateFont(device_.Get(), gdiFont, font_.ReleaseAndGetAddressOf()), S_OK);
    DeleteObject(gdiFont);
  }

  // As the application draws a line of text: measure on the point, then draw
  // with DT_BOTTOM into the measured rectangle.
  void DrawScreenText(int x, int y, const char* text, D3DCOLOR color) {
    RECT r{x, y, x, y};
    ASSERT_EQ(font_->Begin(), S_OK);
    font_->DrawText(text, -1, &r, DT_CALCRECT, 0);
    font_->DrawText(text, -1, &r, DT_BOTTOM, color);
    ASSERT_EQ(font_->End(), S_OK);
  }

  // The frame back as coverage of `color` over the background; any pixel
  // that is not a mix of the two fails the test.
  Coverage Read(D3DCOLOR color, const char* name) {
    frame_ = Frame();
    std::vector<BYTE> rgb;
    for (DWORD p : frame_) {
      rgb.push_back(static_cast<BYTE>(p >> 16));
      rgb.push_back(static_cast<BYTE>(p >> 8));
      rgb.push_back(static_cast<BYTE>(p));
    }
    WritePng(::testing::TempDir() + name + "_frame.png", rgb.data(), PNG_FORMAT_RGB);  // to look at, never in the tree
    Coverage c;
    for (UINT i = 0; i < kWidth * kHeight; ++i) {
      int best = 0;
      double a = 0;
      for (int shift : {16, 8, 0}) {
        int b = (kBackground >> shift) & 0xFF, t = (color >> shift) & 0xFF, p = (frame_[i] >> shift) & 0xFF;
        if (std::abs(t - b) > best) {
          best = std::abs(t - b);
          a = static_cast<double>(p - b) / (t - b);
        }
      }
      for (int shift : {16, 8, 0}) {
        int b = (kBackground >> shift) & 0xFF, t = (color >> shift) & 0xFF, p = (frame_[i] >> shift) & 0xFF;
        EXPECT_NEAR(p, b + a * (t - b), 2.5) << "pixel " << i % kWidth << "," << i / kWidth << " is no mix";
      }
      c.alpha[i] = static_cast<BYTE>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
    }
    return c;
  }

  // Against the stored coverage: the inked box within a pixel, the coverage
  // within 10 % in sum and pixel by pixel. KELVANE_UPDATE_PICTURES=1 stores it instead.
  void Compare(const Coverage& got, const char* name) {
    const std::string path = Fixture(name);
    if (std::getenv("KELVANE_UPDATE_PICTURES")) {
      ASSERT_TRUE(WritePng(path, got.alpha.data(), PNG_FORMAT_GRAY));
      return;
    }
    Coverage want;
    ASSERT_TRUE(ReadCoverage(path, &want)) << path;
    Box a = InkBox(got, 128), b = InkBox(want, 128);
    EXPECT_NEAR(a.left, b.left, 1);
    EXPECT_NEAR(a.top, b.top, 1);
    EXPECT_NEAR(a.right, b.right, 1);
    EXPECT_NEAR(a.bottom, b.bottom, 1);
    long sumGot = 0, sumWant = 0, difference = 0;
    for (UINT i = 0; i < kWidth * kHeight; ++i) {
      sumGot += got.alpha[i];
      sumWant += want.alpha[i];
      difference += std::abs(got.alpha[i] - want.alpha[i]);
    }
    EXPECT_NEAR(sumGot, sumWant, sumWant / 10);
    EXPECT_LT(difference, sumWant / 10);
  }

  // Share of the inked pixels that are fully inked: stems land on whole pixels.
  static double Solid(const Coverage& c) {
    long inked = 0, solid = 0;
    for (BYTE a : c.alpha) {
      inked += a > 0;
      solid += a >= 230;
    }
    return inked ? static_cast<double>(solid) / inked : 0;
  }

  ComPtr<IGxFont> font_;
  std::vector<DWORD> frame_;
};

TEST_F(TextPictureTest, FrameRateTextInTheApplicationsFont) {
  MakeFont(30, FIXED_PITCH, "ゴシック");
  const D3DCOLOR yellow = 0xFFFFFF00;
  DrawScreenText(0, 0, "FPS:", yellow);
  DrawScreenText(60, 0, "60", yellow);
  Coverage c = Read(yellow, "frame_rate_text");
  // The background is untouched outside the two measured boxes.
  for (UINT y = 0; y < kHeight; ++y) {
    for (UINT x = 0; x < kWidth; ++x) {
      if (y < 30 && x < 90) continue;
      ASSERT_EQ(frame_[y * kWidth + x], kBackground) << x << "," << y;
    }
  }
  // Capitals and digits stand on the baseline, the rounded ascent (0.88 of the
  // 30-pixel cell) down; this face's flat feet end on it or a pixel above.
  EXPECT_NEAR(InkBox(c, 128).bottom, 26, 1);
  EXPECT_GT(Solid(c), 0.35);
  Compare(c, "frame_rate_text");
}

TEST_F(TextPictureTest, JapaneseSentenceInAProportionalGothicFace) {
  MakeFont(-22, VARIABLE_PITCH, "ＭＳ Ｐゴシック");
  const D3DCOLOR white = 0xFFFFFFFF;
  DrawScreenText(8, 20, "人工衛星の軌道シミュレーター", white);
  Coverage c = Read(white, "japanese_sentence");
  Box ink = InkBox(c, 128);
  EXPECT_GE(ink.left, 8);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + 22 + 1);
  EXPECT_GT(ink.right, 8 + 14 * 18) << "fourteen ideographs and kana, each nearly a full em";
  EXPECT_GT(Solid(c), 0.3);
  Compare(c, "japanese_sentence");
}

}  // namespace
