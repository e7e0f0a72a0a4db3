// The drop-down selects in the headless view, styled by the master sheet:
// the parts they find or build, the caption and the value, and the events
// their popup and keys raise. The view here shows no popup window: a test
// marks the list shown when the drop-down asked the view for it, and
// reports the dismissal as the view would.
#include "engine/html/behaviors/lists/html_ctl_dropdown.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/behaviors/editors/html_ctl_edit.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/events/html_key_names.h"
#include "tests/html/behaviors/behavior_page_fixture.h"
#include "tests/support/list_fixture.h"

namespace {

using namespace html;
using behavior::dd_select_ctl;
using dravin_test::id_of;
using dravin_test::printed;
using dravin_test::utf8_of;

const char* abc = "<option id=a>Alpha</option><option id=b>Beta</option><option id=c>Gamma</option>";

class DropDown : public dravin_test::BehaviorPage {
 public:
  void SetUp() override { init({behavior::init_select_behaviors, behavior::init_text_inputs}); }
  dd_select_ctl* page(const std::string& markup) {
    make(markup);
    v->run_tasks();
    element* d = el("D");
    if (!d) return nullptr;
    dd = dynamic_cast<dd_select_ctl*>(d->find_behavior(tool::make_slice("dropdown-select")));
    if (!dd) dd = dynamic_cast<dd_select_ctl*>(d->find_behavior(tool::make_slice("dropdown-multi-select")));
    recorder = new dravin_test::event_log_ctl(&log);
    recorder->log_current = &log_current;
    log_current = true;
    doc->append_behavior(v, recorder);
    v->posted.clear();
    return dd;
  }
  // The element's children: the tag, ".class", "[role]" and "!" for a
  // synthetic part.
  std::string parts() {
    std::string s;
    for (element* c = el("D")->first_element_child(); c; c = c->next_element_sibling()) {
      s += s.empty() ? "" : " ";
      s += c->node_name().c_str();
      const tool::ustring cls = c->attributes.get(symbol_v(ATTR_CLASS));
      if (cls.length()) s += "." + utf8_of(cls);
      const tool::ustring role = c->attributes.get(symbol_v(ATTR_ROLE));
      if (role.length()) s += "[" + utf8_of(role) + "]";
      if (c->has_state(ui_state(STATE_SYNTHETIC))) s += "!";
    }
    return s;
  }
  std::string caption() { return dd->_caption ? "'" + utf8_of(dd->_caption->get_text()) + "'" : "-"; }
  std::string value() {
    tool::value out;
    dd->get_value(*v, el("D"), out);
    return printed(out);
  }
  element* list() { return dd->_popup_list.ptr(); }
  std::string pending() {
    std::string s;
    for (const tool::handle<event>& p : v->posted) {
      const event_behavior* b = static_cast<const event_behavior*>(p.ptr());
      s += (s.size() ? ", " : "") + std::string("post ") + std::to_string(b->event_code()) + " " + id_of(b->target) +
           " " + id_of(b->source) + " " + std::to_string(b->reason);
    }
    return s;
  }
  // What was sent and posted since the last call.
  std::string events() {
    std::string s;
    for (const std::string& l : log) s += (s.size() ? ", " : "") + l;
    for (const tool::handle<event>& p : v->posted) {
      const event_behavior* b = static_cast<const event_behavior*>(p.ptr());
      s += (s.size() ? ", " : "") + std::string("post ") + std::to_string(b->event_code()) + " " + id_of(b->target) +
           " " + id_of(b->source) + " " + std::to_string(b->reason);
    }
    log.clear();
    v->posted.clear();
    return s;
  }
  // Delivers the posted events to the drop-down as the view's idle step
  // would (only the drop-down's own requests matter here), and marks the
  // list shown when it asked for it.
  void deliver() {
    std::vector<tool::handle<event>> now;
    now.swap(v->posted);
    for (const tool::handle<event>& p : now) {
      event_behavior* b = static_cast<event_behavior*>(p.ptr());
      if (b->event_code() == html::EVENT_DROPDOWN_OPEN_REQUEST)
        dd->on_behavior_event(*v, el("D"), *b);
      else
        v->posted.push_back(p);
    }
    mark_shown();
  }
  void mark_shown() {
    if (v->shown_popups.empty()) return;
    v->shown_popups.clear();
    list()->set_state(ui_state(STATE_POPUP));
    el("D")->set_state(ui_state(STATE_OWNS_POPUP));
  }
  // The view closed the popup (when asked to): the dismissal report.
  void dismissed() {
    bool asked = false;
    for (const auto& c : v->popup_updates) asked |= c.e == list() && c.kind == 0;
    v->popup_updates.clear();
    if (!asked) return;
    list()->clear_state(ui_state(STATE_POPUP));
    el("D")->clear_state(ui_state(STATE_OWNS_POPUP));
    event_behavior evt(list(), list(), html::EVENT_POPUP_DISMISSED, 0);
    dd->on_behavior_event(*v, el("D"), evt);
  }
  bool shown() { return dd->is_popup_shown(*v, el("D")); }
  bool key(const char* name, uint32_t keys = 0, uint32_t code = 0) {
    event_key k(el("D"), code, uint32_t(key_code_by_name(tool::make_slice(name))), keys);
    k.key_state = keys;
    const bool handled = dd->on_key(*v, el("D"), k);
    dismissed();
    return handled;
  }
  // The list's own key handling, as the view gives keys to the focused
  // list while the popup is open.
  bool list_key(const char* name) {
    event_key k(list(), 0, uint32_t(key_code_by_name(tool::make_slice(name))), 0);
    k.key_state = 0;
    return list()->on_key(v, k);
  }
  void press(element* target) {
    event_behavior evt(target, target, html::EVENT_BUTTON_PRESS, 0);
    dd->on_behavior_event(*v, el("D"), evt);
  }
  void advance(uint64_t ms) { v->clock->advance(ms); }

  dd_select_ctl* dd = nullptr;
  tool::handle<dravin_test::event_log_ctl> recorder;
  std::vector<std::string> log;
  bool log_current = true;
};

TEST_F(DropDown, PartsCaptionAndValue) {
  struct row {
    const char* why;
    const char* markup;
    const char* parts;
    const char* caption;
    const char* value;
    bool empty;
  } rows[] = {
      {"plain options", "<select id=D>%s</select>", "popup.list! caption! button[dropdown]!", "'Alpha'", "'Alpha'",
       false},
      {"supplied parts stay",
       "<widget id=D type=dropdown><caption>Pick</caption><b role=dropdown></b><popup class=list>%s</popup></widget>",
       "caption b[dropdown] popup.list", "'Pick'", "undefined", true},
      {"no button: a second caption",
       "<widget id=D type=dropdown><caption>Old</caption><popup class=list>%s</popup></widget>",
       "caption popup.list caption! button[dropdown]!", "'Alpha'", "'Alpha'", false},
      {"multiple: the counter third", "<select id=D multiple>%s</select>", "popup.list! caption! var button[dropdown]!",
       "' '", "undefined", true},
      {"a placeholder shows a space", "<select id=D placeholder=Pick>%s</select>",
       "popup.list! caption! button[dropdown]!", "' '", "undefined", true},
      {"an empty novalue counts", "<select id=D novalue=''>%s</select>", "popup.list! caption! button[dropdown]!",
       "'Alpha'", "'Alpha'", false},
      {"checked wins", "<select id=D><option>Alpha</option><option selected>Beta</option></select>",
       "popup.list! caption! button[dropdown]!", "'Beta'", "'Beta'", false},
      {"no options", "<select id=D></select>", "popup.list! caption! button[dropdown]!", "' '", "undefined", true},
      {"a popup naming the element itself is ignored", "<select id=D popup=D>%s</select>",
       "popup.list! caption! button[dropdown]!", "'Alpha'", "'Alpha'", false},
  };
  for (const row& r : rows) {
    std::string markup = r.markup;
    const size_t at = markup.find("%s");
    if (at != std::string::npos) markup.replace(at, 2, abc);
    ASSERT_TRUE(page(markup)) << r.why;
    EXPECT_EQ(parts(), r.parts) << r.why;
    EXPECT_EQ(caption(), r.caption) << r.why;
    EXPECT_EQ(value(), r.value) << r.why;
    bool empty = false;
    EXPECT_TRUE(dd->is_empty(el("D"), empty));
    EXPECT_EQ(empty, r.empty) << r.why;
  }
}

// The options in the popup are styled by the list's own set, inside the
// drop-down's: padded rows, and in a multiple one a check mark each (its
// icon box is what a click toggles).
TEST_F(DropDown, PopupOptionsTakeTheListsSet) {
  struct row {
    const char* markup;
    bool mark;
  } rows[] = {
      {"<select id=D>%s</select>", false},
      {"<select id=D multiple>%s</select>", true},
  };
  for (const row& r : rows) {
    std::string markup = r.markup;
    markup.replace(markup.find("%s"), 2, abc);
    ASSERT_TRUE(page(markup)) << r.markup;
    const style* os = el("b")->used_style(v);
    EXPECT_TRUE(os->padding[0].is_defined()) << r.markup;
    EXPECT_EQ(style_field::is_set(os->foreground.image), r.mark) << r.markup;
  }
}

TEST_F(DropDown, ACaptionCopiesTheOptionWithoutIdAndName) {
  ASSERT_TRUE(
      page("<widget id=D type=dropdown><option id=a name=z class=k><i id=q name=n>Alpha</i></option>"
           "<option id=b>Beta</option></widget>"));
  EXPECT_EQ(caption(), "'Alpha'");
  element* cap = dd->_caption;
  EXPECT_FALSE(cap->attributes.exists(symbol_v(ATTR_ID)));
  EXPECT_FALSE(cap->attributes.exists(symbol_v(ATTR_NAME)));
  EXPECT_EQ(utf8_of(cap->attributes.get(symbol_v(ATTR_CLASS))), "k");
  ASSERT_TRUE(cap->first_element_child());
  EXPECT_FALSE(cap->first_element_child()->attributes.exists(symbol_v(ATTR_ID)));
  EXPECT_FALSE(cap->first_element_child()->attributes.exists(symbol_v(ATTR_NAME)));
  EXPECT_TRUE(el("a")->has_state(ui_state(STATE_CURRENT)));
}

TEST_F(DropDown, AnOptionGroupShowsItsFirstChild) {
  ASSERT_TRUE(
      page("<widget id=D type=dropdown><div role=option id=g><b id=s name=m>Group</b>"
           "<option id=x>X</option></div></widget>"));
  EXPECT_EQ(caption(), "'Group'");
  ASSERT_TRUE(dd->_caption->first_element_child() == nullptr || !dd->_caption->attributes.exists(symbol_v(ATTR_ID)));
  EXPECT_FALSE(dd->_caption->attributes.exists(symbol_v(ATTR_NAME)));
}

TEST_F(DropDown, ValuesByAs) {
  struct row {
    const char* option;
    const char* value;
  } rows[] = {
      {"<option value=12 selected>x</option>", "12"}, {"<option value=12px selected>x</option>", "'12px'"},
      {"<option value='' selected>x</option>", "''"}, {"<option key=k selected>x</option>", "'k'"},
      {"<option selected>  Red  </option>", "'Red'"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(page(std::string("<select id=D as=integer><option>first</option>") + r.option + "</select>"));
    EXPECT_EQ(value(), r.value) << r.option;
  }
}

TEST_F(DropDown, AnEditableCaptionHoldsTheText) {
  ASSERT_TRUE(page(
      "<widget id=D type=dropdown><caption style='behavior: edit; white-space: pre'></caption><b role=dropdown></b>"
      "<popup class=list>" +
      std::string(abc) + "</popup></widget>"));
  EXPECT_TRUE(dd->is_editable(el("D")));
  EXPECT_FALSE(dd->is_focusable(el("D")));
  EXPECT_EQ(value(), "''");
  dd->set_value(*v, el("D"), tool::value(tool::ustring(u"Beta")));
  EXPECT_EQ(value(), "'Beta'");
  dd->set_value(*v, el("D"), tool::value(tool::ustring(u"Omega")));  // no option: the text is kept
  EXPECT_EQ(value(), "'Omega'");
}

// The reopen guard follows a dismissal only: a drop-down never closed opens
// at once, however early on the view's clock the first press comes.
TEST_F(DropDown, FirstPressOpensBeforeAnyDismissal) {
  ASSERT_TRUE(page(std::string("<select id=D>") + abc + "</select>"));
  press(dd->_caption);
  deliver();
  EXPECT_TRUE(shown());
}

// The box around a narrow caption opens the list as the caption does; other
// buttons, a box already open and an editable drop-down do not.
TEST_F(DropDown, APressOnTheBoxBesideTheCaptionOpens) {
  const std::string plain = std::string("<select id=D>") + abc + "</select>";
  const std::string editable =
      "<widget id=D type=dropdown><caption style='behavior: edit; white-space: pre'></caption><b role=dropdown></b>"
      "<popup class=list>" +
      std::string(abc) + "</popup></widget>";
  struct row {
    const std::string& markup;
    uint32_t buttons;
    bool open_first;
    const char* pending;
  } rows[] = {
      {plain, 1, false, "post 184 D D 0"},
      {plain, 2, false, ""},
      {plain, 1, true, ""},
      {editable, 1, false, ""},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(page(r.markup)) << r.markup;
    ASSERT_EQ(dd->is_editable(el("D")), &r.markup == &editable) << r.markup;
    advance(1000);
    if (r.open_first) {
      dd->show_popup(*v, el("D"), true);
      mark_shown();
    }
    events();
    event_mouse m(el("D"), 4, pointi(60, 3), r.buttons, 0, 0);
    const bool handled = dd->on_mouse(*v, el("D"), m);
    EXPECT_EQ(handled, *r.pending != 0) << r.markup << " " << r.buttons;
    EXPECT_EQ(pending(), r.pending) << r.markup << " " << r.buttons;
    if (!*r.pending) continue;
    deliver();
    EXPECT_TRUE(shown()) << r.markup;
  }
}

// The drop-down is one Tab stop, open or closed before: its caption and
// button click without taking the focus, its list is no stop while closed.
TEST_F(DropDown, IsOneTabStop) {
  ASSERT_TRUE(page(std::string("<input id=a><select id=D>") + abc + "</select><input id=z>"));
  auto lap = [this] {
    std::string seen;
    element* from = nullptr;
    for (int i = 0; i < 4; ++i) {
      bool wrapped = false;
      from = v->find_focus_target(0, from, wrapped);
      seen += (seen.empty() ? "" : " ") + (from ? utf8_of(from->get_id_attr()) : "-");
    }
    return seen;
  };
  EXPECT_EQ(lap(), "a D z a");
  advance(1000);
  press(dd->_caption);
  deliver();
  ASSERT_TRUE(shown());
  EXPECT_TRUE(key("Escape"));
  EXPECT_FALSE(shown());
  EXPECT_EQ(lap(), "a D z a");
}

// Events, in the order the drop-down raises them ("post" for the queued
// ones; 12 and 23 are what the list and the caption send).
TEST_F(DropDown, PopupAndKeys) {
  ASSERT_TRUE(page(std::string("<select id=D>") + abc + "</select>"));
  element* d = el("D");
  advance(1000);

  // a press on the button posts the open request, which opens and focuses
  press(dd->_button);
  EXPECT_EQ(pending(), "post 184 D D 0");
  deliver();
  EXPECT_TRUE(shown());
  EXPECT_EQ(v->focus, list());
  EXPECT_TRUE(d->has_state(ui_state(STATE_EXPANDED)));
  events();

  // open and close without a change: no input event
  EXPECT_TRUE(key("Escape"));
  EXPECT_FALSE(shown());
  EXPECT_EQ(v->focus, d);
  EXPECT_EQ(events(), "");

  // reopening within 402 ms is ignored, at 403 it opens
  advance(402);
  press(dd->_caption);
  deliver();
  EXPECT_FALSE(shown());
  advance(1);
  press(dd->_caption);
  deliver();
  EXPECT_TRUE(shown());
  events();

  // moving in the open list, then Escape: restored, no 6
  list_key("ArrowDown");
  EXPECT_EQ(caption(), "'Beta'");
  EXPECT_EQ(events(), "12 a a 0, 12 b b 1, 12 ? b 1, post 29 b b 0, post 29 D b 0");
  EXPECT_TRUE(key("Escape"));
  EXPECT_EQ(caption(), "'Alpha'");
  EXPECT_TRUE(el("a")->has_state(ui_state(STATE_CHECKED)));
  EXPECT_EQ(events().find("post 6"), std::string::npos);

  // Enter keeps the choice: the dismissal posts 6 from the chosen option
  advance(500);
  EXPECT_TRUE(key("ArrowDown", KEY_STATE_ALT));  // Alt+Down opens
  mark_shown();
  EXPECT_TRUE(shown());
  list_key("ArrowDown");
  list_key("ArrowDown");
  events();
  EXPECT_TRUE(key("Enter"));
  EXPECT_FALSE(shown());
  EXPECT_EQ(caption(), "'Gamma'");
  EXPECT_EQ(events(), "post 6 D c 0");

  // closed: ArrowDown moves the selection and posts 6 and 29 at once
  EXPECT_TRUE(key("ArrowUp"));
  EXPECT_FALSE(shown());
  EXPECT_EQ(caption(), "'Beta'");
  EXPECT_EQ(events(), "12 c c 0, 12 b b 1, 12 ? b 1, post 29 b b 0, post 6 D b 1, post 29 D b 0");
}

// The rest of the ways in and out, each from a fresh page.
TEST_F(DropDown, MoreWaysInAndOut) {
  const std::string single = std::string("<select id=D>") + abc + "</select>";
  struct row {
    const char* why;
    std::function<void(DropDown&)> act;
    bool shown;
    const char* focus;
    const char* events;
  } rows[] = {
      {"a sinking Tab closes and lets the Tab go on",
       [](DropDown& t) {
         event_key k(t.el("D"), SINKING, uint32_t(key_code_by_name(tool::make_slice("Tab"))), 0);
         k.key_state = 0;
         EXPECT_FALSE(t.dd->on_key(*t.v, t.el("D"), k));
         t.dismissed();
       },
       false, "D", ""},
      {"showPopup(false) closes without moving the focus",
       [](DropDown& t) {
         t.v->focus = t.list();
         tool::value arg(false), r;
         EXPECT_TRUE(t.dd->call_method(*t.v, t.el("D"), "showPopup", &arg, 1, r));
         t.dismissed();
       },
       false, "?", ""},
      {"a press outside the list closes and is handled there",
       [](DropDown& t) {
         event_mouse m(t.dd->_button, SINKING | 4, pointi(1, 1), 1, 0, 0);
         EXPECT_TRUE(t.dd->on_mouse(*t.v, t.el("D"), m));
         t.dismissed();
       },
       false, "D", ""},
      {"a press inside the list goes on to the list",
       [](DropDown& t) {
         event_mouse m(t.el("b"), SINKING | 4, pointi(1, 1), 1, 0, 0);
         EXPECT_FALSE(t.dd->on_mouse(*t.v, t.el("D"), m));
       },
       true, "?", ""},
      {"Escape after a script took the opening option out keeps the list's choice",
       [](DropDown& t) {
         t.list_key("ArrowDown");
         t.events();
         t.el("a")->parent_element()->remove_child(t.el("a"), true, t.v);
         EXPECT_TRUE(t.key("Escape"));
       },
       false, "D", ""},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(page(single)) << r.why;
    advance(1000);
    dd->show_popup(*v, el("D"), true);
    mark_shown();
    events();
    r.act(*this);
    EXPECT_EQ(shown(), r.shown) << r.why;
    EXPECT_EQ(id_of(v->focus), r.focus) << r.why;
    EXPECT_EQ(events(), r.events) << r.why;
  }
}

TEST_F(DropDown, MultipleStaysOpenAndCounts) {
  ASSERT_TRUE(
      page("<select id=D multiple><option id=a>A</option><option id=b>B</option><option id=c>C</option>"
           "<option id=d>D</option><option id=e>E</option></select>"));
  auto* multi = dynamic_cast<behavior::dd_multi_select_ctl*>(dd);
  ASSERT_TRUE(multi);
  EXPECT_EQ(utf8_of(multi->_counter->get_text()), " ");
  advance(1000);
  dd->show_popup(*v, el("D"), true);
  mark_shown();
  // a release on an option leaves the popup open
  v->pressed_element = el("b");
  event_mouse up(el("b"), 3, pointi(1, 1), 0, 0, 0);
  EXPECT_TRUE(dd->on_mouse(*v, el("D"), up));
  EXPECT_TRUE(shown());
  // four checked options: the first in the caption, +3 beside it
  EXPECT_TRUE(dd->set_value(*v, el("D"), tool::value::make_array(tool::slice<tool::value>())));
  tool::value four = tool::value::make_array(0);
  for (const char16_t* t : {u"E", u"B", u"C", u"D"}) four.push(tool::value(tool::ustring(t)));
  EXPECT_TRUE(dd->set_value(*v, el("D"), four));
  EXPECT_EQ(caption(), "'B'");
  EXPECT_EQ(utf8_of(multi->_counter->get_text()), "+3");
  EXPECT_EQ(value(), "['B','C','D','E']");
  EXPECT_FALSE(el("b")->has_state(ui_state(STATE_CURRENT)) && !el("b")->has_state(ui_state(STATE_CHECKED)));
  // a press on the counter opens as the caption does
  EXPECT_TRUE(dd->is_toggle_target(*v, el("D"), multi->_counter));
}

TEST_F(DropDown, AnEditableCommitComesFromTheCaption) {
  ASSERT_TRUE(
      page("<widget id=D type=dropdown><caption style='behavior: edit; white-space: pre'></caption>"
           "<b role=dropdown></b><popup class=list>" +
           std::string(abc) + "</popup></widget>"));
  v->set_element_value(dd->_caption, tool::value(tool::ustring(u"Gamma")), 0);
  event_behavior change(dd->_caption, dd->_caption, SINKING | html::EVENT_CHANGE, 0);
  EXPECT_TRUE(dd->on_behavior_event(*v, el("D"), change));
  EXPECT_EQ(events(), "post 29 c c 0, post 6 D ? 0");        // the list's own change, then the commit
  EXPECT_TRUE(el("c")->has_state(ui_state(STATE_CHECKED)));  // the text became the list's value
}

}  // namespace
