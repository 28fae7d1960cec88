/*
 * Each star keeps one vertex in a small managed vertex buffer and one point light at the same
 * position. Create makes the buffer and may load a texture. Setup writes the vertex and fills in
 * the light. EnableLight installs that light at a chosen index. The draw pass wraps the Draw calls
 * between BeginPointSprites, which switches lighting off and point sprites on, and
 * EndPointSprites, which turns point sprites off again.
 */
#include "app/star_sprite.h"

#include <cstring>

#include "app/scene_texture.h"

namespace {

constexpr UINT kVertexBufferBytes = 8 * sizeof(StarVertex);
constexpr float kLightRange = 100.0f;
constexpr float kLightLinearAttenuation = 0.1f;
constexpr float kChannelScale = 0.003921569f;  // 1/255

// Render states take a DWORD, so a float state is passed as its bit pattern; memcpy copies the
// bits without breaking aliasing rules.
DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

HRESULT StarSprite::Create(IDirect3DDevice8* device, const char* texturePath) {
  if (texturePath) LoadSceneTexture(device, texturePath, &texture);
  return device->CreateVertexBuffer(kVertexBufferBytes, 0, kStarVertexFormat, D3DPOOL_MANAGED, &vertexBuffer);
}

void StarSprite::Setup(const GxVector3& position, D3DCOLOR vertexColour, D3DCOLOR lightColour) {
  BYTE* data = nullptr;
  // The vertex is written only when the buffer exists and the lock succeeds; the light below is
  // filled in either way.
  const bool locked = vertexBuffer && SUCCEEDED(vertexBuffer->Lock(0, 0, &data, 0));
  if (locked) {
    StarVertex vertex{};
    vertex.x = position.x;
    vertex.y = position.y;
    vertex.z = position.z;
    vertex.colour = vertexColour;
    // u and v of the vertex stay as the buffer holds them.
    std::memcpy(data, &vertex, offsetof(StarVertex, u));
  }

  light = D3DLIGHT8{};
  light.Type = D3DLIGHT_POINT;
  light.Position = {position.x, position.y, position.z};
  // The channels are read from the low three bytes and the alpha byte is ignored. For example,
  // 0xFF8000 gives red 1.0, green 128/255 ≈ 0.502 and blue 0.
  const float red = static_cast<float>((lightColour >> 16) & 0xFF) * kChannelScale;
  const float green = static_cast<float>((lightColour >> 8) & 0xFF) * kChannelScale;
  const float blue = static_cast<float>(lightColour & 0xFF) * kChannelScale;
  light.Diffuse = {red, green, blue, 1.0f};
  light.Ambient = light.Diffuse;
  light.Range = kLightRange;
  light.Attenuation1 = kLightLinearAttenuation;

  if (locked) vertexBuffer->Unlock();
}

void StarSprite::EnableLight(IDirect3DDevice8* device, DWORD index) {
  lightIndex = index;
  device->SetLight(index, &light);
  device->LightEnable(index, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void StarSprite::BeginPointSprites(IDirect3DDevice8* device, float size) {
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Sprites are drawn unlit, in their vertex colour. The depth test stays on but depth writes are
  // off, so overlapping stars blend instead of hiding one another.
  device->LightEnable(0, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
  device->SetRenderState(D3DRS_POINTSIZE, FloatBits(size));
  device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
  // With only C set a sprite's size falls off as 1 / distance from the eye.
  device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
  device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
  device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
}

void StarSprite::Draw(IDirect3DDevice8* device) {
  device->SetStreamSource(0, vertexBuffer, sizeof(StarVertex));
  device->SetVertexShader(kStarVertexFormat);
  // This draws one point from the start of the buffer, the only vertex Setup writes.
  device->DrawPrimitive(D3DPT_POINTLIST, 0, 1);
}

void StarSprite::EndPointSprites(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_POINTSIZE, FloatBits(1.0f));
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
  // Stage 0 is cleared only when this sprite loaded a texture of its own.
  if (texture) device->SetTexture(0, nullptr);
}
