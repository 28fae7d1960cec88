/*
 * Implements the top-level object that answers adapter queries and creates devices, for one
 * default adapter only. Direct3DCreate8 checks the interface version and returns a new Direct3D.
 * Each query method first checks adapter and device type through CheckAdapterAndType, then answers
 * from the current profile. The profile sets the desktop size, which device types exist, which
 * formats are accepted and the caps. CreateDevice checks the vertex-processing flags against that
 * profile before handing the parameters to Device::Create.
 */
#include "direct3d.h"

#include <cstdio>
#include <new>

#include "d3d8_test_creation.h"
#include "debug_channel.h"
#include "device.h"
#include "format_layout.h"
#include "profile.h"
#include "window_present.h"

namespace {
// Returns a reason for Fail, or null when both adapter and type are acceptable. Callers turn a
// reason into D3DERR_INVALIDCALL before checking availability, which gives D3DERR_NOTAVAILABLE
// instead.
const char* CheckAdapterAndType(UINT adapter, D3DDEVTYPE type) {
  if (adapter != D3DADAPTER_DEFAULT) return "no such adapter";
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return "unknown device type";
  return nullptr;
}
}  // namespace

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  // These two calls run before the version check, so even a rejected call makes them.
  RefreshDebugChannel();
  RegisterRuntimeModule();
  if (sdkVersion != D3D_SDK_VERSION) {
    Fail(D3DERR_INVALIDCALL, "Direct3DCreate8", "built for another interface version");
    return nullptr;
  }
  // When D3D8TestDirect3DCreateFails returns true, null is returned with no message.
  if (D3D8TestDirect3DCreateFails()) return nullptr;
  return new (std::nothrow) Direct3D();
}

D3DDISPLAYMODE AdapterDisplayMode() {
  const D3D8TestProfile& profile = CurrentProfile();
  UINT width = profile.desktopWidth, height = profile.desktopHeight;
  // A zero width or height in the profile makes both come from the screen size; for example, a
  // profile of 1024 by 0 takes the screen's width and height.
  if (width == 0 || height == 0) ScreenSize(&width, &height);
  // The refresh rate of 60 and the format X8R8G8B8 are fixed; that format is the only display
  // format the check methods accept.
  return {width, height, 60, D3DFMT_X8R8G8B8};
}

bool DeviceTypeAvailable(D3DDEVTYPE type) {
  // Only HAL and REF can be available, each switched by its own profile flag.
  if (type == D3DDEVTYPE_HAL) return CurrentProfile().halDevice != FALSE;
  if (type == D3DDEVTYPE_REF) return CurrentProfile().refDevice != FALSE;
  return false;
}

bool ValidBackBufferFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
         format == D3DFMT_X1R5G5B5;
}

HRESULT Direct3D::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirect3D8) {
    // A reference is added before the pointer is handed out, so the caller's Release balances it;
    // for an unknown interface the output is cleared.
    AddRef();
    *object = static_cast<IDirect3D8*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3D::Release() {
  // A count already at zero returns 0 without deleting, so an extra Release does not delete a
  // second time.
  if (refs_ == 0) return 0;
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Direct3D::RegisterSoftwareDevice(void*) {
  return Fail(D3DERR_INVALIDCALL, "RegisterSoftwareDevice", "pluggable software devices are not supported");
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) {
  if (adapter != D3DADAPTER_DEFAULT) return Fail(D3DERR_INVALIDCALL, "GetAdapterIdentifier", "no such adapter");
  if (identifier == nullptr) return Fail(D3DERR_INVALIDCALL, "GetAdapterIdentifier", "null output");
  // Only D3DENUM_NO_WHQL_LEVEL is allowed; any other bit is rejected. WHQLLevel is 0 whether or
  // not that flag is set.
  if (flags & ~D3DENUM_NO_WHQL_LEVEL) return Fail(D3DERR_INVALIDCALL, "GetAdapterIdentifier", "unknown flags");
  D3DADAPTER_IDENTIFIER8 id{};
  std::snprintf(id.Driver, sizeof(id.Driver), "%s", "kelvane_d3d8");
  std::snprintf(id.Description, sizeof(id.Description), "%s", "Kelvane software rasterizer");
  // Packs 8 into the top 16 bits and 1 into the next 16 bits, with the low 32 bits zero.
  id.DriverVersion.QuadPart = (LONGLONG{8} << 48) | (LONGLONG{1} << 32);
  id.VendorId = CurrentProfile().vendorId;
  id.DeviceId = CurrentProfile().deviceId;
  id.DeviceIdentifier = {0x4B454C56, 0x414E, 0x4538, {0x53, 0x4F, 0x46, 0x54, 0x52, 0x41, 0x53, 0x54}};
  id.WHQLLevel = 0;
  *identifier = id;
  return D3D_OK;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  // Exactly one mode exists, index 0, and it is the same mode GetAdapterDisplayMode reports.
  if (adapter != D3DADAPTER_DEFAULT || mode != 0 || displayMode == nullptr)
    return Fail(D3DERR_INVALIDCALL, "EnumAdapterModes", "no such adapter or mode, or null output");
  *displayMode = AdapterDisplayMode();
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (adapter != D3DADAPTER_DEFAULT) return Fail(D3DERR_INVALIDCALL, "GetAdapterDisplayMode", "no such adapter");
  if (displayMode == nullptr) return Fail(D3DERR_INVALIDCALL, "GetAdapterDisplayMode", "null output");
  *displayMode = AdapterDisplayMode();
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL) {
  if (const char* why = CheckAdapterAndType(adapter, checkType))
    return Fail(D3DERR_INVALIDCALL, "CheckDeviceType", why);
  if (!DeviceTypeAvailable(checkType)) return Fail(D3DERR_NOTAVAILABLE, "CheckDeviceType", "device type not available");
  // The windowed flag is ignored; the display format must be X8R8G8B8 and the back buffer one of
  // the four formats ValidBackBufferFormat accepts.
  if (displayFormat != D3DFMT_X8R8G8B8 || !ValidBackBufferFormat(backBufferFormat))
    return Fail(D3DERR_NOTAVAILABLE, "CheckDeviceType", "display or back buffer format not supported");
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (const char* why = CheckAdapterAndType(adapter, deviceType))
    return Fail(D3DERR_INVALIDCALL, "CheckDeviceFormat", why);
  if (adapterFormat != D3DFMT_X8R8G8B8)
    return Fail(D3DERR_NOTAVAILABLE, "CheckDeviceFormat", "the adapter format is not the display format");
  if (!DeviceTypeAvailable(deviceType))
    return Fail(D3DERR_NOTAVAILABLE, "CheckDeviceFormat", "device type not available");
  // The range test relies on the order of D3DRESOURCETYPE, in which surface comes first and index
  // buffer last.
  if (resourceType < D3DRTYPE_SURFACE || resourceType > D3DRTYPE_INDEXBUFFER)
    return Fail(D3DERR_INVALIDCALL, "CheckDeviceFormat", "unknown resource type");
  // Buffers are judged by fixed formats rather than by the profile: vertex buffers need
  // D3DFMT_VERTEXDATA, and index buffers need D3DFMT_INDEX16 or D3DFMT_INDEX32.
  if (resourceType == D3DRTYPE_VERTEXBUFFER || resourceType == D3DRTYPE_INDEXBUFFER) {
    const bool ok = resourceType == D3DRTYPE_VERTEXBUFFER
                        ? checkFormat == D3DFMT_VERTEXDATA
                        : (checkFormat == D3DFMT_INDEX16 || checkFormat == D3DFMT_INDEX32);
    return ok ? D3D_OK : Fail(D3DERR_NOTAVAILABLE, "CheckDeviceFormat", "not a buffer format");
  }
  // Volumes are looked up under the profile's volume-texture entry.
  const D3DRESOURCETYPE listed = resourceType == D3DRTYPE_VOLUME ? D3DRTYPE_VOLUMETEXTURE : resourceType;
  if (!ProfileAcceptsFormat(listed, usage, checkFormat))
    return Fail(D3DERR_NOTAVAILABLE, "CheckDeviceFormat", "format not supported for this usage and resource type");
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL,
                                             D3DMULTISAMPLE_TYPE multiSampleType) {
  if (const char* why = CheckAdapterAndType(adapter, deviceType))
    return Fail(D3DERR_INVALIDCALL, "CheckDeviceMultiSampleType", why);
  if (!IsSurfaceFormat(surfaceFormat)) return Fail(D3DERR_INVALIDCALL, "CheckDeviceMultiSampleType", "unknown format");
  // Only D3DMULTISAMPLE_NONE is reported as available, for any known surface format.
  return multiSampleType == D3DMULTISAMPLE_NONE
             ? D3D_OK
             : Fail(D3DERR_NOTAVAILABLE, "CheckDeviceMultiSampleType", "multisampling is not supported");
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (const char* why = CheckAdapterAndType(adapter, deviceType))
    return Fail(D3DERR_INVALIDCALL, "CheckDepthStencilMatch", why);
  if (adapterFormat != D3DFMT_X8R8G8B8 ||
      !ProfileAcceptsFormat(D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, renderTargetFormat) ||
      !ProfileAcceptsFormat(D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, depthStencilFormat))
    return Fail(D3DERR_NOTAVAILABLE, "CheckDepthStencilMatch", "formats do not go together");
  return D3D_OK;  // any depth format works with any colour format here
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) {
  if (const char* why = CheckAdapterAndType(adapter, deviceType))
    return Fail(D3DERR_INVALIDCALL, "GetDeviceCaps", why);
  if (caps == nullptr) return Fail(D3DERR_INVALIDCALL, "GetDeviceCaps", "null output");
  if (!DeviceTypeAvailable(deviceType)) return Fail(D3DERR_NOTAVAILABLE, "GetDeviceCaps", "device type not available");
  *caps = ProfileCaps(deviceType);
  return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
  // One monitor; its handle only needs to be non-null and stable.
  static char monitor;
  return adapter == D3DADAPTER_DEFAULT ? reinterpret_cast<HMONITOR>(&monitor) : nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice8** device) {
  if (const char* why = CheckAdapterAndType(adapter, deviceType)) return Fail(D3DERR_INVALIDCALL, "CreateDevice", why);
  if (presentationParameters == nullptr || device == nullptr)
    return Fail(D3DERR_INVALIDCALL, "CreateDevice", "null parameters or output");
  const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                            D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
  // The masked value must equal exactly one flag. No flag gives 0, and two flags together, such as
  // software plus hardware, give a combined value; both cases are rejected.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return Fail(D3DERR_INVALIDCALL, "CreateDevice", "exactly one vertex-processing mode is required");
  if (!DeviceTypeAvailable(deviceType)) return Fail(D3DERR_NOTAVAILABLE, "CreateDevice", "device type not available");
  // Hardware or mixed processing needs a HAL device and the profile's hardwareVertexProcessing
  // flag.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
      (deviceType != D3DDEVTYPE_HAL || !CurrentProfile().hardwareVertexProcessing))
    return Fail(D3DERR_INVALIDCALL, "CreateDevice", "hardware vertex processing is not available");
  // Mixed processing does not count as hardware here, so a pure device must ask for hardware
  // processing alone.
  if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
    return Fail(D3DERR_INVALIDCALL, "CreateDevice", "a pure device needs hardware vertex processing");
  return Device::Create(this, {adapter, deviceType, focusWindow, behaviorFlags}, *presentationParameters, device);
}
