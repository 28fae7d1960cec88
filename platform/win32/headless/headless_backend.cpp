// The headless desktop: no screen; dialogs and message boxes answered by script.
#include <deque>
#include <vector>

#include "user_state.h"
#include "win32_backend.h"
#include "win32_headless.h"

namespace win32 {

// Declared for ChooseByMnemonic, which turns a key without Shift into the character compared with
// each item's mnemonic.
char32_t LayoutCharacter(UINT vk, bool shift);

namespace {

// The headless desktop's menu: a popup of a window's menu bar opened from the
// keyboard takes the keys, as a desktop's menu holds the keyboard while open.
class KeyboardMenu {
 public:
  // A null window_ is the only closed state. Close clears just that, so popup_ and item_ keep
  // their last values while the menu is closed.
  bool IsOpen() const { return window_ != nullptr; }
  HWND Window() const { return window_; }
  int Popup() const { return popup_; }
  int Item() const { return item_; }

  // Show wraps the popup index. It closes the menu again at once when the window has no menu bar
  // or an empty one, so IsOpen can be false right after Open.
  void Open(HWND window, int popup) {
    window_ = window;
    Show(popup);
  }
  void Close() { window_ = nullptr; }

  // Each press is handled whole. Any key not listed is matched as its layout character without
  // Shift, and a key with no character (0) does nothing there.
  void Key(UINT vk) {
    switch (vk) {
      case VK_ESCAPE:
      case VK_MENU:
      case VK_F10: Close(); return;
      case VK_LEFT: Show(popup_ - 1); return;
      case VK_RIGHT: Show(popup_ + 1); return;
      case VK_UP: Select(-1); return;
      case VK_DOWN: Select(+1); return;
      case VK_RETURN: Choose(item_); return;
      default: ChooseByMnemonic(LayoutCharacter(vk, false)); return;
    }
  }

 private:
  // Only the handle is kept. The bar and its items are looked up again on every key, so a menu
  // that changed or was destroyed is seen at once.
  HWND window_ = nullptr;
  int popup_ = 0;
  // -1 when the popup has no item that can be selected.
  int item_ = -1;

  Menu* Bar() const {
    win32::Window* window = FindWindow(window_);
    return window ? FindMenu(window->menu) : nullptr;
  }
  // Null for a popup_ out of range or for a bar entry whose popup handle finds no menu.
  Menu* Items() const {
    Menu* bar = Bar();
    return bar && popup_ >= 0 && static_cast<size_t>(popup_) < bar->items.size()
               ? FindMenu(bar->items[static_cast<size_t>(popup_)].popup)
               : nullptr;
  }
  // Separators, grayed or disabled items and nested popups can be neither selected nor chosen.
  static bool Selectable(const MenuItem& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && !item.popup;
  }

  // Popups wrap around the bar; the first selectable item is selected.
  void Show(int popup) {
    Menu* bar = Bar();
    if (!bar || bar->items.empty()) return Close();
    const int count = static_cast<int>(bar->items.size());
    // Wraps in both directions. With 3 entries, -1 gives (-1 % 3 + 3) % 3 = 2 and 3 gives 0.
    popup_ = (popup % count + count) % count;
    // Starting from -1, Select(+1) lands on the first selectable item, or leaves -1 when there is
    // none.
    item_ = -1;
    Select(+1);
  }

  void Select(int step) {
    Menu* items = Items();
    if (!items || items->items.empty()) return;
    const int count = static_cast<int>(items->items.size());
    int at = item_;
    for (int tried = 0; tried < count; ++tried) {
      // With no selection, Up starts at the last item and Down at (-1 + 1) % count = 0. Otherwise
      // the step wraps: with 4 items, 3 + 1 gives 0. At most count positions are tried, so a popup
      // with nothing selectable keeps item_ as it was.
      at = at < 0 && step < 0 ? count - 1 : ((at + step) % count + count) % count;
      if (Selectable(items->items[static_cast<size_t>(at)])) {
        item_ = at;
        return;
      }
    }
  }

  void Choose(int position) {
    Menu* items = Items();
    // Return with no selection (item_ -1) or with an index past the end does nothing.
    if (!items || position < 0 || static_cast<size_t>(position) >= items->items.size()) return;
    const MenuItem& item = items->items[static_cast<size_t>(position)];
    if (!Selectable(item)) return;
    // Close nulls window_, so the handle and id are kept first. The menu is closed before the
    // command is delivered, and MenuCommand checks the item's state again.
    HWND window = window_;
    const UINT id = item.id;
    Close();
    desktop::MenuCommand(window, id);
  }

  // One item with the mnemonic is chosen; among several, the next is selected.
  void ChooseByMnemonic(char32_t key) {
    Menu* items = Items();
    if (!items || key == 0) return;
    std::vector<int> matches;
    for (size_t i = 0; i < items->items.size(); ++i) {
      if (Selectable(items->items[i]) && MenuMnemonic(items->items[i].text) == key) matches.push_back(static_cast<int>(i));
    }
    // With several matches the choice cycles. The first match after the current item is selected,
    // else the first match: with matches {1, 4} and item_ 1, 4 is selected, then 1 again. No match
    // leaves the menu as it is.
    if (matches.size() == 1) return Choose(matches[0]);
    for (int m : matches) {
      if (m > item_) {
        item_ = m;
        return;
      }
    }
    if (!matches.empty()) item_ = matches[0];
  }
};

// A Backend whose desktop exists only as records. Dialogs take their steps from scripts queued in
// advance and message boxes take queued answers or their default button. Each dialog, box and help
// request is appended to the vectors that the test hooks return.
class HeadlessBackend final : public Backend {
 public:
  // Each entry is used whole by the next dialog that opens, first queued first used.
  std::deque<std::vector<DialogStep>> scripts;
  std::deque<int> boxAnswers;
  // Only Reset removes entries. Running keeps an index into this vector, which stays valid because
  // the vector only grows.
  std::vector<DialogRecord> dialogs;
  std::vector<MessageBoxRecord> boxes;
  std::vector<HelpRecord> helps;
  bool helpOpen = false;
  KeyboardMenu menu;

  void OpenMenu(HWND window, int popup) override { menu.Open(window, popup); }

  // Records the dialog and pushes it on running_, whose last entry is the innermost open dialog
  // that Pump drives. Texts are captured at once, so a dialog closed before any step still has its
  // first control texts.
  void DialogOpened(HWND dialog) override {
    Window* window = FindWindow(dialog);
    DialogRecord record;
    record.templateId = window->dialog->layout.id;
    record.caption = window->text;
    record.owner = window->dialog->owner;
    record.clientSize = window->client;
    dialogs.push_back(std::move(record));
    running_.push_back({dialog, dialogs.size() - 1, {}});
    if (!scripts.empty()) {
      running_.back().steps = std::deque<DialogStep>(scripts.front().begin(), scripts.front().end());
      scripts.pop_front();
    }
    CaptureTexts(running_.back());
  }

  // Destroying a dialog drops the steps it had left, but its record stays. A menu open on the
  // destroyed window is closed.
  void WindowDestroyed(HWND window) override {
    if (menu.Window() == window) menu.Close();
    std::erase_if(running_, [window](const Running& r) { return r.dialog == window; });
  }

  // Answered before returning: the queued answer, or else the type's default button, is recorded
  // and handed to the desktop.
  void MessageBoxOpened(const MessageBoxRequest& request) override {
    int result = MessageBoxDefaultButton(request.type);
    if (!boxAnswers.empty()) {
      result = boxAnswers.front();
      boxAnswers.pop_front();
    }
    boxes.push_back({request.owner, request.text, request.caption, request.type, result});
    desktop::MessageBoxAnswered(result);
  }

  // Always reports success. The help stays open until CloseHelp, which desktop::HelpKey calls on
  // Escape.
  bool ShowHelp(HWND owner, const HelpResource& help) override {
    helps.push_back({owner, help.fileName, help.title, help.text});
    helpOpen = true;
    return true;
  }
  void CloseHelp() override { helpOpen = false; }

  // Without wait there is nothing pending, so true. With wait, one step of the innermost dialog
  // runs per call. It returns false when no dialog is open, or when the script is empty, which
  // also marks the dialog unanswered.
  bool Pump(bool wait) override {
    if (!wait) return true;
    // Only an open dialog's script can make anything happen.
    if (running_.empty()) return false;
    Running& top = running_.back();
    if (top.steps.empty()) {
      dialogs[top.record].unanswered = true;
      return false;
    }
    // The step is moved out and popped, and the dialog and record are copied, before Run. A step
    // may open a nested dialog (pushing onto running_ and leaving top dangling) or destroy this
    // one (erasing it).
    DialogStep step = std::move(top.steps.front());
    top.steps.pop_front();
    HWND dialog = top.dialog;
    size_t record = top.record;
    bool ok = Run(step, dialog);
    // Texts are captured again only if the dialog survived the step. A destroyed dialog keeps the
    // texts from before it.
    for (Running& r : running_)
      if (r.dialog == dialog) CaptureTexts(r);
    // A step whose control id is not found marks the dialog unanswered and makes Pump report
    // false.
    if (!ok) dialogs[record].unanswered = true;
    return ok;
  }

  void Reset() {
    scripts.clear();
    boxAnswers.clear();
    dialogs.clear();
    boxes.clear();
    helps.clear();
    helpOpen = false;
    menu.Close();
    running_.clear();
  }

 private:
  // An open dialog, the index of its DialogRecord and the steps it has left.
  struct Running {
    HWND dialog;
    size_t record;
    std::deque<DialogStep> steps;
  };
  std::vector<Running> running_;

  // Replaces the record's texts with each control's id and current text, in the dialog's control
  // order. Controls that no longer exist are skipped.
  void CaptureTexts(const Running& r) {
    Window* window = FindWindow(r.dialog);
    if (!window || !window->dialog) return;
    auto& texts = dialogs[r.record].controlTexts;
    texts.clear();
    for (HWND control : window->dialog->controls)
      if (Window* c = FindWindow(control)) texts.emplace_back(c->controlId, c->text);
  }

  // Type only sets the text, and Press queues BN_CLICKED to the parent. Key sends down and then up
  // to the dialog. Call does nothing when the function is empty. The result is false only for a
  // control id that is not found or a kind not listed.
  static bool Run(const DialogStep& step, HWND dialog) {
    switch (step.kind) {
      case DialogStep::Kind::Type: {
        HWND control = GetDlgItem(dialog, step.id);
        if (!control) return false;
        desktop::ControlTextEdited(control, step.text);
        return true;
      }
      case DialogStep::Kind::Press: {
        HWND control = GetDlgItem(dialog, step.id);
        if (!control) return false;
        desktop::ButtonClicked(control);
        return true;
      }
      case DialogStep::Kind::Key:
        desktop::Key(dialog, step.virtualKey, true);
        desktop::Key(dialog, step.virtualKey, false);
        return true;
      case DialogStep::Kind::Close: desktop::CloseRequest(dialog); return true;
      case DialogStep::Kind::Repaint: desktop::Invalidate(step.window); return true;
      case DialogStep::Kind::Call:
        if (step.call) step.call(dialog);
        return true;
    }
    return false;
  }
};

HeadlessBackend& Headless() {
  // A function-local static, so the single backend is built on first use, from KelvaneWin32Backend
  // or from any test hook.
  static HeadlessBackend backend;
  return backend;
}

}  // namespace
}  // namespace win32

extern "C" win32::Backend* KelvaneWin32Backend() { return &win32::Headless(); }

using namespace win32;

// An open menu takes the presses; releases of its keys go nowhere.
void Win32TestKey(HWND window, UINT virtualKey, bool down) {
  KeyboardMenu& menu = Headless().menu;
  if (menu.IsOpen()) {
    // Releases are dropped only while the menu is open. A key whose press closes or chooses leaves
    // the menu closed, so its release then reaches the window.
    if (down) menu.Key(virtualKey);
    return;
  }
  desktop::Key(window, virtualKey, down);
}

void Win32TestKeyPress(HWND window, UINT virtualKey) {
  Win32TestKey(window, virtualKey, true);
  Win32TestKey(window, virtualKey, false);
}

// The first move on a window whose pointer is unknown places the pointer at the client centre
// without raw motion. In a 640x480 client a move of dx 10 then ends at (330, 240).
void Win32TestMouseMove(HWND handle, int dx, int dy) {
  Window* window = FindWindow(handle);
  if (!window) return;
  if (!window->pointerKnown) desktop::MouseMove(handle, window->client.cx / 2, window->client.cy / 2);
  desktop::MouseMove(handle, window->pointer.x + dx, window->pointer.y + dy);
}

void Win32TestMouseButton(HWND handle, int button, bool down) {
  Window* window = FindWindow(handle);
  if (!window) return;
  // Presses at the last pointer position. MouseButton moves there first, which is no motion when
  // the position is unchanged.
  desktop::MouseButton(handle, button, down, window->pointer.x, window->pointer.y);
}

void Win32TestWheel(HWND handle, int notches) {
  Window* window = FindWindow(handle);
  if (!window) return;
  // Two notches give 240; zero notches are dropped by desktop::Wheel.
  desktop::Wheel(handle, notches * WHEEL_DELTA, window->pointer.x, window->pointer.y);
}

void Win32TestMenuCommand(HWND window, UINT commandId) { desktop::MenuCommand(window, commandId); }
void Win32TestClose(HWND window) { desktop::CloseRequest(window); }
void Win32TestActivate(HWND window, bool active, bool minimized) { desktop::Activate(window, active, minimized); }
void Win32TestResize(HWND window, int width, int height) { desktop::ClientResized(window, width, height); }
void Win32TestInvalidate(HWND window) { desktop::Invalidate(window); }

void Win32TestAnswerNextDialog(std::vector<DialogStep> steps) { Headless().scripts.push_back(std::move(steps)); }
const std::vector<DialogRecord>& Win32TestDialogs() { return Headless().dialogs; }
void Win32TestAnswerNextMessageBox(int result) { Headless().boxAnswers.push_back(result); }
const std::vector<MessageBoxRecord>& Win32TestMessageBoxes() { return Headless().boxes; }
const std::vector<HelpRecord>& Win32TestHelpShown() { return Headless().helps; }
bool Win32TestHelpOpen() { return Headless().helpOpen; }
void Win32TestHelpKey(UINT virtualKey) {
  // Keys reach help only while it is open.
  if (Headless().helpOpen) desktop::HelpKey(virtualKey);
}

bool Win32TestOpenMenu(OpenMenuRecord* record) {
  const KeyboardMenu& menu = Headless().menu;
  if (!menu.IsOpen()) return false;
  if (record) *record = {menu.Window(), menu.Popup(), menu.Item()};
  return true;
}

bool Win32TestGetFrame(HWND handle, UINT* width, UINT* height, std::vector<uint32_t>* pixels, uint64_t* serial) {
  Window* window = FindWindow(handle);
  // A serial of 0 means nothing has been presented yet. The pixels are copied into the caller's
  // vector.
  if (!window || window->frame.serial == 0) return false;
  if (width) *width = window->frame.width;
  if (height) *height = window->frame.height;
  if (pixels) *pixels = window->frame.pixels;
  if (serial) *serial = window->frame.serial;
  return true;
}

void Win32TestReset() {
  // The backend is cleared first. The listeners and the handle counter are carried over into the
  // fresh UserState, and listeners are then told that there is no foreground window. No
  // WM_ACTIVATE is sent.
  Headless().Reset();
  UserState& state = State();
  std::vector<RawInputListener*> listeners = state.listeners;
  uintptr_t nextHandle = state.nextHandle;  // handles of old windows stay unknown
  state = UserState{};
  state.listeners = std::move(listeners);
  state.nextHandle = nextHandle;
  for (RawInputListener* listener : state.listeners) listener->OnForegroundChanged(nullptr);
}
