// The menu bar, built from the window's menu. Check marks follow the menu's
// state only: choosing an item sends the command and leaves the mark alone.
#include <cctype>
#include <string>

#include <gdk/gdkkeysyms.h>

#include "gtk_backend.h"

namespace win32::gtk {

namespace {

struct ItemTarget {
  HWND window;
  UINT commandId;
};

// GTK's form of a menu text: "&" marks the mnemonic and is not shown ("&&"
// shows one "&"); GTK marks it with "_", so a "_" of the text is doubled. A
// text without "&" gets its first character as the mnemonic when that is an
// ASCII letter or digit, the key that chooses it in the common part.
std::string MnemonicLabel(const std::string& text) {
  std::string label;
  bool marked = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && !marked) {
        label.push_back('_');
        marked = true;
      }
    }
    if (text[i] == '_') label.push_back('_');
    label.push_back(text[i]);
  }
  const unsigned char first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  if (!marked && first < 0x80 && std::isalnum(first)) label.insert(label.begin(), '_');
  return label;
}

void OnActivate(GtkMenuItem*, gpointer data) {
  auto* target = static_cast<ItemTarget*>(data);
  desktop::MenuCommand(target->window, target->commandId);
  Desktop().MenuItemChanged(GetMenu(target->window), target->commandId);  // undo GTK's own toggle
}

void FreeTarget(gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }

}  // namespace

void GtkBackend::BuildMenuBar(NativeWindow& native, HMENU handle, GtkWidget* shell) {
  Menu* menu = FindMenu(handle);
  if (!menu) return;
  for (const MenuItem& item : menu->items) {
    GtkWidget* widget = nullptr;
    if (item.flags & MF_SEPARATOR) {
      widget = gtk_separator_menu_item_new();
    } else if (item.popup) {
      widget = gtk_menu_item_new_with_mnemonic(Utf8(MnemonicLabel(item.text)).c_str());
      GtkWidget* submenu = gtk_menu_new();
      BuildMenuBar(native, item.popup, submenu);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
    } else {
      widget = gtk_check_menu_item_new_with_mnemonic(Utf8(MnemonicLabel(item.text)).c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), (item.flags & MF_CHECKED) != 0);
      g_signal_connect_data(widget, "activate", G_CALLBACK(OnActivate), new ItemTarget{native.handle, item.id},
                            FreeTarget, GConnectFlags(0));
      native.menuItems[item.id] = widget;
    }
    gtk_widget_set_sensitive(widget, !(item.flags & (MF_GRAYED | MF_DISABLED)));
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
  }
}

// GTK opens a menu for an event: its grab takes the event's device and time,
// and without one it complains. So the request goes through GTK as a key event
// of our own (no key: GDK_KEY_VoidSymbol, sent), which the window's key handler
// turns into OpenRequestedMenu while GTK holds it as the current event.
void GtkBackend::OpenMenu(HWND handle, int popup) {
  NativeWindow* native = Find(handle);
  GdkWindow* gdkWindow = native && native->menuBar ? gtk_widget_get_window(native->window) : nullptr;
  if (!gdkWindow || popup < 0) return;
  native->menuToOpen = popup;
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = GDK_KEY_VoidSymbol;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(gdkWindow))));
  gtk_main_do_event(event);
  gdk_event_free(event);
  if (NativeWindow* still = Find(handle)) still->menuToOpen = -1;
}

bool IsMenuRequest(const GdkEventKey* event) {
  return event->send_event && event->keyval == GDK_KEY_VoidSymbol && event->type == GDK_KEY_PRESS;
}

// As GTK opens a popup for its own mnemonics: the bar takes the keyboard and
// the popup opens with its first item selected.
void GtkBackend::OpenRequestedMenu(HWND handle) {
  NativeWindow* native = Find(handle);
  if (!native || !native->menuBar || native->menuToOpen < 0) return;
  GList* items = gtk_container_get_children(GTK_CONTAINER(native->menuBar));
  auto* item = static_cast<GtkWidget*>(g_list_nth_data(items, static_cast<guint>(native->menuToOpen)));
  g_list_free(items);
  native->menuToOpen = -1;
  if (item && gtk_widget_is_sensitive(item)) gtk_widget_mnemonic_activate(item, FALSE);
}

void GtkBackend::MenuItemChanged(HMENU menu, UINT commandId) {
  for (auto& [handle, native] : windows_) {
    Window* window = FindWindow(handle);
    if (window && window->menu == menu) SyncMenuItem(native, commandId);
  }
}

void GtkBackend::SyncMenuItem(NativeWindow& native, UINT commandId) {
  auto it = native.menuItems.find(commandId);
  if (it == native.menuItems.end()) return;
  Window* window = FindWindow(native.handle);
  UINT state = window ? GetMenuState(window->menu, commandId, MF_BYCOMMAND) : static_cast<UINT>(-1);
  if (state == static_cast<UINT>(-1)) return;
  GtkWidget* widget = it->second;
  // Setting the mark makes GTK emit "activate"; that is not a choice of the user.
  g_signal_handlers_block_matched(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(OnActivate),
                                  nullptr);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), (state & MF_CHECKED) != 0);
  g_signal_handlers_unblock_matched(widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                    reinterpret_cast<gpointer>(OnActivate), nullptr);
  gtk_widget_set_sensitive(widget, !(state & (MF_GRAYED | MF_DISABLED)));
}

}  // namespace win32::gtk
