// The swap chain and the frame: back and depth buffers, render targets,
// scenes, Clear, Present and Reset.
#include <algorithm>
#include <cmath>
#include <new>

#include "debug_channel.h"
#include "device.h"
#include "draw_context.h"
#include "draw_queue.h"
#include "format_layout.h"
#include "profile.h"
#include "surface_fill.h"
#include "surface_view.h"
#include "window_present.h"

namespace {
// The cap applies to both dimensions. It is checked after a size of 0 has been taken from the
// window.
constexpr UINT kMaxBackBufferSize = 8192;

// A rectangle of a surface filled as Clear encodes it: queued with the draws
// where the queue runs, else at once (the queue has been flushed then).
void FillQueued(Surface* surface, bool isDepth, const RECT& rect, DWORD value, DWORD keepMask) {
  // A view of the surface is taken whether the fill is queued or done at once.
  const d3d8pipe::SurfaceView view = ViewOf(surface->Image());
  // When QueueFill declines the fill, it is done here at once.
  if (!d3d8pipe::QueueFill(view, isDepth, rect, value, keepMask, &FillSurfaceRect))
    FillSurfaceRect(view, rect, value, keepMask);
}
}  // namespace

// The device window, or the focus window given at creation when no device window was set.
HWND Device::PresentWindow() const {
  return present_.hDeviceWindow != nullptr ? present_.hDeviceWindow : creation_.hFocusWindow;
}

// Edits parameters in place: a back buffer count of 0 becomes 1, an unknown windowed format
// becomes the display format, and a size of 0 becomes the client area. Each of these edits happens
// before the check that depends on it.
HRESULT Device::CheckPresentParameters(D3DPRESENT_PARAMETERS& parameters) const {
  const char* call = "CreateDevice/Reset";
  if (parameters.BackBufferCount > 3) return Fail(D3DERR_INVALIDCALL, call, "more than 3 back buffers");
  if (parameters.BackBufferCount == 0) parameters.BackBufferCount = 1;
  if (parameters.MultiSampleType != D3DMULTISAMPLE_NONE)
    return Fail(D3DERR_INVALIDCALL, call, "multisampling is not supported");
  // This range check relies on the swap effect values running in order from DISCARD to COPY_VSYNC.
  if (parameters.SwapEffect < D3DSWAPEFFECT_DISCARD || parameters.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
    return Fail(D3DERR_INVALIDCALL, call, "unknown swap effect");
  // LOCKABLE_BACKBUFFER is the only flag accepted.
  if (parameters.Flags & ~D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) return Fail(D3DERR_INVALIDCALL, call, "unknown flags");
  // A full-screen request with D3DFMT_UNKNOWN keeps that format and fails the check below.
  if (parameters.BackBufferFormat == D3DFMT_UNKNOWN && parameters.Windowed)
    parameters.BackBufferFormat = AdapterDisplayMode().Format;
  if (!ValidBackBufferFormat(parameters.BackBufferFormat))
    return Fail(D3DERR_INVALIDCALL, call, "back buffer format not supported");
  const HWND window = parameters.hDeviceWindow != nullptr ? parameters.hDeviceWindow : creation_.hFocusWindow;
  // Only the dimension that is 0 takes the client size. For example, 640x0 with an 800x600 client
  // area gives 640x600, and an empty client area gives 1.
  if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
    // A windowed swap chain of size 0 takes the window's client area.
    UINT width = 0, height = 0;
    if (!parameters.Windowed || window == nullptr || !WindowClientSize(window, &width, &height))
      return Fail(D3DERR_INVALIDCALL, call, "a back buffer of size 0 and no window to take the size from");
    if (parameters.BackBufferWidth == 0) parameters.BackBufferWidth = width == 0 ? 1 : width;
    if (parameters.BackBufferHeight == 0) parameters.BackBufferHeight = height == 0 ? 1 : height;
  }
  if (parameters.BackBufferWidth > kMaxBackBufferSize || parameters.BackBufferHeight > kMaxBackBufferSize)
    return Fail(D3DERR_INVALIDCALL, call, "back buffer larger than the runtime's limit");
  // The depth format is checked only when an automatic depth buffer is requested.
  if (parameters.EnableAutoDepthStencil &&
      !ProfileAcceptsFormat(D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, parameters.AutoDepthStencilFormat))
    return Fail(D3DERR_INVALIDCALL, call, "automatic depth format not supported");
  return D3D_OK;
}

// Both new surfaces are made before anything else changes. If either creation fails, the device
// keeps its old back buffer, depth buffer and state.
HRESULT Device::BuildSwapChain(D3DPRESENT_PARAMETERS& parameters) {
  // A surface is lockable only if the profile allows lockable default-pool surfaces and the
  // request asks for it. For depth, that means D16_LOCKABLE.
  const bool lockable = CurrentProfile().lockableDefaultPoolSurfaces != FALSE;
  Surface* back = nullptr;
  HRESULT hr = Surface::Create(this, DeviceObject::Ownership::kBound, nullptr,
                               {parameters.BackBufferFormat, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE,
                                lockable && (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0},
                               &back);
  if (FAILED(hr)) return hr;
  Binding<Surface> backBinding(back);
  Binding<Surface> depthBinding;
  if (parameters.EnableAutoDepthStencil) {
    Surface* depth = nullptr;
    hr = Surface::Create(this, DeviceObject::Ownership::kBound, nullptr,
                         {parameters.AutoDepthStencilFormat, parameters.BackBufferWidth, parameters.BackBufferHeight,
                          D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE,
                          lockable && parameters.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE},
                         &depth);
    if (FAILED(hr)) return hr;
    depthBinding = Binding<Surface>(depth);
  }
  // Nothing can fail from here on: the old swap chain goes (surfaces the caller
  // still holds stay alive until their last release).
  present_ = parameters;
  backBuffer_ = backBinding;
  renderTarget_ = backBinding;
  autoDepth_ = depthBinding;
  depthStencil_ = depthBinding;
  const D3DVIEWPORT8 viewport{0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
  // The device state is rebuilt around a viewport that covers the new back buffer, with the depth
  // flag and software vertex processing taken from the request and the creation flags.
  InitDeviceState(state_, viewport, parameters.EnableAutoDepthStencil != FALSE,
                  (creation_.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0);
  // Forces SubmitDraw to rebuild its light list from the new state.
  lightsChanged_ = true;
  inScene_ = false;
  // Clearing this lets Present work again after a lost device.
  needsReset_ = false;
  return D3D_OK;
}

// Works on a copy, so the caller's struct gets the resolved values (count, format, size) only when
// Reset succeeds. Reset is refused while a state block is recording.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (parameters == nullptr) return Fail(D3DERR_INVALIDCALL, "Reset", "null parameters");
  if (recording_) return Fail(D3DERR_INVALIDCALL, "Reset", "a state block is being recorded");
  D3DPRESENT_PARAMETERS resolved = *parameters;
  HRESULT hr = CheckPresentParameters(resolved);
  if (SUCCEEDED(hr)) {
    // The flush runs only once the parameters have passed their checks.
    d3d8pipe::FlushRasterizer();  // the old back and depth buffers go
    hr = BuildSwapChain(resolved);
  }
  if (FAILED(hr)) return hr;
  *parameters = resolved;
  return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT*, HWND destWindowOverride, const RGNDATA*) {
  // A lost device stays lost: needsReset_ is cleared only by BuildSwapChain.
  if (needsReset_) return Fail(D3DERR_DEVICELOST, "Present", "the device is lost until Reset");
  // When the profile asks for a failing Present, the device turns lost here and every later
  // Present fails until Reset.
  if (ProfileTakeFailingPresent()) {
    needsReset_ = true;
    return Fail(D3DERR_DEVICELOST, "Present", "the device was lost");
  }
  Surface* back = backBuffer_.Get();
  const D3DSURFACE_DESC& desc = back->Desc();
  RECT source{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (sourceRect != nullptr) {
    // CheckRect returns null for a valid rectangle. Zero width or height is refused separately.
    if (CheckRect(desc.Format, desc.Width, desc.Height, *sourceRect) != nullptr ||
        sourceRect->left == sourceRect->right || sourceRect->top == sourceRect->bottom)
      return Fail(D3DERR_INVALIDCALL, "Present", "source rectangle empty or outside the back buffer");
    source = *sourceRect;
  }
  const UINT width = static_cast<UINT>(source.right - source.left);
  const UINT height = static_cast<UINT>(source.bottom - source.top);
  // The destination rectangle is not used: a windowed frame always fills the
  // client area, scaled.
  const HWND window = destWindowOverride != nullptr ? destWindowOverride : PresentWindow();
  d3d8pipe::FlushRasterizer();  // the frame is done once the queued draws are
  const PixelImage& image = back->Image();
  // Only the two 32-bit formats go to the window row by row. Every other format is first converted
  // by ReadFramePixels.
  const bool wide = image.Format() == D3DFMT_X8R8G8B8 || image.Format() == D3DFMT_A8R8G8B8;
  if (window != nullptr && wide) {
    // The window copies the rows itself and is the front buffer from now on
    // (GetFrontBuffer reads it), so the frame is copied once.
    if (!ShowSurfaceRowsInWindow(window, image.At(static_cast<UINT>(source.left), static_cast<UINT>(source.top), 0),
                                 width, height, image.RowPitch()))
      return Fail(D3DERR_INVALIDCALL, "Present", "the window cannot show the frame");
    // The window now holds the front buffer, so no copy of the frame is kept.
    presentedFrame_.clear();
  } else {
    // The frame is read into the spare buffer and the two swap on success: both
    // keep their memory from frame to frame, so presenting allocates nothing.
    std::vector<DWORD>& frame = spareFrame_;
    try {
      ReadFramePixels(image, source, frame);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (window != nullptr && !ShowFrameInWindow(window, frame, width, height))
      return Fail(D3DERR_INVALIDCALL, "Present", "the window cannot show the frame");
    // With no window, the frame is kept for reading back, and the spare buffer takes the old
    // frame's memory.
    if (window == nullptr) {
      presentedFrame_.swap(frame);
    } else {
      presentedFrame_.clear();
    }
  }
  // These are recorded only when Present succeeds.
  frontWindow_ = window;
  presentedWidth_ = width;
  presentedHeight_ = height;
  return D3D_OK;
}

// Every valid index returns the same surface. The reference is added before the pointer is handed
// out.
HRESULT Device::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferSurface) {
  if (backBufferSurface == nullptr) return Fail(D3DERR_INVALIDCALL, "GetBackBuffer", "null output");
  if (backBuffer >= present_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
    return Fail(D3DERR_INVALIDCALL, "GetBackBuffer", "no such back buffer");
  // Further back buffers of a FLIP chain only matter to the order of frames,
  // which a chain presented at once never shows; all of them are this one.
  backBuffer_.Get()->AddRef();
  *backBufferSurface = backBuffer_.Get();
  return D3D_OK;
}

// A null render target keeps the current one, while a null newZStencil leaves the device with no
// depth buffer. Both surfaces are checked before anything changes.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) {
  Surface* target = renderTarget_.Get();
  if (renderTarget != nullptr) {
    target = dynamic_cast<Surface*>(renderTarget);
    if (target == nullptr || target->OwnerDevice() != this || (target->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0)
      return Fail(D3DERR_INVALIDCALL, "SetRenderTarget", "not a render target of this device");
  }
  Surface* depth = nullptr;
  if (newZStencil != nullptr) {
    depth = dynamic_cast<Surface*>(newZStencil);
    if (depth == nullptr || depth->OwnerDevice() != this || (depth->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) == 0)
      return Fail(D3DERR_INVALIDCALL, "SetRenderTarget", "not a depth buffer of this device");
    // target here is either the new surface or the current one.
    if (depth->Desc().Width < target->Desc().Width || depth->Desc().Height < target->Desc().Height)
      return Fail(D3DERR_INVALIDCALL, "SetRenderTarget", "depth buffer smaller than the render target");
  }
  d3d8pipe::FlushRasterizer();  // the old target may be sampled or locked next
  renderTarget_ = Binding<Surface>(target);
  depthStencil_ = Binding<Surface>(depth);
  // The viewport is reset to the full target even when the target itself is unchanged.
  state_.viewport = {0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  if (renderTarget == nullptr) return Fail(D3DERR_INVALIDCALL, "GetRenderTarget", "null output");
  renderTarget_.Get()->AddRef();
  *renderTarget = renderTarget_.Get();
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) {
  if (zStencilSurface == nullptr) return Fail(D3DERR_INVALIDCALL, "GetDepthStencilSurface", "null output");
  // Fails with NOTFOUND rather than handing out null.
  if (!depthStencil_) return Fail(D3DERR_NOTFOUND, "GetDepthStencilSurface", "no depth buffer is set");
  depthStencil_.Get()->AddRef();
  *zStencilSurface = depthStencil_.Get();
  return D3D_OK;
}

// Draws check inScene_, so they are accepted only between this call and EndScene.
HRESULT Device::BeginScene() {
  if (inScene_) return Fail(D3DERR_INVALIDCALL, "BeginScene", "already in a scene");
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return Fail(D3DERR_INVALIDCALL, "EndScene", "not in a scene");
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  // At least one flag is needed, and any unknown bit fails.
  if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return Fail(D3DERR_INVALIDCALL, "Clear", "no or unknown flags");
  if (count != 0 && rects == nullptr) return Fail(D3DERR_INVALIDCALL, "Clear", "a count but no rectangles");
  Surface* target = renderTarget_.Get();
  Surface* depth = depthStencil_.Get();
  DWORD colorValue = 0, depthValue = 0, keepMask = 0;
  // The color is encoded once, in the target's format, and used for every rectangle.
  if ((flags & D3DCLEAR_TARGET) && !EncodeClearColor(target->Desc().Format, color, &colorValue))
    return Fail(D3DERR_INVALIDCALL, "Clear", "the render target's format cannot be cleared");
  if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
    if (depth == nullptr) return Fail(D3DERR_INVALIDCALL, "Clear", "no depth buffer to clear");
    // Written so that a NaN z fails too.
    if (!(z >= 0.0f && z <= 1.0f)) return Fail(D3DERR_INVALIDCALL, "Clear", "depth outside 0 to 1");
    const D3DFORMAT format = depth->Desc().Format;
    // Only these three depth formats carry stencil bits.
    const bool hasStencil = format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
    if ((flags & D3DCLEAR_STENCIL) && !hasStencil) return Fail(D3DERR_INVALIDCALL, "Clear", "no stencil bits");
    // Gives the encoded depth and stencil value and the keepMask that goes with every depth fill.
    // The color fill passes 0.
    EncodeClearDepth(format, z, stencil, flags, &depthValue, &keepMask);
  }
  // Everything is cleared inside the viewport only, and inside the target
  // whatever the stored viewport says. The fills go through the draw queue,
  // after the draws before them, and worker threads do them band by band.
  const D3DVIEWPORT8& vp = state_.viewport;
  // Clamps to the target's size in 64 bits so that X+Width cannot wrap. For example, X 600 and
  // Width 400 on an 800-wide target give a right edge of 800.
  const auto within = [](uint64_t value, UINT limit) { return static_cast<LONG>(std::min<uint64_t>(value, limit)); };
  const UINT targetWidth = target->Desc().Width, targetHeight = target->Desc().Height;
  const RECT viewport{within(vp.X, targetWidth), within(vp.Y, targetHeight),
                      within(uint64_t{vp.X} + vp.Width, targetWidth), within(uint64_t{vp.Y} + vp.Height, targetHeight)};
  // A count of 0 clears one piece: the whole clipped viewport.
  const DWORD pieces = count == 0 ? 1 : count;
  for (DWORD i = 0; i < pieces; ++i) {
    RECT rect = viewport;
    if (count != 0) {
      // Each rectangle is intersected with the viewport. For example, (-10,50,100,700) inside
      // 0,0,800,600 becomes (0,50,100,600).
      rect.left = std::max(rect.left, rects[i].x1);
      rect.top = std::max(rect.top, rects[i].y1);
      rect.right = std::min(rect.right, rects[i].x2);
      rect.bottom = std::min(rect.bottom, rects[i].y2);
    }
    // An empty or inverted rectangle is skipped, not rejected.
    if (rect.left >= rect.right || rect.top >= rect.bottom) continue;
    if (flags & D3DCLEAR_TARGET) FillQueued(target, false, rect, colorValue, 0);
    if (depth != nullptr && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
      RECT inDepth = rect;
      // The depth fill is also clipped to the depth buffer's own size.
      inDepth.right = std::min<LONG>(inDepth.right, static_cast<LONG>(depth->Desc().Width));
      inDepth.bottom = std::min<LONG>(inDepth.bottom, static_cast<LONG>(depth->Desc().Height));
      if (inDepth.left < inDepth.right && inDepth.top < inDepth.bottom)
        FillQueued(depth, true, inDepth, depthValue, keepMask);
    }
  }
  return D3D_OK;
}
