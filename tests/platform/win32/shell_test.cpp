// Message boxes and the help window.
#include "test_window.h"

namespace {

// Checks that message boxes return an answer without waiting for a user and are logged, and that
// WinHelp opens only help files registered as resources. Each accepted box is appended to
// Win32TestMessageBoxes with its text, caption, type, owner and result.
// Win32TestAnswerNextMessageBox sets the reply for the next box only. Opened help is recorded in
// Win32TestHelpShown, and Win32TestHelpOpen reports whether the help window is still up.
class ShellTest : public RecordingWindowTest {};

TEST_F(ShellTest, MessageBoxesAreRecordedAndAnswered) {
  EXPECT_EQ(MessageBoxA(nullptr, "Direct3Dの作成に失敗しました", "Kelvane", MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "バッファサイズの設定に失敗", nullptr, MB_ICONERROR), IDOK);
  Win32TestAnswerNextMessageBox(IDNO);
  EXPECT_EQ(MessageBoxA(window, "続けますか", "Kelvane", MB_YESNO | MB_ICONQUESTION), IDNO);
  // No answer is queued here, so the box returns its default button; MB_DEFBUTTON2 on OK/Cancel
  // picks Cancel.
  EXPECT_EQ(MessageBoxA(window, "既定", "Kelvane", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // A null text or an unknown owner returns 0 and is not logged, which leaves four boxes.
  EXPECT_EQ(MessageBoxA(window, nullptr, "Kelvane", MB_OK), 0);
  EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x55), "x", "Kelvane", MB_OK), 0);

  auto& boxes = Win32TestMessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "Direct3Dの作成に失敗しました");
  EXPECT_EQ(boxes[0].caption, "Kelvane");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONERROR);
  // A null caption is recorded as the default caption.
  EXPECT_EQ(boxes[1].caption, kDefaultMessageBoxCaption);
  EXPECT_EQ(boxes[2].owner, window);
  EXPECT_EQ(boxes[2].result, IDNO);
  // After a box closes, the owner is enabled and in the foreground again.
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(ShellTest, HelpOpensARegisteredFileByName) {
  ASSERT_TRUE(RegisterResource(HELPFILE("Kelvane.HLP", "Kelvaneのヘルプ", "使い方")));
  // Names match without regard to case and by file name alone, so a full path finds the same file.
  EXPECT_TRUE(WinHelpA(window, "kelvane.hlp", HELP_FINDER, 0));
  EXPECT_TRUE(WinHelpA(window, "C:\\app\\Kelvane.HLP", HELP_CONTENTS, 0));
  EXPECT_FALSE(WinHelpA(window, "Other.HLP", HELP_FINDER, 0));
  EXPECT_FALSE(WinHelpA(window, nullptr, HELP_FINDER, 0));
  // An unknown command is refused and shows nothing.
  EXPECT_FALSE(WinHelpA(window, "Kelvane.HLP", 0x77, 0));
  ASSERT_EQ(Win32TestHelpShown().size(), 2u);
  EXPECT_EQ(Win32TestHelpShown()[0].title, "Kelvaneのヘルプ");
  EXPECT_EQ(Win32TestHelpShown()[0].text, "使い方");
  EXPECT_TRUE(Win32TestHelpOpen());
  EXPECT_TRUE(WinHelpA(window, "Kelvane.HLP", HELP_QUIT, 0));
  EXPECT_FALSE(Win32TestHelpOpen());

  // Escape closes the help window, as it closes dialogs; other keys do not.
  EXPECT_TRUE(WinHelpA(window, "Kelvane.HLP", HELP_FINDER, 0));
  Win32TestHelpKey(VK_DOWN);
  EXPECT_TRUE(Win32TestHelpOpen());
  Win32TestHelpKey(VK_ESCAPE);
  EXPECT_FALSE(Win32TestHelpOpen());
}

}  // namespace
