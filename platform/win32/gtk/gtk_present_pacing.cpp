// Presents paced like a windowed swap chain synchronised to the display.
//
// A present returns once the window's frame clock has painted the frame it
// brought, so at most one frame is presented per tick and a program that draws
// faster than the display spends the rest of the tick blocked here instead of
// spinning. A window that cannot paint (minimised, hidden, fully covered, or
// whose clock has stopped) is given a few frames per second. The desktop's
// events keep flowing while a present waits: they are only translated and
// queued, no window procedure runs inside the wait.
#include "gtk_backend.h"

namespace win32::gtk {

namespace {

// The longest a present waits: the rate of a window that shows nothing.
constexpr guint kHiddenFrameMillis = 250;

gboolean OnWaitOver(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool GtkBackend::CanShowFrames(const NativeWindow& native) const {
  if (native.obscured || !gtk_widget_get_mapped(native.clientArea)) return false;
  GdkWindow* gdkWindow = gtk_widget_get_window(native.window);
  if (!gdkWindow) return false;
  return (gdk_window_get_state(gdkWindow) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
}

void GtkBackend::WaitForFrameTick(HWND handle) {
  NativeWindow* native = Find(handle);
  if (!native) return;
  const bool showing = CanShowFrames(*native);
  const unsigned long long shown = native->drawsShown;
  bool over = false;
  const guint timer = g_timeout_add(kHiddenFrameMillis, OnWaitOver, &over);
  while (!over) {
    native = Find(handle);
    if (!native || (showing && native->drawsShown != shown)) break;
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!over) g_source_remove(timer);
}

}  // namespace win32::gtk
