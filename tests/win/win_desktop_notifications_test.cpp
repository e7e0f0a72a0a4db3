// The receiver of workspace changes: the interfaces it answers, the five
// notifications that do nothing, the one that reaches every registered
// view once (also when a view leaves the registry from its own step), and
// the shell that cannot be made without a display.
#include "engine/win/win_desktop_notifications.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/html/view/html_headless_view.h"
#include "platform/window/pl_window.h"

namespace {

struct counting_view : html::headless_view {
  void on_space_change() override {
    ++changes;
    if (leave_on_change) on_detach(handle);
  }
  int changes = 0;
  bool leave_on_change = false;
  uintptr_t handle = 0;
};

class DesktopNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      views.push_back(new counting_view);
      views.back()->handle = 0x7000 + uintptr_t(i);
      views.back()->on_attach(views.back()->handle);
    }
  }
  void TearDown() override {
    for (const tool::handle<counting_view>& v : views) v->on_detach(v->handle);
  }
  std::vector<tool::handle<counting_view>> views;
};

TEST_F(DesktopNotifications, AnswersItsTwoInterfacesOnly) {
  const tool::handle<mswin::virtual_desktop_notification_receiver> r = new mswin::virtual_desktop_notification_receiver;
  const struct {
    GUID iid;
    HRESULT hr;
  } rows[] = {
      {IUnknown::iid, S_OK},
      {IVirtualDesktopNotification::iid, S_OK},
      {IVirtualDesktopNotificationService::iid, E_NOINTERFACE},
      {IServiceProvider::iid, E_NOINTERFACE},
  };
  IVirtualDesktopNotification* face = r.ptr();
  for (const auto& row : rows) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(face->QueryInterface(row.iid, &out), row.hr);
    EXPECT_EQ(out != nullptr, row.hr == S_OK);
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  EXPECT_EQ(r->_ref_cntr, 1) << "each answered face took one reference, given back";
  EXPECT_EQ(face->AddRef(), 2u);
  EXPECT_EQ(face->Release(), 1u);
}

TEST_F(DesktopNotifications, OnlyTheChangeOfTheCurrentWorkspaceReachesTheViews) {
  const tool::handle<mswin::virtual_desktop_notification_receiver> r = new mswin::virtual_desktop_notification_receiver;
  IVirtualDesktopNotification* face = r.ptr();
  EXPECT_EQ(face->VirtualDesktopCreated(nullptr), S_OK);
  EXPECT_EQ(face->VirtualDesktopDestroyBegin(nullptr, nullptr), S_OK);
  EXPECT_EQ(face->VirtualDesktopDestroyFailed(nullptr, nullptr), S_OK);
  EXPECT_EQ(face->VirtualDesktopDestroyed(nullptr, nullptr), S_OK);
  EXPECT_EQ(face->ViewVirtualDesktopChanged(nullptr), S_OK);
  for (const auto& v : views) EXPECT_EQ(v->changes, 0);
  // The first view leaves from its own step: the others still hear this
  // change, and it does not hear the next.
  views[0]->leave_on_change = true;
  EXPECT_EQ(face->CurrentVirtualDesktopChanged(nullptr, nullptr), S_OK);
  for (const auto& v : views) EXPECT_EQ(v->changes, 1);
  EXPECT_EQ(face->CurrentVirtualDesktopChanged(nullptr, nullptr), S_OK);
  EXPECT_EQ(views[0]->changes, 1);
  EXPECT_EQ(views[1]->changes, 2);
  EXPECT_EQ(views[2]->changes, 2);
}

TEST_F(DesktopNotifications, NoShellWithoutADisplay) {
  platform::set_headless(true);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_LOCAL_SERVER, IServiceProvider::iid, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_INPROC_SERVER, IServiceProvider::iid, &out),
            REGDB_E_CLASSNOTREG)
      << "served as a local server only";
  EXPECT_EQ(platform::desktop_notification_receivers(), 0);
}

}  // namespace
