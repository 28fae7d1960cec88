/*
 * Tests for the buffer objects: GxCreateBuffer's size, zero fill and COM reference counting;
 * MakeBuffer's aligned variant, whose data starts on a 16-byte boundary with the shift kept in the
 * byte just before it; and the string list, which grows as strings are appended and keeps a
 * pointer table at the start of its data. Each test holds its buffers through ComPtr, so the final
 * releases happen at scope exit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "com_ptr.h"
#include "gfx/mesh/buffer_object.h"

namespace {

TEST(GxBuffer, HoldsTheRequestedBytesAndCountsReferences) {
  ComPtr<IGxBuffer> buffer;
  ASSERT_EQ(GxCreateBuffer(40, buffer.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(buffer->GetSize(), 40u);
  auto* bytes = static_cast<BYTE*>(buffer->GetData());
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(bytes[i], 0);
  std::memset(bytes, 0xAB, 40);

  // AddRef returns 2 because ComPtr already holds one reference; each QueryInterface below adds
  // one, which the immediate Release drops back to 2.
  EXPECT_EQ(buffer->AddRef(), 2u);
  void* unknown = nullptr;
  ASSERT_EQ(buffer->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 2u);
  ASSERT_EQ(buffer->QueryInterface(IID_IGxBuffer, &unknown), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 2u);
  // Make the out pointer non-null first, so the check below shows that a failed QueryInterface
  // clears it.
  unknown = &unknown;
  EXPECT_EQ(buffer->QueryInterface(IID_IGxMesh, &unknown), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(buffer->Release(), 1u);

  EXPECT_EQ(GxCreateBuffer(8, nullptr), D3DERR_INVALIDCALL);
  ComPtr<IGxBuffer> empty;
  ASSERT_EQ(GxCreateBuffer(0, empty.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(empty->GetSize(), 0u);
}

TEST(GxBuffer, AlignedDataStartsOnSixteenBytesAndRecordsTheShift) {
  for (DWORD size : {1u, 15u, 64u}) {
    AlignedBufferObject* raw = nullptr;
    ASSERT_EQ(MakeBuffer(size, &raw), S_OK);
    ComPtr<IGxBuffer> buffer(raw);
    auto* data = static_cast<BYTE*>(buffer->GetData());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    // The byte before the data holds the shift, which must lie in 1..16.
    EXPECT_GE(data[-1], 1);
    EXPECT_LE(data[-1], 16);
    EXPECT_EQ(buffer->GetSize(), size);
    std::memset(data, 0x5A, size);  // the whole requested size is ours
  }
}

TEST(GxBuffer, StringListGrowsAndKeepsEveryString) {
  StringListBuffer* raw = nullptr;
  ASSERT_EQ(MakeBuffer(16, &raw), S_OK);
  ComPtr<StringListBuffer> list(raw);
  std::string expected[40];
  for (int i = 0; i < 40; ++i) {
    // Suffixes of 0 to 6 'x' vary the string lengths, so the 16-byte start has to grow several
    // times.
    expected[i] = "frame_" + std::to_string(i) + std::string(static_cast<size_t>(i % 7), 'x');
    ASSERT_EQ(list->Append(expected[i].c_str()), S_OK);
  }
  ASSERT_EQ(list->StringCount(), 40u);
  for (DWORD i = 0; i < 40; ++i) EXPECT_EQ(list->String(i), expected[i]) << i;
  // The table sits at the start of the data, the strings inside the block.
  const char* first;
  // The first table entry is read raw, as a char pointer, from the very start of the data.
  std::memcpy(&first, list->GetData(), sizeof(first));
  EXPECT_EQ(first, list->String(0));
  EXPECT_GE(first, static_cast<const char*>(list->GetData()));
  EXPECT_LT(first, static_cast<const char*>(list->GetData()) + list->GetSize());
  // An index past the last string gives null rather than an error.
  EXPECT_EQ(list->String(40), nullptr);
  EXPECT_EQ(list->Append(nullptr), E_POINTER);

  StringListBuffer* emptyRaw = nullptr;
  ASSERT_EQ(MakeBuffer(0, &emptyRaw), S_OK);
  ComPtr<StringListBuffer> empty(emptyRaw);
  EXPECT_EQ(empty->Append(""), S_OK);
  EXPECT_STREQ(empty->String(0), "");
}

}  // namespace
