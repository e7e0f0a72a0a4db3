// Document menus as native menus: the items an element tree builds (LI,
// HR, SPLITTER, check marks, access keys, submenus), rebuilding, and the
// commands routed back to the items as "click" events. Headless windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/win/win_sys_menu.h"
#include "engine/win/win_window.h"
#include "platform/menu/pl_menu.h"
#include "platform/window/pl_window.h"
#include "tests/support/event_recorder.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"

namespace {

using dravin_test::recording_window;
using html::behavior::sys_menu_ctl;

// One menu entry as the native menu reports it. Equality compares caption and flags exactly, so an
// expected row must name every flag the entry carries and no others.
struct item {
  std::u16string caption;
  UINT flags;
  bool operator==(const item&) const = default;
};
// Found by gtest through the namespace of item, so a failed comparison prints readable rows. The
// flags come out in hex, which is easier to match against the MF_ bits.
std::ostream& operator<<(std::ostream& o, const item& i) {
  return o << tool::to_utf8(tool::ustring(i.caption.c_str())).c_str() << "/" << std::hex << i.flags;
}

// Reads the entries back by position, not by command id, because separators and submenus have no
// command of their own to look up. The returned length bounds the caption, so a separator gives an
// empty string.
std::vector<item> items_of(HMENU m) {
  std::vector<item> out;
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    WCHAR buffer[128];
    const int n = GetMenuStringW(m, UINT(i), buffer, 128, MF_BYPOSITION);
    out.push_back({std::u16string(buffer, size_t(n)), GetMenuState(m, UINT(i), MF_BYPOSITION)});
  }
  return out;
}

// A recorder that stays when the document's styles are resolved again.
struct kept_recorder : dravin_test::recording_behavior {
  using recording_behavior::recording_behavior;
  bool is_persistent() const override { return true; }
};

// Each test calls open() with its own body markup, then reads the native menu or passes a command
// id to send(). Clicks travel from the window through the document to the recorder at the root,
// which fills clicked.
class SysMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  // The markup must hold an element with the id "bar". The function returns void because the
  // ASSERT macros need that.
  void open(const std::string& body) {
    h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, u"test");
    ASSERT_NE(h, nullptr);
    w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
    doc = dravin_test::parse(
        "<html><head><style>#bar { behavior: sys-menu-bar } menu { behavior: sys-menu }"
        "</style></head><body>" +
            body + "</body></html>",
        w);
    w->set_doc(doc);
    // The menu behaviors are named in the style sheet, so styles are resolved for the document and
    // then for the bar itself before a test asks for a control.
    doc->get_style(w);
    bar = doc->find_by_id(tool::ustring(u"bar"));
    ASSERT_NE(bar, nullptr);
    bar->get_style(w);
    // clicks are read where they end: at the root
    tool::handle<kept_recorder> r(new kept_recorder("doc", &log, html::EVENT_GROUP_BEHAVIOR));
    // The recorder goes in front of the chain and keeps whatever behaviors the document already
    // has behind it.
    r->next = doc->behaviors;
    doc->behaviors = r.ptr();
    r->on_event = [this](html::event& e) {
      // Sinking events are left out, so a click that passes the root on its way down and again on
      // its way up is noted once.
      if (!e.is_sinking() && e.cmd() == 11) clicked.push_back(tool::to_utf8(e.target->get_id_attr()).c_str());
    };
  }
  // Tests may call this by hand before another open(). h keeps its old value afterwards, so the
  // IsWindow check is what lets gtest's own call run a second time without destroying the window
  // again.
  void TearDown() override {
    if (h && IsWindow(h)) DestroyWindow(h);
    doc = nullptr;
    w = nullptr;
  }
  sys_menu_ctl* control(const char16_t* id) { return sys_menu_ctl::find_on(doc->find_by_id(tool::ustring(id))); }
  HMENU bar_menu() { return GetMenu(h); }
  // The command id of the item at `index` of the menu.
  WPARAM command(HMENU m, int index) { return WPARAM(GetMenuItemID(m, index)); }
  // Clears the earlier clicks first, so the result belongs to this command alone. The handled flag
  // comes from the window's immediate answer, while the clicks are read only after deliver() has
  // run the queued events.
  std::vector<std::string> send(WPARAM wp, bool* handled_out = nullptr) {
    clicked.clear();
    bool handled = w->handle_menu_command(wp, 0);
    if (handled_out) *handled_out = handled;
    w->deliver();
    return clicked;
  }

  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
  // A plain pointer that holds no reference; open() looks it up again for each new document.
  html::element* bar = nullptr;
  dravin_test::event_log log;
  std::vector<std::string> clicked;
};

TEST_F(SysMenu, ChildrenBecomeItems) {
  struct Row {
    const char* why;
    std::string markup;
    std::vector<item> want;
  } rows[] = {
      {"LI, HR, SPLITTER, LI: three items, the last one starts a column",
       "<li>Open</li><hr><splitter></splitter><li>Save</li>",
       {{u"Open", 0}, {u"", MF_SEPARATOR}, {u"Save", MF_MENUBARBREAK}}},
      {"two splitters in a row act as one",
       "<li>A</li><splitter></splitter><splitter></splitter><li>B</li>",
       {{u"A", 0}, {u"B", MF_MENUBARBREAK}}},
      {"the caption is the trimmed first text, looked for down first children",
       "<li>  Spaced  </li><li><b><i>Deep</i> tail</b></li><li><img>Pic</li>",
       {{u"Spaced", 0}, {u"Deep", 0}, {u"", 0}}},
      {"an access key is shown after a tab as a label",
       "<li accesskey='^S'>Save</li><li accesskey='KeyQ'>Quit</li>",
       {{u"Save\tCtrl+S", 0}, {u"Quit\tAlt+Q", 0}}},
      {"other elements make no item", "<li>A</li><div>not an item</div><li>B</li>", {{u"A", 0}, {u"B", 0}}},
  };
  for (const Row& r : rows) {
    open("<ul id=bar>" + r.markup + "</ul>");
    EXPECT_EQ(items_of(bar_menu()), r.want) << r.why;
    EXPECT_EQ(w->menu_bar_element.ptr(), bar) << r.why;
    EXPECT_GT(platform::top_inset(h), 0) << r.why;
    // Ends this row's window before the next open() overwrites the handle.
    TearDown();
  }
}

TEST_F(SysMenu, CheckMarksFollowTheTypeAndStateAtTheNextBuild) {
  open(
      "<ul id=bar><li id=c type=checkbox>C</li><li id=r type=radio>R</li><li id=b type=button>B</li>"
      "<li id=s accesskey='^S' type=checkbox>Sub<menu id=m><li>x</li></menu></li></ul>");
  // All four items get the state, the button included, to show that the type decides whether a
  // mark appears.
  for (const char16_t* id : {u"c", u"r", u"b", u"s"})
    doc->find_by_id(tool::ustring(id))->set_state(html::STATE_CHECKED);
  EXPECT_EQ(GetMenuState(bar_menu(), 0, MF_BYPOSITION), 0u);  // shown at the next build only
  control(u"bar")->rebuild(*w, bar);
  EXPECT_EQ(GetMenuState(bar_menu(), 0, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(GetMenuState(bar_menu(), 1, MF_BYPOSITION), MF_CHECKED);
  EXPECT_EQ(GetMenuState(bar_menu(), 2, MF_BYPOSITION), 0u);
  // a submenu item shows neither the check nor the key
  EXPECT_EQ(GetMenuState(bar_menu(), 3, MF_BYPOSITION), MF_POPUP);
  // On a plain item the same access key would give "Sub\tCtrl+S".
  EXPECT_EQ(items_of(bar_menu())[3].caption, u"Sub");
  // The popup under the bar is the very menu the nested control owns, so either route reaches the
  // same entries.
  EXPECT_EQ(GetSubMenu(bar_menu(), 3), control(u"m")->hmenu);
  EXPECT_EQ(items_of(control(u"m")->hmenu), (std::vector<item>{{u"x", 0}}));
}

TEST_F(SysMenu, CommandsComeBackAsClicksOnTheirItems) {
  open("<ul id=bar><li id=a>A</li><li id=f>File<menu id=m><li id=o>Open</li><li id=q>Quit</li></menu></li></ul>");
  HMENU sub = control(u"m")->hmenu;
  ASSERT_NE(sub, nullptr);
  bool handled = false;
  EXPECT_EQ(send(command(bar_menu(), 0), &handled), std::vector<std::string>{"a"});
  EXPECT_TRUE(handled);
  EXPECT_EQ(send(command(sub, 1)), std::vector<std::string>{"q"});
  // a notification or accelerator (high word set) is not a menu choice
  EXPECT_EQ(send(command(sub, 0) | (WPARAM(1) << 16), &handled), std::vector<std::string>{});
  EXPECT_FALSE(handled);
  // An id that no item holds: no click, and the window reports the command as not handled.
  EXPECT_EQ(send(0xFFFF, &handled), std::vector<std::string>{});
  EXPECT_FALSE(handled);
  // through the window procedure
  bool proc_handled = false;
  // This path bypasses send(), so deliver() is called by hand. The preceding send() left clicked
  // empty, which is why the list holds just "o".
  mswin::window::process_message(h, WM_COMMAND, command(sub, 0), 0, &proc_handled);
  w->deliver();
  EXPECT_TRUE(proc_handled);
  EXPECT_EQ(clicked, std::vector<std::string>{"o"});
}

// Element ids that agree in their low 16 bits would name one command; each
// build numbers its items instead, so both are told apart.
TEST_F(SysMenu, ItemsWhoseIdsShareTheLow16BitsStayApart) {
  open("<ul id=bar><li id=a>A</li><li id=b>B</li></ul>");
  html::element* b = doc->find_by_id(tool::ustring(u"b"));
  // If a had uid 5, b would get 0x10005, and both would end in 0x0005. The rebuild that follows is
  // needed because commands are numbered when the menu is built.
  b->uid = doc->find_by_id(tool::ustring(u"a"))->uid + 0x10000;
  control(u"bar")->rebuild(*w, bar);
  const WPARAM first = command(bar_menu(), 0), second = command(bar_menu(), 1);
  EXPECT_NE(first, second);
  // The id must fit the low word of WM_COMMAND's parameter, since a set high word marks something
  // other than a menu choice.
  EXPECT_LE(second, 0xFFFFu);
  EXPECT_EQ(send(first), std::vector<std::string>{"a"});
  EXPECT_EQ(send(second), std::vector<std::string>{"b"});
}

TEST_F(SysMenu, ARebuildLeavesExactlyTheNewItemsAndGivesIdsBack) {
  // The count spans more than this window, so the test compares against its starting value: three
  // items add 3, and the rebuild with one item left brings that down to 1.
  const int before = html::behavior::sys_menu_commands_in_use();
  open("<ul id=bar><li id=a>A</li><li>B</li><li>C</li></ul>");
  EXPECT_EQ(html::behavior::sys_menu_commands_in_use(), before + 3);
  const WPARAM old_a = command(bar_menu(), 0);
  // The last child goes first, so that index 1 still means B afterwards.
  bar->remove_child(bar->child_element(2), true, w);
  bar->remove_child(bar->child_element(1), true, w);
  control(u"bar")->rebuild(*w, bar);
  EXPECT_EQ(items_of(bar_menu()), (std::vector<item>{{u"A", 0}}));
  EXPECT_EQ(html::behavior::sys_menu_commands_in_use(), before + 1);
  EXPECT_EQ(send(old_a), std::vector<std::string>{});  // the old build's id is gone
  EXPECT_EQ(send(command(bar_menu(), 0)), std::vector<std::string>{"a"});
  // the content-change event rebuilds too
  html::event_behavior change(bar, bar, 21, 0);
  EXPECT_TRUE(control(u"bar")->on_behavior_event(*w, bar, change));
  // Still one entry: the rebuild replaced the old one and did not append a second.
  EXPECT_EQ(GetMenuItemCount(bar_menu()), 1);
}

TEST_F(SysMenu, AnActivationRequestClicksItsSource) {
  open("<ul id=bar><li id=a>A</li></ul>");
  html::element* a = doc->find_by_id(tool::ustring(u"a"));
  html::event_behavior request(a, bar, 146, 0);
  clicked.clear();
  // The control is called directly with the bar as its element, yet the click must land on the
  // item named in the request.
  EXPECT_TRUE(control(u"bar")->on_behavior_event(*w, bar, request));
  w->deliver();
  EXPECT_EQ(clicked, std::vector<std::string>{"a"});
  html::event_behavior other(a, bar, 3, 0);
  // An event code the control has no use for is left unhandled.
  EXPECT_FALSE(control(u"bar")->on_behavior_event(*w, bar, other));
  EXPECT_EQ(control(u"bar")->get_ctl_type(), 28);
  EXPECT_EQ(std::string(control(u"bar")->get_behavior_name().c_str()), "sys-menu-bar");
}

}  // namespace
