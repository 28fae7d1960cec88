// The walk over the format table for the nearest format a device accepts.
#include "gfx/device/debug_mute.h"
#include "gfx/pixel/format_info.h"
#include "gfx/texture/gx_texture.h"

D3DFORMAT GxFindClosestDeviceFormat(IDirect3DDevice8* device, DWORD usage, D3DRESOURCETYPE resourceType,
                                    const FormatInfo& wanted) {
  // Probes of formats the device lacks are expected to fail: keep them quiet.
  MuteDebugRuntime(TRUE);
  IDirect3D8* d3d = nullptr;
  D3DCAPS8 caps{};
  D3DDISPLAYMODE mode{};
  // With a null device, d3d stays null and every table row passes the probe below. If any of the
  // three queries fails, the function returns D3DFMT_UNKNOWN and releases d3d if it was obtained.
  if (device != nullptr &&
      (FAILED(device->GetDirect3D(&d3d)) || FAILED(device->GetDeviceCaps(&caps)) ||
       FAILED(device->GetDisplayMode(&mode)))) {
    if (d3d != nullptr) d3d->Release();
    MuteDebugRuntime(FALSE);
    return D3DFMT_UNKNOWN;
  }

  const FormatInfo* best = nullptr;
  uint32_t bestDistance = FORMAT_NO_MATCH;
  D3DFORMAT answer = D3DFMT_UNKNOWN;
  for (const FormatInfo& row : kFormatTable) {
    if (row.format == D3DFMT_UNKNOWN) continue;
    if (d3d != nullptr && FAILED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, mode.Format, usage,
                                                        resourceType, static_cast<D3DFORMAT>(row.format))))
      continue;
    // An exact match ends the walk even when a substitute was already chosen, so rows after it are
    // never examined.
    if (row.format == wanted.format) {
      best = &row;
      break;
    }
    if (!row.substitutable) continue;
    const uint32_t distance = FormatDistance(wanted, row);
    if (distance == FORMAT_NO_MATCH) continue;
    // A tie in distance goes to the row with fewer bits per pixel. When bits are also equal, the
    // earlier row stays, because the comparison is strict.
    if (best == nullptr || distance < bestDistance ||
        (distance == bestDistance && row.bitsPerPixel < best->bitsPerPixel)) {
      best = &row;
      bestDistance = distance;
    }
  }
  if (best != nullptr) answer = static_cast<D3DFORMAT>(best->format);
  if (d3d != nullptr) d3d->Release();
  // Muting is undone on both exits, so a failed probe does not leave the debug runtime silenced.
  MuteDebugRuntime(FALSE);
  return answer;
}
