// The frame-rate font and the one line of text it draws.
#include "app/app_globals.h"
#include "app/screen_text.h"
#include "app/simulator_app.h"
#include "gfx/text/gx_font.h"

namespace {
constexpr int kFontHeight = 30;
}  // namespace

void SimulatorApp::CreateFpsFont() {
  // The library keeps its own copy of the font's description.
  HFONT font = CreateFontA(kFontHeight, 0, 0, 0, 0, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, "ゴシック");
  GxCreateFont(device, font, &fpsFont);
  if (font) DeleteObject(font);
}

void ReleaseFpsFont() {
  if (fpsFont) fpsFont->Release();
  fpsFont = nullptr;
}

void DrawScreenText(int x, int y, const char* text, int red, int green, int blue) {
  if (!fpsFont) return;
  // Measured first, the rectangle fits the text exactly, so the text's
  // top-left corner lands on (x, y).
  RECT rectangle{x, y, x, y};
  const D3DCOLOR colour = 0xFF000000u | static_cast<D3DCOLOR>(red & 0xFF) << 16 |
                          static_cast<D3DCOLOR>(green & 0xFF) << 8 | static_cast<D3DCOLOR>(blue & 0xFF);
  fpsFont->Begin();
  fpsFont->DrawText(text, -1, &rectangle, DT_CALCRECT, 0);
  fpsFont->DrawText(text, -1, &rectangle, DT_BOTTOM, colour);
  fpsFont->End();
}
