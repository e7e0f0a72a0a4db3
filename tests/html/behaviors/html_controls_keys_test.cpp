// The controls reached and worked by keys alone, as a window delivers
// them: the menu bar (F10, Alt alone, an item's access key; the arrows
// into a nested menu; Escape out of it all, the focus given back), the
// context menu by Shift+F10, a drop-down's list opened by each of its
// keys, and the scrolling keys of a box that was clicked or has the
// focus, in a frame's document too.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/behaviors/lists/html_ctl_menu.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

const char* const menus =
    "<html><head><style>"
    "body { margin: 0; font-family: 'DejaVu Sans'; font-size: 13px; }"
    "ul#bar { behavior: menu-bar; flow: horizontal; margin: 0; padding: 0; height: 24px; }"
    "ul#bar > li { display: block; width: max-content; height: 24px; padding: 0 10px; }"
    "menu { behavior: menu; display: none; flow: vertical; width: 120px; border: 1px solid; }"
    "menu:popup { display: block; }"
    "menu > li { display: block; height: 20px; padding: 0 6px; }"
    "#area { context-menu: selector(#context); }"
    "</style></head><body>"
    "<ul id=bar>"
    "<li id=file accesskey=KeyF>File<menu id=file-menu><li id=new>New</li><li id=open>Open</li>"
    "<li id=recent>Recent<menu id=recent-menu><li id=notes>Notes</li><li id=letters>Letters</li></menu></li>"
    "<li id=quit>Quit</li></menu></li>"
    "<li id=edit>Edit<menu><li id=undo>Undo</li></menu></li>"
    "<li id=help accesskey=KeyH>Help</li>"
    "</ul>"
    "<input id=field type=text>"
    "<div id=area tabindex=0>an area with a context menu</div>"
    "<menu id=context class=context><li id=copy>Copy</li><li id=paste>Paste</li></menu>"
    "</body></html>";

// Records the "click" of menu items (code 11) by the item's id.
class click_log : public html::ctl {
 public:
  bool on_behavior_event(html::view&, element*, html::event_behavior& evt) override {
    if (!evt.is_sinking() && evt.event_code() == html::EVENT_MENU_ITEM_CLICK && evt.target)
      clicks += (clicks.empty() ? "" : " ") + std::string(tool::to_utf8(evt.target->get_id_attr()).c_str());
    return false;
  }
  std::string clicks;
};

class ControlKeys : public dravin_test::ControlPage {
 public:
  void open_menus() {
    show(menus);
    log = new click_log;
    doc->append_behavior(v, log);
  }
  // The ids of the items that are current where they are shown (in the
  // bar or an open menu), in document order.
  std::string current() {
    std::string s;
    html::each_element walk(doc);
    for (element* e = nullptr; walk(e);) {
      element* p = e->parent_element();
      const bool shown = p && (p == el("#bar") || p->state.is_popup());
      if (shown && e->state.is_current() && e->tag.val() == html::tag::T_LI)
        s += (s.empty() ? "" : " ") + std::string(tool::to_utf8(e->get_id_attr()).c_str());
    }
    return s;
  }
  std::string focus() {
    element* f = v->get_focus_element();
    return f ? std::string(tool::to_utf8(f->get_id_attr()).c_str()) : "-";
  }
  bool shown(const char* id) { return el(id)->state.is_popup(); }
  // Keys pressed one after another, named apart by spaces.
  void keys(const std::string& names) {
    for (size_t at = 0; at < names.size();) {
      const size_t end = names.find(' ', at);
      key(names.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? names.size() : end + 1;
    }
  }
  tool::handle<click_log> log;
};

TEST_F(ControlKeys, MenuBarIsReachedAndLeftByKeys) {
  open_menus();
  click_at(el("#field"));
  struct step {
    const char* keys;
    const char* current;  // the current items afterwards
    const char* focus;
    const char* why;
  } steps[] = {
      {"F10", "file", "bar", "F10 enters the bar at its first item, no menu open"},
      {"Down", "file new", "bar", "Down opens the item's menu at its first item"},
      {"Right", "edit undo", "bar", "Right goes on to the next item and its menu"},
      {"Left", "file new", "bar", "and back"},
      {"Down Down", "file recent", "bar", "the item that holds a menu is a stop of the arrows"},
      {"Right", "file recent notes", "bar", "Right opens the nested menu"},
      {"Escape", "file recent", "bar", "Escape closes the nested menu only"},
      {"Escape", "", "field", "Escape closes the bar's menu and leaves the bar: the focus goes back"},
      {"Alt", "file", "bar", "Alt alone enters the bar"},
      {"Alt", "", "field", "and leaves it again"},
      {"Alt+F", "file new", "bar", "an item's access key opens its menu"},
      {"Escape", "", "field", "left again"},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.why);
    keys(s.keys);
    EXPECT_EQ(current(), s.current);
    EXPECT_EQ(focus(), s.focus);
  }
  EXPECT_FALSE(shown("#file-menu"));
  EXPECT_FALSE(shown("#recent-menu"));
}

// A bar that has the focus before its menus are entered (a window that
// starts there, a reader's user who tabbed to it) keeps it when they are
// left: the focus goes back to the bar, not to nothing.
TEST_F(ControlKeys, LeavingMenusEnteredFromTheBarLeavesTheFocusOnIt) {
  struct row {
    const char* start;  // where the focus is before the keys
    const char* keys;
    const char* why;
  } rows[] = {
      {"#bar", "F10 Escape", "F10, then Escape"},
      {"#bar", "Down Escape", "Down into the first menu, then Escape"},
      {"#bar", "F10 Down Escape Escape", "into a menu and out of the menu, then the bar"},
      {"#bar", "F10 Right Down Escape Escape", "along the bar first"},
      {"#bar", "Alt Alt", "Alt in and out"},
      {"#bar", "Alt+F Escape", "an access key"},
      {"#bar", "F10 Down Enter", "a command chosen by keys"},
      {"#help", "F10 Escape", "an item of the bar had the focus"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.why) + ": " + r.keys);
    open_menus();
    v->set_focus_element(el(r.start), html::FOCUS_BY_PROGRAM, false);
    keys(r.keys);
    EXPECT_EQ(current(), "");
    EXPECT_EQ(focus(), "bar");
    EXPECT_FALSE(shown("#file-menu"));
    EXPECT_FALSE(shown("#recent-menu"));
    // and the bar still takes the keys: F10 enters it again
    key("F10");
    EXPECT_EQ(current(), "file");
  }
}

TEST_F(ControlKeys, ChoicesByKeysReachTheScript) {
  open_menus();
  click_at(el("#field"));
  key("F10");
  key("Down");
  key("Down");
  key("Down");
  key("Right");
  key("Down");
  key("Enter");
  EXPECT_EQ(focus(), "field") << "a choice by keys gives the focus back";
  key("Alt+H");
  EXPECT_EQ(log->clicks, "letters help");
  EXPECT_FALSE(shown("#file-menu"));
  EXPECT_FALSE(shown("#recent-menu"));
  // a choice by keys leaves the bar: nothing stays highlighted
  EXPECT_EQ(current(), "");
  // and the closed menus take no keys on the way to the bar: Down opens
  // the bar's menu, Right goes on along the bar (not into the nested menu
  // of the closed menu's last item)
  key("F10");
  key("Down");
  EXPECT_EQ(current(), "file new");
  EXPECT_FALSE(shown("#recent-menu"));
  key("Right");
  EXPECT_EQ(current(), "edit undo");
  EXPECT_FALSE(shown("#recent-menu"));
  key("Escape");
  EXPECT_EQ(focus(), "field");
}

TEST_F(ControlKeys, ShiftF10OpensTheContextMenu) {
  open_menus();
  click_at(el("#area"));
  EXPECT_EQ(focus(), "area");
  key("Shift+F10");
  EXPECT_TRUE(shown("#context"));
  // the menu opens on its first item that acts
  EXPECT_EQ(current(), "copy");
  key("Escape");
  EXPECT_FALSE(shown("#context"));
  // the keys go back to the element the menu was opened for; opened again,
  // the menu takes them again
  EXPECT_EQ(focus(), "area");
  key("Shift+F10");
  EXPECT_TRUE(shown("#context"));
  key("Down");
  EXPECT_EQ(current(), "paste");
  key("Escape");
  EXPECT_EQ(focus(), "area");
}

TEST_F(ControlKeys, EachOpeningKeyOpensTheDropDown) {
  for (const char* k : {"Alt+Down", "F4", "Space", "Enter"}) {
    SCOPED_TRACE(k);
    show(page_of("<select id=c><option>Apple</option><option>Banana</option></select>"));
    key("Tab");
    ASSERT_EQ(v->get_focus_element(), el("#c"));
    key(k);
    EXPECT_EQ(v->popups.size(), 1);
    key("Escape");
    EXPECT_EQ(v->popups.size(), 0);
    v->popups.clear();
  }
}

// A click in a frame that scrolls and holds no focusable element: the
// page keys scroll that frame, not the document that does not scroll.
TEST_F(ControlKeys, PageKeysScrollTheClickedFrame) {
  std::string rows;
  for (int i = 0; i < 60; ++i) rows += "<tr><td>row " + std::to_string(i) + "</td></tr>";
  show(
      page_of("<div id=view style='height:200px; overflow-y:scroll; scroll-manner: scroll-manner(animation: "
              "false)'><table id=t>" +
              rows + "</table></div>"));
  element* view = el("#view");
  click_at(el("#t td"));
  EXPECT_EQ(view->scroll_pos().y, 0);
  key("PageDown");
  const int paged = view->scroll_pos().y;
  EXPECT_GT(paged, 50);
  key("Ctrl+End");
  EXPECT_GT(view->scroll_pos().y, paged);
  key("Home");
  EXPECT_EQ(view->scroll_pos().y, 0);
}

}  // namespace

namespace {

// The menus as an author writes them with the master sheet's popup menus
// (`<menu class=popup>`, no styles of the page's own): a nested menu is a
// menu too, opened by Right and chosen by Enter.
TEST_F(ControlKeys, SheetMenusNestByKeys) {
  show(
      page_of("<ul id=bar style='behavior: menu-bar; flow: horizontal'>"
              "<li id=file>File<menu class=popup><li id=new>New</li><li id=recent>Recent<menu class=popup>"
              "<li id=notes>Notes</li><li id=letters>Letters</li></menu></li></menu></li>"
              "<li id=edit>Edit<menu class=popup><li id=undo>Undo</li></menu></li></ul><input id=field type=text>"));
  log = new click_log;
  doc->append_behavior(v, log);
  click_at(el("#field"));
  for (const char* k : {"F10", "Down", "Down", "Right"}) key(k);
  EXPECT_EQ(current(), "file recent notes");
  key("Down");
  key("Enter");
  EXPECT_EQ(log->clicks, "letters");
  EXPECT_EQ(focus(), "field");
}

}  // namespace

namespace {

// A composite input (its caption and its own buttons) is one Tab stop: Tab
// from it goes to the next field, Shift+Tab back to the one before, never
// to its plus and minus, the date's button or a drop-down's arrow.
TEST_F(ControlKeys, TabLeavesACompositeInOneStop) {
  for (const char* markup :
       {"<input id=c type=number value=5 step=1>", "<input id=c type=decimal value=1.5 step=0.5>",
        "<input id=c type=integer value=5 step=1>", "<input id=c type=time value=10:30>",
        "<input id=c type=date value=2020-05-16>", "<select id=c><option>a</option><option>b</option></select>"}) {
    SCOPED_TRACE(markup);
    show(page_of("<input id=b type=text> " + std::string(markup) + " <input id=d type=text>"));
    click_at(el("#b"));
    key("Tab");
    EXPECT_TRUE(focus_in(el("#c")));
    key("Tab");
    EXPECT_EQ(focus(), "d");
    key("Shift+Tab");
    EXPECT_TRUE(focus_in(el("#c")));
    key("Shift+Tab");
    EXPECT_EQ(focus(), "b");
  }
}

// A part button pressed and released under the pointer shows its hover;
// the pointer leaving takes the hover away, though the press restyled the
// button and remade the pseudo-element that draws its mark.
TEST_F(ControlKeys, APressedPartLosesItsHoverWhenThePointerLeaves) {
  for (const char* part : {"#c > button.plus", "#c > button.minus"}) {
    SCOPED_TRACE(part);
    show(page_of("<input id=c type=decimal value=3 step=0.25 min=0 max=10><p id=far>far</p>"));
    element* b = el(part);
    ASSERT_TRUE(b);
    click_at(b);
    EXPECT_TRUE(b->state.is_hover());
    const html::recti far = el("#far")->box_pos_in(v, html::SPACE_VIEW);
    test::send_mouse(v, html::MOUSE_MOVE, far.left() + 2, far.top() + 2, 0, 0);
    settle();
    EXPECT_FALSE(b->state.is_hover());
    EXPECT_TRUE(focus_in(el("#c")));
  }
}

// A focused box in a frame's document: the page keys scroll it, not the
// window's document around the frame.
TEST_F(ControlKeys, PageKeysScrollTheFocusedBoxInAFrame) {
  std::string rows;
  for (int i = 0; i < 60; ++i) rows += "<p>line " + std::to_string(i) + "</p>";
  v->framed = page_of(
      "<div id=box tabindex=0 style='height:150px; overflow-y:scroll; scroll-manner: "
      "scroll-manner(animation: false)'>" +
      rows + "</div>");
  show(page_of("<frame id=frame src=inner.htm style='width:400px; height:300px'></frame>"));
  element* frame = el("#frame");
  ASSERT_TRUE(frame);
  element* box = nullptr;
  for (element* child = frame->first_element_child(); child && !box; child = child->next_element_sibling())
    if (child->is_document()) box = find(child, "#box");
  ASSERT_TRUE(box);
  click_at(box);
  ASSERT_TRUE(focus_in(box));
  key("PageDown");
  const int paged = box->scroll_pos().y;
  EXPECT_GT(paged, 50);
  key("Down");
  EXPECT_GT(box->scroll_pos().y, paged);
  key("Home");
  EXPECT_EQ(box->scroll_pos().y, 0);
}

}  // namespace
