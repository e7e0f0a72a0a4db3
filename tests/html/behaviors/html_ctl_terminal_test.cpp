// The "terminal" behavior in the headless view on its injected clock: what
// a write makes of the element's rows and marks and which events follow,
// the script members with their refusals, sizing from attributes and from
// the element's width, the caret's blinking and the focus it takes.
#include "engine/html/behaviors/html_ctl_terminal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gool/gool_font.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/xgl/xgl_application.h"
#include "tests/html/behaviors/behavior_page_fixture.h"
#include "tests/support/list_fixture.h"
#include "tests/support/view_painting.h"

namespace {

using namespace html;
using behavior::terminal_ctl;
using dravin_test::utf8_of;

class Terminal : public dravin_test::BehaviorPage {
 public:
  void SetUp() override { init({behavior::init_terminal}); }
  terminal_ctl* open(const std::string& attrs = "", const std::string& style = "") {
    // The vector back end's fonts: digit advances and glyph boxes.
    if (doc) doc->set_view(nullptr);
    v = new dravin_test::test_view;
    v->set_app(xgl::app_instance());
    doc = dravin_test::parse("<html><body><terminal id=t " + attrs + " style='" + style + "'></terminal></body></html>",
                             v);
    doc->set_view(v);
    v->root_doc = doc;
    relayout();
    t = behavior_of<terminal_ctl>("t", "terminal");
    settle();
    return t;
  }
  element* term() { return el("t"); }
  // Runs what the behavior queued, and lays the page out again.
  // The recording view keeps the relayouts asked for: the terminal is
  // laid out anew here.
  void settle() {
    v->run_tasks();
    if (element* e = term()) {
      html::current_view_guard current(v);
      e->ensure_subtree_styles(v);
      e->drop_layout(v);
    }
    relayout();
    v->run_tasks();
  }
  bool write(const std::u16string& s) {
    const bool r = t->write(tool::value(tool::ustring(tool::slice<char16_t>(s.data(), s.size()))));
    settle();
    return r;
  }
  // The texts of the row elements, trailing spaces cut.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int i = 0; i < term()->element_count(); ++i) {
      element* r = term()->child_element(i);
      EXPECT_EQ(r->tag.val(), int(tag::T_TEXT));
      std::string s = utf8_of(r->get_text());
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  text* row_text(int i) {
    element* r = term()->child_element(i);
    node* n = r ? r->first_child() : nullptr;
    return n && n->is_text() ? static_cast<text*>(n) : nullptr;
  }
  // The mark names of unit i of row r, joined by spaces in slot order.
  std::string marks(int r, int i) {
    text* x = row_text(r);
    if (!x) return "<no row>";
    std::string s;
    // Slot 0 holds the newest: the names read back in the order applied.
    for (const tool::string& n : span_class_names(x->char_marks(i)))
      s = std::string(n.c_str()) + (s.empty() ? "" : " ") + s;
    return s;
  }
  // The posted events by name ("change", "statechange", "bell"), emptied.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const tool::handle<event>& e : v->posted) out.push_back(utf8_of(e->event_name()));
    v->posted.clear();
    return out;
  }
  // The size notice the view sends a behavior after the element's layout
  // (the recording view only records it).
  void sized() {
    t->on_size(*v, term());
    settle();
  }
  // The digit-zero advance, rounded as the zero-width rule reads it, and
  // exact.
  int digit() { return int(advance() + 0.5f); }
  float advance() {
    gool::font* f = v->get_font(term()->get_style(v));
    return f ? f->zero_advance() : 0;
  }
  // A passport member by its place (names are atoms of a script runtime,
  // which the headless view has none of).
  tool::value call(const char* member, std::vector<tool::value> args) {
    static const char* const order[] = {"write", "read", "resize", "clear", "moveCaret"};
    const dravin::om::passport* p = t->asset_get_passport();
    EXPECT_EQ(p->n_methods, 5u);
    tool::value out;
    for (uint32_t i = 0; i < 5; ++i)
      if (std::string(order[i]) == member) {
        EXPECT_EQ(p->methods[i].params, i == 1 ? 3u : i == 3 ? 0u : i == 0 ? 1u : 2u);
        EXPECT_TRUE(p->methods[i].func(t->as_asset(), uint32_t(args.size()),
                                       reinterpret_cast<const dv_value*>(args.data()),
                                       reinterpret_cast<dv_value*>(&out)));
      }
    return out;
  }
  int property(const char* name) {
    static const char* const order[] = {"rows", "columns", "caretRow", "caretColumn"};
    const dravin::om::passport* p = t->asset_get_passport();
    EXPECT_EQ(p->n_properties, 4u);
    tool::value out;
    for (uint32_t i = 0; i < 4; ++i)
      if (std::string(order[i]) == name) {
        EXPECT_FALSE(p->properties[i].u.accessor.setter);
        EXPECT_TRUE(p->properties[i].u.accessor.getter(t->as_asset(), reinterpret_cast<dv_value*>(&out)));
      }
    return out.get_int(-99);
  }
  terminal_ctl* t = nullptr;
};

tool::value str(const char16_t* s) { return tool::value(tool::ustring(s)); }

// One write with a colour change renders once: the row with content and
// one blank row below it, "red" on the A alone, then one "change" and one
// "statechange".
TEST_F(Terminal, OneWriteRendersOnceWithMarks) {
  ASSERT_TRUE(open());
  events();
  EXPECT_TRUE(write(u"\x1b[31mA\x1b[0m"));
  EXPECT_EQ(rows(), std::vector<std::string>({"A", ""}));
  EXPECT_EQ(utf8_of(row_text(0)->get_text()).size(), size_t(t->column_count()));
  EXPECT_EQ(marks(0, 0), "red");
  EXPECT_EQ(marks(0, 1), "");
  EXPECT_EQ(events(), std::vector<std::string>({"change", "statechange"}));
  // The bell is an event of its own.
  write(u"\a");
  EXPECT_EQ(events(), std::vector<std::string>({"bell"}));
}

// Attribute words to mark names, in the order they are applied.
TEST_F(Terminal, AttributeMarkNames) {
  const auto fg = [](vt_color c) { return vt_with_foreground(0, c); };
  const auto bg = [](vt_color c) { return vt_with_background(0, c); };
  struct row {
    vt_attributes a;
    const char* names;
  } table[] = {
      {0, ""},
      {fg(vt_color_red), "red"},
      {fg(vt_color_red) | bg(vt_color_blue), "background-blue red"},
      {vt_inverse, "inverse black background-white"},
      {vt_inverse | fg(vt_color_red) | bg(vt_color_blue), "inverse blue background-red"},
      {vt_bold | vt_dim | vt_underline | vt_blink | vt_invisible | vt_strikethrough,
       "blink bold dim invisible underline strikethrough"},
      {vt_with_foreground(0, vt_color(9)), ""},  // no colour of that number
  };
  for (const row& r : table) {
    const behavior::terminal_mark_names m = behavior::terminal_marks_of(r.a);
    std::string s;
    for (int i = 0; i < m.count; ++i) s += (i ? " " : "") + std::string(m.names[i]);
    EXPECT_EQ(s, r.names) << r.a;
  }
}

// Marks on the screen follow the cells: inverse on default colours, a
// character above U+FFFF taking two units (for marks and for the caret),
// and a row rewritten plainly losing the marks an earlier write left.
TEST_F(Terminal, MarksFollowTheCells) {
  ASSERT_TRUE(open());
  write(u"\x1b[7mI\x1b[0m\r\na\x1b[32m\U0001F600\x1b[0mb\r\n\x1b[31mR\x1b[0m");
  EXPECT_EQ(marks(0, 0), "inverse black background-white");
  EXPECT_EQ(row_text(1)->get_text().length(), t->column_count() + 1);
  EXPECT_EQ(marks(1, 0), "");
  EXPECT_EQ(marks(1, 1), "green");
  EXPECT_EQ(marks(1, 2), "green");
  EXPECT_EQ(marks(1, 3), "");
  // The same character again, plain: its "red" goes.
  write(u"\rR");
  EXPECT_EQ(rows()[2], "R");
  EXPECT_EQ(marks(2, 0), "");
  // The caret after the astral character stands on the third unit.
  call("moveCaret", {tool::value(1), tool::value(2)});
  settle();
  ASSERT_EQ(t->caret_row.val(), 1);
  EXPECT_EQ(t->caret_offset(), 3);
  call("moveCaret", {tool::value(1), tool::value(9999)});
  settle();
  EXPECT_EQ(t->caret_offset(), t->column_count());  // the last cell: one unit more than cells before it
}

// read: from the caret by default, cut at the last whole UTF-8 character,
// undefined outside the screen.
TEST_F(Terminal, ReadCutsAtWholeCharacters) {
  ASSERT_TRUE(open());
  write(u"a\u00e9\U0001F600z\r\nxy");
  struct row {
    std::vector<tool::value> args;
    const char* text;  // null: undefined
  } table[] = {
      {{}, ""},  // the caret is after "xy": spaces to the row's end
      {{tool::value(1), tool::value(0)}, "xy"},
      {{tool::value(0), tool::value(0), tool::value(3)}, "a\u00e9"},
      {{tool::value(0), tool::value(0), tool::value(4)}, "a\u00e9"},  // not half the emoji
      {{tool::value(0), tool::value(0), tool::value(6)}, "a\u00e9"},
      {{tool::value(0), tool::value(0), tool::value(7)}, "a\u00e9\U0001F600"},
      {{tool::value(0), tool::value(1), tool::value(2)}, "\u00e9"},
      {{tool::value(0), tool::value(0), tool::value(0)}, ""},
      {{tool::value(0), tool::value(0), tool::value(-5)}, ""},
      {{tool::value(-1)}, nullptr},
      {{tool::value(0), tool::value(-1)}, nullptr},
      {{tool::value(0), tool::value(t->column_count())}, nullptr},
      {{tool::value(t->row_count())}, nullptr},
  };
  for (const row& r : table) {
    const tool::value got = call("read", r.args);
    if (!r.text) {
      EXPECT_TRUE(got.is_undefined()) << utf8_of(got.to_string());
      continue;
    }
    ASSERT_TRUE(got.is_string()) << got.type() << " " << utf8_of(got.to_string());
    std::string s = utf8_of(got.get_string());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    EXPECT_EQ(s, r.text) << r.args.size();
  }
  const tool::value whole = call("read", {});
  EXPECT_EQ(int(whole.get_string().length()), t->column_count() - 2);
}

// resize caps at 3000 and refuses below 2 (a negative included), keeping
// the screen; write refuses what is neither text nor bytes.
TEST_F(Terminal, ResizeAndWriteRefusals) {
  ASSERT_TRUE(open("rows=24 columns=80"));
  EXPECT_TRUE(call("resize", {tool::value(5000), tool::value(10)}).get_bool());
  EXPECT_EQ(property("rows"), 3000);
  EXPECT_EQ(property("columns"), 10);
  EXPECT_EQ(t->rows.val(), 3000);
  struct row {
    int rows, columns;
  } refused[] = {{-1, 80}, {80, -1}, {1, 80}, {80, 0}, {INT_MIN + 2, INT_MIN + 2}};
  for (const row& r : refused) {
    EXPECT_TRUE(call("resize", {tool::value(r.rows), tool::value(r.columns)}).get_bool());
    EXPECT_EQ(property("rows"), 3000) << r.rows << "x" << r.columns;
    EXPECT_EQ(property("columns"), 10);
    EXPECT_EQ(t->rows.val(), r.rows);
  }
  EXPECT_FALSE(call("write", {tool::value(42)}).get_bool());
  EXPECT_FALSE(call("write", {}).get_bool());
  const unsigned char bytes[] = {'o', 'k', 0xC3, 0xA9};
  EXPECT_TRUE(call("write", {tool::value::make_bytes(tool::slice<unsigned char>(bytes, 4))}).get_bool());
  EXPECT_TRUE(call("write", {str(u"")}).get_bool());
  settle();
  EXPECT_EQ(rows()[0], "ok\u00e9");
  EXPECT_EQ(property("caretColumn"), 3);
}

// A cleared screen (reset or ESC [2J) leaves one row element: the rows of
// the old screen go.
TEST_F(Terminal, ClearLeavesOneRow) {
  struct row {
    const char* why;
    std::u16string clear;
  } table[] = {{"reset", u""}, {"erase display", u"\x1b[2J"}};
  for (const row& r : table) {
    ASSERT_TRUE(open());
    write(u"one\r\ntwo\r\nthree");
    EXPECT_EQ(rows(), std::vector<std::string>({"one", "two", "three", ""})) << r.why;
    if (r.clear.empty())
      call("clear", {});
    else
      t->write(tool::value(tool::ustring(tool::slice<char16_t>(r.clear.data(), r.clear.size()))));
    settle();
    EXPECT_EQ(rows(), std::vector<std::string>({""})) << r.why;
    write(u"\x1b[1;1Hx");
    EXPECT_EQ(rows(), std::vector<std::string>({"x", ""})) << r.why;
  }
}

// The caret blinks every 500 ms only while the element has the focus;
// losing it stops the timer.
TEST_F(Terminal, CaretBlinksWithFocusOnly) {
  ASSERT_TRUE(open());
  write(u"$ ");
  ASSERT_TRUE(t->caret_row.is_defined());
  event_focus got(term(), nullptr, 2, FOCUS_BY_CLICK, false);
  t->on_focus(*v, term(), got);
  EXPECT_EQ(t->caret_phase.val(), terminal_ctl::CARET_BLACK);  // no focus state: no blinking
  v->clock->advance(500);
  v->pump();
  EXPECT_EQ(t->caret_phase.val(), terminal_ctl::CARET_BLACK);

  term()->set_state(v, ui_state(STATE_FOCUS));
  t->on_focus(*v, term(), got);
  EXPECT_TRUE(got.wants_ime);
  std::vector<int> phases = {t->caret_phase.val()};
  for (int i = 0; i < 3; ++i) {
    v->clock->advance(500);
    v->pump();
    phases.push_back(t->caret_phase.val());
  }
  EXPECT_EQ(phases, std::vector<int>({2, 1, 2, 1}));
  event_focus lost(term(), nullptr, 3, 0, false);
  t->on_focus(*v, term(), lost);
  EXPECT_TRUE(t->caret_phase.is_undefined());
  v->clock->advance(1000);
  v->pump();
  EXPECT_TRUE(t->caret_phase.is_undefined());
}

// "noime" keeps the input method closed; a focus request aimed at a row
// goes to the terminal, one aimed at the terminal is left alone.
TEST_F(Terminal, FocusRequestsAndInputMethod) {
  ASSERT_TRUE(open("noime"));
  write(u"x");
  term()->set_state(v, ui_state(STATE_FOCUS));
  event_focus got(term(), nullptr, 1, FOCUS_BY_CLICK, false);
  got.wants_ime = true;
  t->on_focus(*v, term(), got);
  EXPECT_FALSE(got.wants_ime);
  element* row = term()->child_element(0);
  event_focus request(row, nullptr, 4, FOCUS_BY_CLICK, false);
  EXPECT_TRUE(t->on_focus(*v, term(), request));
  EXPECT_EQ(request.target.ptr(), term());
  event_focus self(term(), nullptr, 4, FOCUS_BY_CLICK, false);
  EXPECT_FALSE(t->on_focus(*v, term(), self));
  EXPECT_EQ(self.target.ptr(), term());
}

// Sizes: without attributes the width decides (at least 40 columns, then
// 512 rows); "columns" fixes the width and the intrinsic width; rows below
// 2 from an attribute give no core, whose members do nothing.
TEST_F(Terminal, SizesFromAttributesAndWidth) {
  ASSERT_TRUE(open("", "width:600px; padding:0"));
  sized();
  ASSERT_GT(digit(), 0);
  // Whole cells of the exact advance, so the rows fit the width.
  EXPECT_EQ(property("columns"), std::max(40, int(600 / advance())));
  EXPECT_LE(property("columns") * advance(), 600.0f);
  EXPECT_EQ(property("rows"), 512);
  ASSERT_TRUE(open("", "width:50px; padding:0"));
  sized();
  EXPECT_EQ(property("columns"), 40);
  ASSERT_TRUE(open("rows=7", "width:600px; padding:0"));
  sized();
  EXPECT_EQ(property("rows"), 7);

  ASSERT_TRUE(open("columns=132", "width:300px"));
  sized();
  EXPECT_EQ(property("columns"), 132);
  EXPECT_EQ(property("rows"), 24);
  int w = 0;
  EXPECT_TRUE(t->get_intrinsic_width(*v, term(), w));
  EXPECT_EQ(w, int(std::ceil(132 * advance())));

  struct row {
    const char* attrs;
    int rows, columns;  // 0: no core
  } table[] = {
      {"rows=1", 0, 0},
      {"rows=-1", 0, 0},
      {"columns=-5", 0, 0},
      {"rows=0", 0, 0},
      {"rows=abc columns=60", 24, 60},
      {"rows=' +30 ' columns=60", 30, 60},
      {"rows=99999 columns=60", 3000, 60},
  };
  for (const row& r : table) {
    ASSERT_TRUE(open(r.attrs));
    EXPECT_EQ(property("rows"), r.rows) << r.attrs;
    EXPECT_EQ(property("columns"), r.columns) << r.attrs;
    if (r.rows) continue;
    events();
    EXPECT_FALSE(call("write", {str(u"hi\a")}).get_bool()) << r.attrs;
    EXPECT_TRUE(call("read", {tool::value(0), tool::value(0)}).is_undefined());
    EXPECT_TRUE(call("resize", {tool::value(10), tool::value(10)}).get_bool());
    settle();
    EXPECT_EQ(property("caretRow"), 0);
    EXPECT_TRUE(v->tasks.empty());
    EXPECT_EQ(events(), std::vector<std::string>());
    EXPECT_EQ(term()->element_count(), 0);
  }
}

// What the core reports while it opens causes nothing: with a fixed size
// no sizing follows, and the first rendering waits for the first write.
TEST_F(Terminal, OpeningRendersNothing) {
  ASSERT_TRUE(open("rows=24 columns=80"));
  EXPECT_EQ(events(), std::vector<std::string>());
  EXPECT_EQ(term()->element_count(), 0);
  EXPECT_TRUE(t->caret_row.is_undefined());
  write(u"$");
  EXPECT_EQ(rows(), std::vector<std::string>({"$", ""}));
  EXPECT_EQ(t->caret_column.val(), 1);
}

// A font whose digit has no width keeps the column count.
TEST_F(Terminal, ZeroWidthDigitKeepsTheColumns) {
  ASSERT_TRUE(open("", "font-size:0; width:600px"));
  ASSERT_EQ(digit(), 0);
  sized();
  EXPECT_EQ(property("columns"), 80);
}

// Calls queued before the behavior leaves do nothing when they run.
TEST_F(Terminal, QueuedCallsAfterDetachDoNothing) {
  ASSERT_TRUE(open());
  events();
  const std::vector<std::string> before = rows();
  t->write(str(u"late\a"));
  ASSERT_FALSE(v->tasks.empty());
  const tool::handle<ctl> hold(t);
  t->detach(*v, term());
  v->run_tasks();
  EXPECT_EQ(rows(), before);
  std::vector<std::string> e = events();
  EXPECT_EQ(e, std::vector<std::string>({"bell"}));  // posted while attached
  EXPECT_FALSE(t->write(str(u"more")));
}

}  // namespace

namespace {

// The style set's rules reach the marked characters: a red mark gives the
// text another colour than the row's own.
TEST_F(Terminal, MarkRulesStyleTheMarkedText) {
  ASSERT_TRUE(open());
  write(u"\x1b[31mA\x1b[0m");
  element* row = term()->child_element(0);
  const mark_set red = row_text(0)->char_marks(0);
  ASSERT_FALSE(red.is_empty());
  const tool::handle<style> marked = row->compute_style_for_marks(v, red);
  ASSERT_TRUE(marked);
  EXPECT_NE(marked->color.word(), row->used_style(v)->color.word());
}

// Laid out and painted by the vector back end: each row is a text block of
// its own whose flow splits at the marks, the marked run shaped and drawn
// in the style of its marks.
TEST(TerminalPainted, MarkedRunsCarryTheirStyle) {
  html::names_and_styles_init(true);
  behavior::init_terminal();
  tool::handle<headless_view> v = test::open_view_page("terminal.html", 640, 480);
  ASSERT_TRUE(v);
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v.ptr(), surface, 640, 480);
  element* term = v->doc()->find_by_id(tool::ustring(u"t"));
  auto* t = term ? dynamic_cast<terminal_ctl*>(term->behaviors.ptr()) : nullptr;
  ASSERT_TRUE(t);
  t->write(tool::value(tool::ustring(u"\x1b[31mA\x1b[0mB\r\nplain")));
  v->pump();
  test::paint_view(v.ptr(), surface, 640, 480);
  ASSERT_EQ(term->element_count(), 3);
  for (int i = 0; i < 3; ++i) {
    element* row = term->child_element(i);
    element::ensure_layout_chain(v, row);
    EXPECT_TRUE(row->is_text_block()) << i;
  }
  element* row = term->child_element(0);
  ASSERT_TRUE(row->is_text_block());
  const tflow::text_flow& f = static_cast<text_block*>(row)->get_flow(v);
  ASSERT_GE(f.runs.size(), 2);
  EXPECT_EQ(f.runs[0].length, 1u);
  ASSERT_FALSE(f.runs[0].mark.is_empty());
  EXPECT_TRUE(f.runs[1].mark.is_empty());
  const style* marked = static_cast<const style*>(f.runs[0].mark_style.ptr());
  ASSERT_TRUE(marked);
  EXPECT_NE(marked->color.word(), row->used_style(v)->color.word());
  test::close_view_page(v.ptr());
  ctl_factory::reset_registry();
}

}  // namespace
