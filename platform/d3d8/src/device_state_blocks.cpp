// State blocks: a recorded or typed set of states with their values.
#include <algorithm>
#include <new>

#include "debug_channel.h"
#include "device.h"

// Sums are taken in 64 bits so X plus Width cannot wrap. Against a 640x480 target, X 600 with
// Width 100 gives right = min(700, 640) = 640 and a new Width of 40. X 700 gives right 640, which
// is not past X, so the function returns false and leaves viewport unchanged. A zero Width or
// Height also returns false.
bool ClipViewportToTarget(D3DVIEWPORT8& viewport, const D3DSURFACE_DESC& target) {
  const uint64_t right = std::min<uint64_t>(uint64_t{viewport.X} + viewport.Width, target.Width);
  const uint64_t bottom = std::min<uint64_t>(uint64_t{viewport.Y} + viewport.Height, target.Height);
  if (viewport.X >= right || viewport.Y >= bottom) return false;
  viewport.Width = static_cast<DWORD>(right - viewport.X);
  viewport.Height = static_cast<DWORD>(bottom - viewport.Y);
  return true;
}

HRESULT Device::BeginStateBlock() {
  if (recording_) return Fail(D3DERR_INVALIDCALL, "BeginStateBlock", "a block is being recorded already");
  // On allocation failure recording_ stays empty, so no recording is in progress.
  recording_.reset(new (std::nothrow) StateBlock());
  return recording_ ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT Device::EndStateBlock(DWORD* token) {
  if (token == nullptr) return Fail(D3DERR_INVALIDCALL, "EndStateBlock", "null output");
  if (!recording_) return Fail(D3DERR_INVALIDCALL, "EndStateBlock", "no block is being recorded");
  try {
    // nextBlock_ is advanced only after the insert succeeds, so a failed insert uses up no token.
    blocks_.emplace(nextBlock_, std::move(recording_));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *token = nextBlock_++;
  return D3D_OK;
}

HRESULT Device::ApplyStateBlock(DWORD token) {
  if (recording_) return Fail(D3DERR_INVALIDCALL, "ApplyStateBlock", "not while recording");
  const auto it = blocks_.find(token);
  if (it == blocks_.end()) return Fail(D3DERR_INVALIDCALL, "ApplyStateBlock", "no such state block");
  // The current viewport is kept so it can be put back if the block's viewport has to be refused.
  const D3DVIEWPORT8 before = state_.viewport;
  TransferStates(it->second->values, state_, it->second->mask);
  // The target may have changed since the block was recorded: its viewport is
  // clipped to the current one, and one wholly outside it is not taken.
  if (it->second->mask.viewport && !ClipViewportToTarget(state_.viewport, renderTarget_.Get()->Desc())) {
    // The message is reported with D3D_OK and its result is discarded, so the apply still
    // succeeds.
    static_cast<void>(Fail(D3D_OK, "ApplyStateBlock", "the block's viewport lies outside the render target; kept the current one"));
    state_.viewport = before;
  }
  // Only a block that holds lights changes the list of enabled ones.
  const StateMask& mask = it->second->mask;
  // Raised for any block whose mask names a light index, even if no value actually changed.
  if (!mask.lights.empty() || !mask.lightEnables.empty()) lightsChanged_ = true;
  return D3D_OK;
}

HRESULT Device::CaptureStateBlock(DWORD token) {
  if (recording_) return Fail(D3DERR_INVALIDCALL, "CaptureStateBlock", "not while recording");
  const auto it = blocks_.find(token);
  if (it == blocks_.end()) return Fail(D3DERR_INVALIDCALL, "CaptureStateBlock", "no such state block");
  // Refreshes the block's values from the device under the block's existing mask. The mask is not
  // rebuilt, so lights added since the block was made stay out of it.
  TransferStates(state_, it->second->values, it->second->mask);
  return D3D_OK;
}

HRESULT Device::DeleteStateBlock(DWORD token) {
  if (recording_) return Fail(D3DERR_INVALIDCALL, "DeleteStateBlock", "not while recording");
  if (blocks_.erase(token) == 0) return Fail(D3DERR_INVALIDCALL, "DeleteStateBlock", "no such state block");
  return D3D_OK;
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) {
  if (token == nullptr) return Fail(D3DERR_INVALIDCALL, "CreateStateBlock", "null output");
  if (recording_) return Fail(D3DERR_INVALIDCALL, "CreateStateBlock", "not while recording");
  if (type != D3DSBT_ALL && type != D3DSBT_PIXELSTATE && type != D3DSBT_VERTEXSTATE)
    return Fail(D3DERR_INVALIDCALL, "CreateStateBlock", "unknown block type");
  std::unique_ptr<StateBlock> block(new (std::nothrow) StateBlock());
  if (!block) return E_OUTOFMEMORY;
  try {
    // The mask comes from the current state and the values are captured straight away, so a new
    // typed block holds the device's values at the time it is created.
    block->mask = MaskForType(type, state_);
    TransferStates(state_, block->values, block->mask);
    blocks_.emplace(nextBlock_, std::move(block));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *token = nextBlock_++;
  return D3D_OK;
}
