// The masked edit in the headless view: text templates and array masks,
// the group kinds (typing, erasing, leaving, normalising, validity,
// stepping), editing by keys, the mouse and focus with its events, the
// commands and clipboard, and the script interface "masked".
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/html/events/html_clipboard_access.h"
#include "tests/support/date_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using behavior::masked_edit_ctl;
using dravin_test::DateFixture;
using dravin_test::printed;
using dravin_test::utf8_of;

dv_value* as_dv(tool::value& v) { return reinterpret_cast<dv_value*>(&v); }

tool::value group_desc(const char* type, int width, tool::value lo = tool::value(), tool::value hi = tool::value(),
                       bool leading_zero = false) {
  tool::value m = tool::value::make_map();
  m.set_item(tool::value("type"), tool::value(type));
  m.set_item(tool::value("width"), tool::value(width));
  if (lo.is_defined()) m.set_item(tool::value("min"), lo);
  if (hi.is_defined()) m.set_item(tool::value("max"), hi);
  if (leading_zero) m.set_item(tool::value("leading-zero"), tool::value(true));
  return m;
}

tool::value strings(std::initializer_list<const char*> items) {
  tool::value a = tool::value::make_array(0);
  for (const char* s : items) a.push(tool::value(s));
  return a;
}

class Masked : public DateFixture {
 public:
  masked_edit_ctl* make_masked(const std::string& attrs) {
    make("<div id=m style='behavior: masked-edit' " + attrs + "></div><button id=next>n</button>");
    m = el("m");
    me = ctl_of<masked_edit_ctl>("m");
    EXPECT_TRUE(me);
    events();
    return me;
  }
  // Applies an array mask made of the items.
  void mask(std::initializer_list<tool::value> items) {
    tool::value a = tool::value::make_array(0);
    for (const tool::value& i : items) a.push(i);
    ASSERT_TRUE(me->apply_mask(*v, m, a));
    events();
  }
  std::string shown() { return text_of(m); }
  std::string value() {
    tool::value out;
    me->get_value(*v, m, out);
    return printed(out);
  }
  bool key(const char* name, uint32_t keys = 0) { return key_on(m, me, name, keys); }
  bool type(const char* text) {
    bool all = true;
    for (const char* c = text; *c; ++c) all = chr_on(m, me, char16_t(*c)) && all;
    return all;
  }
  masked_edit_ctl::group& g(int i) { return me->groups[i]; }
  std::string gtext(int i) { return utf8_of(g(i).text()); }

  element* m = nullptr;
  masked_edit_ctl* me = nullptr;
};

TEST_F(Masked, TextTemplates) {
  struct row {
    const char* attrs;
    const char* value;
    const char* groups;  // type:width of each group
    const char* shown;
    const char* result;
  } rows[] = {
      {"mask='##/##/####'", "12.05.2024", "3:2 3:2 3:4", "12/05/2024", "'12/05/2024'"},
      {"mask='##/##/####'", "1", "3:2 3:2 3:4", "1 /  /    ", "undefined"},
      {"mask='##/##/####' placeholder='_x'", "1", "3:2 3:2 3:4", "1_/__/____", "undefined"},
      {"mask='##/##/####' placeholder=''", "1", "3:2 3:2 3:4", "1 /  /    ", "undefined"},
      {"mask='##00'", "1234", "3:2 4:2", "1234", "'1234'"},
      {"mask='@@-__'", "ab-12", "2:2 1:2", "ab-12", "'ab-12'"},
      {"mask='@@-__'", "1b2c", "2:2 1:2", " b-2c", "' b-2c'"},  // a letter group refuses the digit
      {"mask='(###) ###'", "5551234", "3:3 3:3", "(555) 123", "'(555) 123'"},
      {"", "12", "", "", "undefined"},  // no mask: no template, no groups
  };
  for (const row& r : rows) {
    make_masked(std::string(r.attrs) + " value='" + r.value + "'");
    std::string groups;
    for (int i = 0; i < me->groups.size(); ++i)
      groups += (i ? " " : "") + std::to_string(g(i).type) + ":" + std::to_string(g(i).width);
    EXPECT_EQ(groups, r.groups) << r.attrs;
    EXPECT_EQ(shown(), r.shown) << r.attrs;
    EXPECT_EQ(value(), r.result) << r.attrs;
    EXPECT_EQ(me->current, -1) << r.attrs;
  }
  // Only the SPANs are element children: literals are text nodes.
  make_masked("mask='##/##' value=1234");
  EXPECT_EQ(m->element_count(), 2);
  EXPECT_EQ(m->children.size(), 3);
  int width = 0;
  EXPECT_TRUE(me->get_intrinsic_width(*v, m, width));
  EXPECT_EQ(width, 100);
}

TEST_F(Masked, ArrayMasks) {
  make_masked("");
  tool::value month = group_desc("integer", 2, tool::value(1), tool::value(12), true);
  month.set_item(tool::value("class"), tool::value("month"));
  mask({month, tool::value("/"), strings({"AM", "PM"})});
  ASSERT_EQ(me->groups.size(), 2);
  EXPECT_EQ(g(0).type, int(masked_edit_ctl::G_LEADING_ZERO));
  EXPECT_EQ(g(1).type, int(masked_edit_ctl::G_ENUM));
  EXPECT_EQ(g(1).width, 2);
  EXPECT_EQ(utf8_of(g(0).span.ptr()->attributes.get(symbol_v(ATTR_CLASS))), "month");
  EXPECT_EQ(m->children.size(), 3);  // SPAN, "/", SPAN
  EXPECT_EQ(utf8_of(me->mask_text), "00/__");
  EXPECT_EQ(value(), "[undefined,undefined]");
  EXPECT_TRUE(me->set_value(*v, m, strings({"7", "PM"})));
  EXPECT_EQ(value(), "[7,'PM']");
  EXPECT_EQ(shown(), "07/PM");

  // Enumerations: as wide as the longest item; items missing.
  tool::value e = tool::value::make_map();
  e.set_item(tool::value("type"), tool::value("enum"));
  e.set_item(tool::value("items"), strings({"Jan", "May", "June"}));
  tool::value none = tool::value::make_map();
  none.set_item(tool::value("type"), tool::value("enum"));
  mask({e, tool::value(" "), none});
  EXPECT_EQ(g(0).width, 4);
  ASSERT_EQ(g(1).items.size(), 1);
  EXPECT_EQ(utf8_of(g(1).items[0]), "{no items!}");
  EXPECT_TRUE(g(0).set_value(*v, m, tool::value("Jan")));
  EXPECT_EQ(gtext(0), "Jan ");
  EXPECT_TRUE(g(0).is_valid());
  EXPECT_TRUE(g(0).set_value(*v, m, tool::value("May")));
  EXPECT_TRUE(g(0).step(*v, m, 1));
  EXPECT_EQ(gtext(0), "June");
  // An unknown type is a text group, with a diagnostic.
  {
    dravin_test::diagnostics diag;
    mask({group_desc("date", 3)});
    EXPECT_EQ(g(0).type, int(masked_edit_ctl::G_TEXT));
    EXPECT_NE(diag.text().find("masked-edit: group type \"date\" is not integer, enum or text; read as text"),
              std::string::npos)
        << diag.text();
  }
  // Widths a script cannot blow up: 1..100.
  mask({group_desc("integer", 1000000), group_desc("text", -5), group_desc("integer", 19)});
  EXPECT_EQ(g(0).width, 100);
  EXPECT_EQ(g(1).width, 1);
  EXPECT_EQ(utf8_of(me->mask_text).size(), 120u);
  EXPECT_EQ(g(0).high(), INT64_MAX);  // 10^100 - 1, saturated
  EXPECT_EQ(g(2).high(), INT64_MAX);  // 10^19 - 1 passes 64 bits too
  EXPECT_TRUE(g(0).step(*v, m, 2));
  EXPECT_EQ(utf8_of(tool::ustring(tool::trim(g(0).text().chars()))), "9223372036854775807");
  EXPECT_TRUE(g(0).step(*v, m, 1));  // wraps to the low end
  EXPECT_EQ(utf8_of(tool::ustring(tool::trim(g(0).text().chars()))), "0");
  // Limits past what the width shows are held to it: a three-wide group
  // steps within -99..999 and never shows more than three characters.
  mask({group_desc("integer", 3, tool::value(1e300), tool::value(-1e300)), tool::value("/"),
        group_desc("integer", 3, tool::value(-100000), tool::value(100000))});
  EXPECT_EQ(g(0).low(), 999);
  EXPECT_EQ(g(0).high(), 999);
  EXPECT_EQ(g(1).low(), -99);
  EXPECT_EQ(g(1).high(), 999);
  for (int delta : {2, 1, -2, -1}) {
    EXPECT_TRUE(g(1).step(*v, m, delta));
    EXPECT_LE(gtext(1).size(), 3u) << delta;
  }
  EXPECT_TRUE(g(0).step(*v, m, 1));
  EXPECT_EQ(shown().size(), 7u) << shown();
}

TEST_F(Masked, GroupOperationsByKind) {
  make_masked("");
  mask({group_desc("integer", 2, tool::value(), tool::value(12)), group_desc("integer", 2),
        group_desc("integer", 2, tool::value(1), tool::value(31), true), group_desc("text", 3),
        group_desc("integer", 2, tool::value(5), tool::value(5))});
  struct row {
    int group;
    const char* op;  // characters to type, "<" erase, "+"/"-" step, "L" leave, "N" normalise
    const char* text;
    bool valid;
  } rows[] = {
      {0, "9", " 9", true},  {0, "9", "12", true},  // 99 is above 12
      {0, "3", " 3", true},                         // a full group starts over
      {0, "<", "  ", false}, {1, "99+", " 0", true}, {1, "-", "99", true},  {1, "<", " 9", true},
      {2, "4", " 4", true},  {2, "L", "04", true},   {2, "<", "00", false},  // 0 is below 1
      {2, "N", "01", true},  {3, "ab", "ab ", true}, {3, "c", "abc", true}, {3, "d", "d  ", true},
      {3, "<", "   ", true}, {4, "5", " 5", false},  // lo equal to hi: nothing is valid
  };
  for (const row& r : rows) {
    for (const char* c = r.op; *c; ++c) {
      switch (*c) {
        case '<': g(r.group).erase_last(*v, m); break;
        case '+': g(r.group).step(*v, m, 1); break;
        case '-': g(r.group).step(*v, m, -1); break;
        case 'L': g(r.group).leave(*v, m, u' '); break;
        case 'N': g(r.group).normalize(*v, m); break;
        default: EXPECT_TRUE(g(r.group).input(*v, m, char16_t(*c)));
      }
    }
    EXPECT_EQ(gtext(r.group), r.text) << r.group << " " << r.op;
    EXPECT_EQ(g(r.group).is_valid(), r.valid) << r.group << " " << r.op;
  }
  EXPECT_FALSE(g(0).accepts(u'a'));
  EXPECT_TRUE(g(3).accepts(u'\u00e9'));  // letters beyond ASCII
  EXPECT_TRUE(g(1).step(*v, m, 2));
  EXPECT_EQ(gtext(1), "99");
  EXPECT_TRUE(g(1).step(*v, m, -2));
  EXPECT_EQ(gtext(1), " 0");
  EXPECT_FALSE(g(3).step(*v, m, 1));  // text does not step
  // Leaving an empty group shows placeholders and marks it invalid.
  g(0).set_text(*v, m, tool::slice<char16_t>());
  g(0).leave(*v, m, u'_');
  EXPECT_EQ(gtext(0), "__");
  EXPECT_TRUE(g(0).span.ptr()->has_state(STATE_INVALID));
}

TEST_F(Masked, FiltersAndEnumTyping) {
  make_masked("");
  tool::value hex = group_desc("text", 4);
  hex.set_item(tool::value("filter"), tool::value("0~9a~f\\~"));
  tool::value no_vowels = group_desc("text", 2);
  no_vowels.set_item(tool::value("filter"), tool::value("^aeiou"));
  tool::value e = tool::value::make_map();
  e.set_item(tool::value("type"), tool::value("enum"));
  e.set_item(tool::value("items"), strings({"Mon", "Tue", "Thu"}));
  mask({hex, no_vowels, e});
  EXPECT_TRUE(g(0).accepts(u'7'));
  EXPECT_TRUE(g(0).accepts(u'c'));
  EXPECT_FALSE(g(0).accepts(u'g'));
  EXPECT_FALSE(g(0).accepts(u'~'));  // listed, but a text group takes letters and digits only
  EXPECT_FALSE(g(1).accepts(u'a'));
  EXPECT_TRUE(g(1).accepts(u'b'));
  EXPECT_TRUE(g(2).input(*v, m, u't'));
  EXPECT_EQ(gtext(2), "Tue");
  EXPECT_TRUE(g(2).input(*v, m, u'T'));  // the next item with that letter
  EXPECT_EQ(gtext(2), "Thu");
  EXPECT_TRUE(g(2).input(*v, m, u' '));  // the next item
  EXPECT_EQ(gtext(2), "Mon");
  EXPECT_FALSE(g(2).input(*v, m, u'x'));
  EXPECT_TRUE(g(2).step(*v, m, -1));
  EXPECT_EQ(gtext(2), "Thu");
  EXPECT_TRUE(g(2).step(*v, m, -2));
  EXPECT_EQ(gtext(2), "Mon");
}

TEST_F(Masked, KeysMoveBetweenGroups) {
  make_masked("mask='##/##/####' value=01022024");
  struct row {
    const char* key;
    bool handled;
    int current;
  } rows[] = {
      {"ArrowRight", true, 0}, {"ArrowLeft", false, 0},  {"ArrowRight", true, 1},
      {"ArrowRight", true, 2}, {"ArrowRight", false, 2},
  };
  for (const row& r : rows) {
    EXPECT_EQ(key(r.key), r.handled) << r.key;
    EXPECT_EQ(me->current, r.current) << r.key;
  }
  EXPECT_EQ(events(), "post 149 m m 0, post 149 m m 1, post 149 m m 2");
  me->select_group(*v, m, -1);
  EXPECT_TRUE(key("ArrowLeft"));  // the whole field: Left goes to the last group
  EXPECT_EQ(me->current, 2);
  EXPECT_TRUE(key("KeyA", KEY_STATE_CONTROL));
  EXPECT_EQ(me->current, -1);
  EXPECT_FALSE(key("ArrowRight", KEY_STATE_ALT));
}

TEST_F(Masked, TypingFillsGroupsAndMovesOn) {
  make_masked("mask='##/##' value=''");
  v->focus = m;
  v->focus_element = m;  // where focus navigation starts
  EXPECT_TRUE(type("1"));
  EXPECT_EQ(me->current, 0);
  EXPECT_TRUE(type("2"));
  EXPECT_EQ(me->current, 1);                                                            // a full group moves on
  EXPECT_EQ(events(), "3 m m 0, 3 m m 0, post 4 m m 0, post 149 m m 1, post 4 m m 0");  // "changing" first
  EXPECT_FALSE(chr_on(m, me, u'x'));                                                    // refused: one beep
  EXPECT_EQ(v->beeps.size(), 1u);
  EXPECT_TRUE(type("34"));
  EXPECT_EQ(shown(), "12/34");
  EXPECT_EQ(value(), "'12/34'");
  // The last group full: the focus moves on to the next element.
  EXPECT_EQ(v->focus, el("next"));
  EXPECT_FALSE(chr_on(m, me, u'5', KEY_STATE_ALT));
  EXPECT_FALSE(chr_on(m, me, u'\t'));
}

TEST_F(Masked, BackspaceDeleteAndSteps) {
  make_masked("mask='##/##' value=1234");
  me->select_group(*v, m, 1);
  events();
  EXPECT_TRUE(key("Backspace"));
  EXPECT_EQ(gtext(1), " 3");
  EXPECT_TRUE(key("Backspace"));
  EXPECT_EQ(me->current, 0);  // empty: back to the previous group
  EXPECT_EQ(events(), "post 4 m m 2, post 4 m m 2, post 149 m m 0");
  EXPECT_TRUE(key("Delete"));
  EXPECT_EQ(shown(), "  /  ");
  EXPECT_EQ(events(), "post 4 m m 3");
  me->set_value(*v, m, tool::value("1234"));
  EXPECT_TRUE(key("ArrowUp"));
  EXPECT_EQ(gtext(0), "13");
  EXPECT_TRUE(key("End"));
  EXPECT_EQ(gtext(0), "99");
  EXPECT_EQ(events(), "20 m m 65536, 20 m m 131072, post 4 m m 0, post 4 m m 0");
  // A handler that answers the step request supplies the value.
  struct answering : ctl {
    bool on_behavior_event(view&, element*, event_behavior& evt) override {
      if (evt.cmd() != EVENT_STEP_REQUEST) return false;
      seen = evt.data;
      evt.data = tool::value("5566");
      return true;
    }
    tool::value seen;
  };
  tool::handle<answering> a = new answering;
  doc->append_behavior(v, a);
  EXPECT_TRUE(key("ArrowDown"));
  EXPECT_EQ(printed(a->seen), "'99/34'");
  EXPECT_EQ(shown(), "55/66");
  EXPECT_EQ(me->current, 0);  // the current group stays
}

TEST_F(Masked, ChangingMayReplaceTypedCharacters) {
  make_masked("mask='##/##' value=''");
  struct replacing : ctl {
    bool on_behavior_event(view&, element*, event_behavior& evt) override {
      if (evt.cmd() != EVENT_EDIT_CHANGING) return false;
      seen += dravin_test::utf8_of(evt.data.to_string()) + ";";
      evt.data = tool::value("987");
      return true;
    }
    std::string seen;
  };
  tool::handle<replacing> r = new replacing;
  doc->append_behavior(v, r);
  EXPECT_TRUE(type("1"));
  EXPECT_EQ(r->seen, "1;");
  // All three go to the group that was current, moving on each time it
  // is full.
  EXPECT_EQ(gtext(0), " 7");
  EXPECT_EQ(me->current, 1);
}

TEST_F(Masked, MouseAndFocus) {
  make_masked("mask='##/##/####' value=01022024");
  element* second = m->child_element(1);
  EXPECT_TRUE(mouse_on(m, me, 4, second));
  EXPECT_EQ(me->current, 1);
  EXPECT_EQ(v->focus, m);
  EXPECT_TRUE(mouse_on(m, me, 5, second));
  EXPECT_EQ(me->current, -1);
  EXPECT_TRUE(mouse_on(m, me, 6, second, -1));  // the wheel steps group 0 down
  EXPECT_EQ(gtext(0), " 0");
  EXPECT_FALSE(mouse_on(m, me, 6, second, 0));
  events();
  event_focus in(m, nullptr, 1, FOCUS_BY_KEY_FORWARD, false);
  EXPECT_TRUE(me->on_focus(*v, m, in));
  EXPECT_EQ(me->current, 0);
  event_focus out(m, nullptr, 0, FOCUS_BY_KEY_FORWARD, false);
  EXPECT_TRUE(me->on_focus(*v, m, out));
  EXPECT_EQ(me->current, -1);
  EXPECT_EQ(gtext(0), " 0");  // left and checked
}

TEST_F(Masked, CommandsAndClipboard) {
  make_masked("mask='##-##' value=1234");
  struct q {
    const char16_t* command;
    bool readonly;
    int answer;
  } rows[] = {{u"edit:copy", false, 0}, {u"edit:cut", false, 0}, {u"edit:undo", false, 2}, {u"edit:paste", true, 2}};
  for (const q& r : rows) {
    if (r.readonly) m->attributes.set(symbol_v(ATTR_READONLY), tool::ustring());
    m->state.remove(STATE_READ_ONLY);
    if (r.readonly) m->state |= STATE_READ_ONLY;
    event_command cmd(m, m);
    cmd.code_word = 0;
    cmd.command = tool::ustring(r.command);
    EXPECT_TRUE(me->on_command(*v, m, cmd));
    EXPECT_EQ(cmd.value.get_int(-1), r.answer) << utf8_of(tool::ustring(r.command));
  }
  tool::value result;
  const tool::value no(false);
  EXPECT_TRUE(me->call_method(*v, m, "copy", &no, 1, result));
  EXPECT_EQ(printed(result), "true");
  EXPECT_TRUE(me->call_method(*v, m, "paste", &no, 1, result));
  EXPECT_EQ(printed(result), "false");  // read-only now
  EXPECT_FALSE(me->paste(*v, m));
  m->state.remove(STATE_READ_ONLY);
  m->attributes.remove(symbol_v(ATTR_READONLY));
  if (clipboard::put_text(tool::make_slice(u"x")) && (clipboard::available_formats() & clipboard::FORMAT_TEXT)) {
    EXPECT_TRUE(me->copy(*v, m));
    tool::ustring text;
    EXPECT_TRUE(clipboard::get_text(text));
    EXPECT_EQ(utf8_of(text), "12-34");
    clipboard::put_text(tool::make_slice(u"9.8.7.6"));
    events();
    EXPECT_TRUE(me->paste(*v, m));
    EXPECT_EQ(shown(), "98-76");
    EXPECT_EQ(events(), "3 m m 1, post 4 m m 1");
    EXPECT_TRUE(me->cut(*v, m));
    EXPECT_EQ(shown(), "  -  ");
    EXPECT_EQ(events(), "");  // cutting posts no "input"
    // one unit past the editors' bound: refused whole, and the page hears it
    const std::u16string many(behavior::max_paste_units + 1, u'5');
    clipboard::put_text(tool::slice<char16_t>(many.data(), uint32_t(many.size())));
    EXPECT_FALSE(me->paste(*v, m));
    EXPECT_EQ(shown(), "  -  ");
    EXPECT_EQ(events(), "post 147 m m 0");
  }
}

TEST_F(Masked, ScriptInterface) {
  make_masked("");
  const dravin::om::passport* pp = me->asset_get_passport();
  ASSERT_EQ(pp->name, dravin::om::atom_of("masked"));
  ASSERT_EQ(pp->n_methods, 5u);
  ASSERT_EQ(pp->n_properties, 4u);
  vom_asset_t* a = ctl::get_asset(me);
  tool::value out;
  EXPECT_TRUE(pp->properties[0].u.accessor.getter(a, as_dv(out)));
  EXPECT_EQ(printed(out), "0");  // groupsCount without a mask
  EXPECT_TRUE(pp->properties[1].u.accessor.getter(a, as_dv(out)));
  EXPECT_EQ(printed(out), "-1");
  tool::value arr = tool::value::make_array(0);
  arr.push(group_desc("integer", 2));
  arr.push(tool::value(":"));
  arr.push(group_desc("integer", 2));
  EXPECT_TRUE(pp->properties[2].u.accessor.setter(a, as_dv(arr)));
  EXPECT_TRUE(pp->properties[2].u.accessor.getter(a, as_dv(out)));
  EXPECT_TRUE(out.is_array());
  tool::value short_one = tool::value::make_array(0);
  short_one.push(tool::value(1));
  EXPECT_FALSE(pp->properties[3].u.accessor.setter(a, as_dv(short_one)));  // one item short
  tool::value pair = tool::value::make_array(0);
  pair.push(tool::value(3));
  pair.push(tool::value(45));
  EXPECT_TRUE(pp->properties[3].u.accessor.setter(a, as_dv(pair)));
  EXPECT_EQ(shown(), " 3:45");
  tool::value none;
  EXPECT_TRUE(pp->methods[3].func(a, 0, nullptr, as_dv(out)));
  EXPECT_EQ(printed(out), "undefined");  // getGroupValue of the whole field
  tool::value one(1);
  EXPECT_TRUE(pp->methods[3].func(a, 1, as_dv(one), as_dv(out)));
  EXPECT_EQ(printed(out), "45");
  EXPECT_TRUE(pp->methods[4].func(a, 1, as_dv(one), as_dv(out)));
  EXPECT_EQ(printed(out), "'#'");
  tool::value nine(9);
  EXPECT_TRUE(pp->methods[1].func(a, 1, as_dv(nine), as_dv(out)));  // selectGroup beyond the last
  EXPECT_EQ(me->current, 9);
  EXPECT_EQ(events(), "post 149 m m 9");
  EXPECT_FALSE(chr_on(m, me, u'1'));  // no group to edit

  // A template control's script value is the array of its groups.
  make_masked("mask='@@##' value=ab12");
  a = ctl::get_asset(me);
  EXPECT_TRUE(pp->properties[3].u.accessor.getter(a, as_dv(out)));
  EXPECT_EQ(printed(out), "['ab',12]");
  EXPECT_EQ(value(), "'ab12'");
  tool::value z(0);
  EXPECT_TRUE(pp->methods[4].func(a, 1, as_dv(z), as_dv(out)));
  EXPECT_EQ(printed(out), "'@'");
}

TEST_F(Masked, AStringMaskRebuildsTheGroups) {
  make_masked("mask='##-##' value=1234");
  tool::value result;
  const tool::value text("###.#");
  EXPECT_TRUE(me->call_method(*v, m, "mask", &text, 1, result));
  // Template and groups agree again: the old text is distributed anew.
  ASSERT_EQ(me->groups.size(), 2);
  EXPECT_EQ(g(0).width, 3);
  EXPECT_EQ(g(1).width, 1);
  EXPECT_EQ(shown(), "123.4");
  EXPECT_TRUE(me->call_method(*v, m, "mask", nullptr, 0, result));
  EXPECT_TRUE(result.is_undefined());  // no array mask was given
}

}  // namespace
