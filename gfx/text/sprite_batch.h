// The implementation behind IGxSprite: one quad of two triangles per draw,
// sent with DrawPrimitiveUP, between state blocks that install the sprite
// states and put the caller's back.
#pragma once

#include <atomic>

#include "gfx/text/gx_sprite.h"

class SpriteBatch final : public IGxSprite {
 public:
  explicit SpriteBatch(IDirect3DDevice8* device);
  ~SpriteBatch();
  SpriteBatch(const SpriteBatch&) = delete;
  SpriteBatch& operator=(const SpriteBatch&) = delete;

  // Reads the device's caps and creation parameters.
  HRESULT Initialize();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT Begin() override;
  HRESULT Draw(IDirect3DTexture8* texture, const RECT* sourceRect, const GxVector2* scaling,
               const GxVector2* rotationCenter, float rotation, const GxVector2* translation,
               D3DCOLOR color) override;
  HRESULT DrawTransformed(IDirect3DTexture8* texture, const RECT* sourceRect, const GxMatrix* transform,
                          D3DCOLOR color) override;
  HRESULT End() override;
  HRESULT OnDeviceLost() override;
  HRESULT OnDeviceReset() override;

 private:
  HRESULT RecordStateBlocks();
  void SetSpriteStates(bool firstPass);
  void DeleteStateBlocks();

  std::atomic<ULONG> refCount_{1};
  IDirect3DDevice8* device_;
  bool inBegin_ = false;
  DWORD savedStates_ = 0;
  DWORD spriteStates_ = 0;
  bool canBlend_ = false;
  bool pretransformed_ = false;
};
