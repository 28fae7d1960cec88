// The fault-injection and lock-journal hooks that the support library's tests
// drive, and the block-compressed copies those tests rely on.
#include <cstring>
#include <vector>

#include "d3d8_fixture.h"

namespace {

// Each test starts with a device, and TearDown removes any hooks a test left behind before the
// base teardown runs.
class TestHooksTest : public D3D8Test {
 protected:
  void SetUp() override {
    D3D8Test::SetUp();
    MakeDevice();
  }
  // Injected failures are cleared and journaling is stopped here, so leftover hooks cannot fire in
  // a later test or keep writing into a test's local journal vector after it has gone out of
  // scope.
  void TearDown() override {
    D3D8TestClearFailures();
    D3D8TestRecordLocks(nullptr);
    D3D8Test::TearDown();
  }
};

TEST_F(TestHooksTest, InjectedFailureFiresOnceAfterTheSkippedCallsAndLocksNothing) {
  ComPtr<IDirect3DSurface8> surface;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, surface.ReleaseAndGetAddressOf()), D3D_OK);
  // The 1 is the number of matching calls that pass before the failure fires: the first LockRect
  // succeeds and the second returns E_FAIL.
  D3D8TestFailCall(D3D8TestCall::kLockRect, 1, E_FAIL);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  ASSERT_EQ(surface->UnlockRect(), D3D_OK);
  EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), E_FAIL);
  // UnlockRect is refused because the failed lock never locked the surface.
  EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL) << "a failed lock must leave the surface unlocked";
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK) << "the failure fires once";
  EXPECT_EQ(surface->UnlockRect(), D3D_OK);
}

TEST_F(TestHooksTest, EveryCallKindCanBeMadeToFail) {
  ComPtr<IDirect3DSurface8> a, b;
  ComPtr<IDirect3DTexture8> texture;
  ComPtr<IDirect3DVolumeTexture8> volumeTexture;
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, a.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, b.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         volumeTexture.ReleaseAndGetAddressOf()),
            D3D_OK);
  ComPtr<IDirect3DVolume8> volume;
  ASSERT_EQ(volumeTexture->GetVolumeLevel(0, volume.ReleaseAndGetAddressOf()), D3D_OK);
  const size_t live = D3D8TestLiveObjectCount();

  // A count of 0 fails the very first pixel allocation, so the image surface is never made.
  D3D8TestFailCall(D3D8TestCall::kAllocatePixels, 0, E_OUTOFMEMORY);
  ComPtr<IDirect3DSurface8> c;
  EXPECT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, c.ReleaseAndGetAddressOf()), E_OUTOFMEMORY);
  // With 0 levels, a 16x16 texture has the chain 16, 8, 4, 2, 1; skipping two allocations makes
  // the 4x4 level fail, after two levels have already been allocated.
  D3D8TestFailCall(D3D8TestCall::kAllocatePixels, 2, E_OUTOFMEMORY);  // the third level of the chain
  EXPECT_EQ(device_->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()),
            E_OUTOFMEMORY);
  // A failure injected at the call level passes its own error code straight back to the caller.
  D3D8TestFailCall(D3D8TestCall::kCreateImageSurface, 0, D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device_->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, c.ReleaseAndGetAddressOf()), D3DERR_OUTOFVIDEOMEMORY);
  D3D8TestFailCall(D3D8TestCall::kCreateTexture, 0, E_OUTOFMEMORY);
  EXPECT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()),
            E_OUTOFMEMORY);
  D3D8TestFailCall(D3D8TestCall::kCopyRects, 0, E_FAIL);
  // No rectangles and a count of 0 ask CopyRects for a whole-surface copy, and the injected
  // failure stops it.
  EXPECT_EQ(device_->CopyRects(a.Get(), nullptr, 0, b.Get(), nullptr), E_FAIL);
  D3D8TestFailCall(D3D8TestCall::kLockBox, 0, E_FAIL);
  D3DLOCKED_BOX box{};
  EXPECT_EQ(volume->LockBox(&box, nullptr, 0), E_FAIL);
  // As with LockRect, a failed LockBox leaves the volume unlocked.
  EXPECT_EQ(volume->UnlockBox(), D3DERR_INVALIDCALL);
  // Both failed CreateTexture calls left the out pointer null, so no object was handed back.
  EXPECT_FALSE(texture);
  EXPECT_EQ(D3D8TestLiveObjectCount(), live) << "a failed creation left an object behind";
}

TEST_F(TestHooksTest, JournalRecordsAreaFlagsAndPoolOfEveryLock) {
  ComPtr<IDirect3DTexture8> texture;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()), D3D_OK);
  ComPtr<IDirect3DSurface8> level;
  ASSERT_EQ(texture->GetSurfaceLevel(0, level.ReleaseAndGetAddressOf()), D3D_OK);
  std::vector<D3D8TestLockRecord> journal;
  // From here on, every successful lock appends one record to the local journal vector.
  D3D8TestRecordLocks(&journal);
  D3DLOCKED_RECT locked{};
  // DXT1 stores 4x4 pixel blocks, and each edge of this rectangle lies on a multiple of 4.
  const RECT rect{4, 8, 12, 16};
  ASSERT_EQ(level->LockRect(&locked, &rect, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK), D3D_OK);
  ASSERT_EQ(level->UnlockRect(), D3D_OK);
  ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
  ASSERT_EQ(level->UnlockRect(), D3D_OK);
  EXPECT_NE(level->LockRect(&locked, &rect, 0x1), D3D_OK);  // unknown flag: not recorded
  // Journaling stops here, so the lock after this line is not recorded.
  D3D8TestRecordLocks(nullptr);
  ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
  ASSERT_EQ(level->UnlockRect(), D3D_OK);

  // Only the two successful locks made while journaling count; the refused lock and the one after
  // stopping add nothing.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].object, level.Get());
  EXPECT_EQ(journal[0].pool, D3DPOOL_MANAGED);
  EXPECT_FALSE(journal[0].whole);
  EXPECT_EQ(journal[0].area.Left, 4u);
  EXPECT_EQ(journal[0].area.Top, 8u);
  EXPECT_EQ(journal[0].area.Right, 12u);
  EXPECT_EQ(journal[0].area.Bottom, 16u);
  EXPECT_EQ(journal[0].flags, DWORD{D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK});
  // A null rectangle is recorded as a whole lock.
  EXPECT_TRUE(journal[1].whole);
  EXPECT_EQ(journal[1].flags, 0u);
}

// A level smaller than a block still holds one whole block: a 4x4 image
// surface copies into it and back unchanged.
TEST_F(TestHooksTest, WholeBlockCopiesIntoAndOutOfLevelsSmallerThanABlock) {
  ComPtr<IDirect3DTexture8> texture;
  // With 0 levels, the 8x8 chain is 8, 4, 2, 1, which makes level 2 a 2x2 surface.
  ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf()), D3D_OK);
  ComPtr<IDirect3DSurface8> small, image, back;
  ASSERT_EQ(texture->GetSurfaceLevel(2, small.ReleaseAndGetAddressOf()), D3D_OK);  // 2x2
  ASSERT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_DXT1, image.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(device_->CreateImageSurface(4, 4, D3DFMT_DXT1, back.ReleaseAndGetAddressOf()), D3D_OK);
  // A DXT1 block is 8 bytes covering 4x4 pixels, so these 8 bytes fill the 4x4 image surface
  // entirely.
  const BYTE block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
  // The block goes at the start of the locked data, which is the surface's only block.
  std::memcpy(locked.pBits, block, sizeof block);
  ASSERT_EQ(image->UnlockRect(), D3D_OK);

  // The copy goes into the 2x2 level and back out to a second 4x4 surface, so the comparison shows
  // the whole block survived both copies.
  ASSERT_EQ(device_->CopyRects(image.Get(), nullptr, 0, small.Get(), nullptr), D3D_OK);
  ASSERT_EQ(device_->CopyRects(small.Get(), nullptr, 0, back.Get(), nullptr), D3D_OK);
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(locked.pBits, block, sizeof block), 0);
  ASSERT_EQ(back->UnlockRect(), D3D_OK);
  // Two blocks still do not fit where one is.
  ComPtr<IDirect3DSurface8> wide;
  // An 8x4 DXT1 surface holds two blocks side by side, more than the 2x2 level's single block.
  ASSERT_EQ(device_->CreateImageSurface(8, 4, D3DFMT_DXT1, wide.ReleaseAndGetAddressOf()), D3D_OK);
  EXPECT_EQ(device_->CopyRects(wide.Get(), nullptr, 0, small.Get(), nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
