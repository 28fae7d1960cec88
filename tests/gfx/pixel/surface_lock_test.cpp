// SurfaceLock and VolumeLock on the software runtime: what gets locked, with
// which flags, through a shadow or not, and what the caller's region says.
#include <cstring>

#include "device_fixture.h"
#include "gfx/pixel/surface_lock.h"
#include "gfx/pixel/volume_lock.h"

namespace {

// Journal of every runtime lock made while a test runs, each record giving the locked object,
// pool, flags and area or whole flag.
class SurfaceLockTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Recording starts after the base fixture has set up the device, so its own locks are not
    // journaled.
    D3D8TestRecordLocks(&journal_);
  }

  std::vector<D3D8TestLockRecord> journal_;
};

// A managed level is locked directly and whole with only D3DLOCK_NOSYSLOCK; the region describes
// all 256x256 pixels at 256 * 4 = 1024 bytes per row, a slice pitch of 0 for a surface, and the
// colour key passed to Lock.
TEST_F(SurfaceLockTest, ManagedLevelIsLockedDirectlyAndWhole) {
  auto texture = Texture(256, 256, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto level = Level(texture.Get());
  SurfaceLock lock;
  PixelRegion region{};
  ASSERT_EQ(lock.Lock(&region, level.Get(), nullptr, nullptr, 0x11223344, 0), S_OK);
  EXPECT_FALSE(lock.shadowed());
  ASSERT_EQ(journal_.size(), 1u);
  EXPECT_EQ(journal_[0].object, level.Get());
  EXPECT_TRUE(journal_[0].whole);
  EXPECT_EQ(journal_[0].flags, DWORD{D3DLOCK_NOSYSLOCK});
  EXPECT_EQ(region.format, uint32_t{D3DFMT_A8R8G8B8});
  EXPECT_EQ(region.rowPitch, 1024u);
  EXPECT_EQ(region.slicePitch, 0u);
  const D3DBOX box = region.box;
  EXPECT_EQ(box.Left | box.Top | box.Front, 0u);
  EXPECT_EQ(box.Right, 256u);
  EXPECT_EQ(box.Bottom, 256u);
  EXPECT_EQ(box.Back, 1u);
  EXPECT_EQ(region.colorKey, 0x11223344u);
  EXPECT_EQ(lock.Unlock(), S_OK);
  // A second Unlock on an unlocked SurfaceLock still returns S_OK.
  EXPECT_EQ(lock.Unlock(), S_OK) << "a second unlock does nothing";
}

// A lock rectangle on a surface of the given format and size, whether the runtime lock covers the
// whole surface, the area locked when it does not, and the box the region must report relative to
// that area.
struct WideningCase {
  const char* name;
  D3DFORMAT format;
  UINT width, height;
  RECT rect;
  bool wholeLock;
  D3DBOX locked;  // the locked area when not whole
  D3DBOX box;     // the caller's rectangle relative to it
};

TEST_F(SurfaceLockTest, PartialRectanglesWidenToWholeBlocksAndPixelPairs) {
  // Block formats widen to 4-pixel blocks: {5, 6, 10, 20} locks 4..12 by 4..20 and reports the box
  // {1, 2, 6, 16}; when widening reaches the whole surface, as 16x16 {2, 3, 15, 13} does, the
  // whole surface is locked and the box stays as given. YUY2 and UYVY widen only x to even
  // columns, and R5G6B5 locks exactly.
  const WideningCase cases[] = {
      {"dxt1 inside", D3DFMT_DXT1, 64, 64, {5, 6, 10, 20}, false, {4, 4, 12, 20, 0, 1}, {1, 2, 6, 16, 0, 1}},
      {"dxt5 to the edge", D3DFMT_DXT5, 64, 64, {60, 61, 64, 64}, false, {60, 60, 64, 64, 0, 1}, {0, 1, 4, 4, 0, 1}},
      {"dxt1 widened to whole", D3DFMT_DXT1, 16, 16, {2, 3, 15, 13}, true, {}, {2, 3, 15, 13, 0, 1}},
      {"yuy2 left to even", D3DFMT_YUY2, 8, 6, {3, 0, 8, 4}, false, {2, 0, 8, 4, 0, 1}, {1, 0, 6, 4, 0, 1}},
      {"yuy2 whole rows", D3DFMT_YUY2, 8, 6, {1, 0, 7, 6}, true, {}, {1, 0, 7, 6, 0, 1}},
      {"uyvy right to even", D3DFMT_UYVY, 8, 6, {2, 1, 5, 3}, false, {2, 1, 6, 3, 0, 1}, {0, 0, 3, 2, 0, 1}},
      {"plain format as it is", D3DFMT_R5G6B5, 10, 10, {3, 1, 7, 9}, false, {3, 1, 7, 9, 0, 1}, {0, 0, 4, 8, 0, 1}},
  };
  for (const WideningCase& c : cases) {
    SCOPED_TRACE(c.name);
    journal_.clear();
    auto surface = Image(c.width, c.height, c.format);
    SurfaceLock lock;
    PixelRegion region{};
    ASSERT_EQ(lock.Lock(&region, surface.Get(), nullptr, &c.rect, 0, 0), S_OK);
    ASSERT_EQ(journal_.size(), 1u);
    // The locked area is compared only for partial locks.
    EXPECT_EQ(journal_[0].whole, c.wholeLock ? TRUE : FALSE);
    if (!c.wholeLock) {
      EXPECT_EQ(std::memcmp(&journal_[0].area, &c.locked, sizeof(D3DBOX)), 0);
    }
    EXPECT_EQ(std::memcmp(&region.box, &c.box, sizeof(D3DBOX)), 0)
        << region.box.Left << "," << region.box.Top << "-" << region.box.Right << "," << region.box.Bottom;
    lock.Unlock();
  }
}

TEST_F(SurfaceLockTest, RejectedRectanglesLockNothing) {
  auto surface = Image(16, 8, D3DFMT_A8R8G8B8);
  // Beyond the width, beyond the height, reversed x, reversed y, a negative left, zero width and
  // zero height.
  const RECT bad[] = {{0, 0, 17, 8}, {0, 0, 16, 9}, {5, 0, 4, 8}, {0, 5, 16, 4}, {-1, 0, 4, 4}, {3, 3, 3, 5}, {2, 4, 6, 4}};
  for (const RECT& rect : bad) {
    SurfaceLock lock;
    PixelRegion region{};
    EXPECT_EQ(lock.Lock(&region, surface.Get(), nullptr, &rect, 0, SURFACE_LOCK_FORCE_SHADOW), D3DERR_INVALIDCALL);
    lock.Unlock();
  }
  // Not even a forced shadow reached the runtime for any rejected rectangle.
  EXPECT_TRUE(journal_.empty());
  SurfaceLock lock;
  PixelRegion region{};
  EXPECT_EQ(lock.Lock(nullptr, surface.Get(), nullptr, nullptr, 0, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(lock.Lock(&region, nullptr, nullptr, nullptr, 0, 0), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT locked{};
  // Locking the surface directly afterwards proves the failed calls left it unlocked.
  EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK) << "the surface was left locked";
  surface->UnlockRect();
}

// A default-pool texture level is locked through a system-memory shadow, and its pixels reach the
// level only at Unlock.
TEST_F(SurfaceLockTest, DefaultPoolLevelGoesThroughAShadowWrittenBackAtUnlock) {
  auto texture = Texture(256, 256, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto level = Level(texture.Get());
  SetBytes(level.Get(), Pattern(256 * 256 * 4, 5));
  journal_.clear();
  SurfaceLock lock;
  PixelRegion region{};
  ASSERT_EQ(lock.Lock(&region, level.Get(), nullptr, nullptr, 0, 0), S_OK);
  EXPECT_TRUE(lock.shadowed());
  ASSERT_EQ(journal_.size(), 1u);
  // The journaled lock is on the shadow, not on the level itself.
  EXPECT_NE(journal_[0].object, level.Get());
  EXPECT_EQ(journal_[0].pool, D3DPOOL_SYSTEMMEM);
  EXPECT_TRUE(journal_[0].whole);
  // A whole writable lock does not fill the shadow first.
  EXPECT_EQ(region.bits[0], 0);
  EXPECT_EQ(region.bits[1], 0);
  std::vector<BYTE> written = Pattern(256 * 256 * 4, 77);
  // Copied row by row because the shadow's row pitch need not be 1024.
  for (UINT y = 0; y < 256; ++y) std::memcpy(region.bits + y * region.rowPitch, &written[y * 1024], 1024);
  EXPECT_NE(Bytes(level.Get()), written) << "pixels reached the surface before the unlock";
  lock.Unlock();
  EXPECT_EQ(Bytes(level.Get()), written);
}

TEST_F(SurfaceLockTest, PartialShadowIsFilledFirstSoPixelsOutsideTheRectangleSurvive) {
  // An 8x8 DXT1 level is 2x2 blocks of 8 bytes; the rectangle {5, 5, 7, 7} lies in block (1, 1),
  // at byte (1 * 2 + 1) * 8 = 24, and only that block may change.
  auto texture = Texture(8, 8, 1, D3DFMT_DXT1, D3DPOOL_DEFAULT);
  auto level = Level(texture.Get());
  const std::vector<BYTE> before = Pattern(32, 9);
  SetBytes(level.Get(), before);
  SurfaceLock lock;
  PixelRegion region{};
  const RECT rect{5, 5, 7, 7};
  ASSERT_EQ(lock.Lock(&region, level.Get(), nullptr, &rect, 0, 0), S_OK);
  ASSERT_TRUE(lock.shadowed());
  std::memset(region.bits, 0xAB, 8);  // the block at (4, 4)
  lock.Unlock();
  std::vector<BYTE> expected = before;
  std::memset(&expected[24], 0xAB, 8);
  EXPECT_EQ(Bytes(level.Get()), expected);
}

// A read-only lock forced through a shadow asks the runtime for D3DLOCK_READONLY, fills the shadow
// from the level, and leaves the level unchanged after Unlock even though the shadow was
// overwritten.
TEST_F(SurfaceLockTest, ReadOnlyShadowIsFilledAndNeverWrittenBack) {
  auto texture = Texture(16, 16, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto level = Level(texture.Get());
  const std::vector<BYTE> before = Pattern(16 * 16 * 4, 3);
  SetBytes(level.Get(), before);
  journal_.clear();
  SurfaceLock lock;
  PixelRegion region{};
  ASSERT_EQ(lock.Lock(&region, level.Get(), nullptr, nullptr, 0, SURFACE_LOCK_READ | SURFACE_LOCK_FORCE_SHADOW), S_OK);
  ASSERT_TRUE(lock.shadowed());
  ASSERT_EQ(journal_.size(), 1u);
  EXPECT_EQ(journal_[0].flags, DWORD{D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY});
  // The first row: 16 pixels of 4 bytes.
  EXPECT_EQ(std::memcmp(region.bits, before.data(), 64), 0) << "the shadow was not filled from the surface";
  std::memset(region.bits, 0xEE, 64);
  lock.Unlock();
  EXPECT_EQ(Bytes(level.Get()), before);
}

TEST_F(SurfaceLockTest, ShadowOfALevelSmallerThanABlockIsWrittenBack) {
  auto texture = Texture(8, 8, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT);
  // Mip level 2 of an 8x8 texture is 2x2, smaller than one 4x4 block; the region still reports 2
  // pixels wide, and the single 8-byte block is written back.
  auto level = Level(texture.Get(), 2);  // 2x2
  SurfaceLock lock;
  PixelRegion region{};
  ASSERT_EQ(lock.Lock(&region, level.Get(), nullptr, nullptr, 0, 0), S_OK);
  ASSERT_TRUE(lock.shadowed());
  EXPECT_EQ(region.box.Right, 2u);
  EXPECT_EQ(region.extent.Right, 2u);
  std::memset(region.bits, 0x5A, 8);
  lock.Unlock();
  EXPECT_EQ(Bytes(level.Get()), std::vector<BYTE>(8, 0x5A));
}

// Outside a texture a default-pool surface is tried directly; only a surface
// the runtime refuses to lock goes through a shadow.
TEST_F(SurfaceLockTest, DefaultPoolSurfaceOutsideATextureFallsBackToAShadowWhenRefused) {
  for (bool lockable : {true, false}) {
    SCOPED_TRACE(lockable ? "lockable" : "unlockable");
    // The quirk flag makes the runtime refuse locks on default-pool surfaces, so only the
    // unlockable pass should go through a shadow.
    D3D8TestProfile profile = D3D8TestQuirkProfile(lockable ? 0 : D3D8_TEST_UNLOCKABLE_DEFAULT_SURFACES);
    MakeDevice(&profile);
    ComPtr<IDirect3DSurface8> target;
    ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE,
                                          target.ReleaseAndGetAddressOf()),
              D3D_OK);
    SetBytes(target.Get(), Pattern(256, 1));
    journal_.clear();
    SurfaceLock lock;
    PixelRegion region{};
    const RECT rect{2, 2, 4, 4};
    ASSERT_EQ(lock.Lock(&region, target.Get(), nullptr, &rect, 0, 0), S_OK);
    EXPECT_EQ(lock.shadowed(), !lockable);
    ASSERT_EQ(journal_.size(), 1u);
    EXPECT_EQ(journal_[0].object == target.Get(), lockable);
    // In both passes the first DWORD of the region is pixel (2, 2), at byte (2 * 8 + 2) * 4 = 72
    // of the 8x8 target, and the write must land there.
    reinterpret_cast<DWORD*>(region.bits)[0] = 0xCAFEF00Du;
    lock.Unlock();
    std::vector<BYTE> expected = Pattern(256, 1);
    const DWORD value = 0xCAFEF00Du;
    std::memcpy(&expected[(2 * 8 + 2) * 4], &value, 4);
    EXPECT_EQ(Bytes(target.Get()), expected);
  }
}

// A texture's pool, usage and level count, whether the lock is partial, the lock options, and
// whether D3DLOCK_DISCARD must be passed.
struct DiscardCase {
  const char* name;
  D3DPOOL pool;
  DWORD usage;
  UINT levels;
  bool partial;
  uint32_t options;
  bool discard;
};

TEST_F(SurfaceLockTest, DiscardOnlyForWholeWritableLocksOfDynamicResources) {
  // Discard needs a whole writable lock of a dynamic resource: one level gets it unasked, two
  // levels only with SURFACE_LOCK_DISCARD, a partial or read lock never gets it, and non-dynamic
  // resources never do even when asked.
  const DiscardCase cases[] = {
      {"dynamic, one level", D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, 1, false, 0, true},
      {"dynamic, two levels", D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, 2, false, 0, false},
      {"dynamic, two levels, asked", D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, 2, false, SURFACE_LOCK_DISCARD, true},
      {"dynamic, partial", D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, 1, true, SURFACE_LOCK_DISCARD, false},
      {"dynamic, read", D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, 1, false, SURFACE_LOCK_READ | SURFACE_LOCK_DISCARD, false},
      {"dynamic system memory", D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC, 1, false, 0, true},
      {"managed, asked", D3DPOOL_MANAGED, 0, 1, false, SURFACE_LOCK_DISCARD, false},
      {"system memory, asked", D3DPOOL_SYSTEMMEM, 0, 1, false, SURFACE_LOCK_DISCARD, false},
  };
  for (const DiscardCase& c : cases) {
    SCOPED_TRACE(c.name);
    journal_.clear();
    auto texture = Texture(16, 16, c.levels, D3DFMT_A8R8G8B8, c.pool, c.usage);
    auto level = Level(texture.Get());
    SurfaceLock lock;
    PixelRegion region{};
    const RECT rect{0, 0, 8, 8};
    ASSERT_EQ(lock.Lock(&region, level.Get(), nullptr, c.partial ? &rect : nullptr, 0, c.options), S_OK);
    EXPECT_FALSE(lock.shadowed());
    ASSERT_EQ(journal_.size(), 1u);
    EXPECT_EQ((journal_[0].flags & D3DLOCK_DISCARD) != 0, c.discard);
    lock.Unlock();
  }
}

// The runtime call to fail, how many matching calls to let pass first, the result to inject, and
// the lock options.
struct FailureCase {
  const char* name;
  D3D8TestCall call;
  UINT skip;
  HRESULT result;
  uint32_t options;
};

// Every runtime failure on the way is returned as it is, and the unlock that
// follows leaves nothing locked or held and the surface's pixels unchanged.
TEST_F(SurfaceLockTest, RuntimeFailuresAreReturnedAndLeaveNothingBehind) {
  // Each row fails one step of making and using a shadow; the fill is reached only with
  // SURFACE_LOCK_READ, since a whole writable lock skips filling the shadow.
  const FailureCase cases[] = {
      {"shadow cannot be made", D3D8TestCall::kCreateImageSurface, 0, E_OUTOFMEMORY, 0},
      {"shadow memory runs out", D3D8TestCall::kAllocatePixels, 0, E_OUTOFMEMORY, 0},
      {"shadow cannot be filled", D3D8TestCall::kCopyRects, 0, D3DERR_INVALIDCALL, SURFACE_LOCK_READ},
      {"shadow cannot be locked", D3D8TestCall::kLockRect, 0, D3DERR_INVALIDCALL, 0},
  };
  auto texture = Texture(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto level = Level(texture.Get());
  const std::vector<BYTE> before = Pattern(256, 42);
  SetBytes(level.Get(), before);
  // Snapshot of live runtime objects, so each case can prove its shadow was released.
  const size_t live = D3D8TestLiveObjectCount();
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    D3D8TestFailCall(c.call, c.skip, c.result);
    SurfaceLock lock;
    PixelRegion region{};
    EXPECT_EQ(lock.Lock(&region, level.Get(), nullptr, nullptr, 0, c.options), c.result);
    lock.Unlock();
    D3D8TestClearFailures();
    EXPECT_EQ(D3D8TestLiveObjectCount(), live);
    EXPECT_EQ(Bytes(level.Get()), before);
  }
  // A direct lock refused by the runtime.
  auto managed = Texture(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  auto managedLevel = Level(managed.Get());
  D3D8TestFailCall(D3D8TestCall::kLockRect, 0, E_FAIL);
  SurfaceLock lock;
  PixelRegion region{};
  EXPECT_EQ(lock.Lock(&region, managedLevel.Get(), nullptr, nullptr, 0, 0), E_FAIL);
  lock.Unlock();
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(managedLevel->LockRect(&locked, nullptr, 0), D3D_OK);
  managedLevel->UnlockRect();
}

// Abandon releases the shadow without writing it back, so the zeroed bytes never reach the level.
TEST_F(SurfaceLockTest, AbandonDropsTheShadowsPixels) {
  auto texture = Texture(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  auto level = Level(texture.Get());
  const std::vector<BYTE> before = Pattern(256, 8);
  SetBytes(level.Get(), before);
  SurfaceLock lock;
  PixelRegion region{};
  ASSERT_EQ(lock.Lock(&region, level.Get(), nullptr, nullptr, 0, 0), S_OK);
  std::memset(region.bits, 0, 32);
  lock.Abandon();
  EXPECT_EQ(Bytes(level.Get()), before);
}

TEST_F(SurfaceLockTest, VolumesLockTheirBoxDirectlyOrNotAtAll) {
  ComPtr<IDirect3DVolumeTexture8> managed, dynamic, unreachable;
  ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, managed.ReleaseAndGetAddressOf()),
            D3D_OK);
  ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         dynamic.ReleaseAndGetAddressOf()),
            D3D_OK);
  ASSERT_EQ(device_->CreateVolumeTexture(8, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         unreachable.ReleaseAndGetAddressOf()),
            D3D_OK);
  ComPtr<IDirect3DVolume8> a, b, c;
  ASSERT_EQ(managed->GetVolumeLevel(0, a.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(dynamic->GetVolumeLevel(0, b.ReleaseAndGetAddressOf()), D3D_OK);
  ASSERT_EQ(unreachable->GetVolumeLevel(0, c.ReleaseAndGetAddressOf()), D3D_OK);

  VolumeLock lock;
  PixelRegion region{};
  const D3DBOX box{5, 1, 6, 7, 1, 3};
  // The DXT1 box x 5..6, y 1..7 widens to whole blocks, x 4..8 and y 0..8, while depth 1..3 stays
  // as it is; the region's box is relative to that area, {1, 1, 2, 7, 0, 2}.
  ASSERT_EQ(lock.Lock(&region, a.Get(), nullptr, &box, 0, SURFACE_LOCK_READ), S_OK);
  ASSERT_EQ(journal_.size(), 1u);
  const D3DBOX locked{4, 0, 8, 8, 1, 3};
  EXPECT_EQ(std::memcmp(&journal_[0].area, &locked, sizeof locked), 0);
  EXPECT_EQ(journal_[0].flags, DWORD{D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY});
  const D3DBOX relative{1, 1, 2, 7, 0, 2};
  EXPECT_EQ(std::memcmp(&region.box, &relative, sizeof relative), 0);
  lock.Unlock();

  // A whole lock of a dynamic default-pool volume gets D3DLOCK_DISCARD, a non-zero slice pitch and
  // the full depth of 4 as Back.
  ASSERT_EQ(lock.Lock(&region, b.Get(), nullptr, nullptr, 0, 0), S_OK);
  EXPECT_EQ(journal_.back().flags, DWORD{D3DLOCK_NOSYSLOCK | D3DLOCK_DISCARD});
  EXPECT_NE(region.slicePitch, 0u);
  EXPECT_EQ(region.box.Back, 4u);
  lock.Unlock();

  journal_.clear();
  // A non-dynamic default-pool volume is refused outright, since volumes are never shadowed.
  EXPECT_EQ(lock.Lock(&region, c.Get(), nullptr, nullptr, 0, 0), D3DERR_INVALIDCALL);
  // Wider than 8, deeper than 4, reversed x, and an empty depth range.
  const D3DBOX bad[] = {{0, 0, 9, 8, 0, 4}, {0, 0, 8, 8, 0, 5}, {3, 0, 2, 8, 0, 4}, {0, 0, 8, 8, 2, 2}};
  for (const D3DBOX& box2 : bad) EXPECT_EQ(lock.Lock(&region, a.Get(), nullptr, &box2, 0, 0), D3DERR_INVALIDCALL);
  D3D8TestFailCall(D3D8TestCall::kLockBox, 0, E_FAIL);
  EXPECT_EQ(lock.Lock(&region, a.Get(), nullptr, nullptr, 0, 0), E_FAIL);
  lock.Unlock();
  // The journal was cleared before these calls, so neither the rejected volumes nor the failed
  // LockBox left a recorded lock.
  EXPECT_TRUE(journal_.empty());
}

}  // namespace
