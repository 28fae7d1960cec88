// Menus from resources: labels, check marks, item states; resource errors.
#include "test_window.h"

namespace {

class MenuTest : public RecordingWindowTest {};

// The bar and its popups are read back by position and by command; a lookup by command (40007)
// searches the submenus from the bar.
TEST_F(MenuTest, WindowMenuComesFromTheClassResource) {
  HMENU menu = GetMenu(window);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  char text[64];
  EXPECT_GT(GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION), 0);
  EXPECT_STREQ(text, "表示");
  HMENU view = GetSubMenu(menu, 1);
  ASSERT_EQ(GetMenuItemCount(view), 3);
  EXPECT_EQ(GetMenuItemID(view, 1), 40007u);
  EXPECT_GT(GetMenuStringA(menu, 40007, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "ワイヤーフレーム 'w'");
  // Position 1 of the first popup must be a separator.
  EXPECT_EQ(GetMenuState(GetSubMenu(menu, 0), 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
}

TEST_F(MenuTest, CheckMarksChangeOnlyThroughCheckMenuItem) {
  HMENU menu = GetMenu(window);
  EXPECT_EQ(GetMenuState(menu, 40006, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 40007, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // The command reaches the window as if the item had been chosen, yet the mark stays, because
  // only CheckMenuItem changes it.
  Win32TestMenuCommand(window, 40007);  // choosing an item does not check it
  Pump();
  EXPECT_EQ(GetMenuState(menu, 40007, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // CheckMenuItem returns the state before the change: MF_CHECKED for 40006 and MF_UNCHECKED for
  // 40007.
  EXPECT_EQ(CheckMenuItem(menu, 40006, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 40007, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(menu, 40006, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(menu, 40007, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  // An unknown id or a null menu gives (DWORD)-1.
  EXPECT_EQ(CheckMenuItem(menu, 55555, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(CheckMenuItem(nullptr, 40006, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));

  // Each window has its own copy: a second window starts from the resource's marks.
  HWND second = CreateWindowExA(0, "TestWindow", "2", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  // The second window starts from a fresh copy of the resource, so 40006 is checked there even
  // though the first window unchecked it.
  EXPECT_EQ(GetMenuState(GetMenu(second), 40006, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

// The menu bar from the keyboard, on a window whose menu has mnemonics ("&"),
// a popup without them, a separator and a grayed item. Keys go through the
// program's loop one by one, as a desktop delivers them.
class KeyboardMenuTest : public RecordingWindowTest {
 protected:
  // Replaces the fixture's window with one of a new class whose menu, 102, has mnemonics; it is
  // activated and pumped, and then the log is cleared so each test sees only its own messages.
  void SetUp() override {
    RecordingWindowTest::SetUp();
    ASSERT_TRUE(RegisterResource(MENU(102, {
        POPUP("ファイル(&F)", {MENUITEM("&Go/Stop", 40004), MENUITEM(SEPARATOR), MENUITEM("閉じる(&X)", 40001)}),
        POPUP("表示(&V)", {MENUITEM("ソリッド(&S)", 40006), MENUITEM("グリッド(&G)", 40011, MF_GRAYED),
                           MENUITEM("ワイヤー(&W)", 40007)}),
        POPUP("ヘルプ", {MENUITEM("Kelvaneのヘルプ", 40013), MENUITEM("Kelvane について", 40002)}),
    })));
    WNDCLASSA cls{};
    cls.lpfnWndProc = Procedure;
    cls.lpszMenuName = MAKEINTRESOURCEA(102);
    cls.lpszClassName = "MnemonicWindow";
    ASSERT_NE(RegisterClassA(&cls), 0);
    window = CreateWindowExA(0, "MnemonicWindow", "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Win32TestActivate(window, true);
    Pump();
    Log().clear();
  }

  enum Stroke { Down, Up, Press };
  // Press is a full down-and-up, while Down and Up are single transitions; pumping after each key
  // lets the program handle it before the next one arrives.
  void Keys(const std::vector<std::pair<UINT, Stroke>>& keys) {
    for (const auto& [vk, stroke] : keys) {
      if (stroke == Press) Win32TestKeyPress(window, vk);
      else Win32TestKey(window, vk, stroke == Down);
      Pump();
    }
  }
};

TEST_F(KeyboardMenuTest, F10AltAndMnemonicsOpenThePopups) {
  struct Case {
    const char* what;
    std::vector<std::pair<UINT, Stroke>> keys;
    int popup;  // -1: nothing opens
    // The lParam expected with SC_KEYMENU: the lowercase letter pressed with Alt, or 0 for F10 and
    // for Alt alone.
    LPARAM mnemonic = 0;
  };
  const Case cases[] = {
      {"F10", {{VK_F10, Press}}, 0},
      {"Alt pressed and released alone", {{VK_MENU, Down}, {VK_MENU, Up}}, 0},
      {"Alt with a popup's mnemonic", {{VK_MENU, Down}, {'V', Press}, {VK_MENU, Up}}, 1, 'v'},
      {"Alt with a key no popup has", {{VK_MENU, Down}, {'Q', Press}, {VK_MENU, Up}}, -1, 'q'},
      {"Alt held over a key press and a release", {{VK_MENU, Down}, {VK_LEFT, Press}, {VK_MENU, Up}}, -1},
      {"Shift+F10 is not the menu key", {{VK_SHIFT, Down}, {VK_F10, Press}, {VK_SHIFT, Up}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keys(c.keys);
    OpenMenuRecord open;
    ASSERT_EQ(Win32TestOpenMenu(&open), c.popup >= 0);
    if (c.popup >= 0) {
      EXPECT_EQ(open.window, window);
      EXPECT_EQ(open.popup, c.popup);
      EXPECT_EQ(open.item, 0);  // the first item is selected
      // The program saw the request first, and the key that opened the menu
      // went no further.
      auto requests = Messages(WM_SYSCOMMAND);
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].wParam, SC_KEYMENU);
      EXPECT_EQ(requests[0].lParam, c.mnemonic);
      // Escape closes the popup so that the next case starts with no menu open.
      Win32TestKeyPress(window, VK_ESCAPE);
      EXPECT_FALSE(Win32TestOpenMenu());
    }
    Pump();
    // Opening a menu or cancelling it must never choose a command.
    EXPECT_TRUE(Messages(WM_COMMAND).empty());
    Log().clear();
  }
}

// Alt goes up while the menu holds the keyboard; afterwards keys are plain
// keys again, and accelerators match.
TEST_F(KeyboardMenuTest, KeysHeldWhenAMenuOpensAreReleased) {
  // Alt is still held when the popup opens; the cleared 0x8000 bit shows the menu released it.
  Keys({{VK_MENU, Down}, {'V', Press}});
  ASSERT_TRUE(Win32TestOpenMenu());
  EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
  Keys({{VK_MENU, Up}, {VK_ESCAPE, Press}});
  ASSERT_FALSE(Win32TestOpenMenu());
  Log().clear();
  // With the menu closed, 'S' triggers command 40006, exactly one WM_KEYDOWN reaches the window,
  // and the second F10 opens the menu again.
  Keys({{'S', Press}, {VK_F10, Press}});
  auto commands = Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 40006);
  EXPECT_EQ(Messages(WM_KEYDOWN).size(), 1u);
  EXPECT_TRUE(Win32TestOpenMenu());  // F10 was released too: this press is a new one
}

// Popup 0 holds item 0, a separator at 1 and item 2, so Down from 0 lands on 2 and Up wraps to 2.
// In popup 2 neither item has a mnemonic and both start with K: from item 1, 'K' moves to the next
// match, wrapping to 0, and chooses nothing because more than one item matches.
TEST_F(KeyboardMenuTest, AnOpenPopupTakesTheKeys) {
  struct Case {
    const char* what;
    std::vector<UINT> keys;  // pressed after F10 opened the first popup
    int popup, item;         // still open there; popup -1: closed
    UINT command;            // chosen, or 0
  };
  const Case cases[] = {
      {"Down skips the separator", {VK_DOWN}, 0, 2, 0},
      {"Up wraps to the last item", {VK_UP}, 0, 2, 0},
      {"Right opens the next popup; Down skips the grayed item", {VK_RIGHT, VK_DOWN}, 1, 2, 0},
      {"Left wraps to the last popup", {VK_LEFT}, 2, 0, 0},
      {"Return chooses the selected item", {VK_RETURN}, -1, 0, 40004},
      {"a mnemonic chooses its item", {VK_RIGHT, 'W'}, -1, 0, 40007},
      {"a grayed item's mnemonic does nothing", {VK_RIGHT, 'G'}, 1, 0, 0},
      {"texts without one answer to their first letter", {VK_LEFT, VK_DOWN, 'K'}, 2, 0, 0},
      {"Escape closes without a choice", {VK_ESCAPE}, -1, 0, 0},
      {"F10 again closes", {VK_F10}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keys({{VK_F10, Press}});
    ASSERT_TRUE(Win32TestOpenMenu());
    // Keys go one at a time, each pumped before the next.
    for (UINT vk : c.keys) Keys({{vk, Press}});
    OpenMenuRecord open;
    EXPECT_EQ(Win32TestOpenMenu(&open), c.popup >= 0);
    if (c.popup >= 0) {
      EXPECT_EQ(open.popup, c.popup);
      EXPECT_EQ(open.item, c.item);
      // Closes what is still open so that the next case's F10 opens a fresh menu.
      Keys({{VK_ESCAPE, Press}});
    }
    auto commands = Messages(WM_COMMAND);
    ASSERT_EQ(commands.size(), c.command ? 1u : 0u);
    if (c.command) {
      EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
    }
    // Keys the menu took never reach the window.
    EXPECT_TRUE(Messages(WM_KEYDOWN).empty());
    Log().clear();
  }
}

// Each of these is refused: an empty menu, a popup with no items, an empty accelerator table, a
// zero-width dialog with no controls, a 2×2 icon with 3 pixels instead of 4, and a help file with
// an empty name. Loading id 5 afterwards finds nothing.
TEST_F(MenuTest, ResourcesThatCannotBeUsedAreRefused) {
  EXPECT_FALSE(RegisterResource(MENU(5, {})));
  EXPECT_FALSE(RegisterResource(MENU(5, {POPUP("empty", {})})));
  EXPECT_FALSE(RegisterResource(ACCELERATORS(5, {})));
  EXPECT_FALSE(RegisterResource(DIALOG(5, 0, 0, 0, 10, STYLE(WS_POPUP), CAPTION("x"), FONT(9, "x"), {})));
  EXPECT_FALSE(RegisterResource(ICON_IMAGE(5, 2, 2, {0, 0, 0})));
  EXPECT_FALSE(RegisterResource(HELPFILE("", "t", "x")));
  EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
  // A 2×2 icon with all 4 pixels is accepted and can be loaded.
  EXPECT_TRUE(RegisterResource(ICON_IMAGE(107, 2, 2, {1, 2, 3, 4})));
  EXPECT_NE(LoadIconA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEA(107)), nullptr);
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
}

}  // namespace
