// Byte-exact copies between surfaces and textures, and the front-buffer read.
#include <cstring>
#include <vector>

#include "debug_channel.h"
#include "device.h"
#include "draw_context.h"
#include "format_layout.h"
#include "test_faults.h"
#include "texture.h"
#include "window_present.h"

namespace {

// Rounds up to a multiple of `block`, computed in 64 bits so a UINT near its maximum cannot wrap.
// For example, RoundUp(2, 4) gives (2 + 3) / 4 * 4 = 4, and RoundUp(8, 4) gives 8.
uint64_t RoundUp(UINT value, UINT block) { return (uint64_t{value} + block - 1) / block * block; }

// A source rectangle and its destination corner, both already checked. They are kept until every
// step has passed its checks.
struct CopyStep {
  RECT source;
  POINT destination;
};

}  // namespace

// The function rejects foreign, locked, depth or mismatched surfaces, then checks each rectangle
// and builds a CopyStep for it. Only after every step passes does it flush queued draws and copy
// them, so any error returns before any pixel changes.
HRESULT Device::CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                          IDirect3DSurface8* destinationSurface, const POINT* destPoints) {
  // An interface implemented elsewhere fails the cast, yields null and is rejected.
  auto* source = dynamic_cast<Surface*>(sourceSurface);
  auto* destination = dynamic_cast<Surface*>(destinationSurface);
  if (source == nullptr || destination == nullptr) return Fail(D3DERR_INVALIDCALL, "CopyRects", "missing surface");
  if (const HRESULT injected = TestInjectedFailure(D3D8TestCall::kCopyRects); FAILED(injected)) return injected;
  if (source->OwnerDevice() != this || destination->OwnerDevice() != this)
    return Fail(D3DERR_INVALIDCALL, "CopyRects", "surface of another device");
  // Rejecting a copy of a surface onto itself means CopyImageRect never reads and writes the same
  // image.
  if (source == destination) return Fail(D3DERR_INVALIDCALL, "CopyRects", "source and destination are one surface");
  const D3DSURFACE_DESC& from = source->Desc();
  const D3DSURFACE_DESC& to = destination->Desc();
  if (from.Format != to.Format) return Fail(D3DERR_INVALIDCALL, "CopyRects", "formats differ");
  if (IsDepthFormat(from.Format)) return Fail(D3DERR_INVALIDCALL, "CopyRects", "depth surfaces cannot be copied");
  if (source->IsLocked() || destination->IsLocked()) return Fail(D3DERR_INVALIDCALL, "CopyRects", "a surface is locked");
  // A null sourceRects ignores rectCount and stands for one rectangle covering the whole surface.
  if (sourceRects != nullptr && rectCount == 0) return Fail(D3DERR_INVALIDCALL, "CopyRects", "rectangles but no count");

  // Check every rectangle before copying any, so a bad one changes nothing.
  std::vector<CopyStep> steps;
  const UINT count = sourceRects == nullptr ? 1 : rectCount;
  // Reserving up front means the later push_back calls never reallocate. An allocation failure
  // therefore surfaces here as E_OUTOFMEMORY instead of an exception partway through the checks.
  try {
    steps.reserve(count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const FormatLayout layout = GetFormatLayout(from.Format);
  for (UINT i = 0; i < count; ++i) {
    const RECT rect = sourceRects == nullptr
                          ? RECT{0, 0, static_cast<LONG>(from.Width), static_cast<LONG>(from.Height)}
                          : sourceRects[i];
    // CheckRect returns the reason a rectangle is invalid, or null when it is valid.
    if (const char* why = CheckRect(from.Format, from.Width, from.Height, rect))
      return Fail(D3DERR_INVALIDCALL, "CopyRects", why);
    // Without destPoints, each rectangle lands at the same position it occupies in the source.
    const POINT point = destPoints != nullptr ? destPoints[i] : POINT{rect.left, rect.top};
    // With 4x4 blocks, a destination x of 8 is accepted but 6 is rejected, since 6 % 4 is 2.
    if (point.x < 0 || point.y < 0 || static_cast<UINT>(point.x) % layout.blockWidth != 0 ||
        static_cast<UINT>(point.y) % layout.blockHeight != 0)
      return Fail(D3DERR_INVALIDCALL, "CopyRects", "destination point negative or not on a block");
    // The destination point is non-negative at this stage, and the sums are done in 64 bits before
    // being compared with the rounded-up destination size.
    const uint64_t right = uint64_t(point.x) + uint64_t(rect.right - rect.left);
    const uint64_t bottom = uint64_t(point.y) + uint64_t(rect.bottom - rect.top);
    // A block-compressed image holds whole blocks, also where its size is not
    // a multiple of the block: a level of 2x2 takes a whole 4x4 block.
    if (right > RoundUp(to.Width, layout.blockWidth) || bottom > RoundUp(to.Height, layout.blockHeight))
      return Fail(D3DERR_INVALIDCALL, "CopyRects", "rectangle does not fit the destination");
    steps.push_back({rect, point});
  }
  d3d8pipe::FlushRasterizer();  // queued draws may draw the source or sample the destination
  for (const CopyStep& step : steps) {
    // Empty rectangles pass the checks but are never handed to CopyImageRect.
    if (step.source.right == step.source.left || step.source.bottom == step.source.top) continue;
    CopyImageRect(source->Image(), step.source, destination->Image(), static_cast<UINT>(step.destination.x),
                  static_cast<UINT>(step.destination.y));
  }
  return D3D_OK;
}

// Copies every face and level of a system-memory texture into a default-pool texture of the same
// kind and format. The source chain may be longer and start at a larger size than the destination
// chain.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) {
  TextureCore* source = sourceTexture != nullptr ? AsTextureCore(sourceTexture) : nullptr;
  TextureCore* destination = destinationTexture != nullptr ? AsTextureCore(destinationTexture) : nullptr;
  if (source == nullptr || destination == nullptr) return Fail(D3DERR_INVALIDCALL, "UpdateTexture", "missing texture");
  if (const HRESULT injected = TestInjectedFailure(D3D8TestCall::kUpdateTexture); FAILED(injected)) return injected;
  if (source->Object().OwnerDevice() != this || destination->Object().OwnerDevice() != this)
    return Fail(D3DERR_INVALIDCALL, "UpdateTexture", "texture of another device");
  const ResourceParams& from = source->Params();
  const ResourceParams& to = destination->Params();
  // The direction is fixed: the source must be D3DPOOL_SYSTEMMEM and the destination
  // D3DPOOL_DEFAULT.
  if (from.pool != D3DPOOL_SYSTEMMEM || to.pool != D3DPOOL_DEFAULT)
    return Fail(D3DERR_INVALIDCALL, "UpdateTexture", "copies from D3DPOOL_SYSTEMMEM to D3DPOOL_DEFAULT only");
  if (from.type != to.type || from.format != to.format)
    return Fail(D3DERR_INVALIDCALL, "UpdateTexture", "textures differ in kind or format");
  if (source->AnyLevelLocked() || destination->AnyLevelLocked())
    return Fail(D3DERR_INVALIDCALL, "UpdateTexture", "a level is locked");
  // The destination's chain may start further down the source's chain.
  const TextureShape& src = source->Shape();
  const TextureShape& dst = destination->Shape();
  // Searches for the first source level whose width, height and depth all match the destination's
  // top level. For example, if source level 2 is 64x64x1 and the destination is 64x64x1, first
  // ends at 2, and a 9-level source then offers 7 levels to copy from.
  UINT first = 0;
  while (first < src.levels && (MipSize(src.width, first) != dst.width || MipSize(src.height, first) != dst.height ||
                                MipSize(src.depth, first) != dst.depth))
    ++first;
  // The matched source level, together with the levels after it, must cover every destination
  // level.
  if (first == src.levels || src.levels - first < dst.levels)
    return Fail(D3DERR_INVALIDCALL, "UpdateTexture", "the source has no levels of the destination's sizes");
  d3d8pipe::FlushRasterizer();  // queued draws may sample the destination
  for (UINT face = 0; face < destination->Faces(); ++face) {
    for (UINT level = 0; level < dst.levels; ++level) {
      const PixelImage& in = source->LevelImage(face, first + level);
      PixelImage& out = destination->LevelImage(face, level);
      // Each copy uses the destination level's byte size. Formats match and each destination level
      // mirrors a source level's dimensions, so the source bytes cover it.
      std::memcpy(out.Bytes(), in.Bytes(), out.Size());
    }
  }
  return D3D_OK;
}

// Fills the whole destination with the last shown frame, using A8R8G8B8 with alpha forced to 0xFF.
// Pixels outside the shown picture become opaque black.
HRESULT Device::GetFrontBuffer(IDirect3DSurface8* destSurface) {
  auto* destination = dynamic_cast<Surface*>(destSurface);
  if (destination == nullptr || destination->OwnerDevice() != this)
    return Fail(D3DERR_INVALIDCALL, "GetFrontBuffer", "missing surface");
  const D3DSURFACE_DESC& desc = destination->Desc();
  if (desc.Format != D3DFMT_A8R8G8B8 || destination->IsLocked())
    return Fail(D3DERR_INVALIDCALL, "GetFrontBuffer", "the destination must be an unlocked A8R8G8B8 surface");
  // The destination may be larger than the back buffer; the extra area is filled with black.
  if (desc.Width < backBuffer_.Get()->Desc().Width || desc.Height < backBuffer_.Get()->Desc().Height)
    return Fail(D3DERR_INVALIDCALL, "GetFrontBuffer", "the destination is smaller than the front buffer");
  // The front buffer is what the last Present showed: the window's picture,
  // or the device's own frame when it presented without one. Black before the
  // first present, where nothing was shown and once the window is gone.
  UINT shownWidth = 0, shownHeight = 0;
  const DWORD* shown = nullptr;
  if (frontWindow_ != nullptr) {
    shown = WindowFrame(frontWindow_, &shownWidth, &shownHeight);
  } else if (!presentedFrame_.empty()) {
    shown = presentedFrame_.data();
    shownWidth = presentedWidth_;
    shownHeight = presentedHeight_;
  }
  // If the window gives no picture, the sizes drop to zero, so every pixel becomes black.
  if (shown == nullptr) shownWidth = shownHeight = 0;
  d3d8pipe::FlushRasterizer();  // queued draws may sample the destination
  PixelImage& out = destination->Image();
  for (UINT y = 0; y < desc.Height; ++y) {
    // Each row starts from At, so the loop does not assume rows are packed end to end.
    auto* row = reinterpret_cast<DWORD*>(out.At(0, y, 0));
    for (UINT x = 0; x < desc.Width; ++x) {
      const bool inside = y < shownHeight && x < shownWidth;
      // The alpha byte is always forced to 0xFF. For example, a shown pixel 0x00123456 is written
      // as 0xFF123456.
      row[x] = inside ? (shown[size_t{y} * shownWidth + x] | 0xFF000000u) : 0xFF000000u;
    }
  }
  return D3D_OK;
}
