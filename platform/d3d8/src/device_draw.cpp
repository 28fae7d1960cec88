// Drawing: every Draw* call checks its arguments, the vertex format and the
// buffers here, then goes through SubmitDraw, the one place where the device
// meets the drawing pipeline: it fills the pipeline's DrawContext from the
// device's states and hands the draw over.
#include <algorithm>
#include <cstring>
#include <new>

#include "debug_channel.h"
#include "device.h"
#include "draw_context.h"
#include "fvf.h"
#include "profile.h"
#include "surface_view.h"

// One draw that has passed its checks, carried from a Draw* entry point into SubmitDraw.
// startVertex is read only when indexed is false; minIndex, numVertices and startIndex only when
// it is true.
struct DrawCall {
  D3DPRIMITIVETYPE type;
  UINT primitiveCount;
  bool indexed;
  UINT startVertex;  // not indexed
  UINT minIndex;     // indexed
  UINT numVertices;
  UINT startIndex;
  // For buffer draws the view's vertex count is every whole vertex in the buffer. For user-memory
  // draws it is only the vertices the call reads.
  d3d8pipe::VertexStreamView stream;
  // Stays empty ({}) for the non-indexed draws.
  d3d8pipe::IndexView indices;
};

// Kept by the device from draw to draw and made on the first SubmitDraw. context.textures points
// into the textures array here, so those pointers stay valid as long as the scratch does.
struct DrawScratch {
  d3d8pipe::DrawContext context;
  d3d8pipe::TextureView textures[kD3DTextureStageCount];
};

// Defined here, where DrawScratch is a complete type, because deleting it needs its full
// definition.
void DrawScratchDeleter::operator()(DrawScratch* scratch) const { delete scratch; }

// Holds the checks every Draw* call shares. The scene comes first, so a draw outside
// BeginScene/EndScene fails whatever its other arguments are. *vertexCount is written only on
// success, and indexed callers use it as their count of indices.
HRESULT Device::CheckDrawState(const char* call, D3DPRIMITIVETYPE type, UINT primitiveCount,
                               UINT* vertexCount) const {
  if (!inScene_) return Fail(D3DERR_INVALIDCALL, call, "draws belong between BeginScene and EndScene");
  // Counted in 64 bits so that a large primitive count cannot wrap before the MaxPrimitiveCount
  // check. A result of 0 covers both an unknown type and a count of 0.
  const uint64_t vertices = d3d8pipe::VerticesFor(type, primitiveCount);
  if (vertices == 0) return Fail(D3DERR_INVALIDCALL, call, "unknown primitive type or no primitives");
  if (primitiveCount > CurrentProfile().caps.MaxPrimitiveCount)
    return Fail(D3DERR_INVALIDCALL, call, "more primitives than MaxPrimitiveCount");
  // In this file the vertex shader state is always used as an FVF code: it is validated here and
  // sized with FvfVertexSize below.
  if (!ValidFvf(state_.vertexShader)) return Fail(D3DERR_INVALIDCALL, call, "no vertex format is set");
  *vertexCount = static_cast<UINT>(vertices);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
  UINT vertices = 0;
  const HRESULT hr = CheckDrawState("DrawPrimitive", primitiveType, primitiveCount, &vertices);
  if (FAILED(hr)) return hr;
  // Only stream 0 is ever read by these draws.
  const StreamSlot& slot = state_.streams[0];
  const VertexBuffer* buffer = slot.buffer.Get();
  if (buffer == nullptr) return Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "no vertex buffer on stream 0");
  // The pipeline reads the buffer's bytes directly, so a buffer still locked for writing is
  // refused.
  if (buffer->Store().IsLocked()) return Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "the vertex buffer is locked");
  // The stride must hold at least one whole vertex of the format. Larger strides are allowed and
  // their extra bytes are skipped.
  if (slot.stride < FvfVertexSize(state_.vertexShader))
    return Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "stride smaller than the vertex format");
  // Only whole vertices count. For example, a 100-byte buffer with stride 32 holds 3, and the last
  // 4 bytes are ignored.
  const UINT available = buffer->Store().Length() / slot.stride;
  // Summed in 64 bits so that a startVertex near the top of UINT cannot wrap past the check. For
  // example, startVertex 2 plus 3 vertices against 3 available gives 5 > 3, which fails.
  if (uint64_t{startVertex} + vertices > available)
    return Fail(D3DERR_INVALIDCALL, "DrawPrimitive", "vertices beyond the end of the vertex buffer");
  DrawCall call{primitiveType, primitiveCount, false, startVertex, 0, 0, 0, {}, {}};
  // The stream view covers the whole buffer, and startVertex travels separately in the DrawCall.
  call.stream = {buffer->Store().Bytes(), slot.stride, state_.vertexShader, available};
  return SubmitDraw(call);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT primitiveCount) {
  UINT indexCount = 0;
  const HRESULT hr = CheckDrawState("DrawIndexedPrimitive", primitiveType, primitiveCount, &indexCount);
  if (FAILED(hr)) return hr;
  const StreamSlot& slot = state_.streams[0];
  const VertexBuffer* vertices = slot.buffer.Get();
  const IndexBuffer* indices = state_.indices.Get();
  if (vertices == nullptr || indices == nullptr)
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "no vertex buffer on stream 0 or no index buffer");
  if (vertices->Store().IsLocked() || indices->Store().IsLocked())
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "a buffer is locked");
  if (slot.stride < FvfVertexSize(state_.vertexShader))
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "stride smaller than the vertex format");
  if (numVertices == 0) return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "no vertices");
  const UINT available = vertices->Store().Length() / slot.stride;
  // Only the declared range, shifted by the stored base vertex index, is checked here, not each
  // index value. For example, base 10, minIndex 0 and 20 vertices against 25 available gives 30 >
  // 25, which fails.
  if (uint64_t{state_.baseVertexIndex} + minIndex + numVertices > available)
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "vertex range beyond the end of the vertex buffer");
  const UINT indexSize = indices->IndexSize();
  // Only whole indices count. For example, 30 bytes of 2-byte indices give 15.
  const UINT indexTotal = indices->Store().Length() / indexSize;
  // Summed in 64 bits so that startIndex cannot wrap past the end of the index buffer.
  if (uint64_t{startIndex} + indexCount > indexTotal)
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitive", "indices beyond the end of the index buffer");
  DrawCall call{primitiveType, primitiveCount, true, 0, minIndex, numVertices, startIndex, {}, {}};
  call.stream = {vertices->Store().Bytes(), slot.stride, state_.vertexShader, available};
  // The view records whether indices are 32-bit and carries the base vertex index along with the
  // buffer.
  call.indices = {indices->Store().Bytes(), indexSize == 4, indexTotal, state_.baseVertexIndex};
  return SubmitDraw(call);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                                UINT vertexStreamZeroStride) {
  UINT vertices = 0;
  const HRESULT hr = CheckDrawState("DrawPrimitiveUP", primitiveType, primitiveCount, &vertices);
  if (FAILED(hr)) return hr;
  if (vertexStreamZeroData == nullptr || vertexStreamZeroStride < FvfVertexSize(state_.vertexShader))
    return Fail(D3DERR_INVALIDCALL, "DrawPrimitiveUP", "no vertices or stride smaller than the vertex format");
  // Only the user-memory draws check MaxStreamStride in this file.
  if (vertexStreamZeroStride > CurrentProfile().caps.MaxStreamStride)
    return Fail(D3DERR_INVALIDCALL, "DrawPrimitiveUP", "stride above MaxStreamStride");
  DrawCall call{primitiveType, primitiveCount, false, 0, 0, 0, 0, {}, {}};
  // There is no buffer length for user memory, so the view holds exactly the vertices the draw
  // reads, from offset 0.
  call.stream = {static_cast<const BYTE*>(vertexStreamZeroData), vertexStreamZeroStride, state_.vertexShader, vertices};
  // Stream 0 is unset afterwards even when SubmitDraw fails.
  const HRESULT drawn = SubmitDraw(call);
  // As on the platform, a draw from user memory leaves stream 0 unset.
  state_.streams[0] = {};
  return drawn;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                       const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
  UINT indexCount = 0;
  const HRESULT hr = CheckDrawState("DrawIndexedPrimitiveUP", primitiveType, primitiveCount, &indexCount);
  if (FAILED(hr)) return hr;
  if (indexData == nullptr || vertexStreamZeroData == nullptr || numVertexIndices == 0 ||
      (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32) ||
      vertexStreamZeroStride < FvfVertexSize(state_.vertexShader))
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitiveUP", "missing data, bad index format or stride");
  if (vertexStreamZeroStride > CurrentProfile().caps.MaxStreamStride)
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitiveUP", "stride above MaxStreamStride");
  // The sum becomes the stream's vertex count as a UINT below, so it must not wrap. For example,
  // 0xFFFFFFF0 plus 0x20 is refused.
  if (uint64_t{minVertexIndex} + numVertexIndices > UINT32_MAX)
    return Fail(D3DERR_INVALIDCALL, "DrawIndexedPrimitiveUP", "vertex range too large");
  DrawCall call{primitiveType, primitiveCount, true, 0, minVertexIndex, numVertexIndices, 0, {}, {}};
  call.stream = {static_cast<const BYTE*>(vertexStreamZeroData), vertexStreamZeroStride, state_.vertexShader,
                 minVertexIndex + numVertexIndices};
  // The index view holds exactly the indices read, starting at 0, with a base vertex index of 0.
  call.indices = {indexData, indexDataFormat == D3DFMT_INDEX32, indexCount, 0};
  const HRESULT drawn = SubmitDraw(call);
  // Stream 0, the index buffer and the base vertex index are all cleared, whether or not the draw
  // succeeded.
  state_.streams[0] = {};
  state_.indices.Reset();
  state_.baseVertexIndex = 0;
  return drawn;
}

// Steps run in order: rebuild the light list if needed, make the scratch on first use, copy the
// device state into the context, attach textures, then dispatch. An allocation failure returns
// E_OUTOFMEMORY before anything is drawn.
HRESULT Device::SubmitDraw(const DrawCall& call) {
  // The enabled lights change rarely compared with draws: keep the list.
  if (lightsChanged_) {
    // If a push_back throws, the list is left partial, but lightsChanged_ stays true, so the next
    // draw rebuilds it from the start.
    enabledLights_.clear();
    try {
      for (const auto& [index, slot] : state_.lights)
        if (slot.enabled) enabledLights_.push_back(slot.light);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    lightsChanged_ = false;
    // A fresh serial is issued only when the list is rebuilt, so an unchanged serial means an
    // unchanged list.
    enabledLightsSerial_ = d3d8pipe::NewLightListSerial();
  }
  if (!drawScratch_) {
    // The nothrow form turns an allocation failure into a returned E_OUTOFMEMORY rather than an
    // exception.
    drawScratch_.reset(new (std::nothrow) DrawScratch);
    if (!drawScratch_) return E_OUTOFMEMORY;
  }
  // Every field the pipeline reads is written here, draw after draw: the
  // context is not built from nothing each time.
  d3d8pipe::DrawContext& context = drawScratch_->context;
  context.renderTarget = ViewOf(renderTarget_.Get()->Image());
  // With no depth buffer set, the pipeline gets an empty view.
  context.depth = depthStencil_ ? ViewOf(depthStencil_.Get()->Image()) : d3d8pipe::SurfaceView{};
  context.viewport = state_.viewport;
  // The clamp below changes only this copy, so the device's stored POINTSIZE_MAX keeps whatever
  // the application set.
  std::memcpy(context.renderStates, state_.renderStates, sizeof(context.renderStates));
  // Points are no larger than the caps allow, whatever POINTSIZE_MAX says.
  float pointMax;
  // Render states store the float's bits in a DWORD, and memcpy reads them back without breaking
  // aliasing rules.
  std::memcpy(&pointMax, &context.renderStates[D3DRS_POINTSIZE_MAX], sizeof pointMax);
  const float capsMax = CurrentProfile().caps.MaxPointSize;
  // Written as !(a <= b) so that a NaN limit is replaced too. For example, a stored 256.0 with
  // caps of 64.0 gives 64.0.
  if (!(pointMax <= capsMax)) std::memcpy(&context.renderStates[D3DRS_POINTSIZE_MAX], &capsMax, sizeof capsMax);
  std::memcpy(context.stageStates, state_.stageStates, sizeof(context.stageStates));
  context.world = state_.transforms[D3DTS_WORLD];
  context.view = state_.transforms[D3DTS_VIEW];
  context.projection = state_.transforms[D3DTS_PROJECTION];
  context.material = state_.material;
  context.lights = enabledLights_.data();
  context.lightCount = static_cast<UINT>(enabledLights_.size());
  context.lightListSerial = enabledLightsSerial_;
  for (UINT stage = 0; stage < kD3DTextureStageCount; ++stage) {
    // Cleared first because the scratch keeps the previous draw's pointers.
    context.textures[stage] = nullptr;
    TextureCore* texture = state_.textures[stage].Get();
    // The pipeline samples 2-D textures; cube and volume textures draw as none.
    if (texture == nullptr || texture->Params().type != D3DRTYPE_TEXTURE) continue;
    d3d8pipe::TextureView& view = drawScratch_->textures[stage];
    view.format = texture->Params().format;
    // Capped at kMaxTextureLevels, the size of the view's levels array.
    view.levelCount = std::min<UINT>(texture->Levels(), d3d8pipe::kMaxTextureLevels);
    // Face 0 is taken for every level.
    for (UINT level = 0; level < view.levelCount; ++level) view.levels[level] = ViewOf(texture->LevelImage(0, level));
    context.textures[stage] = &view;
  }
  context.stream = call.stream;
  context.indices = call.indices;
  // Non-indexed draws dispatch with startVertex, and indexed ones with the declared vertex range
  // and start index.
  if (!call.indexed) return d3d8pipe::DrawPrimitives(context, call.type, call.startVertex, call.primitiveCount);
  return d3d8pipe::DrawIndexedPrimitives(context, call.type, call.minIndex, call.numVertices, call.startIndex,
                                         call.primitiveCount);
}

// Always fails, whatever the arguments are.
HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) {
  return Fail(D3DERR_NOTAVAILABLE, "ProcessVertices", "vertex processing into buffers is not supported");
}

// ---- programmable shaders and patches: the device has none -----------------------------------
HRESULT Device::CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) {
  return Fail(D3DERR_INVALIDCALL, "CreateVertexShader", "the device has no programmable vertex shaders");
}
// No shader can be created, so no handle is ever valid.
HRESULT Device::DeleteVertexShader(DWORD) {
  return Fail(D3DERR_INVALIDCALL, "DeleteVertexShader", "no such shader");
}
HRESULT Device::SetVertexShaderConstant(DWORD, const void*, DWORD) {
  return Fail(D3DERR_INVALIDCALL, "SetVertexShaderConstant", "the device has no shader constants");
}
HRESULT Device::GetVertexShaderConstant(DWORD, void*, DWORD) {
  return Fail(D3DERR_INVALIDCALL, "GetVertexShaderConstant", "the device has no shader constants");
}
HRESULT Device::GetVertexShaderDeclaration(DWORD, void*, DWORD*) {
  return Fail(D3DERR_INVALIDCALL, "GetVertexShaderDeclaration", "no such shader");
}
HRESULT Device::GetVertexShaderFunction(DWORD, void*, DWORD*) {
  return Fail(D3DERR_INVALIDCALL, "GetVertexShaderFunction", "no such shader");
}
HRESULT Device::CreatePixelShader(const DWORD*, DWORD*) {
  return Fail(D3DERR_INVALIDCALL, "CreatePixelShader", "the device has no pixel shaders");
}
HRESULT Device::DeletePixelShader(DWORD) { return Fail(D3DERR_INVALIDCALL, "DeletePixelShader", "no such shader"); }
HRESULT Device::SetPixelShaderConstant(DWORD, const void*, DWORD) {
  return Fail(D3DERR_INVALIDCALL, "SetPixelShaderConstant", "the device has no pixel shaders");
}
HRESULT Device::GetPixelShaderConstant(DWORD, void*, DWORD) {
  return Fail(D3DERR_INVALIDCALL, "GetPixelShaderConstant", "the device has no pixel shaders");
}
HRESULT Device::GetPixelShaderFunction(DWORD, void*, DWORD*) {
  return Fail(D3DERR_INVALIDCALL, "GetPixelShaderFunction", "no such shader");
}
HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) {
  return Fail(D3DERR_INVALIDCALL, "DrawRectPatch", "the device draws no patches");
}
HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) {
  return Fail(D3DERR_INVALIDCALL, "DrawTriPatch", "the device draws no patches");
}
HRESULT Device::DeletePatch(UINT) { return Fail(D3DERR_INVALIDCALL, "DeletePatch", "no such patch"); }
