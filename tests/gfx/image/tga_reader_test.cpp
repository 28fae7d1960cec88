/*
 * Builds TGA files byte by byte from a TgaSpec and loads them with SourceImage::LoadTga through
 * RunReader. BuildTga writes the 18-byte header, then the ID, the colour map and the pixel data,
 * so each test sets only the fields it checks and starts from a 2 × 2, 32-bit, uncompressed
 * true-colour image. Raw top-first images are expected to point into the caller's buffer. Other
 * row orders are expected to be copied into memory the image owns.
 */
#include <gtest/gtest.h>

#include "image_builders.h"

namespace {

// Lengths and their bytes are set separately and never reconciled, so a field can disagree with
// the data on purpose, as the rejection cases need.
struct TgaSpec {
  uint8_t idLength = 0;
  uint8_t colorMapType = 0;
  uint8_t imageType = 2;
  uint16_t mapFirst = 0;
  uint16_t mapLength = 0;
  uint8_t mapEntryBits = 0;
  uint16_t width = 2;
  uint16_t height = 2;
  uint8_t pixelDepth = 32;
  // Low four bits give the attribute (alpha) bits per pixel, bit 4 makes rows run right to left,
  // and bit 5 makes the first row the top one; 0 means bottom-up rows.
  uint8_t descriptor = 0;
  Bytes id;
  Bytes map;
  Bytes pixelData;
};

// All fields are little-endian and the x and y origins are always 0, so the pixel data starts at
// offset 18 + ID size + map size.
Bytes BuildTga(const TgaSpec& s) {
  Bytes out = {s.idLength, s.colorMapType, s.imageType};
  PutLe16(out, s.mapFirst);
  PutLe16(out, s.mapLength);
  out.push_back(s.mapEntryBits);
  PutLe16(out, 0);
  PutLe16(out, 0);
  PutLe16(out, s.width);
  PutLe16(out, s.height);
  out.push_back(s.pixelDepth);
  out.push_back(s.descriptor);
  Append(out, s.id);
  Append(out, s.map);
  Append(out, s.pixelData);
  return out;
}

// 2 x 2 pixels of 4 bytes, in the file's order.
const Bytes kFourPixels = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};

// idLength 3 puts the pixels at offset 21, where the image must point directly. rowPitch 8 is 2
// pixels × 4 bytes with no padding.
TEST(TgaReaderTest, RawTopFirstImagesPointIntoTheCallersMemory) {
  TgaSpec s;
  s.descriptor = 0x28;  // top first, 8 alpha bits
  s.idLength = 3;
  s.id = {'a', 'b', 'c'};
  s.pixelData = kFourPixels;
  const Bytes file = BuildTga(s);
  SourceImage image;
  ASSERT_EQ(RunReader(image, &SourceImage::LoadTga, file), S_OK);
  EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(image.rowPitch, 8u);
  EXPECT_FALSE(image.ownsPixels);
  EXPECT_EQ(image.pixels, file.data() + 18 + 3);

  s.pixelData.pop_back();  // one byte short
  // With 15 of the 16 bytes a full load fails. The same image object is reused below, so the null
  // pixels expected next must come from the description call itself.
  EXPECT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s)), E_FAIL);
  // A description alone does not look at the pixel data, and points at none.
  ASSERT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s), FALSE), S_OK);
  EXPECT_EQ(image.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(image.pixels, nullptr);
}

// kFourPixels holds file rows (1, 2) then (3, 4). Bottom-up swaps the rows, right to left reverses
// each row, and both do both.
TEST(TgaReaderTest, OtherOriginsAreCopiedIntoTopFirstRows) {
  struct Case {
    uint8_t descriptor;
    Bytes expected;  // output rows, top first
  };
  const Case cases[] = {
      {0x00, {3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2}},  // bottom up
      {0x10, {4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}},  // bottom up, right to left
      {0x30, {2, 2, 2, 2, 1, 1, 1, 1, 4, 4, 4, 4, 3, 3, 3, 3}},  // top first, right to left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    TgaSpec s;
    s.descriptor = c.descriptor;
    s.pixelData = kFourPixels;
    SourceImage image;
    ASSERT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s)), S_OK);
    EXPECT_TRUE(image.ownsPixels);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 16), c.expected);
  }
}

// Type 10 is run-length true colour. A packet byte with the top bit set is a run of (byte & 0x7F)
// + 1 copies of one pixel; otherwise (byte + 1) raw pixels follow. Here 0x84 gives 5 pixels of (9,
// 8, 7) and 0x00 gives one of (1, 2, 3), which fills the 3 × 2 image, the run covering row 0 and
// two pixels of row 1.
TEST(TgaReaderTest, RunLengthPacketsMayCrossRowsAndRunsTakeOnePixelOfData) {
  TgaSpec s;
  s.imageType = 10;
  s.width = 3;
  s.height = 2;
  s.pixelDepth = 24;
  s.descriptor = 0x20;
  s.pixelData = {0x84, 9, 8, 7,           // run of five: one pixel value
                 0x00, 1, 2, 3,           // raw packet of one
                 0xFF, 0xFF, 0xFF, 0xFF};  // trailing bytes are ignored
  SourceImage image;
  ASSERT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s)), S_OK);
  EXPECT_EQ(image.format, D3DFMT_R8G8B8);
  EXPECT_EQ(image.rowPitch, 9u);  // not rounded to 4
  EXPECT_EQ(Row(image, 0, 9), (Bytes{9, 8, 7, 9, 8, 7, 9, 8, 7}));
  EXPECT_EQ(Row(image, 1, 9), (Bytes{9, 8, 7, 9, 8, 7, 1, 2, 3}));

  // A run past the last pixel is cut there; a stream that ends early fails.
  s.pixelData = {0xFF, 5, 5, 5};
  // 0xFF is a run of 128; only the 6 pixels the image holds are written.
  EXPECT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s)), S_OK);
  EXPECT_EQ(Row(image, 1, 9), (Bytes{5, 5, 5, 5, 5, 5, 5, 5, 5}));
  // Each stream ends before six pixels are decoded: a run of five and then nothing, a run of six
  // whose pixel has 2 of its 3 bytes, and a raw packet of six with 6 of its 18 bytes.
  for (const Bytes& cut : {Bytes{0x84, 9, 8, 7}, Bytes{0x85, 9, 8}, Bytes{0x05, 1, 2, 3, 4, 5, 6}}) {
    s.pixelData = cut;
    EXPECT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s)), E_FAIL);
  }
}

// A 16-bit entry's top bit is alpha only when the descriptor declares an
// attribute bit; with none declared the colours are opaque.
TEST(TgaReaderTest, ColourMapEntriesOfEachSize) {
  // Each case is a 1 × 1 mapped image whose one entry sits at index 7 (mapFirst) and whose pixel
  // is 7. 15- and 16-bit entries are little-endian words with blue in bits 0–4, green in 5–9 and
  // red in 10–14. Each 5-bit value widens as v * 8 + v / 4, so 31 gives 255, 1 gives 8 and 16
  // gives 132.
  struct Case {
    uint8_t bits;
    uint8_t descriptor;
    Bytes entry;
    PALETTEENTRY expected;
  };
  // 24- and 32-bit entries are stored blue, green, red (then alpha), so {10, 20, 30} reads as red
  // 30, blue 10.
  const Case cases[] = {
      {15, 0x20, {0xFF, 0x7F}, {255, 255, 255, 255}},
      {16, 0x21, {0xFF, 0x7F}, {255, 255, 255, 0}},
      {16, 0x21, {0xFF, 0xFF}, {255, 255, 255, 255}},
      {16, 0x21, {0x1F, 0x80}, {0, 0, 255, 255}},  // blue 31
      {16, 0x21, {0x00, 0x04}, {8, 0, 0, 0}},      // red 1 widens to 8
      {16, 0x21, {0x00, 0x40}, {132, 0, 0, 0}},    // red 16 widens to 16 * 8 + 4
      {16, 0x20, {0xFF, 0x7F}, {255, 255, 255, 255}},  // no attribute bits: opaque
      {16, 0x20, {0x00, 0x04}, {8, 0, 0, 255}},
      {24, 0x20, {10, 20, 30}, {30, 20, 10, 255}},
      {32, 0x28, {10, 20, 30, 40}, {30, 20, 10, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.bits} << " bits, descriptor " << int{c.descriptor} << ", entry "
                                    << int{c.entry[0]} << " " << int{c.entry[1]});
    TgaSpec s;
    s.colorMapType = 1;
    s.imageType = 1;
    s.mapFirst = 7;
    s.mapLength = 1;
    s.mapEntryBits = c.bits;
    s.map = c.entry;
    s.pixelDepth = 8;
    s.width = 1;
    s.height = 1;
    s.descriptor = c.descriptor;
    s.pixelData = {7};
    SourceImage image;
    ASSERT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s)), S_OK);
    EXPECT_EQ(image.format, D3DFMT_P8);
    ASSERT_NE(image.palette, nullptr);
    const PALETTEENTRY& e = image.palette[7];
    EXPECT_EQ((Bytes{e.peRed, e.peGreen, e.peBlue, e.peFlags}),
              (Bytes{c.expected.peRed, c.expected.peGreen, c.expected.peBlue, c.expected.peFlags}));
    // Entry 6 lies before the map's first index, so the file does not fill it; the reader is
    // expected to give it red and flags of 255.
    EXPECT_EQ(image.palette[6].peFlags, 255);
    EXPECT_EQ(image.palette[6].peRed, 255);
  }
}

// True colour: the format follows the depth, and at 16 bits the descriptor's
// attribute bits decide whether the top bit is alpha.
TEST(TgaReaderTest, TrueColourFormats) {
  // Descriptor bit 5 is set in every case, so the raw image is used in place at offset 18. Bytes
  // per pixel are (depth + 7) / 8: 2 at 15 and 16 bits, 3 at 24 and 4 at 32.
  struct Case {
    uint8_t depth;
    uint8_t descriptor;
    D3DFORMAT format;
  };
  const Case cases[] = {
      {15, 0x20, D3DFMT_X1R5G5B5},
      {16, 0x20, D3DFMT_X1R5G5B5},  // no attribute bits: no alpha
      {16, 0x21, D3DFMT_A1R5G5B5},
      {24, 0x20, D3DFMT_R8G8B8},
      {32, 0x28, D3DFMT_A8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.depth} << " bits, descriptor " << int{c.descriptor});
    TgaSpec s;
    s.pixelDepth = c.depth;
    s.descriptor = c.descriptor;
    s.pixelData = Bytes(4 * ((c.depth + 7) / 8), 0x11);
    const Bytes file = BuildTga(s);
    SourceImage image;
    ASSERT_EQ(RunReader(image, &SourceImage::LoadTga, file), S_OK);
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.rowPitch, 2u * ((c.depth + 7) / 8));
    EXPECT_EQ(image.pixels, file.data() + 18);  // raw and top first: the file's own bytes
  }
}

// The 2-entry, 24-bit map (6 bytes) must be stepped over without making a palette. Descriptor 0 is
// bottom-up, so file rows (10, 20), (30, 40) come out swapped.
TEST(TgaReaderTest, GreyscaleAndSkippedColourMaps) {
  TgaSpec s;
  s.imageType = 3;
  s.pixelDepth = 8;
  s.colorMapType = 1;  // a map in a greyscale file is skipped
  s.mapLength = 2;
  s.mapEntryBits = 24;
  s.map = Bytes(6, 0xEE);
  s.pixelData = {10, 20, 30, 40};
  SourceImage image;
  ASSERT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(s)), S_OK);
  EXPECT_EQ(image.format, D3DFMT_L8);
  EXPECT_EQ(image.palette, nullptr);
  EXPECT_EQ(Bytes(image.pixels, image.pixels + 4), (Bytes{30, 40, 10, 20}));
}

TEST(TgaReaderTest, Rejections) {
  // Each case is the default loadable image with its 16 pixel bytes and one edit, so it fails for
  // the named reason only.
  auto make = [](auto edit) {
    TgaSpec s;
    s.pixelData = kFourPixels;
    edit(s);
    return s;
  };
  const std::pair<const char*, TgaSpec> cases[] = {
      {"colour-map type 2", make([](TgaSpec& s) { s.colorMapType = 2; })},
      {"image type 4", make([](TgaSpec& s) { s.imageType = 4; })},
      {"image type 32 (Huffman)", make([](TgaSpec& s) { s.imageType = 32; })},
      {"no image", make([](TgaSpec& s) { s.imageType = 0; })},
      {"zero width", make([](TgaSpec& s) { s.width = 0; })},
      {"zero height", make([](TgaSpec& s) { s.height = 0; })},
      {"true colour at 8 bits", make([](TgaSpec& s) { s.pixelDepth = 8; })},
      {"greyscale at 16 bits", make([](TgaSpec& s) { s.imageType = 3, s.pixelDepth = 16; })},
      {"colour-mapped without a map", make([](TgaSpec& s) { s.imageType = 1, s.pixelDepth = 8; })},
      {"map entries of 8 bits",
       make([](TgaSpec& s) { s.colorMapType = 1, s.mapLength = 1, s.mapEntryBits = 8, s.map = {0}; })},
      {"map past the end of the data",
       make([](TgaSpec& s) { s.colorMapType = 1, s.mapLength = 100, s.mapEntryBits = 24, s.pixelData.clear(); })},
      {"map beyond entry 255",
       make([](TgaSpec& s) {
         // Entries 250 to 259 run past a 256-entry palette, although all 30 map bytes are present.
         s.colorMapType = 1, s.imageType = 1, s.pixelDepth = 8, s.mapFirst = 250, s.mapLength = 10;
         s.mapEntryBits = 24, s.map = Bytes(30, 0);
       })},
      {"ID past the end of the data", make([](TgaSpec& s) { s.idLength = 200; })},
      {"far more pixels than data",
       make([](TgaSpec& s) { s.width = 0xFFFF, s.height = 0xFFFF, s.imageType = 10, s.descriptor = 0x20; })},
  };
  for (const auto& [what, layout] : cases) {
    SCOPED_TRACE(what);
    SourceImage image;
    EXPECT_EQ(RunReader(image, &SourceImage::LoadTga, BuildTga(layout)), E_FAIL);
  }
  SourceImage image;
  // 17 bytes is one short of the 18-byte header.
  EXPECT_EQ(RunReader(image, &SourceImage::LoadTga, Bytes(17, 0)), E_FAIL);
}

}  // namespace
