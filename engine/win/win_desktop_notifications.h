// mswin::virtual_desktop_notification_receiver: what the application
// registers with the desktop's workspace notification service (the first
// time the virtual-desktop services are asked for, see
// mswin::application::enable_virtual_desktops) so that every view hears
// when the user switches workspaces.
//
// It answers IUnknown and IVirtualDesktopNotification (any other interface:
// null and E_NOINTERFACE); its reference count is the resource's, so the
// service's Release after Unregister frees it. Of the six notifications
// only the change of the current workspace acts: the registered views are
// copied (under the registry's lock) and each, outside the lock, runs its
// space-change step, which a script window turns into the window event
// "spacechange". Every notification answers S_OK. UI thread (where the
// service sends from).
#pragma once

#include "engine/tool/tl_com.h"
#include "engine/tool/tl_handle.h"
#include "platform/window/pl_virtual_desktop.h"

namespace mswin {

class virtual_desktop_notification_receiver
    : public tool::resource,
      public com::base<virtual_desktop_notification_receiver, com::list<IVirtualDesktopNotification>> {
 public:
  HRESULT VirtualDesktopCreated(IVirtualDesktop*) override { return S_OK; }
  HRESULT VirtualDesktopDestroyBegin(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT VirtualDesktopDestroyFailed(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT VirtualDesktopDestroyed(IVirtualDesktop*, IVirtualDesktop*) override { return S_OK; }
  HRESULT ViewVirtualDesktopChanged(IUnknown*) override { return S_OK; }
  HRESULT CurrentVirtualDesktopChanged(IVirtualDesktop* old_desktop, IVirtualDesktop* new_desktop) override;
};

}  // namespace mswin
