// Values shared by every part of the Gx library: the "use the default" markers
// and the library's own result codes.
#pragma once

#include <cfloat>
#include <cstdint>

#include "win_types.h"

// In integer arguments (sizes, mip levels, usage, filters, slices and stacks,
// resource type) asks for the default.
constexpr UINT GX_DEFAULT = 0xFFFFFFFFu;
// The same for float arguments: the largest finite float.
constexpr float GX_DEFAULT_FLOAT = FLT_MAX;

// The mesh's buffers or arguments do not describe a valid mesh.
constexpr HRESULT GXERR_INVALID_MESH = static_cast<HRESULT>(0x88760B55u);
// Attribute sort was asked for but cannot be done without changing vertices.
constexpr HRESULT GXERR_CANNOT_ATTRIBUTE_SORT = static_cast<HRESULT>(0x88760B56u);
// No reader accepted the data, or the file could not be opened, mapped or sized.
constexpr HRESULT GXERR_INVALID_DATA = static_cast<HRESULT>(0x88760B59u);
// The mesh has no faces or no vertices.
constexpr HRESULT GXERR_EMPTY_MESH = static_cast<HRESULT>(0x88760B5Au);
