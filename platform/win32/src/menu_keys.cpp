// The menu bar from the keyboard, as the default window procedure gives it:
// F10, Alt pressed and released alone, and Alt with a popup's mnemonic ask
// for WM_SYSCOMMAND SC_KEYMENU, which opens that popup on the desktop.
#include "menu_keys.h"

#include "user_state.h"
#include "win32_backend.h"

namespace win32 {

namespace {

char32_t FoldAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The UTF-8 character at `text[i]` (U+FFFD for a malformed one).
char32_t DecodeAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return 0xFFFD;
  char32_t c = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + static_cast<size_t>(k)) & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (byte(i + static_cast<size_t>(k)) & 0x3F);
  }
  return c;
}

bool ShiftOrControlHeld() {
  const auto& keys = State().keyState;
  return (keys[VK_SHIFT] & 0x80) || (keys[VK_CONTROL] & 0x80);
}

void AskForKeyMenu(HWND window, char32_t mnemonic) {
  SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(mnemonic));
}

}  // namespace

char32_t MenuMnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return FoldAscii(DecodeAt(text, i + 1));
    ++i;  // "&&" is a plain "&"
  }
  return text.empty() ? 0 : FoldAscii(DecodeAt(text, 0));
}

int FindMenuMnemonic(HMENU handle, char32_t key) {
  Menu* menu = FindMenu(handle);
  if (!menu || key == 0) return -1;
  key = FoldAscii(key);
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if (!(item.flags & MF_SEPARATOR) && MenuMnemonic(item.text) == key) return static_cast<int>(i);
  }
  return -1;
}

void MenuKeyMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  UserState& state = State();
  const bool repeat = (static_cast<DWORD>(lParam) & (1u << 30)) != 0;
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wParam == VK_MENU) {
        if (!repeat) state.altPressedAlone = true;
        return;
      }
      state.altPressedAlone = false;
      if (wParam == VK_F10 && !repeat && !ShiftOrControlHeld()) AskForKeyMenu(handle, 0);
      return;
    case WM_KEYDOWN: state.altPressedAlone = false; return;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && state.altPressedAlone) {
        state.altPressedAlone = false;
        AskForKeyMenu(handle, 0);
      }
      return;
    case WM_SYSCHAR:
      // A mnemonic typed with Alt; Alt with Shift or Ctrl is not one.
      if (!ShiftOrControlHeld()) AskForKeyMenu(handle, static_cast<char32_t>(wParam));
      return;
    default: return;
  }
}

void KeyMenuCommand(HWND handle, LPARAM mnemonic) {
  Window* window = FindWindow(handle);
  if (!window || !window->menu || !window->enabled) return;
  const int popup = mnemonic == 0 ? 0 : FindMenuMnemonic(window->menu, static_cast<char32_t>(mnemonic));
  Menu* menu = FindMenu(window->menu);
  if (popup < 0 || !menu || menu->items.empty()) return;
  // The open menu takes the keyboard, so the window never hears the release
  // of the keys held now (Alt of Alt + mnemonic, F10): they are released here.
  for (UINT vk = VK_BACK; vk <= 0xFF; ++vk) {
    if (State().asyncKeyState[vk] & 0x80) desktop::Key(handle, vk, false);
  }
  ActiveBackend().OpenMenu(handle, popup);
}

}  // namespace win32
