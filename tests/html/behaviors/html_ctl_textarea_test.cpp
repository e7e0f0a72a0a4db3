// The text area, edit and password behaviors in the headless view: scripts
// of keys and commands against the text, caret, selection and the log of
// "changing" and "input" notifications they produce.
#include "engine/html/behaviors/editors/html_ctl_textarea.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/html/behaviors/editors/html_ctl_edit.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;
using html::behavior::textarea_ctl;

std::string utf8(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }

// Writes "changing <reason>" and "input <reason>" for the editor's events.
class change_log : public ctl {
 public:
  explicit change_log(std::vector<std::string>* log) : log(log) {}
  bool on_behavior_event(view&, element*, event_behavior& evt) override {
    const uint32_t code = evt.code_word & EVENT_CODE_MASK;
    if (evt.is_sinking()) return false;
    if (code == html::EVENT_EDIT_CHANGING) log->push_back("changing " + std::to_string(evt.reason));
    return false;
  }
  std::vector<std::string>* log;
};

// Writes "input <reason>" for every "input" the editor posts.
class posting_view : public dravin_test::test_view {
 public:
  bool post_event(const event_behavior& evt, bool replace_equal) override {
    if ((evt.code_word & EVENT_CODE_MASK) == html::EVENT_EDIT_CHANGED && log)
      log->push_back("input " + std::to_string(evt.reason));
    return dravin_test::test_view::post_event(evt, replace_equal);
  }
  std::vector<std::string>* log = nullptr;
};

class TextArea : public ::testing::Test {
 public:
  void SetUp() override {
    behavior::init_text_inputs();
    v->log = &log;
  }
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    ctl_factory::reset_registry();
  }
  // A document with one editor element "t" of the behavior.
  textarea_ctl* make(const char* markup, const char* behavior_name = "textarea") {
    doc = dravin_test::parse(markup);
    doc->set_view(v);
    v->root_doc = doc;
    e = doc->find_by_id(tool::ustring(u"t"));
    EXPECT_TRUE(e);
    if (!e) return nullptr;
    // The style names the behavior, as the master style sheet does.
    const tool::ustring was = e->attributes.get(symbol_v(ATTR_STYLE));
    e->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: ") + tool::ustring(behavior_name) + u"; " + was);
    e->reset_style();
    {
      current_view_guard current(v);  // diagnostics go to the view
      e->get_style(v);
    }
    ed = dynamic_cast<textarea_ctl*>(e->behaviors.ptr());
    if (!ed) return nullptr;
    event_focus got(e, nullptr, 2, FOCUS_BY_CLICK, false);
    ed->on_focus(*v, e, got);
    e->append_behavior(v, new change_log(&log));
    return ed;
  }
  std::string text() {
    tool::ustring s;
    ed->get_text(*v, e, s);
    return utf8(s);
  }
  // Types the characters one key press each.
  void type(const char16_t* chars) {
    for (const char16_t* c = chars; *c; ++c) {
      event_key k(e, 2, *c, 0);
      ed->on_key(*v, e, k);
    }
  }
  bool key_down(const char* name, uint32_t keys = 0) {
    event_key k(e, 0, uint32_t(key_code_by_name(tool::make_slice(name))), keys);
    return ed->on_key(*v, e, k);
  }
  bool command(const tool::ustring& name, const tool::value& data = tool::value()) {
    event_command c(e, e);
    c.command = name;
    c.value = data;
    c.code_word = COMMAND_EXEC;
    return ed->on_command(*v, e, c);
  }
  int query(const tool::ustring& name) {
    event_command c(e, e);
    c.command = name;
    c.code_word = COMMAND_CHECK;
    ed->on_command(*v, e, c);
    return c.value.get_int(-1);
  }
  std::string events() {
    for (int i = 0; i < 3; ++i) {
      v->clock->advance(20);
      v->pump();
    }
    v->process_idle();
    std::string s;
    for (const std::string& l : log) s += (s.empty() ? "" : ", ") + l;
    log.clear();
    return s;
  }
  std::string selection() { return std::to_string(ed->selection_start()) + ".." + std::to_string(ed->selection_end()); }

  tool::handle<posting_view> v = new posting_view;
  tool::handle<document> doc;
  element* e = nullptr;
  textarea_ctl* ed = nullptr;
  std::vector<std::string> log;
};

constexpr const char* plain = "<div id=t style='white-space: pre-wrap'></div>";

TEST_F(TextArea, AttachFlattensTheContentIntoTwoTextNodes) {
  ASSERT_TRUE(make("<div id=t style='white-space: pre-wrap'><b>x</b>y</div>"));
  ASSERT_EQ(e->children.size(), 2);
  EXPECT_TRUE(e->children[0]->is_text() && e->children[1]->is_text());
  EXPECT_EQ(text(), "xy");
  EXPECT_EQ(utf8(static_cast<html::text*>(e->children[1].ptr())->get_text()), "\n");
  EXPECT_EQ(e->behaviors->get_ctl_type(), CTL_TEXTAREA);
  tool::ustring kind;
  EXPECT_TRUE(e->behaviors->get_text_input_kind(e, kind));
  EXPECT_EQ(kind, u"text|textMultiLine");
}

TEST_F(TextArea, WhiteSpaceThatFoldsIsRefused) {
  EXPECT_EQ(make("<div id=t style='white-space: nowrap'>x</div>"), nullptr);
  EXPECT_EQ(e->behaviors, nullptr);
  EXPECT_NE(v->debug_lines->text().c_str(), std::string());
  EXPECT_NE(std::string(v->debug_lines->text().c_str()).find("requires white-space:pre or pre-wrap"),
            std::string::npos);
}

// Key and command scripts: the text, the selection and the notifications.
TEST_F(TextArea, TypingAndRemoving) {
  struct row {
    const char* why;
    const char* markup;
    std::function<void(TextArea&)> script;
    const char* text;
    const char* selection;
    const char* events;
    int beeps;
  } rows[] = {
      {"typing", plain, [](TextArea& t) { t.type(u"ab"); }, "ab", "2..2", "changing 0, input 0, changing 0, input 0",
       0},
      {"a filter of digits refuses letters with a beep", "<div id=t filter='0~9' style='white-space: pre-wrap'></div>",
       [](TextArea& t) { t.type(u"a1b2"); }, "12", "2..2", "changing 0, input 0, changing 0, input 0", 2},
      {"a caret and a space refuse spaces only", "<div id=t filter='^ ' style='white-space: pre-wrap'></div>",
       [](TextArea& t) { t.type(u"a b"); }, "ab", "2..2", "changing 0, input 0, changing 0, input 0", 1},
      {"pasting through a filter keeps what passes", "<div id=t filter='0~9' style='white-space: pre-wrap'></div>",
       [](TextArea& t) { t.command(edit_command::paste(), tool::value(tool::ustring(u"a1b2"))); }, "12", "2..2",
       "changing 0, input 0", 0},
      {"maxlength 3: a paste is cut, typing at the limit beeps",
       "<div id=t maxlength=3 style='white-space: pre-wrap'></div>",
       [](TextArea& t) {
         t.type(u"ab");
         t.command(edit_command::paste(), tool::value(tool::ustring(u"xyz")));
         t.type(u"q");
       },
       "abx", "3..3", "changing 0, input 0, changing 0, input 0, changing 0, input 0", 2},
      {"no maxlength: no limit", plain,
       [](TextArea& t) {
         std::u16string many(5000, u'z');
         t.command(edit_command::paste(), tool::value(tool::ustring(many.c_str())));
         t.type(u"!");
       },
       nullptr, "5001..5001", "changing 0, input 0, changing 0, input 0", 0},
      {"typing over a selection removes it first", plain,
       [](TextArea& t) {
         t.type(u"abc");
         t.events();
         t.ed->select_range(*t.v, 1, 3);
         t.type(u"x");
       },
       "ax", "2..2", "changing 3, input 3, changing 0, input 0", 0},
      {"backspace and delete", plain,
       [](TextArea& t) {
         t.type(u"abcd");
         t.events();
         t.key_down("ArrowLeft");
         t.command(edit_command::delete_prev());
         t.command(edit_command::delete_next());
       },
       "ab", "2..2", "changing 2, input 2, changing 2, input 2", 0},
      {"enter inserts a line break", plain,
       [](TextArea& t) {
         t.type(u"a");
         t.key_down("Enter");
         t.type(u"b");
       },
       "a\nb", "3..3", "changing 0, input 0, changing 0, input 0, changing 0, input 0", 0},
      {"a typed tab is refused", plain, [](TextArea& t) { t.type(u"\t"); }, "", "0..0", "", 1},
      {"arrow right collapses a backwards selection at its later end", plain,
       [](TextArea& t) {
         t.type(u"abcd");
         t.ed->select_range(*t.v, 3, 1);
         t.key_down("ArrowRight");
       },
       "abcd", "3..3", "changing 0, input 0, changing 0, input 0, changing 0, input 0, changing 0, input 0", 0},
      {"shift extends, home and end go by lines", plain,
       [](TextArea& t) {
         t.ed->set_text(*t.v, t.e, tool::make_slice(u"one\ntwo"));
         t.ed->select_range(*t.v, 5, 5);
         t.key_down("End", KEY_STATE_SHIFT);
       },
       "one\ntwo", "5..7", "", 0},
      {"select all takes the whole text", plain,
       [](TextArea& t) {
         std::u16string many(40000, u'x');
         t.ed->set_text(*t.v, t.e, tool::slice<char16_t>(many.c_str(), many.size()));
         t.command(edit_command::select_all());
       },
       nullptr, "0..40000", "", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    v->beeps.clear();
    log.clear();
    ASSERT_TRUE(make(r.markup));
    r.script(*this);
    if (r.text) EXPECT_EQ(text(), r.text);
    EXPECT_EQ(selection(), r.selection);
    EXPECT_EQ(events(), r.events);
    EXPECT_EQ(int(v->beeps.size()), r.beeps);
    doc->set_view(nullptr);
  }
}

// Through the view a key sinks and bubbles past the element: the control
// acts once: a character is typed once, Backspace removes one and Ctrl+Z
// undoes one step.
TEST_F(TextArea, KeysThroughTheViewActOnce) {
  ASSERT_TRUE(make(plain));
  v->focus_element = e;
  for (const char16_t* c = u"ab"; *c; ++c) v->on_key(KEY_CHAR, *c, 0, tool::int_v());
  EXPECT_EQ(text(), "ab");
  v->on_key(KEY_CHAR, u' ', 0, tool::int_v());
  v->on_key(KEY_CHAR, u'c', 0, tool::int_v());
  EXPECT_EQ(text(), "ab c");
  v->on_key(KEY_DOWN, uint32_t(key_code_by_name(tool::make_slice("Backspace"))), 0, tool::int_v());
  EXPECT_EQ(text(), "ab ");
  v->on_key(KEY_DOWN, uint32_t(key_code_by_name(tool::make_slice("KeyZ"))), KEY_STATE_CONTROL, tool::int_v());
  EXPECT_EQ(text(), "ab c");  // the one removal is undone
}

TEST_F(TextArea, ArrowDownKeepsItsColumn) {
  ASSERT_TRUE(make(plain));
  ed->set_text(*v, e, tool::make_slice(u"long line\nab\nanother"));
  ed->select_range(*v, 6, 6);
  key_down("ArrowDown");
  EXPECT_EQ(selection(), "12..12");  // the end of the short line
  key_down("ArrowDown");
  EXPECT_EQ(selection(), "19..19");  // back at column 6
  EXPECT_FALSE(key_down("ArrowDown") && selection() != "19..19");
}

TEST_F(TextArea, UndoSteps) {
  ASSERT_TRUE(make(plain));
  // Three letters typed at one place undo as one step.
  type(u"abc");
  events();
  EXPECT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "");
  EXPECT_EQ(events(), "input 4");
  EXPECT_FALSE(ed->can_undo());
  EXPECT_EQ(query(edit_command::undo()), 2);
  // Three backspaces: one undo restores the three letters, selected.
  type(u"wxyz");
  for (int i = 0; i < 3; ++i) command(edit_command::delete_prev());
  EXPECT_EQ(text(), "w");
  EXPECT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "wxyz");
  EXPECT_EQ(selection(), "1..4");
  // Selecting a word and typing over it is one step.
  ed->set_text(*v, e, tool::make_slice(u"one two"));
  ed->select_range(*v, 4, 7);
  type(u"x");
  EXPECT_EQ(text(), "one x");
  EXPECT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "one two");
  EXPECT_EQ(selection(), "4..7");
  EXPECT_FALSE(ed->can_undo());
  // The undone step waits for redo, which makes it again, the letter
  // over the word, until the next edit.
  EXPECT_EQ(query(edit_command::redo()), 0);
  EXPECT_TRUE(command(edit_command::redo()));
  EXPECT_EQ(text(), "one x");
  EXPECT_EQ(query(edit_command::redo()), 2);
  EXPECT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "one two");
  tool::value result;
  EXPECT_TRUE(ed->call_method(*v, e, "canRedo", nullptr, 0, result));
  EXPECT_TRUE(result.get_bool());
  EXPECT_TRUE(ed->call_method(*v, e, "doRedo", nullptr, 0, result));
  EXPECT_TRUE(result.get_bool());
  EXPECT_EQ(text(), "one x");
  EXPECT_TRUE(command(edit_command::undo()));
  type(u"z");
  EXPECT_EQ(query(edit_command::redo()), 2);
  EXPECT_FALSE(command(edit_command::redo()));
  EXPECT_EQ(text(), "one z");
}

// The steps an editor keeps: a paste, a line break and the typing after
// them undo one by one, and redo makes them again in their order; typing
// after an undo starts a step of its own.
TEST_F(TextArea, PasteLineBreakAndTypingAreStepsOfTheirOwn) {
  ASSERT_TRUE(make(plain));
  type(u"ab");
  ASSERT_TRUE(command(edit_command::paste(), tool::value(tool::ustring(u"XY"))));
  EXPECT_TRUE(key_down("Enter"));
  type(u"cd");
  ASSERT_EQ(text(), "abXY\ncd");
  const char* undone[] = {"abXY\n", "abXY", "ab", ""};
  for (const char* want : undone) {
    EXPECT_TRUE(command(edit_command::undo())) << want;
    EXPECT_EQ(text(), want);
  }
  EXPECT_FALSE(ed->can_undo());
  const char* redone[] = {"ab", "abXY", "abXY\n", "abXY\ncd"};
  for (const char* want : redone) {
    EXPECT_TRUE(command(edit_command::redo())) << want;
    EXPECT_EQ(text(), want);
  }
  EXPECT_FALSE(ed->can_redo());
  // Undo, then type where the undone letters stood: the new letters are a
  // step apart from "ab".
  EXPECT_TRUE(command(edit_command::undo()));
  type(u"e");
  EXPECT_EQ(text(), "abXY\ne");
  EXPECT_FALSE(ed->can_redo());
  EXPECT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "abXY\n");
}

TEST_F(TextArea, SetTextKeepsHistoryOnlyForTheSameText) {
  ASSERT_TRUE(make("<div id=t maxlength=5 style='white-space: pre-wrap'></div>"));
  type(u"ab");
  ed->set_text(*v, e, tool::make_slice(u"ab"));
  EXPECT_TRUE(ed->can_undo());
  ed->set_text(*v, e, tool::make_slice(u"abcdefg"));
  EXPECT_FALSE(ed->can_undo());
  EXPECT_EQ(text(), "abcde");
  EXPECT_EQ(events(), "changing 0, input 0, changing 0, input 0");  // set_text sends nothing
}

TEST_F(TextArea, OneRecordPerComposition) {
  ASSERT_TRUE(make(plain));
  ed->set_text(*v, e, tool::make_slice(u"a"));
  ed->select_range(*v, 1, 1);
  events();
  event_key update(e, 3, 0, 0);
  update.composition.chars = tool::make_slice(u"ka");
  ed->on_key(*v, e, update);
  EXPECT_EQ(text(), "aka");
  update.composition.chars = tool::make_slice(u"kan");
  ed->on_key(*v, e, update);
  EXPECT_EQ(text(), "akan");
  event_key end(e, 4, 0, 0);
  end.composition.chars = tool::make_slice(u"K");
  ed->on_key(*v, e, end);
  EXPECT_EQ(text(), "aK");
  // each text being composed is heard as a composing "input" (reason 5)
  EXPECT_EQ(events(), "input 5, input 5, changing 1, changing 0, input 0, input 1");
  ASSERT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "a");
  EXPECT_FALSE(ed->can_undo());
}

TEST_F(TextArea, SizesFromColsAndRows) {
  struct row {
    const char* markup;
    int width, height;
  } rows[] = {
      {"<div id=t style='white-space: pre-wrap; font-size: 16px'></div>", 300, 150},
      {"<div id=t cols=10 rows=2 style='white-space: pre-wrap; font-size: 16px; line-height: 16px'></div>", 120, 42},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(make(r.markup));
    int w = 0, h = 0;
    EXPECT_TRUE(ed->get_intrinsic_width(*v, e, w));
    EXPECT_TRUE(ed->get_intrinsic_height(*v, e, h));
    EXPECT_EQ(w, r.width) << r.markup;
    EXPECT_EQ(h, r.height) << r.markup;
    doc->set_view(nullptr);
  }
}

// The caret takes the sheet's caret colour as given, else the text colour:
// the master sheet's #000 on a white field stays a black caret.
TEST_F(TextArea, CaretTakesTheSheetsColour) {
  struct row {
    const char* style;
    gool::argb caret;
  } rows[] = {
      {"text-selection-caret-color: white", gool::argb(255, 255, 255, 255)},
      {"text-selection-caret-color: rgb(10,20,30); color: white", gool::argb(10, 20, 30, 255)},
      {"text-selection-caret-color: rgba(200,0,0,0.5)", gool::argb(200, 0, 0, 255)},
      {"text-selection-caret-color: transparent", gool::argb(0, 0, 0, 255)},
      {"", gool::argb(0, 0, 0, 255)},  // the master sheet's light theme
      {"color: #000", gool::argb(0, 0, 0, 255)},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(make(("<div id=t style='white-space: pre-wrap; " + std::string(r.style) + "'></div>").c_str()));
    const gool::argb c = ed->caret_color(v);
    EXPECT_TRUE(c.r == r.caret.r && c.g == r.caret.g && c.b == r.caret.b && c.a == 255)
        << r.style << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    doc->set_view(nullptr);
  }
}

TEST_F(TextArea, CaretBlinksOnTheClock) {
  ASSERT_TRUE(make(plain));
  e->set_state(v, ui_state(STATE_FOCUS));
  event_focus got(e, nullptr, 2, FOCUS_BY_CLICK, false);
  ed->on_focus(*v, e, got);
  EXPECT_EQ(ed->caret_state.val(), 2);
  std::vector<int> states;
  for (int i = 0; i < 3; ++i) {
    v->clock->advance(500);
    v->pump();
    states.push_back(ed->caret_state.val());
  }
  EXPECT_EQ(states, std::vector<int>({1, 2, 1}));
  // A selection stops the blinking at the next tick.
  type(u"ab");
  ed->select_range(*v, 0, 2);
  v->clock->advance(500);
  v->pump();
  EXPECT_EQ(ed->caret_state.val(), 0);
  event_focus lost(e, nullptr, 3, 0, false);
  ed->on_focus(*v, e, lost);
  EXPECT_EQ(ed->caret_state.val(), 0);
}

TEST_F(TextArea, ScriptCalls) {
  ASSERT_TRUE(make(plain));
  tool::value r;
  const tool::value hello[] = {tool::value(tool::ustring(u"hello"))};
  EXPECT_TRUE(ed->call_method(*v, e, "appendText", hello, 1, r));
  EXPECT_EQ(text(), "hello");
  const tool::value range[] = {tool::value(4), tool::value(1)};
  EXPECT_TRUE(ed->call_method(*v, e, "setSelection", range, 2, r));
  EXPECT_TRUE(ed->call_method(*v, e, "selectionStart", nullptr, 0, r));
  EXPECT_EQ(r.get_int(), 1);
  EXPECT_TRUE(ed->call_method(*v, e, "selectionEnd", nullptr, 0, r));
  EXPECT_EQ(r.get_int(), 4);
  EXPECT_TRUE(ed->call_method(*v, e, "selectionText", nullptr, 0, r));
  EXPECT_EQ(r.get_string(), u"ell");
  const tool::value no[] = {tool::value(false)};
  r = tool::value();
  EXPECT_TRUE(ed->call_method(*v, e, "copy", no, 1, r));
  EXPECT_TRUE(r.get_bool());  // asked only
  EXPECT_TRUE(ed->call_method(*v, e, "canRedo", nullptr, 0, r));
  EXPECT_FALSE(r.get_bool());
  EXPECT_FALSE(ed->call_method(*v, e, "nothing", nullptr, 0, r));
}

// Scripts see the passport's members by their atoms; here a name's atom is
// its place in a list of the names asked for.
uint64_t test_atom(const char* name) {
  static std::vector<std::string> names;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i + 1;
  names.push_back(name);
  return names.size();
}

class Passport : public TextArea {
 public:
  void SetUp() override {
    TextArea::SetUp();
    was = dravin::om::atom_service();
    dravin::om::atom_service() = &test_atom;
  }
  void TearDown() override {
    dravin::om::atom_service() = was;
    TextArea::TearDown();
  }
  const vom_passport_t* passport() { return ed->as_asset()->isa->asset_get_passport(ed->as_asset()); }
  // Calls the method `name` and answers its result as text ("true", "3", ...).
  std::string call(const char* name, std::vector<tool::value> args = {}) {
    const vom_passport_t* p = passport();
    for (uint32_t i = 0; i < p->n_methods; ++i)
      if (p->methods[i].name == test_atom(name)) {
        tool::value r;
        EXPECT_EQ(p->methods[i].func(ed->as_asset(), uint32_t(args.size()),
                                     reinterpret_cast<const dv_value*>(args.data()), reinterpret_cast<dv_value*>(&r)),
                  1);
        return utf8(r.to_string());
      }
    return "no method";
  }
  const vom_property_def_t* property(const char* name) {
    const vom_passport_t* p = passport();
    for (uint32_t i = 0; i < p->n_properties; ++i)
      if (p->properties[i].name == test_atom(name)) return &p->properties[i];
    return nullptr;
  }
  std::string get(const char* name) {
    const vom_property_def_t* d = property(name);
    if (!d) return "no property";
    tool::value r;
    if (!d->u.accessor.getter(ed->as_asset(), reinterpret_cast<dv_value*>(&r))) return "refused";
    return utf8(r.to_string());
  }
  dravin::om::atom_service_func was = nullptr;
};

TEST_F(Passport, TextAreaMembersEditTheText) {
  ASSERT_TRUE(make(plain));
  EXPECT_EQ(passport()->name, test_atom("textarea"));
  EXPECT_EQ(passport()->n_methods, 5u);
  EXPECT_EQ(passport()->n_properties, 3u);
  EXPECT_EQ(property("selectionText")->u.accessor.setter, nullptr);  // read-only
  const tool::ustring hi(u"hello"), big(u" world");
  struct row {
    const char* method;
    std::vector<tool::value> args;
    const char* result;
    const char* text;
    const char* selection;  // start..end
  } rows[] = {
      {"appendText", {tool::value(hi)}, "true", "hello", "5..5"},
      {"appendText", {tool::value(big)}, "true", "hello world", "11..11"},
      {"selectRange", {tool::value(5), tool::value(0)}, "true", "hello world", "0..5"},  // backwards: start <= end
      {"insertText", {tool::value(tool::ustring(u"HI"))}, "true", "HI world", "2..2"},
      {"removeText", {}, "false", "HI world", "2..2"},                // nothing selected
      {"selectRange", {tool::value(3)}, "true", "HI world", "0..0"},  // a missing end clears
      {"selectAll", {}, "true", "HI world", "0..8"},
      {"removeText", {}, "true", "", "0..0"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(call(r.method, r.args), r.result) << r.method;
    EXPECT_EQ(text(), r.text) << r.method;
    EXPECT_EQ(get("selectionStart") + ".." + get("selectionEnd"), r.selection) << r.method;
  }
  call("appendText", {tool::value(hi)});
  call("selectRange", {tool::value(4), tool::value(1)});
  EXPECT_EQ(get("selectionText"), "ell");
}

TEST_F(Passport, ReadOnlyAreaAppendsNothing) {
  ASSERT_TRUE(make("<div id=t style='white-space: pre-wrap'>abc</div>"));
  e->set_state(v, ui_state(STATE_READ_ONLY));
  EXPECT_EQ(call("appendText", {tool::value(tool::ustring(u"x"))}), "true");
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(call("selectAll"), "true");
  EXPECT_EQ(call("removeText"), "false");
}

TEST_F(Passport, EditAddsTheStandaloneFlag) {
  ASSERT_TRUE(make("<div id=t style='white-space: pre; flow: text'></div>", "edit"));
  EXPECT_EQ(passport()->name, test_atom("edit"));
  EXPECT_EQ(call("insertText", {tool::value(tool::ustring(u"abc"))}), "true");
  EXPECT_EQ(text(), "abc");
  const vom_property_def_t* d = property("isStandalone");
  ASSERT_TRUE(d && d->u.accessor.setter);
  EXPECT_EQ(get("isStandalone"), "false");
  tool::value yes(1);
  EXPECT_EQ(d->u.accessor.setter(ed->as_asset(), reinterpret_cast<dv_value*>(&yes)), 1);
  EXPECT_EQ(get("isStandalone"), "true");
  EXPECT_TRUE(ed->is_standalone());
}

TEST_F(Passport, DetachedControlAnswersFalse) {
  ASSERT_TRUE(make(plain));
  const tool::handle<ctl> keep(ed);
  e->detach_behavior(v, ed);
  EXPECT_EQ(call("appendText", {tool::value(tool::ustring(u"x"))}), "false");
  EXPECT_EQ(get("selectionStart"), "refused");
}

TEST_F(TextArea, CopyAndPasteThroughTheClipboard) {
  ASSERT_TRUE(make(plain));
  type(u"copy me");
  ed->select_range(*v, 0, 4);
  ASSERT_TRUE(command(edit_command::copy()));
  tool::ustring got;
  ASSERT_TRUE(clipboard::get_text(got));
  EXPECT_EQ(got, u"copy");
  ed->select_range(*v, 7, 7);
  ASSERT_TRUE(command(edit_command::paste()));
  EXPECT_EQ(text(), "copy mecopy");
  ed->select_range(*v, 0, 5);
  ASSERT_TRUE(command(edit_command::cut()));
  EXPECT_EQ(text(), "mecopy");
}

// A paste of as many units as the editors take (lines of letters) arrives
// whole and one undo takes it away; one unit more is refused whole with
// "pasterefused" telling its size and the bound. Ten thousand steps
// (pastes at the caret) undo one by one to the text before them.
TEST_F(TextArea, APasteAtTheBoundAndTenThousandUndos) {
  ASSERT_TRUE(make(plain));
  std::string big;
  big.reserve(behavior::max_paste_units + 1);
  uint32_t state = 11;
  while (big.size() < behavior::max_paste_units) {
    state = state * 1103515245u + 12345u;
    big += char('a' + (state >> 24) % 26);
    if ((state >> 16) % 71 == 0) big += '\n';
  }
  big.resize(behavior::max_paste_units);
  ASSERT_TRUE(clipboard::put_text(tool::ustring(big.c_str()).chars()));
  ASSERT_TRUE(command(edit_command::paste()));
  const std::string got = text();
  ASSERT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
  ASSERT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "");
  EXPECT_FALSE(ed->can_undo());
  v->posted.clear();
  ASSERT_TRUE(clipboard::put_text(tool::ustring((big + "z").c_str()).chars()));
  EXPECT_FALSE(command(edit_command::paste()));
  EXPECT_EQ(text(), "");
  EXPECT_FALSE(ed->can_undo());
  ASSERT_EQ(v->posted.size(), 1u);
  const event_behavior* refused = dynamic_cast<const event_behavior*>(v->posted[0].ptr());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->cmd(), uint32_t(EVENT_PASTE_REFUSED));
  EXPECT_EQ(refused->target.ptr(), e);
  EXPECT_EQ(refused->data.get_item(tool::value(tool::ustring(u"size"))).get_double(0),
            double(behavior::max_paste_units + 1));
  EXPECT_EQ(refused->data.get_item(tool::value(tool::ustring(u"limit"))).get_double(0),
            double(behavior::max_paste_units));

  ed->set_text(*v, e, tool::make_slice(u"start"));
  const int steps = 10000;
  for (int i = 0; i < steps; ++i) {
    ed->select_range(*v, i % 5, i % 5 + 1);
    ASSERT_TRUE(command(edit_command::paste(), tool::value(tool::ustring(i % 2 ? u"x" : u"y")))) << i;
  }
  int undone = 0;
  while (ed->can_undo() && undone <= steps) {
    ASSERT_TRUE(command(edit_command::undo())) << undone;
    ++undone;
  }
  EXPECT_EQ(undone, steps);
  EXPECT_EQ(text(), "start");
}

TEST_F(TextArea, ReplacementMenuItemReplacesTheSelectedWord) {
  ASSERT_TRUE(make("<div id=t style='white-space: pre-wrap'></div><menu><li id=r class=replacement>there</li></menu>"));
  ed->set_text(*v, e, tool::make_slice(u"hello thre"));
  ed->select_range(*v, 6, 10);
  event_behavior click(doc->find_by_id(tool::ustring(u"r")), e, 11, 0);
  EXPECT_TRUE(ed->on_behavior_event(*v, e, click));
  EXPECT_EQ(text(), "hello there");
}

// The password keeps the real characters and shows masks.
TEST_F(TextArea, PasswordMasks) {
  struct row {
    const char* markup;
    const char16_t* shown;
    int value_text_units;
  } rows[] = {
      {"<div id=t value='secret' style='white-space: pre; flow: text'></div>", u"\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF",
       6},
      {"<div id=t value='ab' password-char='*' style='white-space: pre; flow: text'></div>", u"**", 2},
      {"<div id=t value='\xF0\x9F\x98\x80' style='white-space: pre; flow: text'></div>", u"\u25CF",
       2},  // one astral character
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.markup);
    ASSERT_TRUE(make(r.markup, "password"));
    EXPECT_EQ(e->behaviors->get_ctl_type(), CTL_PASSWORD);
    ASSERT_EQ(e->children.size(), 1);
    EXPECT_EQ(static_cast<html::text*>(e->children[0].ptr())->get_text(), tool::ustring(r.shown));
    tool::ustring masks;
    EXPECT_TRUE(e->behaviors->get_value_text(*v, e, masks));
    EXPECT_EQ(masks.length(), r.value_text_units);
    doc->set_view(nullptr);
  }
  ASSERT_TRUE(make("<div id=t value='pw' style='white-space: pre; flow: text'></div>", "password"));
  tool::value value;
  ASSERT_TRUE(ed->get_value(*v, e, value));
  EXPECT_EQ(value.get_string(), u"pw");
  type(u"x");
  EXPECT_EQ(static_cast<html::text*>(e->children[0].ptr())->get_text(), u"\u25CF\u25CF\u25CF");
  // Copy and cut only beep; nothing reaches the clipboard.
  clipboard::put_text(tool::make_slice(u"before"));
  v->beeps.clear();
  ed->select_range(*v, 0, 3);
  EXPECT_FALSE(command(edit_command::copy()));
  EXPECT_FALSE(command(edit_command::cut()));
  EXPECT_EQ(v->beeps.size(), 2u);
  tool::ustring got;
  clipboard::get_text(got);
  EXPECT_EQ(got, u"before");
  // Its selection is never dragged out.
  event_mouse down(e, 4, {}, 1, 0, 0);
  ed->drag_candidate = 1;
  event_mouse drag(e, 254, {}, 1, 0, 0);
  EXPECT_FALSE(ed->on_mouse(*v, e, drag));
  EXPECT_EQ(text(), "xpw");  // focus put the caret at the start
}

// The password's value is a string the engine wipes when it is let go,
// and a growth of the real characters leaves nothing in the block given
// back (a second holder of the old block sees it wiped).
TEST_F(TextArea, PasswordLeavesNoCopies) {
  ASSERT_TRUE(make("<div id=t value='pw' style='white-space: pre; flow: text'></div>", "password"));
  auto* pw = dynamic_cast<behavior::password_ctl*>(ed);
  ASSERT_TRUE(pw);
  tool::value value;
  ASSERT_TRUE(ed->get_value(*v, e, value));
  EXPECT_EQ(value.get_string(), u"pw");
  EXPECT_EQ(value.units(), uint32_t(tool::value::string_secure));
  for (int round = 0; round < 3; ++round) {
    tool::array<char16_t> old;
    old.share(pw->password_text);
    const int had = old.size(), room = int(old.get_block()->allocated);
    ed->select_range(*v, had, had);
    for (int i = had; i <= room; ++i) type(u"s");  // one past the block's room
    EXPECT_EQ(pw->password_text.size(), room + 1);
    EXPECT_NE(old.head(), pw->password_text.head()) << "the characters moved to a larger block";
    for (int i = 0; i < old.get_block()->allocated; ++i)
      ASSERT_EQ(old.head()[i], 0) << "round " << round << " at " << i;
  }
  EXPECT_EQ(text().substr(0, 4), "pwss");
}

// The undo records of a password hold typed and deleted characters: a
// record's old block is wiped when the record grows (typing on, deleting
// backwards, which adds in front), and its block when an undo or a new
// value lets the record go.
TEST_F(TextArea, PasswordUndoRecordsLeaveNoCopies) {
  ASSERT_TRUE(make("<div id=t value='' style='white-space: pre; flow: text'></div>", "password"));
  auto* pw = dynamic_cast<behavior::password_ctl*>(ed);
  ASSERT_TRUE(pw);
  const auto all_zero = [](const tool::array<char16_t>& a) {
    for (int i = 0; i < int(a.get_block()->allocated); ++i)
      if (a.head()[i] != 0) return false;
    return true;
  };
  // typing: one record grows past its block three times
  for (int round = 0; round < 3; ++round) {
    if (round == 0) type(u"t");
    ASSERT_TRUE(pw->undo_top);
    tool::array<char16_t> old;
    old.share(pw->undo_top->text);
    for (int i = old.size(), room = int(old.get_block()->allocated); i <= room; ++i) type(u"t");
    EXPECT_NE(old.head(), pw->undo_top->text.head());
    EXPECT_TRUE(all_zero(old)) << "typing, round " << round;
  }
  // deleting backwards: the removal record grows at its front
  const int typed = pw->password_text.size();
  ed->select_range(*v, typed, typed);
  ASSERT_TRUE(command(edit_command::delete_prev()));
  tool::array<char16_t> removed;
  removed.share(pw->undo_top->text);
  for (int i = 0, room = int(removed.get_block()->allocated); i < room; ++i)
    ASSERT_TRUE(command(edit_command::delete_prev()));
  EXPECT_NE(removed.head(), pw->undo_top->text.head());
  EXPECT_TRUE(all_zero(removed)) << "deleting";
  // an undo lets the newest record go (a password keeps nothing for
  // redo): its block is wiped with it
  tool::array<char16_t> undone;
  undone.share(pw->undo_top->text);
  ASSERT_TRUE(command(edit_command::undo()));
  EXPECT_TRUE(all_zero(undone)) << "undone";
  EXPECT_FALSE(pw->can_redo());
  EXPECT_EQ(pw->password_text.size(), typed);
  // a new value drops the rest
  tool::array<char16_t> rest;
  rest.share(pw->undo_top->text);
  ASSERT_TRUE(ed->set_value(*v, e, tool::value(tool::ustring(u"new"))));
  EXPECT_FALSE(pw->undo_top);
  EXPECT_TRUE(all_zero(rest)) << "released";
}

TEST_F(TextArea, EditIsOneLineOfOneNode) {
  ASSERT_TRUE(make("<div id=t value='abc' style='white-space: pre; flow: text'></div>", "edit"));
  ASSERT_EQ(e->children.size(), 1);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(e->behaviors->get_ctl_type(), CTL_EDIT);
  ed->select_range(*v, 3, 3);
  EXPECT_FALSE(key_down("Enter"));  // a carriage return is refused
  EXPECT_EQ(text(), "abc");
  int w = 0;
  doc->find_by_id(tool::ustring(u"t"))->attributes.set(gool::symbol_of("size"), tool::ustring(u"0"));
  EXPECT_TRUE(ed->get_intrinsic_width(*v, e, w));
  EXPECT_EQ(w, 150);
}

// A press on an edit's hit part (its icon) empties it in a step an undo
// takes back; an element not laid out as text is not turned into text by
// an edit.
TEST_F(TextArea, EditClearsFromItsIconAndMakesNoTextFlow) {
  ASSERT_TRUE(make("<div id=t value='abc' style='white-space: pre; flow: text'></div>", "edit"));
  // (a press elsewhere is the text area's: it places the caret)
  event_mouse on_icon(e, MOUSE_DOWN, {1, 1}, MOUSE_BUTTON_MAIN, 0, 0);
  on_icon.icon_element = e;
  EXPECT_TRUE(ed->on_mouse(*v, e, on_icon));
  EXPECT_EQ(text(), "");
  EXPECT_TRUE(command(edit_command::undo()));
  EXPECT_EQ(text(), "abc");
  doc->set_view(nullptr);

  struct not_text {
    const char* markup;
    int children;
  } refused[] = {{"<div id=t style='white-space: pre'><p>a</p><p>b</p></div>", 2},
                 {"<section id=t style='white-space: pre'></section>", 0}};
  for (const not_text& r : refused) {
    SCOPED_TRACE(r.markup);
    EXPECT_FALSE(make(r.markup, "edit"));
    EXPECT_EQ(e->children.size(), r.children) << "the content is left as it was";
    doc->set_view(nullptr);
  }
}

}  // namespace
