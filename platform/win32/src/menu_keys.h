// Keyboard access to a window's menu bar, for the default window procedure.
#pragma once

#include <string>

#include "win_user.h"

namespace win32 {

// The position of the first item of `menu` whose mnemonic is `key` (ASCII
// letters match either case), or -1.
int FindMenuMnemonic(HMENU menu, char32_t key);

// Key messages on their way through DefWindowProc: F10, Alt alone and
// Alt + character send WM_SYSCOMMAND SC_KEYMENU to the window.
void MenuKeyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_SYSCOMMAND SC_KEYMENU reaching DefWindowProc: opens the popup the
// mnemonic names (the first for 0) on the desktop; nothing when none matches.
void KeyMenuCommand(HWND window, LPARAM mnemonic);

}  // namespace win32
