// Main windows: a GTK window with the menu bar and a client area that shows
// the presented frames, scaled to fit.
#include <algorithm>

#include "gtk_backend.h"

namespace win32::gtk {

namespace {

// The HWND itself is the signal's user data, so there is nothing to free on disconnect.
HWND HandleOf(gpointer data) { return static_cast<HWND>(data); }

// GDK numbers left, middle and right as 1, 2 and 3, and this maps them to 0, 2 and 1. Any other
// button gives -1, and OnButton leaves it to GTK.
int ButtonIndex(guint button) { return button == 1 ? 0 : button == 3 ? 1 : button == 2 ? 2 : -1; }

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  // The self-sent menu request is caught before any translation, so it never reaches the program
  // as a key.
  if (IsMenuRequest(event)) {
    Desktop().OpenRequestedMenu(HandleOf(data));
    return TRUE;
  }
  UINT vk = VirtualKeyFromKeyval(event->keyval);
  if (vk == 0) return FALSE;
  // Presses and releases share this handler, and the event type sets the down flag.
  // gdk_keyval_to_unicode gives 0 for keys that have no character.
  desktop::Key(HandleOf(data), vk, event->type == GDK_KEY_PRESS, gdk_keyval_to_unicode(event->keyval));
  return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  desktop::CloseRequest(HandleOf(data));
  return TRUE;  // the window procedure decides
}

gboolean OnFocus(GtkWidget* widget, GdkEventFocus* event, gpointer data) {
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  // The iconified state is read along with the focus change, so a focus loss caused by minimising
  // is reported as such.
  bool iconified = gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED);
  desktop::Activate(HandleOf(data), event->in != 0, iconified);
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Only the change into the iconified state is reported; restoring is left to the focus events.
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
    desktop::Activate(HandleOf(data), false, true);
  return FALSE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  desktop::MouseMove(HandleOf(data), static_cast<int>(event->x), static_cast<int>(event->y));
  return TRUE;
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  int button = ButtonIndex(event->button);
  // Double and triple clicks arrive as extra press events of other types; they are passed on to
  // GTK so the program sees plain press and release pairs.
  if (button < 0 || (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)) return FALSE;
  desktop::MouseButton(HandleOf(data), button, event->type == GDK_BUTTON_PRESS, static_cast<int>(event->x),
                       static_cast<int>(event->y));
  return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  int delta = 0;
  if (event->direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
  else if (event->direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
  else if (event->direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(-event->delta_y * WHEEL_DELTA);
  desktop::Wheel(HandleOf(data), delta, static_cast<int>(event->x), static_cast<int>(event->y));
  return TRUE;
}

// Fully covered windows paint nothing worth waiting for (plain X11 reports
// this; a compositor throttles the frame clock of such windows instead).
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
gboolean OnVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  // CanShowFrames reads this flag when a present decides whether to wait for a paint.
  if (NativeWindow* native = Desktop().Find(HandleOf(data)))
    native->obscured = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  return FALSE;
}
G_GNUC_END_IGNORE_DEPRECATIONS

void OnClientAllocated(GtkWidget*, GdkRectangle* area, gpointer data) {
  // The allocation is the drawing area's alone, so the program's client size excludes the menu
  // bar.
  desktop::ClientResized(HandleOf(data), area->width, area->height);
}

// A present asked for this draw, or the desktop did: only the latter is a
// reason for the window to paint.
gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  HWND handle = HandleOf(data);
  NativeWindow* native = Desktop().Find(handle);
  Window* window = FindWindow(handle);
  if (!native || !window) return FALSE;
  // One pending present is used up by one draw; any other draw asks the program to repaint.
  if (native->presentPending) native->presentPending = false;
  else desktop::Invalidate(handle);
  // WaitForFrameTick watches this counter to learn that a presented frame was painted.
  ++native->drawsShown;

  int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  const Frame& frame = window->frame;
  if (frame.serial == 0 || frame.pixels.empty()) {
    cairo_set_source_rgb(cr, 1, 1, 1);  // the class background, a white brush
    cairo_paint(cr);
    return TRUE;
  }
  // The surface wraps the frame's pixels without copying. RGB24 uses 4 bytes per pixel and ignores
  // the top byte.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(frame.pixels.data())), CAIRO_FORMAT_RGB24,
      static_cast<int>(frame.width), static_cast<int>(frame.height), static_cast<int>(frame.width * 4));
  // Each axis is scaled on its own. A 640×480 frame in a 1280×720 area is stretched by 2.0 and
  // 1.5.
  cairo_scale(cr, static_cast<double>(width) / frame.width, static_cast<double>(height) / frame.height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_surface_destroy(surface);
  return TRUE;
}

void Connect(GtkWidget* widget, const char* signal, GCallback handler, HWND handle) {
  g_signal_connect(widget, signal, handler, handle);
}

}  // namespace

void GtkBackend::WindowCreated(HWND handle) {
  Window* window = FindWindow(handle);
  // Before the backend is ready, no native window is made.
  if (!ready_ || !window || window->dialog) return;  // dialogs are built when they open
  BuildMainWindow(*window);
}

void GtkBackend::BuildMainWindow(Window& window) {
  // operator[] creates the entry for a new handle.
  NativeWindow& native = windows_[window.handle];
  native.handle = window.handle;
  native.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(native.window), Utf8(window.text).c_str());
  gtk_window_set_resizable(GTK_WINDOW(native.window), (window.style & WS_THICKFRAME) != 0);

  // The outer size the program asked for, less the frame and caption the
  // desktop draws itself; the menu bar comes out of the client area.
  int width = window.outer.right - window.outer.left - 2 * SystemMetric(SM_CXDLGFRAME);
  int height = window.outer.bottom - window.outer.top - 2 * SystemMetric(SM_CYDLGFRAME) -
               ((window.style & WS_CAPTION) ? SystemMetric(SM_CYCAPTION) : 0);
  // The clamp keeps GTK from getting zero or negative sizes when the frame is larger than the
  // outer size.
  gtk_window_set_default_size(GTK_WINDOW(native.window), std::max(width, 1), std::max(height, 1));

  auto& classes = State().classes;
  // Class names are matched in ASCII lower case.
  auto cls = classes.find(ToLowerAscii(window.className));
  if (cls != classes.end())
    if (const IconResource* icon = IconOf(cls->second.hIcon))
      if (GdkPixbuf* pixbuf = PixbufFromIcon(*icon)) {
        gtk_window_set_icon(GTK_WINDOW(native.window), pixbuf);
        // The window takes its own reference to the icon, and PixbufFromIcon returns a new one, so
        // this one is dropped.
        g_object_unref(pixbuf);
      }

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(native.window), box);
  if (window.menu) {
    native.menuBar = gtk_menu_bar_new();
    BuildMenuBar(native, window.menu, native.menuBar);
    gtk_box_pack_start(GTK_BOX(box), native.menuBar, FALSE, FALSE, 0);
  }
  native.clientArea = gtk_drawing_area_new();
  gtk_widget_set_can_focus(native.clientArea, TRUE);
  // A drawing area gets no pointer, scroll or visibility events unless these masks are added.
  gtk_widget_add_events(native.clientArea, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                               GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                               GDK_VISIBILITY_NOTIFY_MASK);
  // The client area expands to fill whatever the menu bar leaves.
  gtk_box_pack_start(GTK_BOX(box), native.clientArea, TRUE, TRUE, 0);

  HWND handle = window.handle;
  // Keys and focus are taken on the toplevel, pointer events on the client area, so mouse
  // coordinates are relative to the client.
  Connect(native.window, "key-press-event", G_CALLBACK(OnKey), handle);
  Connect(native.window, "key-release-event", G_CALLBACK(OnKey), handle);
  Connect(native.window, "delete-event", G_CALLBACK(OnDelete), handle);
  Connect(native.window, "focus-in-event", G_CALLBACK(OnFocus), handle);
  Connect(native.window, "focus-out-event", G_CALLBACK(OnFocus), handle);
  Connect(native.window, "window-state-event", G_CALLBACK(OnWindowState), handle);
  Connect(native.clientArea, "motion-notify-event", G_CALLBACK(OnMotion), handle);
  Connect(native.clientArea, "button-press-event", G_CALLBACK(OnButton), handle);
  Connect(native.clientArea, "button-release-event", G_CALLBACK(OnButton), handle);
  Connect(native.clientArea, "scroll-event", G_CALLBACK(OnScroll), handle);
  Connect(native.clientArea, "size-allocate", G_CALLBACK(OnClientAllocated), handle);
  Connect(native.clientArea, "visibility-notify-event", G_CALLBACK(OnVisibility), handle);
  Connect(native.clientArea, "draw", G_CALLBACK(OnDraw), handle);
  // Only the contents are shown; the toplevel itself waits for WindowShown.
  gtk_widget_show_all(box);
}

void GtkBackend::WindowShown(HWND handle, bool visible) {
  NativeWindow* native = Find(handle);
  if (!native) return;
  if (visible) gtk_widget_show(native->window);
  else gtk_widget_hide(native->window);
}

void GtkBackend::WindowDestroyed(HWND handle) {
  NativeWindow* native = Find(handle);
  if (!native) return;
  GtkWidget* widget = native->window;
  // The entry is erased before the widget is destroyed, so handlers that run during destruction
  // find no native window. The widget pointer is copied first because erasing the entry
  // invalidates native.
  windows_.erase(handle);
  gtk_widget_destroy(widget);
}

void GtkBackend::WindowTextChanged(HWND handle) {
  NativeWindow* native = Find(handle);
  Window* window = FindWindow(handle);
  if (native && window) gtk_window_set_title(GTK_WINDOW(native->window), Utf8(window->text).c_str());
}

void GtkBackend::FramePresented(HWND handle) {
  NativeWindow* native = Find(handle);
  if (!native || !native->clientArea) return;
  // The flag tells OnDraw that the coming draw shows this present and is not a reason to
  // invalidate.
  native->presentPending = true;
  gtk_widget_queue_draw(native->clientArea);
  // This blocks until the draw has happened or the wait times out.
  WaitForFrameTick(handle);
}

GtkWindow* GtkBackend::NativeOwner(HWND owner) {
  // Owners are resolved to their top-level window. Without a native window the result is null, and
  // callers skip setting the owner.
  NativeWindow* native = Find(TopLevelOf(owner));
  return native ? GTK_WINDOW(native->window) : nullptr;
}

}  // namespace win32::gtk
