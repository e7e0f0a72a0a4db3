// The menu behaviors in the headless view, whose popups are marked as the
// windowed view marks them (the popup gets "popup", its anchor
// "owns-popup"): a menu's hover, grace period, keys and choice on the test
// clock; the menu bar's press, moves, keys, access keys and the reply after
// a choice; the popup menu's popup lookup, placement and reopen guard; the
// popup selector's value, caption and check marks.
#include "engine/html/behaviors/lists/html_ctl_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/list_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;
using dravin_test::event_log_ctl;
using dravin_test::id_of;

class popup_view : public dravin_test::test_view {
 public:
  bool show_popup(element* popup, element* anchor, popup_request rq) override {
    test_view::show_popup(popup, anchor, rq);
    popup->state.set_popup(true);
    if (anchor) anchor->state.set_owns_popup(true);
    popup_owners[popup] = anchor;
    return true;
  }
  bool update_popup_of(element* e, bool keep_focus) override {
    test_view::update_popup_of(e, keep_focus);
    if (!e->state.is_popup()) return false;
    e->state.set_popup(false);
    if (element* a = popup_owner_of(e)) a->state.set_owns_popup(false);
    popup_owners.erase(e);
    return true;
  }
};

constexpr uint32_t MAIN = 1;

class MenuFixture : public ::testing::Test {
 public:
  void SetUp() override { behavior::init_menu_behaviors(); }
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    ctl_factory::reset_registry();
  }
  void make(const std::string& markup) {
    if (doc) doc->set_view(nullptr);
    v = new popup_view;
    log.clear();
    doc = dravin_test::parse(
        "<style>li, option { display: block; height: 20px } .gone { display: none } "
        ".unseen { visibility: hidden }</style>" +
            markup,
        v);
    doc->set_view(v);
    v->root_doc = doc;
    {
      current_view_guard current(v);
      doc->ensure_subtree_styles(v);
      doc->set_height(v, doc->set_width(v, 800));
    }
    recorder = new event_log_ctl(&log);
    recorder->log_current = &log_current;
    doc->append_behavior(v, recorder);
    v->posted.clear();
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  template <class C> C* ctl_of(const char* id, const char* name) {
    return dynamic_cast<C*>(el(id)->find_behavior(tool::make_slice(name)));
  }
  behavior::menu_ctl* menu(const char* id) { return ctl_of<behavior::menu_ctl>(id, "menu"); }
  // Keys go to the element through its behaviors, as the view hands them.
  bool key(const char* at, const char* name, uint32_t keys = 0) {
    event_key k(el(at), 0, uint32_t(key_code_by_name(tool::make_slice(name))), keys);
    return el(at)->on_key(v, k);
  }
  bool key_code(const char* at, uint32_t code) {
    event_key k(el(at), 0, code, 0);
    return el(at)->on_key(v, k);
  }
  // A mouse event (0 enter, 1 leave, 2 move, 3 up, 4 down) on the target,
  // handed to the element's behaviors.
  bool mouse(const char* at, uint32_t code, const char* target, uint32_t buttons = MAIN) {
    event_mouse m(el(target), code, pointi(1, 1), buttons, 0, 0);
    return v->element_on_mouse(el(at), m);
  }
  void open(const char* popup, const char* anchor) { v->show_popup(el(popup), el(anchor), popup_request()); }
  void advance(uint64_t ms) {
    v->clock->advance(ms);
    v->pump();
  }
  bool shown(const char* id) { return el(id)->state.is_popup(); }
  // The elements that are current, in document order.
  std::string current() {
    std::string s;
    tool::array<element*> all;
    find_all(v, all, doc, tool::make_slice(u"*"), false);
    for (element* e : all)
      if (e->state.is_current()) s += (s.size() ? " " : "") + id_of(e);
    return s;
  }
  // What was sent and posted since the last call, as the list tests write it.
  std::string events() {
    std::string s;
    for (const std::string& l : log) s += (s.size() ? ", " : "") + l;
    for (const tool::handle<event>& p : v->posted) {
      const event_behavior* b = static_cast<const event_behavior*>(p.ptr());
      if (b->event_code() == 29) continue;
      s += (s.size() ? ", " : "") + std::string("post ") + std::to_string(b->event_code()) + " " + id_of(b->target) +
           " " + id_of(b->source) + " " + std::to_string(b->reason);
    }
    log.clear();
    v->posted.clear();
    return s;
  }
  // The popups shown since the last call: "popup@anchor:placement".
  std::string popups() {
    std::string s;
    for (const auto& p : v->shown_popups)
      s += (s.size() ? " " : "") + id_of(p.popup) + "@" + id_of(p.anchor) + ":" + std::to_string(p.rq.placement);
    v->shown_popups.clear();
    return s;
  }
  // The popups closed since the last call.
  std::string closed() {
    std::string s;
    for (const auto& c : v->popup_updates)
      if (!c.kind) s += (s.size() ? " " : "") + id_of(c.e);
    v->popup_updates.clear();
    return s;
  }
  std::string focus() { return id_of(v->focus); }
  std::string bar_current() { return id_of(behavior::get_current_menu_item(*v, el("B"))); }

  tool::handle<popup_view> v = new popup_view;
  tool::handle<document> doc;
  tool::handle<event_log_ctl> recorder;
  std::vector<std::string> log;
  bool log_current = false;
};

// --- menu ----------------------------------------------------------------------------------------

// M holds a, b (with the sub-menu S), a disabled c, an undisplayed d, an
// invisible u and e; S holds s1, a disabled s2 and s3.
const char* const menu_page =
    "<button id=anchor>Open</button>"
    "<menu id=M style='behavior: menu'><li id=a>Alpha</li>"
    "<li id=b>Beta<menu id=S style='behavior: menu'><li id=s1>One</li><li id=s2 disabled>Two</li>"
    "<li id=s3>Three</li></menu></li>"
    "<li id=c disabled>Gamma</li><li id=d class=gone>Delta</li><li id=u class=unseen>Upsilon</li>"
    "<li id=e>Epsilon</li></menu>";

class Menu : public MenuFixture {};

TEST_F(Menu, ItemsAndTheirSubMenus) {
  make(menu_page + std::string("<div id=plain><option id=o1>x</option></div><menu id=OM><option id=o2>y</option>"
                               "<div id=r style='var(role): menu-item'>z</div></menu>"));
  struct row {
    const char* id;
    bool item;
    bool selectable;
    const char* submenu;
  } rows[] = {
      {"a", true, true, "-"},   {"b", true, true, "S"},  {"c", false, false, "-"},
      {"d", true, false, "-"},  {"u", true, false, "-"}, {"o1", false, false, "-"},  // an OPTION outside a MENU
      {"o2", true, true, "-"},  {"r", true, true, "-"},                              // role declared in style
      {"M", false, false, "S"},                                                      // a sub-menu at any depth
  };
  for (const row& r : rows) {
    EXPECT_EQ(behavior::is_menu_item(*v, el(r.id)), r.item) << r.id;
    EXPECT_EQ(behavior::is_selectable_menu_item(*v, el(r.id)), r.selectable) << r.id;
    EXPECT_EQ(id_of(behavior::get_submenu(*v, el(r.id))), r.submenu) << r.id;
  }
  // the items of a nested menu are not the outer menu's
  EXPECT_FALSE(behavior::is_item_of_menu(*v, el("M"), el("s1")));
  EXPECT_EQ(id_of(behavior::menu_item_at(*v, el("M"), el("s1"))), "b");
  EXPECT_EQ(id_of(behavior::menu_item_at(*v, el("M"), nullptr)), "-");
  // preparing marks the items with sub-menus, hidden ones included, and
  // clears "current"
  el("u")->attributes.set(symbol_v(ATTR_POPUP), tool::ustring(u"x"));
  el("a")->state |= STATE_CURRENT;
  behavior::prepare_menu_items(*v, el("M"));
  EXPECT_TRUE(el("b")->attributes.exists(symbol_v(ATTR_POPUP)));
  EXPECT_EQ(el("b")->attributes.get(symbol_v(ATTR_POPUP)), u"");
  EXPECT_FALSE(el("u")->attributes.exists(symbol_v(ATTR_POPUP)));
  EXPECT_FALSE(el("a")->state.is_current());
}

TEST_F(Menu, HoverOpensTheSubMenuAndTheGracePeriodKeepsIt) {
  make(menu_page);
  open("M", "anchor");
  popups();
  EXPECT_TRUE(mouse("M", 2, "b"));
  EXPECT_EQ(current(), "b");
  EXPECT_EQ(events(), "post 10 b M 0");
  advance(40);
  EXPECT_EQ(popups(), "");
  advance(10);
  EXPECT_EQ(popups(), "S@b:25");
  // another item arms the 400 ms on the open sub-menu; a return within
  // them keeps it
  EXPECT_TRUE(mouse("M", 2, "a"));
  EXPECT_EQ(current(), "a");
  advance(300);
  EXPECT_TRUE(mouse("M", 2, "b"));
  advance(200);
  EXPECT_TRUE(shown("S"));
  EXPECT_EQ(closed(), "");
  // leaving it for good closes it once the 400 ms are over
  EXPECT_TRUE(mouse("M", 2, "e"));
  advance(390);
  EXPECT_TRUE(shown("S"));
  advance(20);
  EXPECT_FALSE(shown("S"));
  EXPECT_EQ(closed(), "S");
  // a move onto no item clears the current item
  EXPECT_TRUE(mouse("M", 2, "M"));
  EXPECT_EQ(current(), "");
}

TEST_F(Menu, KeysMoveOpenAndClose) {
  make(menu_page);
  open("M", "anchor");
  v->focus = el("M");
  struct step {
    const char* key;
    uint32_t keys;
    bool handled;
    const char* current;
    bool sub_open;
    const char* focus;
  } steps[] = {
      {"ArrowDown", 0, true, "a", false, "M"},  // no current item: the first
      {"ArrowDown", 0, true, "b", false, "M"},
      {"ArrowDown", 0, true, "e", false, "M"},  // disabled, undisplayed and invisible skipped
      {"ArrowDown", 0, true, "a", false, "M"},  // wraps
      {"ArrowUp", 0, true, "e", false, "M"},    // and back
      {"ArrowUp", 0, true, "b", false, "M"},
      {"ArrowDown", KEY_STATE_CONTROL, false, "b", false, "M"},
      {"ArrowRight", 0, true, "b s1", true, "M"},  // the sub-menu opens with its first item current
      {"ArrowDown", 0, true, "b s3", true, "M"},   // the open sub-menu takes the keys
      {"ArrowDown", 0, true, "b s1", true, "M"},
      {"ArrowLeft", 0, true, "b s1", false, "M"},  // closes it, the focus back on the menu
      {"ArrowRight", 0, true, "b s1", true, "M"},
      {"Escape", 0, true, "b s1", false, "M"},  // the sub-menu closes itself
      {"Escape", 0, true, "b s1", false, "M"},  // then the menu
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const step& s = steps[i];
    EXPECT_EQ(key("M", s.key, s.keys), s.handled) << i;
    EXPECT_EQ(current(), s.current) << i;
    EXPECT_EQ(shown("S"), s.sub_open) << i;
    EXPECT_EQ(focus(), s.focus) << i;
  }
  EXPECT_FALSE(shown("M"));
  // the menu had the focus: it closes giving it back to its owner
  ASSERT_FALSE(v->popup_updates.empty());
  EXPECT_EQ(id_of(v->popup_updates.back().e), "M");
  EXPECT_TRUE(v->popup_updates.back().kind);
  EXPECT_EQ(closed(), "S S");
  // Left came with the focus request of a backward move
  ASSERT_FALSE(v->focus_requests.empty());
  EXPECT_EQ(v->focus_requests.back().kind, int(FOCUS_BY_KEY_BACKWARD));
}

TEST_F(Menu, EnterOnALeafClicksThenClosesTheChain) {
  make(menu_page);
  open("M", "anchor");
  key("M", "ArrowDown");
  key("M", "ArrowDown");
  key("M", "ArrowRight");  // S open on b, s1 current
  events();
  popups();
  EXPECT_TRUE(key_code("S", 335));  // keypad Enter
  // the click is sent at once, with the anchor of the item's popup as source
  EXPECT_EQ(events(), "11 s1 b 1");
  EXPECT_TRUE(shown("S"));
  EXPECT_TRUE(shown("M"));
  EXPECT_EQ(v->run_tasks(), 1);
  EXPECT_EQ(closed(), "S M");
  EXPECT_EQ(events(), "post 34 b S 0");
  // a leaf of the outer menu: the button is the source and hears 34
  open("M", "anchor");
  key("M", "ArrowUp");  // from b
  key("M", "ArrowUp");  // wrapped to the last item
  events();
  EXPECT_TRUE(key("M", "Enter"));
  EXPECT_EQ(events(), "11 e anchor 1");
  v->run_tasks();
  EXPECT_EQ(events(), "post 34 anchor M 0");
}

TEST_F(Menu, EnterOnAnItemWithASubMenuOrOnNothing) {
  make(menu_page);
  open("M", "anchor");
  popups();
  EXPECT_TRUE(key("M", "Enter"));  // no current item: nothing, handled
  EXPECT_EQ(events(), "");
  key("M", "ArrowDown");
  key("M", "ArrowDown");
  events();
  EXPECT_TRUE(key("M", "Enter"));
  EXPECT_EQ(popups(), "S@b:25");
  EXPECT_EQ(events(), "");  // no click
  EXPECT_TRUE(key("M", "Enter"));
  EXPECT_EQ(popups(), "");  // already open: nothing
  EXPECT_EQ(v->run_tasks(), 0);
  // a disabled item chosen in code does nothing
  EXPECT_TRUE(menu("M")->activate_item(*v, el("M"), el("c"), false));
  EXPECT_EQ(events(), "");
}

TEST_F(Menu, MouseReleaseChoosesOnlyTheCurrentItem) {
  make(menu_page);
  open("M", "anchor");
  mouse("M", 4, "a");
  EXPECT_EQ(current(), "a");
  events();
  EXPECT_TRUE(mouse("M", 3, "e"));  // released elsewhere: nothing chosen
  EXPECT_EQ(current(), "");
  EXPECT_EQ(events(), "");
  mouse("M", 2, "e");
  events();
  EXPECT_TRUE(mouse("M", 3, "e"));
  EXPECT_EQ(events(), "11 e anchor 0");
  EXPECT_TRUE(mouse("M", 3, "c"));  // a disabled item is no item
  EXPECT_EQ(events(), "");
}

TEST_F(Menu, FocusLeavingTheMenuClosesIt) {
  make(menu_page);
  open("M", "anchor");
  open("S", "b");
  struct row {
    const char* to;
    bool closes;
  } rows[] = {{"s1", false}, {"a", false}, {"anchor", true}};
  for (const row& r : rows) {
    closed();
    event_focus out(el("M"), el(r.to), 0, 0, false);
    EXPECT_FALSE(menu("M")->on_focus(*v, el("M"), out)) << r.to;
    EXPECT_EQ(closed(), r.closes ? "M" : "") << r.to;
  }
}

// A "click" handler that removes the whole menu: the closing posted before
// finds item and menu outside any document and does nothing (clean under
// the address sanitizer).
TEST_F(Menu, AClickHandlerRemovingTheMenu) {
  make(menu_page);
  open("M", "anchor");
  key("M", "ArrowUp");
  events();
  struct remover : public ctl {
    bool on_behavior_event(view& vw, element*, event_behavior& evt) override {
      if (evt.is_sinking() || evt.event_code() != 11 || !menu) return false;
      menu->parent_element()->remove_child(menu, true, &vw);
      menu = nullptr;
      return false;
    }
    element* menu = nullptr;
  };
  auto* r = new remover;
  tool::weak_handle<element> m(el("M"));
  r->menu = m.ptr();
  doc->append_behavior(v, r);
  EXPECT_TRUE(key("M", "Enter"));
  EXPECT_FALSE(r->menu);
  EXPECT_TRUE(!m.ptr() || !m.ptr()->get_document());
  closed();
  EXPECT_EQ(v->run_tasks(), 1);
  EXPECT_EQ(closed(), "");
  EXPECT_EQ(events(), "11 e anchor 1");
}

// --- menu bar ------------------------------------------------------------------------------------

const char* const bar_page =
    "<ul id=B style='behavior: menu-bar'>"
    "<li id=f>File<menu id=FM style='behavior: menu'><li id=f1>New</li><li id=f2>Open</li></menu></li>"
    "<li id=ed>Edit<menu id=EM style='behavior: menu'><li id=e1>Undo</li></menu></li>"
    "<li id=h>Help</li><li id=x disabled>Gone</li><span id=label>label</span></ul>"
    "<div id=outside>outside</div>";

class MenuBar : public MenuFixture {};

TEST_F(MenuBar, APressOpensTheSubMenuAfterTheEvent) {
  make(bar_page);
  EXPECT_FALSE(mouse("B", 2, "f"));  // no current item: a move highlights nothing
  EXPECT_EQ(current(), "");
  EXPECT_TRUE(mouse("B", 4, "f"));
  EXPECT_EQ(focus(), "B");
  EXPECT_EQ(v->focus_requests.back().kind, int(FOCUS_BY_CLICK));
  EXPECT_EQ(bar_current(), "f");
  EXPECT_EQ(events(), "post 10 f B 0");
  EXPECT_EQ(popups(), "");  // queued
  EXPECT_EQ(v->run_tasks(), 1);
  EXPECT_EQ(popups(), "FM@f:18");
  EXPECT_TRUE(uint64_t(el("FM")->state) & STATE_FOCUSABLE);
  EXPECT_EQ(current(), "f FM");  // opened by mouse: the menu itself is current
  // a press on the item whose menu is open changes nothing
  EXPECT_TRUE(mouse("B", 4, "f"));
  EXPECT_EQ(v->run_tasks(), 0);
  // moving over the neighbour switches the open menu while the bar has the focus
  EXPECT_FALSE(mouse("B", 2, "ed"));
  EXPECT_EQ(closed(), "FM");
  EXPECT_EQ(v->run_tasks(), 1);
  EXPECT_EQ(popups(), "EM@ed:18");
  // without the focus a move only moves the highlight
  v->focus = el("outside");
  v->update_popup_of(el("EM"), false);
  events();
  EXPECT_FALSE(mouse("B", 2, "h"));
  EXPECT_EQ(bar_current(), "h");
  EXPECT_EQ(events(), "post 10 h B 0");
  EXPECT_FALSE(mouse("B", 2, "f"));
  EXPECT_EQ(v->run_tasks(), 0);
  // the same item again notifies nothing; leaving the bar clears it
  events();
  EXPECT_FALSE(mouse("B", 2, "f"));
  EXPECT_EQ(events(), "");
  EXPECT_FALSE(mouse("B", 1, "B"));
  EXPECT_EQ(bar_current(), "-");
}

TEST_F(MenuBar, KeysWrapAndTheMouseWaitsForAnotherItem) {
  make(bar_page);
  mouse("B", 4, "h");
  v->run_tasks();
  events();
  struct step {
    const char* key;
    bool handled;
    const char* current;
  } steps[] = {
      {"ArrowRight", true, "f"},  // the disabled item skipped, wrapped
      {"ArrowLeft", true, "h"},
      {"ArrowLeft", true, "ed"},
  };
  for (const step& s : steps) {
    EXPECT_EQ(key("B", s.key), s.handled) << s.key;
    EXPECT_EQ(bar_current(), s.current) << s.key;
  }
  EXPECT_EQ(focus(), "B");
  // h was current at the first key: the mouse resting on it changes nothing
  mouse("B", 2, "h");
  EXPECT_EQ(bar_current(), "ed");
  mouse("B", 2, "f");
  EXPECT_EQ(bar_current(), "f");
}

TEST_F(MenuBar, EnterOpensOrClicks) {
  make(bar_page);
  mouse("B", 4, "h");
  v->run_tasks();
  events();
  EXPECT_TRUE(key("B", "Enter"));
  EXPECT_EQ(events(), "post 11 h B 1");
  key("B", "ArrowRight");
  v->update_popup_of(el("FM"), false);
  v->tasks.clear();
  popups();
  // opening uses the key up: going on, it would reach the document as a key
  // nobody took, which closes the popups
  EXPECT_TRUE(key("B", "ArrowDown"));
  EXPECT_EQ(popups(), "FM@f:18");
  EXPECT_EQ(current(), "f f1");  // by keys: the first item is current
  // a release on the current item without a menu clicks by mouse, with one not
  v->update_popup_of(el("FM"), false);
  mouse("B", 2, "f");  // another item than the one the keys started from
  mouse("B", 2, "h");
  events();
  EXPECT_TRUE(mouse("B", 3, "h"));
  EXPECT_EQ(events(), "post 11 h B 0");
  mouse("B", 2, "f");
  events();
  EXPECT_TRUE(mouse("B", 3, "f"));
  EXPECT_EQ(events(), "");
}

TEST_F(MenuBar, AccessKeysAndTheReplyAfterAChoice) {
  make(bar_page);
  auto* bar = ctl_of<behavior::menu_bar_ctl>("B", "menu-bar");
  struct row {
    const char* target;
    bool handled;
    const char* events;
  } rows[] = {
      {"h", true, "post 11 h B 1"},
      {"x", false, ""},      // disabled
      {"label", false, ""},  // not an LI
      // the bar itself (F10, Alt): the bar takes the keys at its first item
      {"B", true, "post 10 f B 1"},
  };
  for (const row& r : rows) {
    event_behavior ak(el(r.target), el(r.target), 146, 0);
    EXPECT_EQ(bar->on_behavior_event(*v, el("B"), ak), r.handled) << r.target;
    EXPECT_EQ(events(), r.events) << r.target;
  }
  // the menu's 34 after a choice leaves the chosen command's item current
  event_behavior reply(el("FM"), el("f"), 34, 0);
  EXPECT_TRUE(bar->on_behavior_event(*v, el("B"), reply));
  EXPECT_EQ(bar_current(), "f");
  EXPECT_EQ(focus(), "B");
  event_behavior deeper(el("FM"), el("f1"), 34, 0);
  EXPECT_FALSE(bar->on_behavior_event(*v, el("B"), deeper));
}

// --- popup menu and selector ---------------------------------------------------------------------

class PopupMenu : public MenuFixture {};

struct popup_answer : public ctl {
  bool on_behavior_event(view&, element* e, event_behavior& evt) override {
    if (evt.is_sinking() || evt.event_code() != 7) return false;
    ++asked;
    if (!answer) return false;
    evt.source = answer;
    return true;
  }
  element* answer = nullptr;
  int asked = 0;
};

TEST_F(PopupMenu, WhereThePopupComesFrom) {
  // how often "popuprequest" was sent after the first lookup, a second
  // one and a click (which looks twice: is the button inside the popup,
  // then what opens)
  struct row {
    const char* markup;
    const char* popup;
    int asked[3];
  } rows[] = {
      {"<button id=P menu='#far'><popup id=child><li>a</li></popup></button><menu id=far></menu>", "child", {0, 0, 0}},
      {"<button id=P menu='#far'></button><menu id=far><li>a</li></menu>", "far", {0, 0, 0}},
      {"<button id=P menu='#nothing'></button><menu id=answer><li>a</li></menu>", "answer", {1, 1, 2}},
      {"<button id=P></button><menu id=answer><li>a</li></menu>", "-", {1, 2, 4}},
  };
  for (const row& r : rows) {
    make(r.markup);
    auto* answer = new popup_answer;
    if (std::string(r.popup) == "answer") answer->answer = el("answer");
    doc->append_behavior(v, answer);
    el("P")->append_behavior(v, create_behavior(el("P"), tool::make_slice("popup-menu")));
    auto* pm = ctl_of<behavior::popup_menu_ctl>("P", "popup-menu");
    ASSERT_TRUE(pm) << r.markup;
    EXPECT_EQ(id_of(pm->get_popup(*v, el("P")).ptr()), r.popup) << r.markup;
    EXPECT_EQ(answer->asked, r.asked[0]) << r.markup;
    // an answer is kept, yet a click asks again
    pm->get_popup(*v, el("P"));
    EXPECT_EQ(answer->asked, r.asked[1]) << r.markup;
    event_behavior click(el("P"), el("P"), 0, 0);
    pm->on_behavior_event(*v, el("P"), click);
    EXPECT_EQ(answer->asked, r.asked[2]) << r.markup;
    TearDown();
    SetUp();
  }
}

TEST_F(PopupMenu, AlignPopupPlacesIt) {
  struct row {
    const char* align;
    uint32_t placement;
  } rows[] = {{"", 2}, {"left", 23}, {"right", 25}, {"bottom", 2}, {"top", 8}, {"Left", 2}, {"middle", 2}};
  for (const row& r : rows) {
    make(std::string("<button id=P style='behavior: popup-menu' align-popup='") + r.align +
         "'><menu id=pm style='behavior: menu'><li id=i1>a</li><li id=i2>b</li></menu></button>");
    event_behavior click(el("P"), el("P"), 0, 0);
    EXPECT_TRUE(v->element_on_behavior_event(el("P"), click)) << r.align;
    ASSERT_EQ(v->shown_popups.size(), 1u) << r.align;
    EXPECT_EQ(v->shown_popups[0].rq.placement, r.placement) << r.align;
    EXPECT_EQ(v->shown_popups[0].rq.mode, 2) << r.align;
    EXPECT_EQ(v->shown_popups[0].rq.mode_flag, 2) << r.align;
    EXPECT_EQ(v->shown_popups[0].rq.kind, 1) << r.align;
    // opened with the first item current and the focus in it
    EXPECT_EQ(current(), "i1") << r.align;
    EXPECT_EQ(focus(), "pm") << r.align;
    TearDown();
    SetUp();
  }
}

const char* const popup_button =
    "<button id=P style='behavior: popup-menu'><menu id=pm style='behavior: menu'><li id=i1>a</li>"
    "<li id=i2>b</li></menu></button><div id=outside></div>";

TEST_F(PopupMenu, AClickWhileOpenOrClosingDoesNotReopen) {
  make(popup_button);
  const auto click = [&] {
    event_behavior c(el("P"), el("P"), 0, 0);
    return v->element_on_behavior_event(el("P"), c);
  };
  const auto tell = [&](uint32_t code) {
    event_behavior e(el("pm"), el("pm"), code, 0);
    v->element_on_behavior_event(el("P"), e);
  };
  EXPECT_TRUE(click());
  EXPECT_EQ(popups(), "pm@P:2");
  tell(8);  // popupready
  v->update_popup_of(el("pm"), false);
  EXPECT_TRUE(click());
  EXPECT_EQ(popups(), "");
  tell(19);  // popupdismissing
  advance(390);
  EXPECT_TRUE(click());
  EXPECT_EQ(popups(), "");
  advance(20);
  EXPECT_TRUE(click());
  EXPECT_EQ(popups(), "pm@P:2");
  // a click of another element inside is not the button's
  event_behavior inner(el("i1"), el("i1"), 0, 0);
  EXPECT_FALSE(ctl_of<behavior::popup_menu_ctl>("P", "popup-menu")->on_behavior_event(*v, el("P"), inner));
  // the native click method opens it too
  v->update_popup_of(el("pm"), false);
  method_params call;
  EXPECT_TRUE(ctl_of<behavior::popup_menu_ctl>("P", "popup-menu")->on_method_call(*v, el("P"), call));
  EXPECT_EQ(popups(), "pm@P:2");
}

TEST_F(PopupMenu, FocusAndChoice) {
  make(popup_button);
  auto* pm = ctl_of<behavior::popup_menu_ctl>("P", "popup-menu");
  pm->show_popup_menu(*v, el("P"), false);
  event_focus inside(el("P"), el("i2"), 0, 0, false);
  pm->on_focus(*v, el("P"), inside);
  EXPECT_EQ(closed(), "");
  event_focus away(el("P"), el("outside"), 0 | HANDLED, 0, false);
  pm->on_focus(*v, el("P"), away);
  EXPECT_EQ(closed(), "pm");
  // a choice in the popup gives the focus back, and the chain closes
  pm->show_popup_menu(*v, el("P"), false);
  events();
  EXPECT_TRUE(key("pm", "Enter"));
  EXPECT_EQ(events(), "11 i1 P 1");
  EXPECT_EQ(focus(), "P");
  v->run_tasks();
  EXPECT_EQ(closed(), "pm");
  EXPECT_EQ(events(), "post 34 P pm 0");
}

class PopupSelector : public MenuFixture {
 public:
  behavior::popup_selector_ctl* sel() { return ctl_of<behavior::popup_selector_ctl>("S", "popup-selector"); }
  std::string caption() {
    element* c = behavior::popup_selector_ctl::get_caption(el("S"));
    return c ? dravin_test::utf8_of(c->get_text()) : "-";
  }
  std::string checked() {
    std::string s;
    for (const char* id : {"o1", "o2", "o3", "o4"})
      if (el(id) && el(id)->state.is_checked()) s += (s.size() ? " " : "") + std::string(id);
    return s;
  }
};

std::string selector_page(const char* value, const char* caption = "") {
  return std::string("<div id=S style='behavior: popup-selector' value='") + value + "'>" + caption +
         "<menu id=sm style='behavior: menu'><li id=o1 value=12>Twelve</li><li id=o2 value=true>Yes</li>"
         "<li id=o3 value=abc>Letters</li><li id=o4>No value</li></menu></div>";
}

TEST_F(PopupSelector, ValuesAndTheCaption) {
  struct row {
    const char* value;
    const char* read;
    const char* caption;
  } rows[] = {
      {"12", "12", "Twelve"}, {"true", "true", "Yes"}, {"abc", "'abc'", "Letters"},
      {"", "undefined", ""},  {"13", "13", ""},  // no item carries it
  };
  for (const row& r : rows) {
    make(selector_page(r.value));
    tool::value out;
    EXPECT_TRUE(sel()->get_value(*v, el("S"), out));
    EXPECT_EQ(dravin_test::printed(out), r.read) << r.value;
    EXPECT_EQ(caption(), r.caption) << r.value;
    TearDown();
    SetUp();
  }
  // a caption of its own is kept as it is
  make(selector_page("12", "<caption>Pick</caption>"));
  EXPECT_EQ(caption(), "Pick");
  // setting takes only a value some item carries, silently
  EXPECT_FALSE(sel()->set_value(*v, el("S"), tool::value(13)));
  EXPECT_EQ(caption(), "Pick");
  EXPECT_TRUE(sel()->set_value(*v, el("S"), tool::value(tool::ustring(u"abc"))));
  EXPECT_EQ(caption(), "Letters");
  EXPECT_EQ(el("S")->attributes.get(symbol_v(ATTR_VALUE)), u"abc");
  EXPECT_EQ(events(), "");
}

TEST_F(PopupSelector, AChoiceTakesTheItemAndLeavesOneCheckMark) {
  make(selector_page("12"));
  const auto click = [&] {
    event_behavior c(el("S"), el("S"), 0, 0);
    return v->element_on_behavior_event(el("S"), c);
  };
  const auto choose = [&](const char* item, int reason) {
    event_behavior c(el("S"), el(item), 11, reason);
    return v->element_on_behavior_event(el("S"), c);
  };
  EXPECT_TRUE(click());
  EXPECT_EQ(popups(), "sm@S:2");
  EXPECT_EQ(checked(), "o1");
  EXPECT_TRUE(el("o1")->state.is_current());
  EXPECT_TRUE(uint64_t(el("sm")->state) & STATE_SYNTHETIC);
  events();
  EXPECT_TRUE(choose("o3", 1));
  EXPECT_EQ(el("S")->attributes.get(symbol_v(ATTR_VALUE)), u"abc");
  EXPECT_EQ(caption(), "Letters");
  EXPECT_EQ(events(), "post 2 S S 1");
  // an item without a value changes nothing, yet ends the event
  EXPECT_TRUE(choose("o4", 0));
  EXPECT_EQ(caption(), "Letters");
  EXPECT_EQ(events(), "");
  // opened again: the new value alone is checked and current
  v->update_popup_of(el("sm"), false);
  event_behavior ready(el("sm"), el("sm"), 8, 0);
  v->element_on_behavior_event(el("S"), ready);
  EXPECT_TRUE(click());
  EXPECT_EQ(checked(), "o3");
  EXPECT_TRUE(el("o3")->state.is_current());  // the value's item, not the first one
  EXPECT_FALSE(el("o1")->state.is_current());
  // no reopen guard: right after its popup started closing a click opens it
  v->update_popup_of(el("sm"), false);
  event_behavior dismissing(el("sm"), el("sm"), 19, 0);
  v->element_on_behavior_event(el("S"), dismissing);
  popups();
  EXPECT_TRUE(click());
  EXPECT_EQ(popups(), "sm@S:2");
}

TEST_F(PopupSelector, IntrinsicWidthNeedsAPopup) {
  make("<div id=S style='behavior: popup-selector'></div>");
  int w = -1;
  EXPECT_FALSE(sel()->get_intrinsic_width(*v, el("S"), w));
  make(selector_page("12"));
  current_view_guard current(v);
  EXPECT_TRUE(sel()->get_intrinsic_width(*v, el("S"), w));
  EXPECT_GE(w, el("sm")->max_content_width(v));
}

}  // namespace
