// Reads its input as a sequence of calls on a windowless device of the
// software runtime: resources made, locked, written and released in any
// order, states, viewports, transforms and lights set, state blocks recorded,
// captured and applied, render targets switched, the device reset, and draws
// from buffers and from user memory with vertex data and indices taken from
// the input. Every call may fail with an error; none may crash, touch memory
// it does not own or leak an object.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "com_ptr.h"
#include "d3d8.h"
#include "d3d8_test.h"

namespace {

// Takes values from the front of the input; zeros once it runs out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  // Past the end of the input every read yields 0, so a call started near the end still gets all
  // its arguments; Empty is what stops the call loop.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
  bool Bool() { return (Byte() & 1) != 0; }
  template <typename T, size_t N>
  T Pick(const std::array<T, N>& values) {
    // The modulo favours the first entries when N does not divide 256: with the 14 formats, 256 =
    // 14 × 18 + 4, so entries 0 to 3 are chosen by 19 byte values and the rest by 18.
    return values[Byte() % N];
  }
  // Mostly the values that break arithmetic, sometimes any bit pattern.
  float Float() {
    static constexpr std::array<float, 16> kValues = {
        0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 100.0f, -0.001f, 1e30f, -1e30f, 1e-30f, 2147483648.0f, 3e6f, 64.0f,
        __builtin_nanf(""), __builtin_inff(), -__builtin_inff()};
    // The selector splits into 0–191, 192–239 and 240–255. The first range reads a second byte as
    // signed and divides it by 16, giving -8 to 7.9375 in steps of 1/16. The second indexes the
    // table by choice % 16, so 200 gives entry 8, which is -1e30. The third takes four more bytes
    // as raw bits, NaN payloads and denormals included.
    const uint8_t choice = Byte();
    if (choice < 192) return static_cast<float>(static_cast<int8_t>(Byte())) / 16.0f;
    if (choice < 240) return kValues[choice % kValues.size()];
    const uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A DWORD state value: small numbers, float bits or anything.
  DWORD StateValue() {
    // Case 1 hands over a float's bit pattern, the form that float-valued render and stage states
    // take in a DWORD.
    switch (Byte() % 4) {
      case 0: return Byte() % 16;
      case 1: {
        const float f = Float();
        DWORD bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
      }
      case 2: return Byte();
      default: return U32();
    }
  }
  // Copies `size` bytes from the input (cycling; zeros when there is none).
  void Fill(void* out, size_t size) {
    BYTE* bytes = static_cast<BYTE*>(out);
    // Bytes are copied from the unread rest, wrapping round it. With 3 bytes left and size 5 the
    // output is b0 b1 b2 b0 b1 and the cursor moves by 3, so no input byte is consumed twice.
    const size_t left = at_ < size_ ? size_ - at_ : 0;
    for (size_t i = 0; i < size; ++i) bytes[i] = left == 0 ? 0 : data_[at_ + i % left];
    at_ += std::min(size, left);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Colour, palettized, block-compressed and depth formats come from one list, so each creator also
// meets formats that may not fit its kind of resource or its usage.
constexpr std::array<D3DFORMAT, 14> kFormats = {
    D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_R8G8B8,   D3DFMT_L8,     D3DFMT_A8,       D3DFMT_DXT1,
    D3DFMT_DXT5,     D3DFMT_D16,      D3DFMT_D24S8,  D3DFMT_P8};
constexpr std::array<DWORD, 5> kUsages = {0, D3DUSAGE_RENDERTARGET, D3DUSAGE_DYNAMIC, D3DUSAGE_DEPTHSTENCIL,
                                          D3DUSAGE_WRITEONLY};
constexpr std::array<D3DPOOL, 4> kPools = {D3DPOOL_DEFAULT, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM, D3DPOOL_SCRATCH};
// Vertex formats: untransformed and pre-transformed, with normals, colours,
// point sizes and one or two texture coordinate sets; 0 is no format.
constexpr std::array<DWORD, 8> kFvfs = {
    D3DFVF_XYZ | D3DFVF_DIFFUSE,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
    D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
    0};

// Each resource kind has this many slots, and every slot index is taken modulo it, so calls keep
// returning to the same few objects.
constexpr UINT kSlots = 4;

// Gives the number of vertices a draw of `count` primitives reads. For example, 5 primitives need
// 7 vertices as a triangle strip and 15 as a triangle list. Type values outside the six listed,
// which the % 8 in Draw also yields, give 0.
uint64_t VerticesFor(D3DPRIMITIVETYPE type, UINT count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return uint64_t{count} * 2;
    case D3DPT_LINESTRIP: return uint64_t{count} + 1;
    case D3DPT_TRIANGLELIST: return uint64_t{count} * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return uint64_t{count} + 2;
    default: return 0;
  }
}

// The two DXT formats of kFormats store 4×4 pixel blocks, so their lock rows count blocks, not
// pixels.
bool IsBlockFormat(D3DFORMAT format) { return format == D3DFMT_DXT1 || format == D3DFMT_DXT5; }

class Session {
 public:
  explicit Session(Input& in) : in_(in) {}

  void Run() {
    d3d_ = ComPtr<IDirect3D8>(Direct3DCreate8(D3D_SDK_VERSION));
    if (!d3d_) std::abort();
    if (!MakeDevice()) return;
    // Runs at most 256 calls per input, fewer when the input runs out first; in that case the byte
    // ReleaseAll reads comes back as 0.
    for (int calls = 0; calls < 256 && !in_.Empty(); ++calls) Call();
    ReleaseAll();
  }

 private:
  // Back buffers are 1 to 64 pixels each way, always windowed with discard. The depth format byte
  // is read even when EnableAutoDepthStencil is false.
  D3DPRESENT_PARAMETERS Parameters() {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 1 + in_.Byte() % 64;
    p.BackBufferHeight = 1 + in_.Byte() % 64;
    p.BackBufferFormat = in_.Pick(std::array{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5});
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = in_.Bool();
    p.AutoDepthStencilFormat = in_.Pick(std::array{D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D15S1});
    p.Flags = in_.Bool() ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    return p;
  }

  bool MakeDevice() {
    D3DPRESENT_PARAMETERS p = Parameters();
    return d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              device_.ReleaseAndGetAddressOf()) == D3D_OK;
  }

  // Releases in an order the input chooses, the device among them.
  void ReleaseAll() {
    // Bit 0 releases the device before every resource, and bit 1 after the textures but before the
    // rest. With neither bit set the device goes after all resources; an exhausted input gives 0
    // and so this last order.
    const uint8_t order = in_.Byte();
    if (order & 1) device_.Reset();
    for (auto& t : textures_) t.Reset();
    if (order & 2) device_.Reset();
    for (auto& s : surfaces_) s.Reset();
    for (auto& c : cubes_) c.Reset();
    for (auto& b : vertexBuffers_) b.Reset();
    for (auto& b : indexBuffers_) b.Reset();
    device_.Reset();
    d3d_.Reset();
    if (D3D8TestLiveObjectCount() != 0) std::abort();  // an object outlived its last release
  }

  // Consumes one byte, and an empty slot gives null. Every caller but LockSurface passes that null
  // straight to the device.
  IDirect3DSurface8* AnySurface() { return surfaces_[in_.Byte() % kSlots].Get(); }

  void Call() {
    const uint8_t op = in_.Byte();
    if (!device_) {
      // Resources outlive the application's device reference: they can still be used and released.
      if (op % 2) LockSurface(); else Release();
      return;
    }
    // There are twenty-four cases, with 17 and 18 both drawing, so draws come twice as often as
    // any other call; 23 falls to Queries.
    switch (op % 24) {
      case 0: CreateTexture(); break;
      case 1: CreateCube(); break;
      case 2: CreateBuffers(); break;
      case 3: CreateSurface(); break;
      case 4: TakeLevel(); break;
      case 5: Release(); break;
      case 6: LockSurface(); break;
      case 7: LockBuffer(); break;
      // State numbers run 0–179 and values come from StateValue, so numbers no render state is
      // defined for, such as 0, are sent too.
      case 8: device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(in_.Byte() % 180), in_.StateValue()); break;
      case 9:
        device_->SetTextureStageState(in_.Byte() % 9, static_cast<D3DTEXTURESTAGESTATETYPE>(in_.Byte() % 32),
                                      in_.StateValue());
        break;
      case 10: SetTransform(); break;
      case 11: SetViewport(); break;
      case 12: StateBlock(); break;
      case 13: SetRenderTarget(); break;
      case 14: {
        D3DPRESENT_PARAMETERS p = Parameters();
        // Resets with fresh parameters while textures, buffers, surfaces and state blocks made
        // before the reset are still held.
        device_->Reset(&p);
        break;
      }
      case 15: SetTexture(); break;
      case 16: SetStreams(); break;
      case 17:
      case 18: Draw(); break;
      case 19: Clear(); break;
      case 20: Scene(); break;
      case 21: Lighting(); break;
      case 22: Copy(); break;
      default: Queries(); break;
    }
  }

  void CreateTexture() {
    const UINT slot = in_.Byte() % kSlots;
    // Sizes are 1–64 and levels 0–7, where 0 asks for the full chain. Usage, format and pool are
    // picked independently, so they need not fit one another.
    device_->CreateTexture(1 + in_.Byte() % 64, 1 + in_.Byte() % 64, in_.Byte() % 8, in_.Pick(kUsages),
                           in_.Pick(kFormats), in_.Pick(kPools), textures_[slot].ReleaseAndGetAddressOf());
  }

  void CreateCube() {
    const UINT slot = in_.Byte() % kSlots;
    device_->CreateCubeTexture(1 + in_.Byte() % 32, in_.Byte() % 6, in_.Pick(kUsages), in_.Pick(kFormats),
                               in_.Pick(kPools), cubes_[slot].ReleaseAndGetAddressOf());
  }

  void CreateBuffers() {
    const UINT slot = in_.Byte() % kSlots;
    // Lengths are 0–8191, and a zero length reaches the creators too.
    const UINT length = in_.U16() % 8192;
    if (in_.Bool()) {
      device_->CreateVertexBuffer(length, in_.Pick(kUsages), in_.Pick(kFvfs), in_.Pick(kPools),
                                  vertexBuffers_[slot].ReleaseAndGetAddressOf());
    } else {
      device_->CreateIndexBuffer(length, in_.Pick(kUsages), in_.Bool() ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                 in_.Pick(kPools), indexBuffers_[slot].ReleaseAndGetAddressOf());
    }
  }

  void CreateSurface() {
    const UINT slot = in_.Byte() % kSlots;
    const UINT width = 1 + in_.Byte() % 64, height = 1 + in_.Byte() % 64;
    IDirect3DSurface8** out = surfaces_[slot].ReleaseAndGetAddressOf();
    // Depth-stencil creation can be handed colour formats and render targets depth formats, both
    // from kFormats.
    switch (in_.Byte() % 3) {
      case 0: device_->CreateRenderTarget(width, height, in_.Pick(kFormats), D3DMULTISAMPLE_NONE, in_.Bool(), out); break;
      case 1: device_->CreateDepthStencilSurface(width, height, in_.Pick(kFormats), D3DMULTISAMPLE_NONE, out); break;
      default: device_->CreateImageSurface(width, height, in_.Pick(kFormats), out); break;
    }
  }

  // A texture level, a cube face, the back buffer or the targets as a surface of our own.
  void TakeLevel() {
    const UINT slot = in_.Byte() % kSlots;
    IDirect3DSurface8** out = surfaces_[slot].ReleaseAndGetAddressOf();
    const UINT level = in_.Byte() % 8;
    // There are five sources. Cases 0 and 1 do nothing when the chosen slot is empty, and a level
    // of 0–7 may exceed the levels the resource has.
    switch (in_.Byte() % 5) {
      case 0:
        if (auto& t = textures_[in_.Byte() % kSlots]) t->GetSurfaceLevel(level, out);
        break;
      case 1:
        // Face values run to 6, one past the six cube faces.
        if (auto& c = cubes_[in_.Byte() % kSlots]) c->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(in_.Byte() % 7), level, out);
        break;
      case 2: device_->GetBackBuffer(in_.Byte() % 2, D3DBACKBUFFER_TYPE_MONO, out); break;
      case 3: device_->GetRenderTarget(out); break;
      default: device_->GetDepthStencilSurface(out); break;
    }
  }

  // Releasing a slot does not unbind its object: it may still be set on the device as a texture,
  // stream, index buffer or render target.
  void Release() {
    const UINT slot = in_.Byte() % kSlots;
    switch (in_.Byte() % 5) {
      case 0: textures_[slot].Reset(); break;
      case 1: cubes_[slot].Reset(); break;
      case 2: surfaces_[slot].Reset(); break;
      case 3: vertexBuffers_[slot].Reset(); break;
      default: indexBuffers_[slot].Reset(); break;
    }
  }

  // Locks a surface (whole or a rectangle), writes what a whole lock covers, unlocks (or not).
  void LockSurface() {
    IDirect3DSurface8* surface = AnySurface();
    if (surface == nullptr) return;
    D3DSURFACE_DESC desc{};
    // Every surface this session holds must describe itself, so a failing GetDesc aborts.
    if (surface->GetDesc(&desc) != D3D_OK) std::abort();
    D3DLOCKED_RECT locked{};
    const bool whole = in_.Bool();
    // Rectangle coordinates of 0–69 can be inverted, empty or beyond a 64-pixel surface.
    RECT rect{static_cast<LONG>(in_.Byte() % 70), static_cast<LONG>(in_.Byte() % 70), static_cast<LONG>(in_.Byte() % 70),
              static_cast<LONG>(in_.Byte() % 70)};
    // Flags are 0 half the time and otherwise any 32 bits, read-only and undefined bits included.
    const DWORD flags = in_.Bool() ? 0 : in_.U32();
    if (surface->LockRect(&locked, whole ? nullptr : &rect, flags) != D3D_OK) return;
    if (whole && (flags & D3DLOCK_READONLY) == 0) {
      // For DXT the rows are 4-pixel block rows, so a height of 10 gives 3. The write is also
      // capped at the surface's own size, and only whole, writable, successful locks are filled.
      const UINT rows = IsBlockFormat(desc.Format) ? (desc.Height + 3) / 4 : desc.Height;
      const size_t bytes = std::min<size_t>(desc.Size, static_cast<size_t>(locked.Pitch) * rows);
      in_.Fill(locked.pBits, bytes);
    }
    // One time in eight the surface stays locked, so later locks, draws, copies and releases meet
    // a locked surface.
    if (in_.Byte() % 8) surface->UnlockRect();
  }

  void LockBuffer() {
    const UINT slot = in_.Byte() % kSlots;
    // Offsets and sizes run to 8999, past the largest buffer CreateBuffers makes (8191 bytes).
    const UINT offset = in_.U16() % 9000, size = in_.U16() % 9000;
    const DWORD flags = in_.Bool() ? 0 : in_.U32();
    BYTE* data = nullptr;
    const bool vertices = in_.Bool();
    UINT length = 0;
    HRESULT hr;
    if (vertices) {
      if (!vertexBuffers_[slot]) return;
      D3DVERTEXBUFFER_DESC desc{};
      vertexBuffers_[slot]->GetDesc(&desc);
      length = desc.Size;
      hr = vertexBuffers_[slot]->Lock(offset, size, &data, flags);
    } else {
      if (!indexBuffers_[slot]) return;
      D3DINDEXBUFFER_DESC desc{};
      indexBuffers_[slot]->GetDesc(&desc);
      length = desc.Size;
      hr = indexBuffers_[slot]->Lock(offset, size, &data, flags);
    }
    if (hr != D3D_OK) return;
    // A lock of size 0 covers the rest of the buffer from the offset.
    const UINT covered = size == 0 ? length - std::min(offset, length) : size;
    // The write length is the range the successful lock was asked for, and nothing is written
    // under a read-only flag.
    if ((flags & D3DLOCK_READONLY) == 0) in_.Fill(data, covered);
    // As with surfaces, one time in eight the buffer stays locked.
    if (in_.Byte() % 8) {
      if (vertices) vertexBuffers_[slot]->Unlock(); else indexBuffers_[slot]->Unlock();
    }
  }

  void SetTransform() {
    D3DMATRIX m{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m.m[r][c] = in_.Bool() ? (r == c ? 1.0f : 0.0f) : in_.Float();
    // The array is built before Pick reads its byte, so the arbitrary 16-bit state is consumed
    // even when a named one is chosen.
    const auto state = in_.Pick(std::array{D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0,
                                           static_cast<D3DTRANSFORMSTATETYPE>(in_.U16())});
    // Multiply combines the matrix with the one already held, which may itself carry NaNs or
    // infinities from earlier calls.
    if (in_.Bool()) device_->SetTransform(state, &m); else device_->MultiplyTransform(state, &m);
  }

  void SetViewport() {
    // Origin and size run 0–79 against back buffers of at most 64, so viewports may reach past the
    // target. MinZ and MaxZ are any floats, reversed or NaN.
    D3DVIEWPORT8 vp{static_cast<DWORD>(in_.Byte() % 80), static_cast<DWORD>(in_.Byte() % 80),
                    static_cast<DWORD>(in_.Byte() % 80), static_cast<DWORD>(in_.Byte() % 80), in_.Float(), in_.Float()};
    // A zero byte swaps in a 32-bit width, so X + Width can pass 2^32.
    if (in_.Byte() == 0) vp.Width = in_.U32();
    device_->SetViewport(&vp);
  }

  void StateBlock() {
    // Tokens start at 0 and are written only by EndStateBlock and CreateStateBlock. The other
    // cases pass whatever the slot holds, whether zero, stale or deleted.
    DWORD& token = blocks_[in_.Byte() % kSlots];
    // No order is imposed: recording may be begun twice, ended without a begin, or left open
    // across draws and Reset.
    switch (in_.Byte() % 6) {
      case 0: device_->BeginStateBlock(); break;
      case 1: device_->EndStateBlock(&token); break;
      case 2: device_->ApplyStateBlock(token); break;
      case 3: device_->CaptureStateBlock(token); break;
      case 4: device_->DeleteStateBlock(token); break;
      // Type values run 0–3, and 0 is not one of the D3DSTATEBLOCKTYPE values.
      default: device_->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(in_.Byte() % 4), &token); break;
    }
  }

  void SetRenderTarget() {
    // Either argument can be null, and any held surface may be offered for either role whatever
    // its format or usage.
    IDirect3DSurface8* target = in_.Bool() ? AnySurface() : nullptr;
    IDirect3DSurface8* depth = in_.Bool() ? AnySurface() : nullptr;
    device_->SetRenderTarget(target, depth);
  }

  void SetTexture() {
    // Stages run 0–8, the last one past the eight texture stages; SetTextureStageState above uses
    // the same range.
    const DWORD stage = in_.Byte() % 9;
    IDirect3DBaseTexture8* texture = nullptr;
    switch (in_.Byte() % 3) {
      case 0: texture = textures_[in_.Byte() % kSlots].Get(); break;
      case 1: texture = cubes_[in_.Byte() % kSlots].Get(); break;
      default: break;
    }
    device_->SetTexture(stage, texture);
  }

  void SetStreams() {
    switch (in_.Byte() % 3) {
      // Takes stream 0 or 1, a possibly empty slot, and a stride of 0–255 unrelated to the
      // buffer's format.
      case 0: device_->SetStreamSource(in_.Byte() % 2, vertexBuffers_[in_.Byte() % kSlots].Get(), in_.Byte()); break;
      case 1: device_->SetIndices(indexBuffers_[in_.Byte() % kSlots].Get(), in_.U16() % 1024); break;
      // Passes either a format from kFvfs or any 32-bit value as a shader handle.
      default: device_->SetVertexShader(in_.Bool() ? in_.Pick(kFvfs) : in_.U32()); break;
    }
  }

  void Draw() {
    // Primitive types run 0–7, where 0 and 7 are not types and VerticesFor gives 0 for them.
    const auto type = static_cast<D3DPRIMITIVETYPE>(in_.Byte() % 8);
    const UINT count = in_.Byte() % 64;
    switch (in_.Byte() % 4) {
      case 0: device_->DrawPrimitive(type, in_.U16() % 512, count); break;
      case 1: device_->DrawIndexedPrimitive(type, in_.U16() % 512, in_.U16() % 1024, in_.U16() % 512, count); break;
      case 2: {
        // User memory holds exactly the vertices the call uses.
        const UINT stride = 4 * (1 + in_.Byte() % 20);
        // The stride is 4–80 in steps of 4. A triangle list of 2 with stride 12 takes 6 × 12 + 1 =
        // 73 bytes. The extra byte keeps the vector non-empty when no vertex is used, so data()
        // points at real memory.
        std::vector<BYTE> vertices(VerticesFor(type, count) * stride + 1);
        in_.Fill(vertices.data(), vertices.size());
        device_->DrawPrimitiveUP(type, count, vertices.data(), stride);
        break;
      }
      default: {
        const UINT stride = 4 * (1 + in_.Byte() % 20);
        const UINT minIndex = in_.Byte() % 16, numVertices = in_.Byte() % 64;
        const bool wide = in_.Bool();
        // The vertices span minIndex to minIndex + numVertices - 1, while the index values come
        // from the input and may point outside that span.
        std::vector<BYTE> vertices((minIndex + numVertices) * stride + 1);
        // Each index is 2 or 4 bytes, one for each vertex the primitive count needs.
        std::vector<BYTE> indices(VerticesFor(type, count) * (wide ? 4 : 2) + 1);
        in_.Fill(vertices.data(), vertices.size());
        in_.Fill(indices.data(), indices.size());
        device_->DrawIndexedPrimitiveUP(type, minIndex, numVertices, count, indices.data(),
                                        wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, vertices.data(), stride);
        break;
      }
    }
  }

  void Clear() {
    D3DRECT rects[3];
    for (D3DRECT& r : rects)
      r = {static_cast<int8_t>(in_.Byte()), static_cast<int8_t>(in_.Byte()), in_.Byte(), in_.Byte()};
    const DWORD count = in_.Byte() % 4;
    // Passes 0–3 rectangles, and with 0 no array is passed; flags take any value from 0 to 15.
    device_->Clear(count, count ? rects : nullptr, in_.Byte() % 16, in_.U32(), in_.Float(), in_.U32());
  }

  void Scene() {
    // No pairing is enforced: scenes may be begun twice, ended without a begin, or presented while
    // still open.
    switch (in_.Byte() % 3) {
      case 0: device_->BeginScene(); break;
      case 1: device_->EndScene(); break;
      default: device_->Present(nullptr, nullptr, nullptr, nullptr); break;
    }
  }

  void Lighting() {
    const DWORD index = in_.Byte() % 10;
    switch (in_.Byte() % 3) {
      case 0: {
        D3DLIGHT8 light{};
        // Type values run 0–3, where 0 is not a light type. The 13 listed fields get input floats
        // and the rest stay zero.
        light.Type = static_cast<D3DLIGHTTYPE>(in_.Byte() % 4);
        float* fields[] = {&light.Diffuse.r, &light.Diffuse.g, &light.Position.x, &light.Position.z,
                           &light.Direction.x, &light.Direction.y, &light.Direction.z, &light.Range,
                           &light.Falloff, &light.Attenuation0, &light.Attenuation1, &light.Theta, &light.Phi};
        for (float* f : fields) *f = in_.Float();
        device_->SetLight(index, &light);
        break;
      }
      case 1: device_->LightEnable(index, in_.Bool()); break;
      default: {
        D3DMATERIAL8 material{};
        material.Diffuse = {in_.Float(), in_.Float(), in_.Float(), in_.Float()};
        material.Power = in_.Float();
        device_->SetMaterial(&material);
        break;
      }
    }
  }

  void Copy() {
    if (in_.Bool()) {
      RECT rect{in_.Byte() % 70, in_.Byte() % 70, in_.Byte() % 70, in_.Byte() % 70};
      POINT point{static_cast<int8_t>(in_.Byte()), static_cast<int8_t>(in_.Byte())};
      const bool rects = in_.Bool();
      // Both surfaces may be null, the same one, or of different formats; without rects the count
      // is 0 and both arrays are null.
      device_->CopyRects(AnySurface(), rects ? &rect : nullptr, rects ? 1 : 0, AnySurface(), rects ? &point : nullptr);
    } else {
      // Source and destination may be the same texture, or empty.
      device_->UpdateTexture(textures_[in_.Byte() % kSlots].Get(), textures_[in_.Byte() % kSlots].Get());
    }
  }

  void Queries() {
    D3DVIEWPORT8 vp;
    device_->GetViewport(&vp);
    ComPtr<IDirect3DSurface8> surface;
    if (in_.Bool()) {
      // Copies the front buffer into any held surface whatever its size or format, or into null.
      device_->GetFrontBuffer(AnySurface());
    } else {
      // The reference handed back is held in surface and dropped when Queries returns.
      device_->GetRenderTarget(surface.ReleaseAndGetAddressOf());
    }
    float plane[4] = {in_.Float(), in_.Float(), in_.Float(), in_.Float()};
    // Plane indices run 0–7, with coefficients from Float, NaN and infinity included.
    device_->SetClipPlane(in_.Byte() % 8, plane);
  }

  Input& in_;
  ComPtr<IDirect3D8> d3d_;
  ComPtr<IDirect3DDevice8> device_;
  ComPtr<IDirect3DTexture8> textures_[kSlots];
  ComPtr<IDirect3DCubeTexture8> cubes_[kSlots];
  ComPtr<IDirect3DSurface8> surfaces_[kSlots];
  ComPtr<IDirect3DVertexBuffer8> vertexBuffers_[kSlots];
  ComPtr<IDirect3DIndexBuffer8> indexBuffers_[kSlots];
  // Holds one state block token per slot, 0 until EndStateBlock or CreateStateBlock writes one.
  DWORD blocks_[kSlots] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input gets its own device and objects, and ReleaseAll checks that none of them survive.
  Input in(data, size);
  Session(in).Run();
  return 0;
}
