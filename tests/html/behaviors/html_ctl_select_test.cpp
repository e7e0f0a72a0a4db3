// The list behaviors "select", "select-multiple" and "select-checkmarks" in
// the headless view: markup, keys and clicks against the current option,
// the checked marks, the value and the events the list sends and posts
// (6 "input", 12 list change, 29 current-state change).
#include "engine/html/behaviors/lists/html_ctl_select.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/list_fixture.h"
#include "tests/support/test_behaviors.h"

namespace {

using namespace html;
using behavior::select_ctl;
using dravin_test::ListFixture;
using dravin_test::printed;

// Options 20 pixels high, the list as tall as the page unless told.
const std::string select_sheet = "<style>option { display: block; height: 20px; margin: 0; padding: 0 }</style>";

std::string list_of(const char* behavior, const char* options, const char* extra = "", const char* style = "") {
  return select_sheet + "<div id=L style='behavior: " + behavior + "; " + style + "' " + extra + ">" + options +
         "</div>";
}

tool::value array_of(std::initializer_list<const char16_t*> items) {
  tool::value a = tool::value::make_array(0);
  for (const char16_t* i : items) a.push(tool::value(tool::ustring(i)));
  return a;
}

const char* abc = "<option id=a>Alpha</option><option id=b>Beta</option><option id=c>Gamma</option>";

class Select : public ListFixture {};

// Keys in a vertical single list: what becomes current and selected, and
// what is reported.
TEST_F(Select, KeysMoveTheSelection) {
  struct row {
    const char* why;
    const char* options;
    std::function<void(Select&)> before;
    const char* key;
    bool handled;
    const char* marks;
    const char* events;
  } rows[] = {
      {"Down without a current option goes to the first", abc, nullptr, "ArrowDown", true, "a=cx",
       "12 a a 1, 12 L a 1, post 6 a a 1"},
      {"Up without a current option goes to the last", abc, nullptr, "ArrowUp", true, "c=cx",
       "12 c c 1, 12 L c 1, post 6 c c 1"},
      {"Down moves on, the old option reports its loss", abc, [](Select& t) { t.key("ArrowDown"); }, "ArrowDown", true,
       "b=cx", "12 a a 0, 12 b b 1, 12 L b 1, post 6 b b 1"},
      {"Down on the last option does not wrap", abc, [](Select& t) { t.key("End"); }, "ArrowDown", false, "c=cx", ""},
      {"Up on the first option does not wrap", abc, [](Select& t) { t.key("Home"); }, "ArrowUp", false, "a=cx", ""},
      {"Right in a vertical list goes to the last option", abc, [](Select& t) { t.key("Home"); }, "ArrowRight", true,
       "c=cx", "12 a a 0, 12 c c 1, 12 L c 1, post 6 c c 1"},
      {"Left in a vertical list goes to the first option", abc, [](Select& t) { t.key("End"); }, "ArrowLeft", true,
       "a=cx", "12 c c 0, 12 a a 1, 12 L a 1, post 6 a a 1"},
      {"a disabled option is stepped over",
       "<option id=a>A</option><option id=b disabled>B</option><option id=c>C</option>",
       [](Select& t) { t.key("Home"); }, "ArrowDown", true, "c=cx", "12 a a 0, 12 c c 1, 12 L c 1, post 6 c c 1"},
      {"a hidden option is stepped over",
       "<option id=a>A</option><option id=b style='display:none'>B</option><option id=c>C</option>",
       [](Select& t) { t.key("Home"); }, "ArrowDown", true, "c=cx", "12 a a 0, 12 c c 1, 12 L c 1, post 6 c c 1"},
      {"options inside a group element count, the group does not",
       "<option id=a>A</option><div id=g><option id=b>B</option></div>", [](Select& t) { t.key("Home"); }, "ArrowDown",
       true, "b=cx", "12 a a 0, 12 b b 1, 12 L b 1, post 6 b b 1"},
      {"a key-up is not handled", abc, nullptr, nullptr, false, "", ""},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(make(list_of("select", r.options))) << r.why;
    if (r.before) r.before(*this);
    events();
    bool handled = false;
    if (r.key) {
      handled = key(r.key);
    } else {
      event_key up(list, 1, uint32_t(key_code_by_name(tool::make_slice("ArrowDown"))), 0);
      handled = sel->on_key(*v, list, up);
    }
    EXPECT_EQ(handled, r.handled) << r.why;
    EXPECT_EQ(marks(), r.marks) << r.why;
    EXPECT_EQ(events(), r.events) << r.why;
  }
}

// The current-state change is posted once per newly current option.
TEST_F(Select, CurrentStateChangeIsPostedWithTheOption) {
  ASSERT_TRUE(make(list_of("select", abc)));
  log_current = true;
  key("ArrowDown");
  EXPECT_EQ(events(), "12 a a 1, 12 L a 1, post 29 a a 0, post 6 a a 1");
  // the option already current and selected: nothing at all
  sel->set_current(*v, list, el("a"), 0, true);
  EXPECT_EQ(events(), "");
}

// A 60-pixel list shows three of eight options. Where its content does
// not scroll, Page Down goes to the last fully visible option, and from
// there by about one list height.
TEST_F(Select, PageDownGoesToTheLastVisibleThenByAListHeight) {
  std::string opts;
  for (char c = 'a'; c <= 'h'; ++c) opts += std::string("<option id=") + c + ">" + c + "</option>";
  ASSERT_TRUE(make(list_of("select", opts.c_str(), "", "height: 60px; overflow: visible")));
  key("Home");
  EXPECT_TRUE(key("PageDown"));
  EXPECT_EQ(current(), "c");
  EXPECT_TRUE(key("PageDown"));
  EXPECT_EQ(current(), "e");
  EXPECT_TRUE(key("PageUp"));  // the mirror image: back by about a list height
  EXPECT_EQ(current(), "c");
  key("End");
  EXPECT_FALSE(key("PageDown"));
  EXPECT_EQ(current(), "h");
}

// A list that scrolls brings the current option to its middle, so the
// next Page Down starts from there.
TEST_F(Select, PageDownInAScrollingList) {
  std::string opts;
  for (char c = 'a'; c <= 'h'; ++c) opts += std::string("<option id=") + c + ">" + c + "</option>";
  ASSERT_TRUE(make(list_of("select", opts.c_str(), "", "height: 60px; overflow: hidden")));
  key("Home");
  EXPECT_TRUE(key("PageDown"));
  EXPECT_EQ(current(), "c");
  EXPECT_EQ(list->scroll_pos().y, 20);
  EXPECT_TRUE(key("PageDown"));
  EXPECT_EQ(current(), "d");
}

TEST_F(Select, PageDownInAListShowingEverythingGoesToTheLast) {
  ASSERT_TRUE(make(list_of("select", abc)));
  key("Home");
  EXPECT_TRUE(key("PageDown"));
  EXPECT_EQ(current(), "c");
  EXPECT_FALSE(key("PageDown"));
  EXPECT_TRUE(key("PageUp"));
  EXPECT_EQ(current(), "a");
}

// Six options of 100 pixels in a 300-pixel horizontal-wrap list: two rows
// of three; Up and Down move by rows, Left and Right by options.
TEST_F(Select, GridMovesInAHorizontalWrapList) {
  std::string opts;
  for (char c = 'a'; c <= 'f'; ++c)
    opts += std::string("<option id=") + c + " style='display:block;width:100px;height:20px'>" + c + "</option>";
  ASSERT_TRUE(make(select_sheet + "<div id=L style='behavior: select; flow: horizontal-wrap; width: 300px'>" + opts +
                   "</div>"));
  ASSERT_TRUE(list->is_horizontal_flow());
  sel->set_current(*v, list, el("e"), 0, true);
  struct step {
    const char* key;
    const char* current;
  } steps[] = {{"ArrowUp", "b"},   {"ArrowDown", "e"}, {"ArrowRight", "f"}, {"ArrowLeft", "e"},
               {"ArrowLeft", "d"}, {"ArrowUp", "a"},   {"ArrowUp", "a"}};
  for (const step& s : steps) {
    key(s.key);
    EXPECT_EQ(current(), s.current) << s.key;
  }
}

// One letter at a time: repeating it cycles through the options it starts;
// options that keys and clicks refuse are not typed to. Another letter
// typed after a pause starts a new search (without one it would extend
// the prefix).
TEST_F(Select, TypeAheadCyclesAndSkipsRefusedOptions) {
  ASSERT_TRUE(make(list_of("select",
                           "<option id=a1>apple</option><option id=x>banana</option>"
                           "<option id=a2>Avocado</option><option id=a0 disabled>almond</option>"
                           "<option id=ah style='display:none'>anise</option><option id=a3>apricot</option>")));
  const char* expected[] = {"a1", "a2", "a3", "a1"};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_TRUE(chr(u'a'));
    EXPECT_EQ(current(), expected[i]);
    EXPECT_EQ(marks(), std::string(expected[i]) + "=cx");
    if (i == 0) EXPECT_EQ(events(), "12 a1 a1 1, 12 L a1 1, post 6 a1 a1 1");
  }
  v->clock->advance(behavior::select_ctl::TYPE_AHEAD_PAUSE_MS + 1);
  EXPECT_TRUE(chr(u'B'));  // Caps Lock capitals match
  EXPECT_EQ(current(), "x");
  v->clock->advance(behavior::select_ctl::TYPE_AHEAD_PAUSE_MS + 1);
  EXPECT_FALSE(chr(u'z'));
  EXPECT_EQ(current(), "x");
  EXPECT_FALSE(chr(u'A', KEY_STATE_SHIFT));
  EXPECT_EQ(current(), "x");
}

TEST_F(Select, MouseDownSelectsAndDragFollows) {
  ASSERT_TRUE(make(list_of("select", abc)));
  EXPECT_TRUE(mouse(4, "a"));
  EXPECT_EQ(marks(), "a=cx");
  EXPECT_EQ(v->focus_requests.size(), 1u);
  EXPECT_EQ(events(), "12 a a 1, 12 L a 0, post 6 a a 0");
  EXPECT_TRUE(mouse(4, "a"));  // pressing the selected option again changes nothing
  EXPECT_EQ(events(), "");
  EXPECT_TRUE(mouse(2, "b"));
  EXPECT_EQ(marks(), "b=cx");
  EXPECT_FALSE(mouse(3, "b"));
  EXPECT_FALSE(mouse(4, "c", 0, nullptr, 2));  // the second button selects nothing
  EXPECT_EQ(marks(), "b=cx");
  events();
  EXPECT_TRUE(mouse(4, "c", 0, "c"));  // a press naming an icon reports reason 3
  EXPECT_EQ(events(), "12 b b 0, 12 c c 1, 12 L c 3, post 6 c c 3");
}

// Ctrl, Shift and Ctrl+Shift clicks.
TEST_F(Select, MultipleSelectionClicks) {
  struct row {
    const char* why;
    std::function<void(Select&)> script;
    const char* marks;
    const char* value;
  } rows[] = {
      {"a plain click selects one and anchors it", [](Select& t) { t.mouse(4, "b"); }, "b=cxa", "['b']"},
      {"Ctrl adds an option and moves the anchor",
       [](Select& t) {
         t.mouse(4, "b");
         t.mouse(4, "d", KEY_STATE_CONTROL);
       },
       "b=xa d=cxa", "['b','d']"},
      {"Ctrl on a checked option unchecks it and anchors it",
       [](Select& t) {
         t.mouse(4, "b");
         t.mouse(4, "d", KEY_STATE_CONTROL);
         t.mouse(4, "b", KEY_STATE_CONTROL);
       },
       "b=ca d=xa", "['d']"},
      {"Shift selects the range from the anchor and drops the rest",
       [](Select& t) {
         t.mouse(4, "a");
         t.mouse(4, "e", KEY_STATE_CONTROL);
         t.mouse(4, "b", KEY_STATE_CONTROL);
         t.mouse(4, "d", KEY_STATE_SHIFT);
       },
       // the range starts at the first anchor in document order
       "a=xa b=xa c=x d=x e=a", "['a','b','c','d']"},
      {"an upward range checks the same options",
       [](Select& t) {
         t.mouse(4, "d");
         t.mouse(4, "b", KEY_STATE_SHIFT);
       },
       "b=x c=x d=xa", "['b','c','d']"},
      {"Ctrl+Shift adds the range to the selection",
       [](Select& t) {
         t.mouse(4, "a");
         t.mouse(4, "c", KEY_STATE_CONTROL);
         t.mouse(4, "e", KEY_STATE_CONTROL | KEY_STATE_SHIFT);
       },
       "a=xa b=x c=cxa d=x e=x", "['a','b','c','d','e']"},
      {"Shift without an anchor makes the option current and unchecked",
       [](Select& t) { t.mouse(4, "c", KEY_STATE_SHIFT); }, "c=c", "undefined"},
  };
  const char* five =
      "<option id=a>a</option><option id=b>b</option><option id=c>c</option><option id=d>d</option>"
      "<option id=e>e</option>";
  for (const row& r : rows) {
    ASSERT_TRUE(make(list_of("select-multiple", five))) << r.why;
    r.script(*this);
    EXPECT_EQ(marks(), r.marks) << r.why;
    EXPECT_EQ(value(), r.value) << r.why;
  }
}

// Space, Ctrl+A and clicks on check marks.
TEST_F(Select, CheckMarks) {
  ASSERT_TRUE(make(list_of("select-checkmarks", abc)));
  EXPECT_TRUE(mouse(4, "b"));  // on the text: current, not checked
  EXPECT_EQ(marks(), "b=c");
  EXPECT_EQ(events(), "5 b b 0");
  EXPECT_TRUE(mouse(4, "b", 0, "b"));  // on its check mark: toggled
  EXPECT_EQ(marks(), "b=cx");
  EXPECT_EQ(events(), "12 b b 1, 12 L b 0, 5 b b 0, post 6 b b 0");
  EXPECT_TRUE(key("Space"));
  EXPECT_EQ(marks(), "b=c");
  EXPECT_EQ(events(), "12 b b 0, 12 L b 1, post 6 b b 1");
  EXPECT_TRUE(key("ArrowDown"));  // moving never checks
  EXPECT_EQ(marks(), "c=c");
  key("Space");
  EXPECT_EQ(value(), "['Gamma']");
  events();
  EXPECT_TRUE(key("KeyA", KEY_STATE_CONTROL));  // the first is unchecked: all checked
  EXPECT_EQ(marks(), "a=x b=x c=cx");
  EXPECT_EQ(events(), "12 a a 1, 12 b b 1");
  EXPECT_TRUE(key("KeyA", KEY_STATE_CONTROL));  // the first is checked: all cleared
  EXPECT_EQ(marks(), "c=c");
  EXPECT_EQ(value(), "undefined");
  // "currentOption" of a check-mark list answers its current option.
  EXPECT_EQ(dravin_test::id_of(sel->get_current_option()), "c");
}

TEST_F(Select, CtrlAUnchecksEvenThoseUncheckedInBetween) {
  ASSERT_TRUE(make(list_of("select-checkmarks", abc)));
  mouse(4, "a", 0, "a");
  EXPECT_TRUE(key("KeyA", KEY_STATE_CONTROL));
  EXPECT_EQ(marks(), "a=c");
}

// The initial selection from the markup.
TEST_F(Select, MarkupSetsTheFirstSelection) {
  struct row {
    const char* behavior;
    const char* options;
    const char* extra;
    const char* marks;
    const char* value;
  } rows[] = {
      {"select", "<option id=a>a</option><option id=b selected>b</option><option id=c selected>c</option>", "", "b=cx",
       "'b'"},
      {"select", "<option id=a>a</option><option id=b selected>b</option>", "value=a", "a=cx", "'a'"},
      {"select", abc, "", "", "undefined"},
      {"select-multiple", "<option id=a selected>a</option><option id=b>b</option><option id=c selected>c</option>", "",
       "a=cx c=cx", "['a','c']"},
      {"select-checkmarks", "<option id=a selected>a</option><option id=b>b</option><option id=c selected>c</option>",
       "", "a=cx c=x", "['a','c']"},
      {"select-multiple", abc, "", "", "undefined"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(make(list_of(r.behavior, r.options, r.extra))) << r.behavior << " " << r.options;
    EXPECT_EQ(marks(), r.marks) << r.behavior << " " << r.options;
    EXPECT_EQ(value(), r.value) << r.behavior << " " << r.options;
  }
}

// A list whose parent is a drop-down starts with its first option current
// and nothing selected.
class dropdown_stand_in : public ctl {
 public:
  int get_ctl_type() const override { return CTL_DROPDOWN_SELECT; }
};

TEST_F(Select, ADropDownsListStartsCurrentNotSelected) {
  {
    const dravin_test::test_behaviors stand_in({"dropdown-stand-in"},
                                               [](const std::string&) -> ctl* { return new dropdown_stand_in; });
    ASSERT_TRUE(make(select_sheet +
                     "<div id=D style='behavior: dropdown-stand-in' as=integer><div id=L style='behavior: "
                     "select'><option id=a value=1>a</option><option id=b value=2>b</option></div></div>"));
  }
  EXPECT_TRUE(select_ctl::is_dropdown_list(*v, list));
  EXPECT_EQ(marks(), "a=c");
  EXPECT_EQ(value(), "undefined");
  EXPECT_EQ(list->behaviors->get_content_root(list), el("D"));
  key("ArrowDown");
  EXPECT_EQ(value(), "2");  // "as" of the drop-down
  EXPECT_EQ(events(), "12 b b 1, 12 L b 1, post 14 b b 1");
}

// Option values by "as".
TEST(SelectValues, AsTypes) {
  struct row {
    const char16_t* as;
    const char16_t* text;
    const char* value;
  } rows[] = {
      {u"string", u"42", "'42'"},     {u"integer", u"42", "42"},     {u"integer", u"-7", "-7"},
      {u"integer", u"+7", "7"},       {u"integer", u"4.5", "'4.5'"}, {u"integer", u"12px", "'12px'"},
      {u"float", u"4.5", "4.5f"},     {u"float", u"4.5x", "'4.5x'"}, {u"numeric", u"3", "3"},
      {u"numeric", u"3.25", "3.25f"}, {u"numeric", u"x3", "'x3'"},   {u"auto", u"true", "true"},
      {u"auto", u"null", "null"},     {u"auto", u"12", "12"},        {u"auto", u"12px", "<12px>"},
      {u"auto", u"1.5", "1.5f"},      {u"auto", u"word", "'word'"},  {u"auto", u"", "undefined"},
      {u"whatever", u"12", "'12'"},   {u"", u"12", "'12'"},
  };
  for (const row& r : rows)
    EXPECT_EQ(printed(behavior::value_parser_of(tool::make_slice(r.as))(tool::make_slice(r.text))), r.value)
        << dravin_test::utf8_of(tool::ustring(r.as)) << " " << dravin_test::utf8_of(tool::ustring(r.text));
}

TEST_F(Select, OptionValueSourcesAndLooseMatching) {
  ASSERT_TRUE(make(list_of("select",
                           "<option id=a value=3>x</option><option id=b value=''>empty</option>"
                           "<option id=c key=k>keyed</option><option id=d>  spaced  </option>",
                           "as=integer")));
  EXPECT_EQ(printed(select_ctl::option_value(*v, sel->_value_parser, el("a"))), "3");
  EXPECT_EQ(printed(select_ctl::option_value(*v, sel->_value_parser, el("b"))), "''");
  EXPECT_EQ(printed(select_ctl::option_value(*v, sel->_value_parser, el("c"))), "'k'");
  EXPECT_EQ(printed(select_ctl::option_value(*v, sel->_value_parser, el("d"))), "'spaced'");
  EXPECT_EQ(dravin_test::id_of(sel->option_by_value(tool::value(tool::ustring(u"3")))), "a");
  EXPECT_EQ(dravin_test::id_of(sel->option_by_value(tool::value(3))), "a");
  EXPECT_EQ(dravin_test::id_of(sel->option_by_value(tool::value(tool::ustring(u"spaced")))), "d");
  EXPECT_EQ(sel->option_by_value(tool::value()), nullptr);
  EXPECT_EQ(sel->option_by_value(tool::value(4)), nullptr);
}

// Setting the value is silent but for the current-state change.
TEST_F(Select, SetValueIsSilent) {
  struct row {
    const char* behavior;
    tool::value val;
    const char* marks;
    const char* value;
  } rows[] = {
      {"select", tool::value(tool::ustring(u"Beta")), "b=cx", "'Beta'"},
      {"select", tool::value(), "", "undefined"},
      {"select", tool::value(tool::ustring(u"nothing")), "", "undefined"},
      {"select-multiple", array_of({u"Gamma", u"Alpha"}), "a=x c=x", "['Alpha','Gamma']"},
      {"select-checkmarks", tool::value(tool::ustring(u"Beta")), "b=x", "['Beta']"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(make(list_of(r.behavior, abc)));
    log_current = true;
    EXPECT_TRUE(sel->set_value(*v, list, r.val));
    EXPECT_EQ(marks(), r.marks) << r.behavior;
    EXPECT_EQ(value(), r.value) << r.behavior;
    const std::string ev = events();
    EXPECT_TRUE(ev.empty() || ev.find("post 29") == 0) << r.behavior << ": " << ev;
    log_current = false;
  }
}

TEST_F(Select, SettingTheCurrentOptionToNullClearsTheSelection) {
  ASSERT_TRUE(make(list_of("select", abc)));
  key("ArrowDown");
  events();
  EXPECT_TRUE(sel->set_current_option(nullptr));
  EXPECT_EQ(marks(), "");
  EXPECT_EQ(events(), "12 a a 0");
  EXPECT_TRUE(sel->set_current_option(el("c")));
  EXPECT_EQ(marks(), "c=cx");
  EXPECT_EQ(dravin_test::id_of(sel->get_current_option()), "c");
}

// Removing the selected option and then telling the list of the content
// change leaves nothing selected; the option in its place (the last one's
// is the one before it) is current, as a desktop list keeps its cursor.
TEST_F(Select, ARemovedSelectedOptionIsDroppedAtContentChange) {
  ASSERT_TRUE(make(list_of("select", abc)));
  key("End");
  tool::handle<element> c = el("c");
  list->remove_child(c, true, v);
  event_behavior change(list, list, html::EVENT_CONTENT_CHANGE, 0);
  change.code_word |= SINKING;
  EXPECT_FALSE(sel->on_behavior_event(*v, list, change));
  EXPECT_EQ(value(), "undefined");
  EXPECT_EQ(dravin_test::id_of(sel->_current_option.ptr()), "b");
  EXPECT_FALSE(c->state & STATE_CHECKED);
  EXPECT_FALSE(el("b")->state & STATE_CHECKED);
  // The first one removed: the one after it takes its place.
  key("Home");
  tool::handle<element> a = el("a");
  list->remove_child(a, true, v);
  EXPECT_FALSE(sel->on_behavior_event(*v, list, change));
  EXPECT_EQ(dravin_test::id_of(sel->_current_option.ptr()), "b");
}

// A single list selects whatever option becomes current, and takes the
// activation request of an option.
TEST_F(Select, CurrentStateChangeAndActivation) {
  ASSERT_TRUE(make(list_of("select", abc)));
  event_behavior became(el("b"), el("b"), html::EVENT_CURRENT_STATE_CHANGE, 0);
  EXPECT_TRUE(sel->on_behavior_event(*v, list, became));
  EXPECT_EQ(marks(), "b=cx");
  EXPECT_EQ(events(), "");  // silently
  event_behavior activate(el("c"), el("c"), html::EVENT_ACTIVATION_REQUEST, 0);
  EXPECT_TRUE(sel->on_behavior_event(*v, list, activate));
  EXPECT_EQ(marks(), "c=cx");
  EXPECT_EQ(events(), "12 b b 0, 12 c c 1, 12 L c 2, post 6 c c 2");
}

// A handler that takes the list change keeps "input" from being posted.
TEST_F(Select, AHandledListChangeStopsTheInput) {
  ASSERT_TRUE(make(list_of("select", abc)));
  recorder->handled_code = html::EVENT_OPTION_CHANGE;
  key("ArrowDown");
  EXPECT_EQ(events(), "12 a a 1, 12 L a 1");
}

TEST_F(Select, IntrinsicHeightIsRowsOfTheFirstOption) {
  struct row {
    const char* extra;
    const char* options;
    bool answered;
    int height;
  } rows[] = {
      {"", abc, true, 160},
      {"size=3", abc, true, 60},
      {"size=0", abc, true, -1},
      // wide arithmetic: a huge size is clamped, not wrapped
      {"size=2000000000", abc, true, 2147483647},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(make(list_of("select", r.options, r.extra)));
    int h = -1;
    EXPECT_EQ(sel->get_intrinsic_height(*v, list, h), r.answered) << r.extra;
    EXPECT_EQ(h, r.height) << r.extra;
  }
  ASSERT_TRUE(make(list_of("select", "", "", "font-size: 10px")));
  int h = -1;
  EXPECT_TRUE(sel->get_intrinsic_height(*v, list, h));
  EXPECT_EQ(h, 80);  // no options: eight font sizes
}

TEST_F(Select, SetCurrentCommand) {
  ASSERT_TRUE(make(list_of("select", "<option id=a>a</option><option id=b disabled>b</option>")));
  event_command query(el("a"), el("a"));
  query.command = u"set-current";
  query.code_word = 0;
  EXPECT_TRUE(sel->on_command(*v, list, query));
  event_command run(el("a"), el("a"));
  run.command = u"set-current";
  run.code_word = 1;
  EXPECT_TRUE(sel->on_command(*v, list, run));
  EXPECT_EQ(marks(), "a=cx");
  EXPECT_EQ(events(), "");
  event_command refused(el("b"), el("b"));
  refused.command = u"set-current";
  refused.code_word = 1;
  EXPECT_FALSE(sel->on_command(*v, list, refused));
}

TEST_F(Select, RegistrationInOrder) {
  const char* names[] = {"select",    "select-multiple", "select-checkmarks", "tree",
                         "tree-view", "tree-checkmarks", "dropdown-select",   "dropdown-multi-select"};
  ASSERT_EQ(ctl_factory::registry_size(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(std::string(ctl_factory::registry_name(i).c_str()), names[i]);
  struct row {
    const char* name;
    int type;
  } types[] = {{"select", 8},     {"select-multiple", 9},  {"select-checkmarks", 9}, {"tree", 8},
               {"tree-view", 41}, {"tree-checkmarks", 41}, {"dropdown-select", 10},  {"dropdown-multi-select", 10}};
  for (const row& r : types) {
    tool::handle<ctl> b = ctl_factory::find(tool::make_slice(r.name))->create(nullptr);
    EXPECT_EQ(b->get_ctl_type(), r.type) << r.name;
    EXPECT_EQ(std::string(b->get_behavior_name().c_str()), r.name);
    ASSERT_TRUE(b->asset_get_passport());
  }
}

}  // namespace

namespace {

using namespace html;
using dravin_test::id_of;

tool::value& as_value(dv_value* d) { return *reinterpret_cast<tool::value*>(d); }
dv_value* as_dv(tool::value& v) { return reinterpret_cast<dv_value*>(&v); }

element* element_in(const tool::value& v) {
  tool::resource* r = v.type() == tool::value::t_resource ? v.get_resource() : nullptr;
  return r && r->is_of_type(node::class_id()) ? static_cast<element*>(r) : nullptr;
}

// The script passport "select": "options", "currentOption" and
// "optionByValue", over the asset scripts hold.
TEST_F(Select, ThePassport) {
  ASSERT_TRUE(make(list_of("select", abc)));
  const dravin::om::passport* pp = sel->asset_get_passport();
  ASSERT_EQ(pp->name, dravin::om::atom_of("select"));
  ASSERT_EQ(pp->n_properties, 2u);
  ASSERT_EQ(pp->n_methods, 1u);
  vom_asset_t* a = ctl::get_asset(sel);
  const vom_property_def_t& options = pp->properties[0];
  const vom_property_def_t& current = pp->properties[1];
  EXPECT_EQ(options.name, dravin::om::atom_of("options"));
  EXPECT_EQ(options.u.accessor.setter, nullptr);  // read-only
  tool::value out;
  EXPECT_TRUE(options.u.accessor.getter(a, as_dv(out)));
  EXPECT_EQ(element_in(out), list);
  EXPECT_TRUE(current.u.accessor.getter(a, as_dv(out)));
  EXPECT_TRUE(out.is_null());  // nothing selected yet
  tool::value b;
  b.set_resource(el("b"));
  EXPECT_TRUE(current.u.accessor.setter(a, as_dv(b)));
  EXPECT_EQ(marks(), "b=cx");
  EXPECT_EQ(events(), "12 b b 1");  // the check change only: no "input"
  EXPECT_TRUE(current.u.accessor.getter(a, as_dv(out)));
  EXPECT_EQ(id_of(element_in(out)), "b");
  tool::value key(tool::ustring(u"Gamma"));
  EXPECT_TRUE(pp->methods[0].func(a, 1, as_dv(key), as_dv(out)));
  EXPECT_EQ(id_of(element_in(out)), "c");
  tool::value nothing(tool::ustring(u"none"));
  EXPECT_TRUE(pp->methods[0].func(a, 1, as_dv(nothing), as_dv(out)));
  EXPECT_TRUE(out.is_null());
  tool::value not_an_element(5);  // anything but an element is null: the selection clears
  EXPECT_TRUE(current.u.accessor.setter(a, as_dv(not_an_element)));
  EXPECT_EQ(marks(), "");
  // a list that left its element answers nothing
  sel->detach(*v, list);
  EXPECT_TRUE(options.u.accessor.getter(a, as_dv(out)));
  EXPECT_TRUE(out.is_null());
  EXPECT_FALSE(current.u.accessor.setter(a, as_dv(b)));
}

TEST_F(Select, IntrinsicWidthLeavesRoomForAScrollBar) {
  ASSERT_TRUE(make(list_of("select", "<option id=a style='width: 120px'>a</option>")));
  int w = 0;
  EXPECT_TRUE(sel->get_intrinsic_width(*v, list, w));
  EXPECT_EQ(w, list->max_content_width(v) + v->scrollbar_thickness(true));
  EXPECT_GE(w, 120 + v->scrollbar_thickness(true));
}

}  // namespace

namespace {

// A POPUP of type "select" is a drop-down's list: it reads "size" from the
// drop-down, is never lower than it, and starts with its first option
// current but not selected.
TEST_F(Select, APopupListFollowsItsDropDown) {
  ASSERT_TRUE(make(select_sheet +
                   "<div id=D size=2 style='height: 300px'><popup id=L type=select style='behavior: select; "
                   "display: block'><option id=a>a</option><option id=b>b</option></popup></div>"));
  EXPECT_TRUE(behavior::select_ctl::is_dropdown_list(*v, list));
  EXPECT_EQ(list->behaviors->get_content_root(list), el("D"));
  EXPECT_EQ(marks(), "a=c");
  EXPECT_EQ(value(), "undefined");
  int h = 0;
  EXPECT_TRUE(sel->get_intrinsic_height(*v, list, h));
  EXPECT_EQ(h, 300);  // two rows of 20 pixels would be lower
}

}  // namespace
