/*
 * Implements the reference-counted IGxSprite object, which draws each textured rectangle as a
 * two-triangle fan sent with DrawPrimitiveUP. Initialize reads the caps once to choose between
 * pre-transformed vertices placed directly in pixels and untransformed ones mapped by a world
 * matrix, and between blending and alpha testing. Begin records two state blocks when they are
 * missing, captures the caller's states into one and applies the sprite's from the other; End
 * applies the captured one back. Draws outside Begin/End wrap themselves in that pair.
 */
#include "gfx/text/sprite_batch.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Vertex layouts for the two paths. The structs below follow the FVF order: position, diffuse
// colour, then one texture coordinate pair.
constexpr DWORD kPretransformedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
constexpr DWORD kUntransformedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;      // 0x142

struct PretransformedVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(PretransformedVertex) == 28);

struct UntransformedVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(UntransformedVertex) == 24);

// Formats whose texels carry alpha (or a palette that may): drawn blended.
bool FormatHasAlpha(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8P8:
    case D3DFMT_P8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return true;
    default:
      return false;
  }
}

}  // namespace

SpriteBatch::SpriteBatch(IDirect3DDevice8* device) : device_(device) { device_->AddRef(); }

SpriteBatch::~SpriteBatch() {
  DeleteStateBlocks();
  device_->Release();
}

HRESULT SpriteBatch::Initialize() {
  D3DCAPS8 caps{};
  HRESULT hr = device_->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  D3DDEVICE_CREATION_PARAMETERS creation{};
  hr = device_->GetCreationParameters(&creation);
  if (FAILED(hr)) return hr;
  // Pre-transformed vertices are used when the device clips them itself or is a pure device;
  // otherwise the world matrix built in Begin does the pixel mapping.
  pretransformed_ = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS) ||
                    (creation.BehaviorFlags & D3DCREATE_PUREDEVICE);
  // Blending needs both the source-alpha and inverse-source-alpha factors; without them,
  // translucent texels are handled by an alpha test instead.
  canBlend_ = (caps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) && (caps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA);
  return S_OK;
}

HRESULT SpriteBatch::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IGxSprite) {
    AddRef();
    *object = static_cast<IGxSprite*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG SpriteBatch::AddRef() { return ++refCount_; }

ULONG SpriteBatch::Release() {
  ULONG count = --refCount_;
  if (count == 0) delete this;
  return count;
}

HRESULT SpriteBatch::GetDevice(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return S_OK;
}

// Sets the states recorded into the state blocks. firstPass adds the world transform, texture 0
// and stream 0, so only the saved block covers them: End puts the caller's values back, while the
// sprite's block leaves them to Begin and to each draw.
void SpriteBatch::SetSpriteStates(bool firstPass) {
  IDirect3DDevice8* d = device_;
  d->SetVertexShader(pretransformed_ ? kPretransformedFvf : kUntransformedFvf);
  if (!pretransformed_) {
    const GxMatrix identity = GxMatrix::Identity();
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    if (firstPass) d->SetTransform(D3DTS_WORLD, &identity);
  }
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_WRAP0, 0);
  d->SetRenderState(D3DRS_CLIPPING, TRUE);
  d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  // D3DRS_PATCHSEGMENTS takes a float, so its bit pattern is copied into the DWORD that the
  // render-state call expects.
  const float oneSegment = 1.0f;
  DWORD segments;
  std::memcpy(&segments, &oneSegment, sizeof segments);
  d->SetRenderState(D3DRS_PATCHSEGMENTS, segments);
  d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  if (!pretransformed_) {
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  }
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  if (canBlend_) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  } else {
    // Without blending, texels with alpha 0x7F or more are drawn whole and the rest are dropped.
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_ALPHAREF, 0x7F);
  }
  if (firstPass) {
    d->SetTexture(0, nullptr);
    d->SetStreamSource(0, nullptr, 0);
  }
}

// The first block holds the caller's values of every state the sprite
// touches (plus texture 0 and stream 0), the second the sprite's own.
HRESULT SpriteBatch::RecordStateBlocks() {
  // Calls made between BeginStateBlock and EndStateBlock are recorded, not executed, and the
  // recorded set is what CaptureStateBlock later refreshes from the device. On any failure both
  // blocks are deleted, so Begin records the pair again next time.
  for (int pass = 0; pass < 2; ++pass) {
    HRESULT hr = device_->BeginStateBlock();
    if (FAILED(hr)) {
      DeleteStateBlocks();
      return hr;
    }
    SetSpriteStates(pass == 0);
    hr = device_->EndStateBlock(pass == 0 ? &savedStates_ : &spriteStates_);
    if (FAILED(hr)) {
      DeleteStateBlocks();
      return hr;
    }
  }
  return S_OK;
}

void SpriteBatch::DeleteStateBlocks() {
  if (spriteStates_) device_->DeleteStateBlock(spriteStates_);
  if (savedStates_) device_->DeleteStateBlock(savedStates_);
  spriteStates_ = 0;
  savedStates_ = 0;
}

HRESULT SpriteBatch::Begin() {
  if (inBegin_) return E_FAIL;
  // The blocks are missing on first use and after OnDeviceLost.
  if (!savedStates_ || !spriteStates_) {
    DeleteStateBlocks();
    HRESULT hr = RecordStateBlocks();
    if (FAILED(hr)) return hr;
  }
  // Capture must come before apply: reversed, the block would save the sprite states instead of
  // the caller's.
  device_->CaptureStateBlock(savedStates_);
  device_->ApplyStateBlock(spriteStates_);
  if (!pretransformed_) {
    // Pixel (x, y) to clip space, half a pixel up and left, z 0.
    D3DVIEWPORT8 viewport{};
    device_->GetViewport(&viewport);
    const float w = static_cast<float>(viewport.Width), h = static_cast<float>(viewport.Height);
    // x maps to 2x/w - 1 - 1/w and y to 1 + 1/h - 2y/h, with view and projection left as identity
    // by the sprite block. For a 640-pixel viewport, x 320 lands at -1/640, half a pixel left of
    // centre. The zero third row drops z.
    const GxMatrix world(2 / w, 0, 0, 0,  //
                         0, -2 / h, 0, 0,  //
                         0, 0, 0, 0,       //
                         -1 / w - 1, 1 / h + 1, 0, 1);
    device_->SetTransform(D3DTS_WORLD, &world);
  }
  inBegin_ = true;
  return S_OK;
}

HRESULT SpriteBatch::End() {
  if (!inBegin_) return E_FAIL;
  device_->ApplyStateBlock(savedStates_);
  inBegin_ = false;
  return S_OK;
}

HRESULT SpriteBatch::Draw(IDirect3DTexture8* texture, const RECT* sourceRect, const GxVector2* scaling,
                          const GxVector2* rotationCenter, float rotation, const GxVector2* translation,
                          D3DCOLOR color) {
  GxVector3 scale3, center3, move3;
  GxQuaternion turn;
  if (scaling) scale3 = GxVector3(scaling->x, scaling->y, 1);
  if (rotationCenter) center3 = GxVector3(rotationCenter->x, rotationCenter->y, 0);
  if (translation) move3 = GxVector3(translation->x, translation->y, 0);
  // Quaternion for a turn of -rotation about the z axis.
  if (rotation != 0) turn = GxQuaternion(0, 0, std::sin(-rotation / 2), std::cos(-rotation / 2));
  GxMatrix transform;
  // Each part is passed only when its argument was given, so absent parts drop out of the composed
  // matrix.
  GxMatrixTransformation(&transform, nullptr, nullptr, scaling ? &scale3 : nullptr,
                         rotationCenter ? &center3 : nullptr, rotation != 0 ? &turn : nullptr,
                         translation ? &move3 : nullptr);
  return DrawTransformed(texture, sourceRect, &transform, color);
}

HRESULT SpriteBatch::DrawTransformed(IDirect3DTexture8* texture, const RECT* sourceRect, const GxMatrix* transform,
                                     D3DCOLOR color) {
  if (!texture) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{};
  HRESULT hr = texture->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  RECT source{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (sourceRect) {
    const RECT& r = *sourceRect;
    // The left and top edges must lie within the texture and must not pass the right and bottom
    // edges.
    if (r.left < 0 || r.left > r.right || r.left > static_cast<LONG>(desc.Width) || r.top < 0 || r.top > r.bottom ||
        r.top > static_cast<LONG>(desc.Height)) {
      return D3DERR_INVALIDCALL;
    }
    source = r;
  }
  // Blended when the colour is not fully opaque or the texels carry alpha: 0x80FFFFFF has alpha
  // 0x80 and is blended even on an opaque format.
  const bool blend = (color >> 24) != 0xFF || FormatHasAlpha(desc.Format);

  const bool beganHere = !inBegin_;
  if (beganHere) {
    hr = Begin();
    if (FAILED(hr)) return hr;
  }
  device_->SetTexture(0, texture);
  // Switches, per draw, whichever of blending or alpha testing the sprite states installed.
  device_->SetRenderState(canBlend_ ? D3DRS_ALPHABLENDENABLE : D3DRS_ALPHATESTENABLE, blend ? TRUE : FALSE);

  const float w = static_cast<float>(source.right - source.left);
  const float h = static_cast<float>(source.bottom - source.top);
  const float tw = static_cast<float>(desc.Width), th = static_cast<float>(desc.Height);
  // Texture coordinates are fractions of the texture size: source {16, 0, 48, 16} on a 64 by 16
  // texture gives u from 0.25 to 0.75 and v from 0 to 1.
  const float uL = static_cast<float>(source.left) / tw, uR = static_cast<float>(source.right) / tw;
  const float vT = static_cast<float>(source.top) / th, vB = static_cast<float>(source.bottom) / th;
  struct Corner {
    float x, y, u, v;
  } corners[4] = {{0, 0, uL, vT}, {0, h, uL, vB}, {w, h, uR, vB}, {w, 0, uR, vT}};
  GxVector3 positions[4];
  for (int i = 0; i < 4; ++i) {
    positions[i] = GxVector3(corners[i].x, corners[i].y, 0);
    if (transform) GxVec3TransformCoord(&positions[i], &positions[i], transform);
  }
  if (pretransformed_) {
    PretransformedVertex quad[4];
    for (int i = 0; i < 4; ++i) {
      // The half-pixel shift puts texel centres on pixel centres; rhw 1 and z 0 draw in screen
      // space.
      quad[i] = {positions[i].x - 0.5f, positions[i].y - 0.5f, 0, 1, color, corners[i].u, corners[i].v};
    }
    device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(PretransformedVertex));
  } else {
    UntransformedVertex quad[4];
    for (int i = 0; i < 4; ++i) {
      quad[i] = {positions[i].x, positions[i].y, positions[i].z, color, corners[i].u, corners[i].v};
    }
    device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(UntransformedVertex));
  }

  if (beganHere) {
    hr = End();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT SpriteBatch::OnDeviceLost() {
  DeleteStateBlocks();
  return S_OK;
}

// Nothing to recreate here: Begin records the state blocks again when it finds them deleted.
HRESULT SpriteBatch::OnDeviceReset() { return S_OK; }

HRESULT GxCreateSprite(IDirect3DDevice8* device, IGxSprite** sprite) {
  if (!device || !sprite) return D3DERR_INVALIDCALL;
  // Starts with one reference, which the caller receives; Release on a failed Initialize deletes
  // it.
  auto* batch = new (std::nothrow) SpriteBatch(device);
  if (!batch) return E_OUTOFMEMORY;
  HRESULT hr = batch->Initialize();
  if (FAILED(hr)) {
    batch->Release();
    return hr;
  }
  *sprite = batch;
  return S_OK;
}
