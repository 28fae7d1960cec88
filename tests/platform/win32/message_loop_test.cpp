// The queue and loop: accelerators, key translation, order of retrieval,
// closing, activation.
#include "test_window.h"

namespace {

// Drives a test window through simulated keys, pointer input, closing, activation and resizing,
// then checks what its window procedure recorded. Each test injects events with the Win32Test
// helpers and runs Pump so that queued messages reach the procedure. Messages(id) then yields the
// recorded entries of one message in arrival order. Log().clear() drops earlier traffic, and
// several tests pump first so that the paint and activation that follow showing are not counted.
// Other tests call the queue functions directly to check retrieval order, painting, frame
// presentation and class and window errors.
class MessageLoopTest : public RecordingWindowTest {};

TEST_F(MessageLoopTest, AcceleratorKeySendsCommandAndStillTheKeyMessages) {
  struct Case {
    UINT vk;
    WORD command;  // 0: no command expected
    WPARAM character;  // 0: no WM_CHAR expected
  };
  // Three keys that have an accelerator and one that has none. An accelerator does not swallow the
  // key: its down, up and character messages still arrive. F4 types no character, so its character
  // field is 0.
  const Case cases[] = {{'S', 40006, 's'}, {'W', 40007, 'w'}, {VK_F4, 40004, 0}, {'Q', 0, 'q'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    // Clearing for each case keeps one key's messages from counting toward the next.
    Log().clear();
    Win32TestKeyPress(window, c.vk);
    Pump();
    auto commands = Messages(WM_COMMAND);
    if (c.command) {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
      // The high word of a command's wParam is 1 when an accelerator sent it and 0 when a menu
      // sent it; MenuChoiceSendsCommandUnlessGrayed checks the 0 case.
      EXPECT_EQ(HIWORD(commands[0].wParam), 1);  // from an accelerator
    } else {
      EXPECT_TRUE(commands.empty());
    }
    auto downs = Messages(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, c.vk);
    EXPECT_EQ(Messages(WM_KEYUP).size(), 1u);
    auto chars = Messages(WM_CHAR);
    if (c.character) {
      ASSERT_EQ(chars.size(), 1u);
      EXPECT_EQ(chars[0].wParam, c.character);
    } else {
      EXPECT_TRUE(chars.empty());
    }
  }
}

TEST_F(MessageLoopTest, AcceleratorNeedsExactModifiersAndAnEnabledItem) {
  // Shift+S must not match the plain S accelerator, so no command is sent; the key instead types
  // an upper-case 'S' character.
  Win32TestKey(window, VK_SHIFT, true);
  Win32TestKeyPress(window, 'S');
  Win32TestKey(window, VK_SHIFT, false);
  Pump();
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
  auto chars = Messages(WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('S'));

  Log().clear();
  Win32TestKeyPress(window, 'G');  // its menu item is grayed
  Pump();
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

TEST_F(MessageLoopTest, KeyMessageParameters) {
  Log().clear();
  Win32TestKey(window, VK_LEFT, true);
  // A second key-down with no key-up in between is what marks the repeat in its lParam.
  Win32TestKey(window, VK_LEFT, true);  // auto-repeat
  Win32TestKey(window, VK_LEFT, false);
  Win32TestKey(window, VK_MENU, true);
  Win32TestKeyPress(window, 'X');
  Win32TestKey(window, VK_MENU, false);
  Win32TestKey(window, VK_CONTROL, true);
  Win32TestKeyPress(window, 'C');
  Win32TestKey(window, VK_CONTROL, false);
  Pump();
  auto downs = Messages(WM_KEYDOWN);
  ASSERT_GE(downs.size(), 2u);
  // The first two downs are the initial press and the repeat of the left arrow. Their lParam holds
  // the scan code in bits 16 to 23, the extended flag in bit 24, the previous key state in bit 30
  // and the transition state in bit 31.
  const DWORD first = static_cast<DWORD>(downs[0].lParam), repeat = static_cast<DWORD>(downs[1].lParam);
  EXPECT_EQ((first >> 16) & 0xFF, 0x4Bu);  // scan code of the left arrow
  EXPECT_EQ(first & (1u << 24), 1u << 24);  // an extended key
  EXPECT_EQ(first & (1u << 30), 0u);        // was up before
  EXPECT_EQ(repeat & (1u << 30), 1u << 30);  // was already down
  auto ups = Messages(WM_KEYUP);
  ASSERT_FALSE(ups.empty());
  // Bit 31, the transition state, is set on a release.
  EXPECT_EQ(static_cast<DWORD>(ups[0].lParam) & (1u << 31), 1u << 31);
  // Alt and the keys pressed with it are system keys; with Ctrl a key types a control character.
  auto sysDowns = Messages(WM_SYSKEYDOWN);
  // Exactly two system key-downs arrive: Alt itself, then X pressed while Alt is held.
  ASSERT_EQ(sysDowns.size(), 2u);
  EXPECT_EQ(sysDowns[0].wParam, static_cast<WPARAM>(VK_MENU));
  EXPECT_EQ(sysDowns[1].wParam, static_cast<WPARAM>('X'));
  // Bit 29 is the context code, set while Alt is down.
  EXPECT_EQ(static_cast<DWORD>(sysDowns[1].lParam) & (1u << 29), 1u << 29);  // Alt is held
  auto sysChars = Messages(WM_SYSCHAR);
  ASSERT_EQ(sysChars.size(), 1u);
  EXPECT_EQ(sysChars[0].wParam, static_cast<WPARAM>('x'));
  auto chars = Messages(WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  // Ctrl+C types the control character 3, since C is the third letter.
  EXPECT_EQ(chars[0].wParam, 3u);
}

TEST_F(MessageLoopTest, PointerMessages) {
  // Pumping and then clearing removes the start-up messages before pointer input is recorded.
  Pump();
  Log().clear();
  Win32TestMouseMove(window, 4, 2);
  Win32TestMouseButton(window, 0, true);
  // One notch down must arrive as a delta of -WHEEL_DELTA, and its key-state word must still flag
  // the left button as down.
  Win32TestWheel(window, -1);
  Win32TestMouseButton(window, 0, false);
  Pump();
  auto downs = Messages(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  auto wheels = Messages(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
  EXPECT_EQ(LOWORD(wheels[0].wParam) & MK_LBUTTON, MK_LBUTTON);
  // The button-down lands at the x where the last move left the pointer, which here is 4.
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), GET_X_LPARAM(Messages(WM_MOUSEMOVE).back().lParam));
  EXPECT_EQ(Messages(WM_LBUTTONUP).size(), 1u);
}

TEST_F(MessageLoopTest, EscapeIsAKeyMessageOnly) {
  Log().clear();
  Win32TestKeyPress(window, VK_ESCAPE);
  Pump();
  auto downs = Messages(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wParam, VK_ESCAPE);
  EXPECT_EQ((downs[0].lParam >> 16) & 0xFF, 0x01);  // scan code
  // Escape sends no command; it reaches the window only as key messages.
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

TEST_F(MessageLoopTest, CloseButtonGivesCloseThenDestroy) {
  Log().clear();
  Win32TestClose(window);
  Pump();
  std::vector<UINT> order;
  for (const Recorded& r : Log())
    if (r.message == WM_CLOSE || r.message == WM_DESTROY || r.message == WM_NCDESTROY) order.push_back(r.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  // After destruction every call on the handle fails or returns null, including presenting a
  // frame.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetMenu(window), nullptr);
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  EXPECT_FALSE(PresentFrameToWindow(window, "xxxx", 1, 1, 4));
}

TEST_F(MessageLoopTest, RetrievalOrderPostedThenQuitThenPaint) {
  Pump();  // the first paint after showing
  MSG msg;
  // The queue is empty once the first paint has been dispatched.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));

  // The window is invalidated before the posts, yet its paint is retrieved after them and after
  // the quit.
  InvalidateRect(window, nullptr, FALSE);
  PostMessageA(window, WM_USER + 1, 1, 0);
  PostMessageA(window, WM_USER + 2, 2, 0);
  // The exit code 7 must come back as the wParam of WM_QUIT.
  PostQuitMessage(7);

  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);  // still there
  // GetMessage removes each ordinary message in the order it was posted and returns TRUE.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 1);
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 2);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);  // peeking leaves it for the loop's test
  // GetMessage returns FALSE only for WM_QUIT, which is how a loop knows to stop.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);

  // WM_PAINT comes last and stays until the window is validated.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  // Removing WM_PAINT does not validate the window, so the same paint is produced again until it
  // is dispatched.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  DispatchMessageA(&msg);  // the default procedure validates
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  // Nothing can ever arrive on a desktop without events: GetMessage fails rather than hang.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
  // A null MSG pointer also gives -1.
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(MessageLoopTest, ShowingPaintsOnceAndUpdateWindowSendsAtOnce) {
  Pump();
  // Showing the window produces exactly one paint.
  EXPECT_EQ(Messages(WM_PAINT).size(), 1u);
  Log().clear();
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(Messages(WM_PAINT).size(), 1u);  // sent, not queued
  UpdateWindow(window);
  EXPECT_EQ(Messages(WM_PAINT).size(), 1u);  // nothing left to paint
}

TEST_F(MessageLoopTest, PresentingKeepsTheFrameAndNeverAsksForPaint) {
  Pump();
  Log().clear();
  // Two rows of two pixels in a pitch of 12 bytes; the padding is not copied.
  const uint32_t rows[] = {0x00FF0000, 0x0000FF00, 0xDEADBEEF, 0x000000FF, 0x00FFFFFF, 0xDEADBEEF};
  // A pitch of 12 bytes is three 32-bit words per row. Only the first two words of each row are
  // pixels; the third word is skipped.
  ASSERT_TRUE(PresentFrameToWindow(window, rows, 2, 2, 12));
  Pump();
  EXPECT_TRUE(Messages(WM_PAINT).empty());
  UINT w = 0, h = 0;
  std::vector<uint32_t> pixels;
  uint64_t serial = 0;
  ASSERT_TRUE(Win32TestGetFrame(window, &w, &h, &pixels, &serial));
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}));
  // The serial counts frames presented to this window; this first frame is 1.
  EXPECT_EQ(serial, 1u);

  // Seven bytes are fewer than the 8 that two 4-byte pixels need.
  EXPECT_FALSE(PresentFrameToWindow(window, rows, 2, 2, 7));        // pitch shorter than a row
  EXPECT_FALSE(PresentFrameToWindow(window, nullptr, 2, 2, 8));
  EXPECT_FALSE(PresentFrameToWindow(window, rows, 0, 2, 8));
  // A row of 100000 pixels with a matching pitch is still refused.
  EXPECT_FALSE(PresentFrameToWindow(window, rows, 100000, 1, 400000));
  // A handle that was never created is refused.
  EXPECT_FALSE(PresentFrameToWindow(reinterpret_cast<HWND>(0x1234), rows, 1, 1, 4));
}

TEST_F(MessageLoopTest, ActivationNoticesCarryTheMinimizedState) {
  Pump();
  // Once shown and pumped, the test window is the foreground window.
  EXPECT_EQ(GetForegroundWindow(), window);
  Log().clear();
  Win32TestActivate(window, false, true);  // minimised
  EXPECT_EQ(GetForegroundWindow(), nullptr);  // at once, before the loop runs
  Pump();
  auto notices = Messages(WM_ACTIVATE);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(LOWORD(notices[0].wParam), WA_INACTIVE);
  // A non-zero high word of wParam reports that the window is minimised.
  EXPECT_NE(HIWORD(notices[0].wParam), 0);

  Log().clear();
  // Reactivating without the minimised flag gives WA_ACTIVE with a zero high word.
  Win32TestActivate(window, true);
  Pump();
  notices = Messages(WM_ACTIVATE);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].wParam, MAKEWPARAM(WA_ACTIVE, 0));
}

TEST_F(MessageLoopTest, OuterSizeLeavesTheClientAreaAndResizeSendsSize) {
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  // The outer size 646 by 505 loses a dialog frame on each side, plus the caption and the menu bar
  // in height. With a frame of 3 the client width is 646 - 6 = 640.
  EXPECT_EQ(client.right, 646 - 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(client.bottom,
            505 - GetSystemMetrics(SM_CYCAPTION) - 2 * GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYMENU));
  // Pinning the metrics ties the arithmetic above to fixed numbers.
  EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);

  Pump();
  Log().clear();
  Win32TestResize(window, 320, 200);
  Pump();
  auto sizes = Messages(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // WM_SIZE packs the new client width into the low word of lParam and the height into the high
  // word.
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(320, 200));
  // A resize also queues one repaint.
  EXPECT_EQ(Messages(WM_PAINT).size(), 1u);
}

TEST_F(MessageLoopTest, MenuChoiceSendsCommandUnlessGrayed) {
  Log().clear();
  // Of the three choices only the enabled item that exists sends a command. It carries 0 in the
  // high word because it came from a menu.
  Win32TestMenuCommand(window, 40001);
  Win32TestMenuCommand(window, 40011);  // grayed
  Win32TestMenuCommand(window, 12345);  // no such item
  Pump();
  auto commands = Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(40001, 0));
}

TEST_F(MessageLoopTest, ClassAndWindowErrors) {
  WNDCLASSA cls{};
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  // A zeroed class has neither a procedure nor a name.
  EXPECT_EQ(RegisterClassA(&cls), 0);  // no procedure, no name
  cls.lpfnWndProc = DefWindowProcA;
  // The class used below as "TestWindow" is already registered, and this lower-case name collides
  // with it.
  cls.lpszClassName = "testwindow";  // names ignore case: already taken
  EXPECT_EQ(RegisterClassA(&cls), 0);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  // The class exists, but a WS_CHILD window without a parent is refused.
  EXPECT_EQ(CreateWindowExA(0, "TestWindow", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  RECT r;
  // An unknown handle gives no client rectangle.
  EXPECT_FALSE(GetClientRect(reinterpret_cast<HWND>(0x999), &r));
  EXPECT_FALSE(DestroyWindow(nullptr));
}

}  // namespace
