#include "engine/win/win_desktop_notifications.h"

#include "engine/html/view/html_view.h"

namespace mswin {

HRESULT virtual_desktop_notification_receiver::CurrentVirtualDesktopChanged(IVirtualDesktop*, IVirtualDesktop*) {
  // A view may close or open windows from its handlers: the copy keeps the
  // walk steady and the registry's lock free meanwhile.
  // The change is read on the thread of the process's X connection; each
  // view hears it on its own thread.
  const tool::array<tool::handle<html::view>> views = html::view::live_views();
  for (const tool::handle<html::view>& v : views) {
    if (!v) continue;
    if (v->is_ui_thread()) {
      v->on_space_change();
      continue;
    }
    v->exec_on_ui_thread(
        [v]() {
          v->on_space_change();
          return true;
        },
        false);
  }
  return S_OK;
}

}  // namespace mswin
