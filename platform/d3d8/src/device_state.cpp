/*
 * Holds the device's settable state in one DeviceState and moves parts of it between structures
 * under a StateMask. InitDeviceState fills a DeviceState with the table's starting values and the
 * creation options. MaskForType builds the mask for a typed state block from the static state
 * lists and the lights that exist at that moment. TransferStates copies only the masked entries:
 * from device to block when capturing, and from block to device when applying. The Valid* helpers
 * read the same tables, so the render-state table decides which states are accepted, defaulted and
 * held by an all-state block.
 */
#include "device_state.h"

#include <bit>
#include <bitset>
#include <cstring>

#include "draw_context.h"

namespace {

// Float-valued render states live in DWORD slots as their raw bit pattern; being constexpr, this
// lets the table below hold values such as 1.0f for fog end and point size.
constexpr DWORD FloatBits(float value) {
  return std::bit_cast<DWORD>(value);
}

// Every render state the device knows, with its starting value.
struct RenderStateDefault {
  D3DRENDERSTATETYPE state;
  DWORD value;
};
// The one list read by ValidRenderState, InitDeviceState and MaskForType for D3DSBT_ALL, so adding
// a row makes a state accepted, gives it this starting value and puts it in all-state blocks.
// Every state here must be below kD3DRenderStateCount, since ValidRenderState's bitset::set throws
// std::out_of_range otherwise.
constexpr RenderStateDefault kRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},  // on when there is an automatic depth buffer
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_LINEPATTERN, 0},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_ZVISIBLE, 0},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, FloatBits(0.0f)},
    {D3DRS_FOGEND, FloatBits(1.0f)},
    {D3DRS_FOGDENSITY, FloatBits(1.0f)},
    {D3DRS_EDGEANTIALIAS, FALSE},
    {D3DRS_ZBIAS, 0},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_SOFTWAREVERTEXPROCESSING, FALSE},  // on for software vertex processing
    {D3DRS_POINTSIZE, FloatBits(1.0f)},
    {D3DRS_POINTSIZE_MIN, FloatBits(0.0f)},
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_POINTSCALE_A, FloatBits(1.0f)},
    {D3DRS_POINTSCALE_B, FloatBits(0.0f)},
    {D3DRS_POINTSCALE_C, FloatBits(0.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_PATCHSEGMENTS, FloatBits(1.0f)},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_TWEENFACTOR, FloatBits(0.0f)},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONORDER, D3DORDER_CUBIC},
    {D3DRS_NORMALORDER, D3DORDER_LINEAR},
};

// Render states held by a D3DSBT_PIXELSTATE block. D3DRS_SHADEMODE and the three fog-range states
// are in both this and the vertex list, so either block type holds them. States in neither list,
// such as D3DRS_ZVISIBLE and D3DRS_DEBUGMONITORTOKEN, are held only by D3DSBT_ALL blocks.
constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE,        D3DRS_FILLMODE,         D3DRS_SHADEMODE,        D3DRS_LINEPATTERN,
    D3DRS_ZWRITEENABLE,   D3DRS_ALPHATESTENABLE,  D3DRS_LASTPIXEL,        D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,      D3DRS_ZFUNC,            D3DRS_ALPHAREF,         D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,   D3DRS_FOGSTART,         D3DRS_FOGEND,           D3DRS_FOGDENSITY,
    D3DRS_EDGEANTIALIAS,  D3DRS_ALPHABLENDENABLE, D3DRS_ZBIAS,            D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,    D3DRS_STENCILZFAIL,     D3DRS_STENCILPASS,      D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,     D3DRS_STENCILMASK,      D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,          D3DRS_WRAP1,            D3DRS_WRAP2,            D3DRS_WRAP3,
    D3DRS_WRAP4,          D3DRS_WRAP5,            D3DRS_WRAP6,            D3DRS_WRAP7,
    D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,
};

// Render states held by a D3DSBT_VERTEXSTATE block; MaskForType also uses this set for any type
// that is neither all nor pixel.
constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_SHADEMODE,          D3DRS_SPECULARENABLE,         D3DRS_CULLMODE,
    D3DRS_FOGENABLE,          D3DRS_FOGCOLOR,               D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART,           D3DRS_FOGEND,                 D3DRS_FOGDENSITY,
    D3DRS_RANGEFOGENABLE,     D3DRS_AMBIENT,                D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE,      D3DRS_CLIPPING,               D3DRS_LIGHTING,
    D3DRS_NORMALIZENORMALS,   D3DRS_LOCALVIEWER,            D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND,        D3DRS_CLIPPLANEENABLE,        D3DRS_SOFTWAREVERTEXPROCESSING,
    D3DRS_POINTSIZE,          D3DRS_POINTSIZE_MIN,          D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,   D3DRS_POINTSCALE_A,           D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,       D3DRS_MULTISAMPLEANTIALIAS,   D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE,     D3DRS_PATCHSEGMENTS,          D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_TWEENFACTOR,      D3DRS_POSITIONORDER,
    D3DRS_NORMALORDER,
};

// Stage states that belong to vertex processing; all others are pixel states.
bool IsVertexStageState(DWORD state) {
  // MaskForType uses this to split each stage's states: these two go to vertex blocks, and every
  // other valid stage state goes to pixel blocks.
  return state == D3DTSS_TEXCOORDINDEX || state == D3DTSS_TEXTURETRANSFORMFLAGS;
}

void SetIdentity(D3DMATRIX& matrix) {
  // Zeroes all sixteen entries first, so only the four diagonal ones end up non-zero.
  std::memset(&matrix, 0, sizeof(matrix));
  matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
}

}  // namespace

bool ValidRenderState(DWORD state) {
  // Asked at every SetRenderState: the table is turned into a set once.
  static const std::bitset<kD3DRenderStateCount> known = [] {
    // Built on the first call only, as a function-local static, so later calls cost one bounds
    // check and one bit test.
    std::bitset<kD3DRenderStateCount> set;
    for (const RenderStateDefault& entry : kRenderStates) set.set(entry.state);
    return set;
  }();
  // The bounds test comes first because bitset's operator[] does no range check; a state equal to
  // kD3DRenderStateCount returns false without reading past the set. Gaps in the numbering between
  // table entries are rejected too, because their bits stay clear.
  return state < kD3DRenderStateCount && known[state];
}

bool ValidStageState(DWORD state) {
  // Accepts the half-open range from D3DTSS_COLOROP up to kD3DTextureStageStateCount, leaving out
  // index 12; MaskForType relies on this so rejected indices never get a mask bit.
  return state >= D3DTSS_COLOROP && state < kD3DTextureStageStateCount && state != 12;
}

bool ValidTransform(DWORD state) {
  // Accepts view, projection, the eight texture transforms and every slot from D3DTS_WORLD up to,
  // but not including, kTransformSlots. All other indices are rejected, and MaskForType uses this
  // to keep them out of all-state blocks.
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
         (state >= D3DTS_WORLD && state < kTransformSlots);
}

D3DLIGHT8 DefaultLight() {
  // Value-initialised, so every field not set below (position, specular, ambient, range,
  // attenuation and cone angles) is zero; the result is a white directional light shining along
  // +z.
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  return light;
}

void InitDeviceState(DeviceState& state, const D3DVIEWPORT8& viewport, bool depthBuffer,
                     bool softwareVertexProcessing) {
  // Zeroing first gives every render state missing from the table a value of 0 rather than
  // leftover data.
  std::memset(state.renderStates, 0, sizeof(state.renderStates));
  for (const RenderStateDefault& entry : kRenderStates) state.renderStates[entry.state] = entry.value;
  // These two overrides must come after the table loop, which would otherwise reset them to the
  // table's FALSE values; they follow the depth-buffer and vertex-processing choices made at
  // creation.
  state.renderStates[D3DRS_ZENABLE] = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
  state.renderStates[D3DRS_SOFTWAREVERTEXPROCESSING] = softwareVertexProcessing ? TRUE : FALSE;

  d3d8pipe::SetDefaultStageStates(state.stageStates);
  // Every slot, valid or not, becomes the identity matrix.
  for (D3DMATRIX& matrix : state.transforms) SetIdentity(matrix);
  state.viewport = viewport;
  state.material = {};
  // The light list is emptied, so a freshly initialised device holds no light until one is set.
  state.lights.clear();
  for (auto& texture : state.textures) texture.Reset();
  for (StreamSlot& stream : state.streams) stream = {};
  state.indices.Reset();
  state.baseVertexIndex = 0;
  state.vertexShader = 0;
  state.pixelShader = 0;
  std::memset(state.clipPlanes, 0, sizeof(state.clipPlanes));
  state.currentPalette = 0;
}

// Copies only the entries whose mask bit is set and leaves all others in to untouched; the same
// routine serves capture (device into block values) and apply (block values into device).
void TransferStates(const DeviceState& from, DeviceState& to, const StateMask& mask) {
  // Recorded blocks hold a few states: whole empty sets are skipped at once
  // (the transform set alone has hundreds of slots).
  if (mask.renderStates.any())
    for (UINT i = 0; i < kD3DRenderStateCount; ++i)
      if (mask.renderStates[i]) to.renderStates[i] = from.renderStates[i];
  for (UINT stage = 0; stage < kD3DTextureStageCount; ++stage) {
    // A stage with no bits set is skipped without testing its states one by one.
    if (mask.stageStates[stage].none()) continue;
    for (UINT i = 0; i < kD3DTextureStageStateCount; ++i)
      if (mask.stageStates[stage][i]) to.stageStates[stage][i] = from.stageStates[stage][i];
  }
  if (mask.transforms.any())
    for (UINT i = 0; i < kTransformSlots; ++i)
      if (mask.transforms[i]) to.transforms[i] = from.transforms[i];
  for (UINT i = 0; i < kD3DTextureStageCount; ++i)
    if (mask.textures[i]) to.textures[i] = from.textures[i];
  for (UINT i = 0; i < kMaxStreams; ++i)
    if (mask.streams[i]) to.streams[i] = from.streams[i];
  for (UINT i = 0; i < kMaxClipPlanes; ++i)
    if (mask.clipPlanes[i]) std::memcpy(to.clipPlanes[i], from.clipPlanes[i], sizeof(from.clipPlanes[i]));
  for (const auto& [index, held] : mask.lights) {
    const auto source = from.lights.find(index);
    // A held light index that from lacks is skipped, leaving any light of that index in to as it
    // was. This loop never touches the target's enabled flag; the next loop does. Because it runs
    // after this one, a light held in both masks already carries its new parameters when it is
    // enabled.
    if (!held || source == from.lights.end()) continue;
    to.lights[index].light = source->second.light;  // a new slot starts disabled
  }
  for (const auto& [index, held] : mask.lightEnables) {
    if (!held) continue;
    // A light missing from from counts as disabled.
    const auto source = from.lights.find(index);
    const bool enabled = source != from.lights.end() && source->second.enabled;
    auto target = to.lights.find(index);
    if (target == to.lights.end()) {
      // Disabling a light that to does not have is a no-op, so no empty slot is created. Getting
      // past this line means enabled is true, which requires the source light to exist; the next
      // line relies on that.
      if (!enabled) continue;
      // Example: from has light 3 enabled and to has no light 3. The slot is created with from's
      // parameters and starts disabled, then the line after the block marks it enabled.
      target = to.lights.emplace(index, LightSlot{source->second.light, false}).first;
    }
    target->second.enabled = enabled;
  }
  if (mask.viewport) to.viewport = from.viewport;
  if (mask.material) to.material = from.material;
  if (mask.indices) {
    // The index buffer and the base vertex index share one mask bit and always move together.
    to.indices = from.indices;
    to.baseVertexIndex = from.baseVertexIndex;
  }
  if (mask.vertexShader) to.vertexShader = from.vertexShader;
  if (mask.pixelShader) to.pixelShader = from.pixelShader;
  if (mask.currentPalette) to.currentPalette = from.currentPalette;
}

StateMask MaskForType(D3DSTATEBLOCKTYPE type, const DeviceState& current) {
  // Starts from an empty mask; each bit set below marks one state the block will hold.
  StateMask mask;
  const bool all = type == D3DSBT_ALL;
  const bool pixel = all || type == D3DSBT_PIXELSTATE;
  const bool vertex = all || type == D3DSBT_VERTEXSTATE;
  if (all) {
    for (const RenderStateDefault& entry : kRenderStates) mask.renderStates.set(entry.state);
  } else if (pixel) {
    for (D3DRENDERSTATETYPE state : kPixelRenderStates) mask.renderStates.set(state);
  } else {
    for (D3DRENDERSTATETYPE state : kVertexRenderStates) mask.renderStates.set(state);
  }
  // Every stage gets the same bits. D3DSBT_ALL gets every valid stage state, pixel blocks get all
  // but the two vertex ones, and vertex blocks get only those two.
  for (UINT stage = 0; stage < kD3DTextureStageCount; ++stage)
    for (DWORD state = 0; state < kD3DTextureStageStateCount; ++state)
      if (ValidStageState(state) && (IsVertexStageState(state) ? vertex : pixel)) mask.stageStates[stage].set(state);
  if (vertex) {
    // Only the light indices present in current at this moment are held, each with both its
    // parameters and its enable flag. A light added later never becomes part of the block, even
    // when the block is captured again.
    for (const auto& [index, slot] : current.lights) {
      mask.lights[index] = true;
      mask.lightEnables[index] = true;
    }
    mask.vertexShader = true;
  }
  if (pixel) mask.pixelShader = true;
  if (all) {
    // The remaining groups go only into all-state blocks. Transforms are filtered through
    // ValidTransform, while textures, streams and clip planes take every slot.
    for (UINT i = 0; i < kTransformSlots; ++i)
      if (ValidTransform(i)) mask.transforms.set(i);
    mask.textures.set();
    mask.streams.set();
    mask.clipPlanes.set();
    mask.viewport = true;
    mask.material = true;
    mask.indices = true;
    mask.currentPalette = true;
  }
  return mask;
}
