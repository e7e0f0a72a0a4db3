// The "richtext" editor and the "selectable" area in a laid-out, painted
// headless view, driven by keys, characters, compositions, commands and the
// mouse as a platform window drives them: loads with selection marks and
// the content style, the key and command tables, composition, the modified
// state, caret timers and the mouse selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editors/html_caret_markers.h"
#include "engine/html/behaviors/editors/html_ctl_htmlarea.h"
#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/behaviors/frames/html_content_style.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_context.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/text_marks_string.h"
#include "tests/support/view_painting.h"

namespace {

using html::bookmark;
using html::pointi;
using html::behavior::htmlarea_ctl;
using html::behavior::richtext_ctl;

std::string narrow(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }
std::string markup_of(const html::element* e) {
  const tool::array<uint8_t> b = html::view::content_markup(e);
  return std::string(reinterpret_cast<const char*>(b.head()), size_t(b.size()));
}

class RichText : public test::painted_page<400, 260> {
 public:
  void SetUp() override {
    html::names_and_styles_init(true);
    html::behavior::init_htmlarea_behavior();
    html::behavior::init_richtext_behavior();
    ASSERT_TRUE(open("richtext.html"));
    rt_el = el("rt");
    ASSERT_NE(rt_el, nullptr);
    rt = dynamic_cast<richtext_ctl*>(rt_el->behaviors.ptr());
    ASSERT_NE(rt, nullptr);
    area = dynamic_cast<htmlarea_ctl*>(el("area")->behaviors.ptr());
    ASSERT_NE(area, nullptr);
    paint();
  }
  // The markup of the content document's body.
  std::string body() { return rt->body ? markup_of(rt->body) : std::string("<no body>"); }
  void load(const std::string& markup) {
    ASSERT_TRUE(rt->load_content(*v, rt_el, "about:blank",
                                 tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(markup.data()), markup.size()),
                                 tool::string()));
    // As the script's "load": a new document starts a new history.
    rt->reset_undo();
    rt->set_modified(*v, false);
    paint();
  }
  void focus() {
    v->set_focus_element(rt_el, 0, false);
    paint();
  }
  bool key(uint32_t code, uint32_t keys = 0) {
    const bool handled = v->on_key(0, code, keys, tool::int_v());
    paint();
    return handled;
  }
  bool chars(const char16_t* s) {
    bool all = true;
    for (; *s; ++s) all = v->on_key(2, *s, 0, tool::int_v()) && all;
    paint();
    return all;
  }
  // The selected text of the editor, first to last, and whether the caret
  // is the later end.
  std::string selected(htmlarea_ctl* on) { return narrow(on->selected_text(v.ptr())); }
  int query(const char16_t* name) {
    tool::value out;
    if (!html::query_command(v.ptr(), rt_el, rt_el, tool::ustring(name), tool::value(), out)) return -1;
    return out.get_int(-1);
  }
  bool exec(const char16_t* name, const tool::value& p = tool::value()) {
    return html::exec_command(v.ptr(), rt_el, rt_el, tool::ustring(name), p);
  }
  // A view point on the character at `index` of the first text of `block`.
  pointi point_in(html::element* block, int index) {
    html::node* t = block->children[0];
    const html::recti r = bookmark(t, index, false).caret_rect(v.ptr());
    return pointi(r.left() + 2, (r.top() + r.bottom()) / 2);
  }
  bool mouse(uint32_t cmd, pointi p, uint32_t buttons = 0, uint32_t keys = 0) {
    return test::send_mouse(v.ptr(), cmd, p.x, p.y, buttons, keys);
  }
  // Presses in quick succession, as the window sends them: the second as
  // a double click, which the view makes a triple click at the third.
  void clicks(pointi p, int count, uint32_t keys = 0) {
    mouse(2, p, 0, keys);
    for (int i = 0; i < count; ++i) {
      v->clock->advance(1);
      mouse(i == 1 ? 5 : 4, p, 1, keys);
      mouse(3, p, 1, keys);
    }
    v->clock->advance(1000);
    paint();
  }
  void double_click(pointi p, uint32_t keys = 0) { clicks(p, 2, keys); }

  html::element* rt_el = nullptr;
  richtext_ctl* rt = nullptr;
  htmlarea_ctl* area = nullptr;
};

TEST_F(RichText, SourceLoadsWithItsMarksTheContentStyleAndNothingOfItsOwn) {
  EXPECT_EQ(body(), "<p>alpha beta gamma</p>");
  EXPECT_EQ(selected(rt), "beta");
  EXPECT_LT(rt->caret(), rt->anchor()) << "the caret at U+0086, the anchor at U+0087";
  html::element* p = rt->body->first_element_child();
  ASSERT_NE(p, nullptr);
  // The content style sets the size; the document's own sheet (red) and
  // script (which would replace the body) do nothing.
  const html::style& s = html::used_style_of(v.ptr(), p);
  EXPECT_FALSE(s.color.is_defined() && s.color.to_argb().r == 255 && s.color.to_argb().g == 0);
  EXPECT_FALSE(rt->is_modified());
  EXPECT_EQ(rt->undo_count(), 0);
}

TEST_F(RichText, SelectionMarksOfLoadedMarkup) {
  struct row {
    const char* markup;
    const char* text;
    int caret, anchor;  // offsets in the text; -1: no anchor
  };
  const row rows[] = {
      {"<p>x\xC2\x86"
       "abc\xC2\x87y</p>",
       "xabcy", 1, 4},
      {"<p>x\xC2\x87"
       "abc\xC2\x86y</p>",
       "xabcy", 4, 1},
      {"<p>xab\xC2\x86"
       "cy</p>",
       "xabcy", 3, -1},
      {"<p>x\xC2\x87"
       "abcy</p>",
       "xabcy", 1, -1},
      {"<p>xabcy</p>", "xabcy", 0, -1},
  };
  for (const row& r : rows) {
    load(r.markup);
    html::element* p = rt->body->first_element_child();
    ASSERT_NE(p, nullptr) << r.markup;
    ASSERT_EQ(p->children.size(), 1) << r.markup;
    html::text* t = static_cast<html::text*>(p->children[0].ptr());
    EXPECT_EQ(narrow(tool::ustring(t->chars.head(), t->chars.size())), r.text) << r.markup;
    EXPECT_EQ(rt->caret().node.ptr(), t) << r.markup;
    EXPECT_EQ(rt->caret().linear_pos(), r.caret) << r.markup;
    if (r.anchor < 0)
      EXPECT_EQ(rt->anchor(), rt->caret()) << r.markup;
    else
      EXPECT_EQ(rt->anchor().linear_pos(), r.anchor) << r.markup;
  }
  load("");
  ASSERT_EQ(rt->body->children.size(), 1) << "an empty document gets a first block";
  html::element* first = rt->body->first_element_child();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->tag.val(), html::tag::T_TEXT);
  EXPECT_EQ(rt->caret(), bookmark(first, 0, false));
}

TEST_F(RichText, TypingBoldUndoAndRedo) {
  load("<p>alpha beta</p>");
  focus();
  ASSERT_TRUE(exec(u"navigate:end"));
  EXPECT_TRUE(chars(u"xyz"));
  EXPECT_EQ(body(), "<p>alpha betaxyz</p>");
  EXPECT_EQ(rt->undo_count(), 1) << "a typed run is one step";
  EXPECT_TRUE(rt->is_modified());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(key(259)) << "Backspace";
  EXPECT_EQ(body(), "<p>alpha beta</p>");
  EXPECT_EQ(rt->undo_count(), 2) << "a run of Backspaces is one step";
  EXPECT_TRUE(chars(u" gamma"));
  EXPECT_EQ(body(), "<p>alpha beta gamma</p>");
  const int typed = rt->undo_count();
  // Double click on "beta", then Ctrl+B.
  html::element* p = rt->body->first_element_child();
  const pointi at = point_in(p, 7);
  double_click(at);
  EXPECT_EQ(selected(rt), "beta");
  EXPECT_TRUE(key('B', 1));
  EXPECT_EQ(body(), "<p>alpha <b>beta</b> gamma</p>");
  EXPECT_EQ(query(u"format:toggle-span:b|strong"), 1);
  EXPECT_TRUE(key('Z', 1));
  EXPECT_EQ(body(), "<p>alpha beta gamma</p>");
  EXPECT_EQ(query(u"format:toggle-span:b|strong"), 0);
  EXPECT_TRUE(key('Y', 1));
  EXPECT_EQ(body(), "<p>alpha <b>beta</b> gamma</p>");
  for (int i = 0; i < typed + 1; ++i) EXPECT_TRUE(key('Z', 1));
  EXPECT_EQ(body(), "<p>alpha beta</p>");
  EXPECT_FALSE(rt->is_modified());
  EXPECT_EQ(query(u"edit:undo"), 2);
  EXPECT_EQ(query(u"edit:redo"), 0);
}

}  // namespace

namespace {

// The query states the commands report, over small fixtures: 0 enabled, 1
// on, 2 disabled, 3 on and disabled.
TEST_F(RichText, CommandStates) {
  struct row {
    const char* markup;     // a U+0086 and U+0087 pair selects
    const char16_t* setup;  // a command run first, or null
    const char16_t* command;
    int state;
  };
  const row rows[] = {
      {"<p>ab\xC2\x86</p>", nullptr, u"edit:undo", 2},
      {"<p>ab\xC2\x86</p>", u"edit:insert-text", u"edit:undo", 0},
      {"<p>ab\xC2\x86</p>", nullptr, u"edit:redo", 2},
      {"<p>ab\xC2\x86</p>", nullptr, u"edit:copy", 2},
      {"<p>\xC2\x86"
       "ab\xC2\x87</p>",
       nullptr, u"edit:copy", 0},
      {"<p>\xC2\x86"
       "ab\xC2\x87</p>",
       nullptr, u"edit:cut", 0},
      {"<p><strong>\xC2\x86"
       "ab\xC2\x87</strong></p>",
       nullptr, u"format:toggle-span:b|strong", 1},
      {"<p>\xC2\x86"
       "ab\xC2\x87</p>",
       nullptr, u"format:toggle-span:b|strong", 0},
      {"<p>a\xC2\x86"
       "b</p>",
       u"format:toggle-span:b|strong", u"format:toggle-span:b|strong", 1},
      {"<p><b>a\xC2\x86"
       "b</b></p>",
       nullptr, u"format:remove-span:b", 2},
      {"<p><b>\xC2\x86"
       "ab\xC2\x87</b></p>",
       nullptr, u"format:remove-span:b", 0},
      {"<p>ab\xC2\x86</p>", nullptr, u"format:toggle-pre", 0},
      {"<pre>ab\xC2\x86</pre>", nullptr, u"format:toggle-pre", 1},
      {"<p>\xC2\x86"
       "a</p><ul><li>b\xC2\x87</li></ul>",
       nullptr, u"format:toggle-pre", 2},
      {"<p>ab\xC2\x86</p>", nullptr, u"edit:insert-break", -1},
      {"<p>ab\xC2\x86</p>", nullptr, u"format:toggle-list:ul", 0},
      {"<ul><li>ab\xC2\x86</li></ul>", nullptr, u"format:toggle-list:ul", 1},
      {"<ul><li>ab\xC2\x86</li></ul>", nullptr, u"format:toggle-list:ol", 0},
      {"<ul><li>a</li><li>b\xC2\x86</li></ul>", nullptr, u"format:indent", 0},
      {"<ul><li>b\xC2\x86</li></ul>", nullptr, u"format:indent", 2},
      {"<p>ab\xC2\x86</p>", nullptr, u"format:unindent", 2},
      {"<ul><li>b\xC2\x86</li></ul>", nullptr, u"format:unindent", 0},
      {"<p>ab\xC2\x86</p>", nullptr, u"format:morph-block:h1", 0},
      {"<h1>ab\xC2\x86</h1>", nullptr, u"format:morph-block:h1", 2},
      {"<p>ab\xC2\x86</p>", nullptr, u"format:toggle-block:blockquote", 0},
      {"<blockquote>ab\xC2\x86</blockquote>", nullptr, u"format:toggle-block:blockquote", 1},
      {"<blockquote>ab\xC2\x86</blockquote>", nullptr, u"format:pull-element:blockquote", 0},
      {"<p>ab\xC2\x86</p>", nullptr, u"format:pull-element:blockquote", 2},
      {"<p>ab\xC2\x86</p>", nullptr, u"format:toggle-list:xy", -1},
      {"<table><tr><td>a\xC2\x86</td></tr></table>", nullptr, u"edit:insert-table-row:after", 0},
      {"<table><tr><td>a\xC2\x86</td></tr></table>", nullptr, u"edit:delete-table-columns", 0},
      {"<p>ab\xC2\x86</p>", nullptr, u"edit:insert-table-column:before", 2},
      {"<p>ab\xC2\x86</p>", nullptr, u"edit:delete-table-rows", 2},
      {"<table><tr><td>a\xC2\x86</td></tr></table>", nullptr, u"edit:merge-table-cells", 2},
      {"<table><tr><td>a\xC2\x86</td></tr></table>", nullptr, u"edit:split-table-cells", 2},
      {"<table><tr><td colspan=2>a\xC2\x86</td></tr><tr><td>b</td><td>c</td></tr></table>", nullptr,
       u"edit:split-table-cells", 0},
  };
  for (const row& r : rows) {
    load(r.markup);
    if (r.setup) EXPECT_TRUE(exec(r.setup, tool::value(tool::ustring(u"x")))) << r.markup;
    EXPECT_EQ(query(r.command), r.state) << r.markup << " " << narrow(tool::ustring(r.command));
  }
  // "format:toggle-pre" there and back, one step each.
  load("<p>ab\xC2\x86</p>");
  EXPECT_TRUE(exec(u"format:toggle-pre"));
  EXPECT_EQ(body(), "<pre>ab</pre>");
  paint();
  EXPECT_EQ(query(u"format:toggle-pre"), 1);
  EXPECT_TRUE(exec(u"format:toggle-pre"));
  EXPECT_EQ(body(), "<p>ab</p>");
  EXPECT_EQ(rt->undo_count(), 2);
  // Read-only: the state carries the disabled bit and nothing executes.
  rt_el->set_state(v.ptr(), html::ui_state(html::STATE_READ_ONLY));
  EXPECT_EQ(query(u"format:toggle-pre") & 2, 2);
}

// Keys of a focused editor: the shortcuts and their spans, Enter and Tab,
// characters that are not inserted and one beyond U+FFFF.
TEST_F(RichText, KeysAndCharacters) {
  struct row {
    uint32_t key;
    uint32_t mods;
    const char* after;
  };
  const row spans[] = {
      {'B', 1, "<p><b>ab</b></p>"},
      {'I', 1, "<p><i>ab</i></p>"},
      {'U', 1, "<p><u>ab</u></p>"},
      {'E', 1, "<p><del>ab</del></p>"},
      {'D', 1, "<p><code>ab</code></p>"},
      {332, 1, "<ul><li>ab</li></ul>"},
      {321, 1, "<h1>ab</h1>"},
      {327, 1, "<div>ab</div>"},
      {334, 1, "<blockquote>ab</blockquote>"},
      {330, 1, "<ol><li>ab</li></ol>"},
      {'B', 0,
       "<p>\xC2\x86"
       "ab\xC2\x87</p>"},
      // Enter over the selection: removed, then broken.
      {257, 0, "<p></p><p></p>"},
      {257, 2, "<p><br/></p>"},
      {257, 1, "<p></p><p></p>"},
  };
  for (const row& r : spans) {
    load(
        "<p>\xC2\x86"
        "ab\xC2\x87</p>");
    focus();
    key(r.key, r.mods);
    // A key that changes nothing leaves the selection; shown as its marks.
    const std::string got = rt->undo_count() ? body()
                                             : (selected(rt) == "ab" ? "<p>\xC2\x86"
                                                                       "ab\xC2\x87</p>"
                                                                     : body());
    EXPECT_EQ(got, r.after) << r.key << " " << r.mods;
  }
  load("<p>ab\xC2\x86</p>");
  focus();
  // Tab and its Shift and Ctrl forms type nothing: the focus walks on, to
  // the page's other stop (the selectable area) either way.
  for (const int mods : {0, 1, 2, 3}) {
    focus();
    key(258, mods);
    EXPECT_EQ(body(), "<p>ab</p>") << mods;
    EXPECT_EQ(v->focus_element.ptr(), el("area")) << mods;
  }
  focus();
  EXPECT_FALSE(v->on_key(2, 7, 0, tool::int_v()));
  EXPECT_FALSE(v->on_key(2, 127, 0, tool::int_v()));
  // The "*" a Ctrl+NumpadMultiply also types is no text.
  EXPECT_FALSE(v->on_key(2, '*', html::KEY_STATE_CONTROL, tool::int_v()));
  EXPECT_EQ(body(), "<p>ab</p>");
  const int before = rt->undo_count();
  EXPECT_TRUE(v->on_key(2, 0x1F600, 0, tool::int_v()));
  EXPECT_EQ(body(), "<p>ab\xF0\x9F\x98\x80</p>");
  EXPECT_EQ(rt->undo_count(), before + 1) << "one step for the pair";
  // A read-only editor leaves Enter and characters alone.
  rt_el->set_state(v.ptr(), html::ui_state(html::STATE_READ_ONLY));
  EXPECT_FALSE(key(257, 1));
  EXPECT_FALSE(v->on_key(2, 'x', 0, tool::int_v()));
  EXPECT_EQ(body(), "<p>ab\xF0\x9F\x98\x80</p>");
}

// Enter, Shift+Enter and Ctrl+Enter where the caret stands: what the break
// makes and where the caret lands (the typed x shows it); each undoes to
// the markup before in one step and redoes.
TEST_F(RichText, Breaks) {
  struct row {
    const char* markup;  // U+0086 is the caret
    uint32_t mods;       // 0 Enter, 1 Ctrl+Enter, 2 Shift+Enter
    const char* after;   // after the break and an x typed
    // The break is typing (a line feed): the x joins its step.
    bool typing = false;
  };
  const row rows[] = {
      {"<p>ab\xC2\x86"
       "cd</p>",
       0, "<p>ab</p><p>xcd</p>"},
      {"<p>ab\xC2\x86"
       "cd</p>",
       1, "<p>ab</p><p>xcd</p>"},
      {"<p>ab\xC2\x86"
       "cd</p>",
       2, "<p>ab<br/>xcd</p>"},
      {"<h2>ab\xC2\x86</h2>", 0, "<h2>ab</h2><p>x</p>"},
      {"<dl><dt>a\xC2\x86</dt></dl>", 0, "<dl><dt>a</dt><dd>x</dd></dl>"},
      {"<dl><dd>a\xC2\x86</dd></dl>", 0, "<dl><dd>a</dd><dt>x</dt></dl>"},
      {"<ul><li>a\xC2\x86</li></ul>", 0, "<ul><li>a</li><li>x</li></ul>"},
      {"<pre>ab\xC2\x86"
       "cd</pre>",
       0, "<pre>ab\nxcd</pre>"},
      {"<pre>ab\xC2\x86"
       "cd</pre>",
       2, "<pre>ab\nxcd</pre>", true},
      {"<table><tbody><tr><td>ab\xC2\x86"
       "cd</td></tr></tbody></table>",
       0, "<table><tbody><tr><td>ab<p>xcd</p></td></tr></tbody></table>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.markup);
    load(r.markup);
    focus();
    const std::string before = body();
    EXPECT_TRUE(key(257, r.mods));
    EXPECT_EQ(rt->undo_count(), 1);
    const std::string broken = body();
    chars(u"x");
    EXPECT_EQ(body(), r.after);
    if (!r.typing) {
      EXPECT_TRUE(exec(u"edit:undo"));
      EXPECT_EQ(body(), broken);
    }
    EXPECT_TRUE(exec(u"edit:undo"));
    EXPECT_EQ(body(), before);
    EXPECT_TRUE(exec(u"edit:redo"));
    EXPECT_EQ(body(), r.typing ? r.after : broken);
  }
}

// An input method's text stays out of the history until it ends; a space
// in it shows as U+00A0 meanwhile.
TEST_F(RichText, Composition) {
  load("<p>ab\xC2\x86</p>");
  focus();
  html::event_key up(rt_el, 3, 0, 0);
  const std::u16string composing = u"x y";
  up.composition.chars = tool::slice<char16_t>(composing.data(), uint32_t(composing.size()));
  EXPECT_TRUE(rt->on_key(*v, rt_el, up));
  EXPECT_EQ(body(), "<p>abx&nbsp;y</p>");
  EXPECT_EQ(rt->undo_count(), 0);
  html::event_key empty(rt_el, 3, 0, 0);
  EXPECT_TRUE(rt->on_key(*v, rt_el, empty));
  EXPECT_EQ(body(), "<p>ab</p>") << "an empty update takes the text away";
  EXPECT_EQ(rt->caret().linear_pos(), 2);
  EXPECT_TRUE(rt->on_key(*v, rt_el, up));
  html::event_key end(rt_el, 4, 0, 0);
  end.composition.chars = up.composition.chars;
  EXPECT_TRUE(rt->on_key(*v, rt_el, end));
  EXPECT_EQ(body(), "<p>abx y</p>");
  EXPECT_EQ(rt->undo_count(), 1);
  EXPECT_TRUE(key('Z', 1));
  EXPECT_EQ(body(), "<p>ab</p>");
  // Not editable: consumed, nothing changes.
  rt_el->set_state(v.ptr(), html::ui_state(html::STATE_READ_ONLY));
  EXPECT_TRUE(rt->on_key(*v, rt_el, up));
  EXPECT_EQ(body(), "<p>ab</p>");
}

TEST_F(RichText, TextValueAndModifiedState) {
  struct row {
    const char16_t* text;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {u"a\r\nb\rc\n", {"a", "b", "c"}},
      {u"", {""}},
      {u"one", {"one"}},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(rt->set_text(*v, rt_el, tool::make_slice(r.text)));
    std::vector<std::string> got;
    for (const tool::handle<html::node>& c : rt_el->children) {
      ASSERT_TRUE(c->is_element());
      const html::element* line = static_cast<const html::element*>(c.ptr());
      EXPECT_EQ(line->tag.val(), html::tag::T_TEXT);
      got.push_back(narrow(line->get_text()));
    }
    EXPECT_EQ(got, r.lines);
    EXPECT_FALSE(rt->is_modified());
  }
  // Declared modified with nothing done: still not modified.
  rt->set_modified(*v, true);
  EXPECT_FALSE(rt->is_modified());
  // A number set as the value loads its text as markup.
  ASSERT_TRUE(rt->set_value(*v, rt_el, tool::value(42)));
  EXPECT_EQ(markup_of(rt_el), "42");
}

// The content style: read at once when it is the application's own or
// carried in its URL, else fetched without waiting.
TEST(ContentStyle, WhichSheetsAreReadAtOnce) {
  struct row {
    const char* url;
    bool at_once;
  };
  const row rows[] = {
      {"file:///tmp/a.css", true},          {"/tmp/a.css", true},          {"this://app/a.css", true},
      {"data:text/css,p{color:red}", true}, {"DATA:text/css,p{}", true},   {"http://example.com/a.css", false},
      {"https://example.com/a.css", false}, {"this://other/a.css", false},
  };
  for (const row& r : rows)
    EXPECT_EQ(html::behavior::content_style_read_at_once(tool::make_slice(r.url)), r.at_once) << r.url;
}

// Pasted images: "pasteimage" first, else an IMG with a data: source (bytes
// that are no PNG bring nothing); a drop behind the selection lands the
// same number of caret steps on.
TEST_F(RichText, ImagesAndDropsBehindTheSelection) {
  load("<p>ab\xC2\x86</p>");
  tool::array<uint8_t> png;
  for (int b :
       {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
        0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82})
    png.push(uint8_t(b));
  tool::array<uint8_t> no_png;
  for (int b : {0x89, 0x50, 0x4E, 0x47}) no_png.push(uint8_t(b));
  EXPECT_FALSE(rt->insert_image(*v, html::clipboard::image_item(nullptr, no_png), bookmark()));
  EXPECT_EQ(rt->undo_count(), 0);
  html::clipboard::image_item img(nullptr, png);
  ASSERT_TRUE(rt->insert_image(*v, img, bookmark()));
  EXPECT_EQ(body(),
            "<p>ab<img src=\"data:image/png;base64,"
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==\"/></p>");
  EXPECT_EQ(rt->undo_count(), 1);

  load(
      "<p>\xC2\x86"
      "abc\xC2\x87 def</p>");
  html::text* t = static_cast<html::text*>(rt->body->first_element_child()->children[0].ptr());
  const bookmark behind(t, 7, false);
  const std::string x = "<b>x</b>";
  ASSERT_TRUE(
      rt->insert_html(*v, tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(x.data()), x.size()), behind, nullptr));
  EXPECT_EQ(body(), "<p>&nbsp;def<b>x</b></p>");
  load(
      "<p>ab\xC2\x86"
      "cd\xC2\x87 ef</p>");
  t = static_cast<html::text*>(rt->body->first_element_child()->children[0].ptr());
  ASSERT_TRUE(rt->insert_html(*v, tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(x.data()), x.size()),
                              bookmark(t, 0, false), nullptr));
  EXPECT_EQ(body(), "<p><b>x</b>abcd ef</p>") << "before the selection nothing is removed";
}

// Text dropped from another program through the view: the drop goes
// through the sinking and the bubbling phase, and lands once.
TEST_F(RichText, ADropThroughTheViewInsertsOnce) {
  load("<p>ab</p>");
  const html::pointi at = rt_el->view_position(v.ptr()) + html::pointi(4, 4);
  tool::handle<html::clipboard::data> d(new html::clipboard::data());
  d->add(new html::clipboard::text_item(tool::ustring(u"xy")));
  uint32_t mode = 1;
  v->on_drag_enter(d, mode, at, nullptr);
  v->on_drag_over(d, mode, at, nullptr);
  EXPECT_TRUE(v->on_drop(d, mode, at, nullptr));
  paint();
  const std::string b = body();
  EXPECT_NE(b.find("xy"), std::string::npos) << b;
  EXPECT_EQ(b.find("xy"), b.rfind("xy")) << "dropped once: " << b;
  EXPECT_EQ(rt->undo_count(), 1);
}

// The selectable area: navigation commands, the collapse rules, copying
// and the caret's fade.
TEST_F(RichText, SelectableArea) {
  html::element* a = el("area");
  html::element* p1 = el("p1");
  html::text* t = static_cast<html::text*>(p1->children[0].ptr());
  auto run = [&](const char16_t* name, bool extend = false) {
    return html::exec_command(v.ptr(), a, a, tool::ustring(name), tool::value(extend));
  };
  area->select(v.ptr(), bookmark(t, 10, false), bookmark(t, 6, false));
  EXPECT_EQ(selected(area), "beta");
  EXPECT_TRUE(run(u"navigate:backward"));
  EXPECT_EQ(area->caret(), bookmark(t, 6, false)) << "collapses to the start without moving";
  EXPECT_EQ(area->anchor(), area->caret());
  area->select(v.ptr(), bookmark(t, 6, false), bookmark(t, 10, false));
  EXPECT_TRUE(run(u"navigate:forward"));
  EXPECT_EQ(area->caret(), bookmark(t, 10, false)) << "collapses to the end";
  area->select(v.ptr(), bookmark(t, 0, false), bookmark());
  EXPECT_FALSE(run(u"navigate:word-start")) << "nothing before the first position";
  EXPECT_EQ(area->caret(), bookmark(t, 0, false));
  EXPECT_TRUE(run(u"navigate:word-end", true));
  EXPECT_EQ(selected(area), "alpha");
  // Copy needs a range.
  tool::value out;
  EXPECT_TRUE(html::query_command(v.ptr(), a, a, html::edit_command::copy(), tool::value(), out));
  area->select(v.ptr(), bookmark(t, 0, false), bookmark());
  EXPECT_FALSE(html::query_command(v.ptr(), a, a, html::edit_command::copy(), tool::value(), out));
  EXPECT_TRUE(run(u"edit:selectall"));
  EXPECT_EQ(selected(area), "alpha beta gammasecond line");
  // The fade: full at a change, 49 ticks shown, gone at the 50th; a tick
  // of another timer hides it at once.
  area->select(v.ptr(), bookmark(t, 3, false), bookmark());
  EXPECT_EQ(area->caret_level, 255u);
  int ticks = 0;
  while (area->on_timer(*v, a, 0, 0, 1)) ++ticks;
  EXPECT_EQ(ticks, 49);
  EXPECT_EQ(area->caret_level, 0u);
  area->caret_level = 0;
  area->select(v.ptr(), bookmark(t, 4, false), bookmark());
  EXPECT_FALSE(area->on_timer(*v, a, 7, 0, 1));
  EXPECT_EQ(area->caret_level, 0u);
}

}  // namespace

namespace {

using test::marks_of;

std::string tag_of(const html::element* e) { return std::string(html::tag::symbol_name(e->tag).c_str()); }

// A caret box at the corner (20, 20) to (24, 40) of a kind, on a side.
html::caret_metrics caret_box(int kind, bool side) {
  html::caret_metrics k;
  k.x1 = 20;
  k.x2 = 24;
  k.left = 20;
  k.right = 24;
  k.top = k.glyph_top = k.line_top = 20;
  k.bottom = k.glyph_bottom = k.line_bottom = 40;
  k.after = side;
  k.at_element = kind == 1;
  k.source = kind == 2 ? 1 : 0;
  return k;
}

bool painted(test::xgl_surface& s, int x, int y) { return s.pixel(x, y).a != 0; }

bool any_painted(test::xgl_surface& s) {
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if (painted(s, x, y)) return true;
  return false;
}

// Each marker stands with its hotspot on the box's corner: the top-left
// one (20, 20) for a clear side, the bottom-left one (20, 40) for a set
// side; the probes lie on the shape ("in") or inside its bounds but off
// it ("out").
TEST_F(RichText, CaretMarkersByKindAndSide) {
  struct row {
    int kind;
    bool side;
    std::vector<pointi> in, out;
  };
  const row rows[] = {
      // the bar from (19, 15) down 11, its arm at y 20 out to x 28
      {1, false, {{19, 15}, {19, 25}, {27, 20}}, {{24, 17}, {24, 23}, {19, 27}}},
      // the same bar 20 lower
      {1, true, {{19, 35}, {19, 45}, {27, 40}}, {{24, 37}, {24, 43}, {19, 47}}},
      // the top-left bracket from (19, 19)
      {2, false, {{19, 19}, {27, 19}, {19, 27}}, {{24, 24}, {27, 27}, {29, 19}}},
      // the bottom-right bracket, its corner at (33, 40)
      {2, true, {{25, 40}, {33, 40}, {33, 32}}, {{28, 35}, {25, 33}, {33, 42}}},
  };
  html::behavior::caret_markers markers;
  for (const row& r : rows) {
    test::xgl_surface s(60, 60);
    EXPECT_TRUE(markers.draw(v.ptr(), s.gfx.ptr(), caret_box(r.kind, r.side), gool::argb(0, 0, 0, 255)));
    for (const pointi& p : r.in) EXPECT_TRUE(painted(s, p.x, p.y)) << r.kind << r.side << " " << p.x << "," << p.y;
    for (const pointi& p : r.out) EXPECT_FALSE(painted(s, p.x, p.y)) << r.kind << r.side << " " << p.x << "," << p.y;
  }
  // Drawn again, every marker comes from the cache: the same paths.
  gool::path* built[html::behavior::MARKER_ENTRY_COUNT];
  for (int i = 0; i < html::behavior::MARKER_ENTRY_COUNT; ++i) {
    ASSERT_TRUE(markers.is_built(i));
    built[i] = markers.shape(v.ptr(), nullptr, i);
  }
  for (const row& r : rows) {
    test::xgl_surface s(60, 60);
    markers.draw(v.ptr(), s.gfx.ptr(), caret_box(r.kind, r.side), gool::argb(0, 0, 0, 255));
  }
  for (int i = 0; i < html::behavior::MARKER_ENTRY_COUNT; ++i) EXPECT_EQ(markers.shape(v.ptr(), nullptr, i), built[i]);
  test::xgl_surface s(60, 60);
  EXPECT_FALSE(markers.draw(v.ptr(), s.gfx.ptr(), caret_box(0, false), gool::argb(0, 0, 0, 255)));
  EXPECT_FALSE(any_painted(s)) << "a caret in text has no marker";
}

// A caret in text shows while shown, steadily shown or with a drop mark;
// a marker only in the shown blink phase.
TEST_F(RichText, CaretDrawnByPhase) {
  load("<p>ab\xC2\x86</p>");
  struct row {
    int kind, phase;
    bool drop, shows;
  };
  const row rows[] = {
      {0, 2, false, true},  {0, 1, false, false}, {0, 3, false, true}, {0, 1, true, true},   {1, 2, false, true},
      {1, 3, false, false}, {1, 1, true, false},  {2, 2, false, true}, {2, 1, false, false}, {2, 3, true, false},
  };
  for (const row& r : rows) {
    test::xgl_surface s(60, 60);
    rt->caret_state = r.phase;
    rt->drop_pos = r.drop ? rt->caret() : bookmark();
    EXPECT_TRUE(rt->draw_caret(v.ptr(), s.gfx.ptr(), caret_box(r.kind, false)));
    EXPECT_EQ(any_painted(s), r.shows) << r.kind << " " << r.phase << " " << r.drop;
  }
  rt->drop_pos = bookmark();
  // Only the markers drawn were built: the bar and the corner of a clear
  // side.
  EXPECT_TRUE(rt->marker_shapes.is_built(html::behavior::MARKER_BAR_TOP));
  EXPECT_TRUE(rt->marker_shapes.is_built(html::behavior::MARKER_CORNER_TOP));
  EXPECT_FALSE(rt->marker_shapes.is_built(html::behavior::MARKER_BAR_BOTTOM));
  EXPECT_FALSE(rt->marker_shapes.is_built(html::behavior::MARKER_CORNER_BOTTOM));
}

// On a laid-out line: a caret before an inline box draws the bar with
// the arm, from the line's top, in the shown phase only.
TEST_F(RichText, ACaretBesideAnInlineBoxDrawsItsMarker) {
  load("<p>ab<span style='display:inline-block; width:30px; height:30px'></span>cd</p>");
  html::element* p = rt->body->first_element_child();
  ASSERT_NE(p, nullptr);
  html::element* box = p->first_element_child();
  ASSERT_NE(box, nullptr);
  const bookmark before_image(box, 0, false);
  html::caret_metrics k;
  ASSERT_TRUE(before_image.get_caret_metrics(v.ptr(), k));
  EXPECT_EQ(html::behavior::caret_box_kind_of(k), html::behavior::CARET_BESIDE_INLINE);
  rt->select(v.ptr(), before_image, bookmark());
  const html::recti bar = before_image.caret_rect(v.ptr());
  ASSERT_FALSE(bar.empty());
  // The arm runs from the bar 8 pixels into the line, one pixel high, at
  // the box's top.
  struct row {
    int phase;
    bool arm;
  } rows[] = {{2, true}, {1, false}, {3, false}};
  for (const row& r : rows) {
    rt->caret_state = r.phase;
    paint();
    const gool::argb c = surface->pixel(bar.left() + 5, bar.top());
    EXPECT_EQ(c.r < 128 && c.a > 0, r.arm) << r.phase << ": " << int(c.r) << "," << int(c.a);
  }
}

// A bookmark in the content: the text node holding `word`, at `offset`.
bookmark in_text(html::element* root, const char16_t* word, int offset) {
  html::bookmark found;
  std::function<void(html::node*)> walk = [&](html::node* n) {
    if (found.valid()) return;
    if (n->is_text()) {
      const html::text* t = static_cast<const html::text*>(n);
      if (tool::ustring(tool::slice<char16_t>(t->chars.head(), t->chars.size()))
              .chars()
              .index_of(tool::make_slice(word)) >= 0)
        found = bookmark(n, offset, false);
      return;
    }
    if (n->is_element())
      for (const tool::handle<html::node>& c : static_cast<html::element*>(n)->children) walk(c);
  };
  walk(root);
  return found;
}

TEST_F(RichText, RangeWalkers) {
  load("<p>ab<b>cd</b>ef</p><ul><li>x</li><li>y</li></ul><p>gh</p>");
  html::element* b = rt->body.ptr();
  struct row {
    const char* name;
    bool blocks;
    const char16_t *from, *to;
    int from_at, to_at;
    const char* skip;  // the tag whose content is passed over
    const char* stop;  // the tag that ends the walk
    const char* visits;
    bool answer;
  };
  const row rows[] = {
      // The end's element is offered again when another came between.
      {"elements in a paragraph", false, u"ab", u"ef", 1, 1, "", "", "p b p", false},
      {"elements in one text", false, u"ab", u"ab", 0, 2, "", "", "p", false},
      {"blocks into a list", true, u"ab", u"y", 1, 0, "", "", "p ul li li", false},
      {"blocks, ends swapped", true, u"y", u"ab", 0, 1, "", "", "p ul li li", false},
      {"blocks skipping the list", true, u"ab", u"gh", 1, 1, "ul", "", "p ul p", false},
      {"elements skipping the list", false, u"cd", u"gh", 1, 1, "ul", "", "b ul p", false},
      {"blocks stopped at the list", true, u"ab", u"gh", 1, 1, "", "ul", "p ul", true},
      {"the first block skipped", true, u"ab", u"x", 1, 0, "p", "", "p ul li", false},
  };
  for (const row& r : rows) {
    std::string seen;
    const html::behavior::range_visitor f = [&](html::element* e, bool& skip) {
      seen += (seen.empty() ? "" : " ") + tag_of(e);
      skip = tag_of(e) == r.skip;
      return tag_of(e) == r.stop;
    };
    const bookmark s = in_text(b, r.from, r.from_at), e = in_text(b, r.to, r.to_at);
    ASSERT_TRUE(s.valid() && e.valid()) << r.name;
    const bool answer = r.blocks ? rt->each_block_in_range(*v, s, e, f, false) : rt->each_element_in_range(*v, s, e, f);
    EXPECT_EQ(seen, r.visits) << r.name;
    EXPECT_EQ(answer, r.answer) << r.name;
  }
  int calls = 0;
  const html::behavior::range_visitor count = [&](html::element*, bool&) { return ++calls, false; };
  EXPECT_FALSE(rt->each_element_in_range(*v, bookmark(), in_text(b, u"gh", 0), count));
  EXPECT_FALSE(rt->each_block_in_range(*v, in_text(b, u"ab", 0), bookmark(), count, false));
  EXPECT_EQ(calls, 0) << "an invalid end visits nothing";
}

TEST_F(RichText, SelectionWalksAndQueries) {
  auto tags = [&](html::element* from) {
    std::string out;
    rt->for_each_selected(v.ptr(), [&](html::element* e, bool&) {
      out += (out.empty() ? "" : " ") + tag_of(e);
      return false;
    });
    return out;
  };
  auto collect = [&](const char16_t* selector) {
    tool::array<tool::handle<html::element>> list;
    rt->collect_matching(v.ptr(), tool::make_slice(selector), list);
    std::string out;
    for (const tool::handle<html::element>& e : list) out += (out.empty() ? "" : " ") + tag_of(e);
    return out;
  };
  load(
      "<p>a\xC2\x86"
      "b<b>cd</b><i>e</i></p><p>f<b>g\xC2\x87h</b></p>");
  EXPECT_EQ(tags(nullptr), "p b i p b");
  struct query {
    const char16_t* selector;
    const char* all;
    const char* first;
  };
  const query queries[] = {
      {u"p", "p p", "p"},         // several nodes share each, listed once
      {u"b", "b b", "b"},         //
      {u"b, i", "b i b", "b"},    //
      {u"body", "body", "body"},  // the content's body lies below the editor
      {u"richtext", "", ""},      // the editor itself is not below itself
      {u"table", "", ""},         //
      {u"p:not(", "", ""},        // a selector that does not compile finds nothing
  };
  for (const query& q : queries) {
    EXPECT_EQ(collect(q.selector), q.all) << narrow(tool::ustring(q.selector));
    html::element* m = rt->find_matching(v.ptr(), tool::make_slice(q.selector));
    EXPECT_EQ(m ? tag_of(m) : std::string(), q.first) << narrow(tool::ustring(q.selector));
  }
  html::element* second_b = rt->find_matching(v.ptr(), tool::make_slice(u"p + p b"));
  ASSERT_NE(second_b, nullptr);
  EXPECT_EQ(second_b->parent_element(), rt->body->children[1].ptr());

  // A block of cells: each cell's content from its start to its end
  // position, the cells by child index; a cell whose walk met an element
  // is offered again as the end's element.
  load(
      "<table><tr><td>a\xC2\x86</td><td><b>b</b></td><td>z</td></tr>"
      "<tr><td>c</td><td>d\xC2\x87</td><td>z</td></tr></table>");
  ASSERT_EQ(rt->update_kind(v.ptr()), html::SELECTION_CELLS);
  EXPECT_EQ(tags(nullptr), "td td b td td td");
  EXPECT_EQ(collect(u"td"), "td td td td");
  // The selection's box is the union of the four cells', relative to the
  // editor.
  tool::array<tool::handle<html::element>> cells;
  rt->collect_matching(v.ptr(), tool::make_slice(u"td"), cells);
  ASSERT_EQ(cells.size(), 4);
  html::recti all = cells[0]->box_pos_in(v.ptr(), html::SPACE_VIEW);
  for (const tool::handle<html::element>& c : cells) {
    const html::recti r = c->box_pos_in(v.ptr(), html::SPACE_VIEW);
    all = html::recti(tool::min(all.p1.x, r.p1.x), tool::min(all.p1.y, r.p1.y), tool::max(all.p2.x, r.p2.x),
                      tool::max(all.p2.y, r.p2.y));
  }
  const html::pointi origin = rt_el->view_position(v.ptr());
  html::recti got;
  ASSERT_TRUE(rt->get_selection_box(*v, rt_el, got));
  EXPECT_EQ(got, html::recti(all.p1.x - origin.x, all.p1.y - origin.y, all.p2.x - origin.x, all.p2.y - origin.y));
  EXPECT_FALSE(got.empty());
  EXPECT_EQ(collect(u"b"), "b");
  EXPECT_EQ(collect(u"tr"), "tr tr");
}

// 38.130's cell form: a block of cells gets one span per cell, the
// selection then runs from the first cell's span to the last one's, and
// one undo takes them all away.
TEST_F(RichText, SpansOverABlockOfCells) {
  const char* original = "<table><tr><td>ab</td><td>cd</td></tr><tr><td>ef</td><td>gh</td></tr></table>";
  load(
      "<table><tr><td>a\xC2\x86"
      "b</td><td>cd</td></tr><tr><td>ef</td><td>g\xC2\x87h</td></tr></table>");
  ASSERT_EQ(body(), original);
  ASSERT_EQ(rt->update_kind(v.ptr()), html::SELECTION_CELLS);
  focus();
  EXPECT_TRUE(exec(u"format:toggle-span:b|strong"));
  EXPECT_EQ(body(),
            "<table><tr><td><b>ab</b></td><td><b>cd</b></td></tr>"
            "<tr><td><b>ef</b></td><td><b>gh</b></td></tr></table>");
  EXPECT_EQ(rt->undo_count(), 1);
  EXPECT_EQ(rt->update_kind(v.ptr()), html::SELECTION_CELLS) << "still the four cells";
  // The selected cells show filled with the selection's colour.
  paint();
  html::element* cell = static_cast<html::element*>(rt->body->first_element_child());
  while (cell && !cell->is_table_cell()) cell = cell->first_element_child();
  ASSERT_NE(cell, nullptr);
  const html::recti box = cell->box_pos_in(v.ptr(), html::SPACE_VIEW);
  const gool::argb fill = rt->selection_back_color(v.ptr());
  const gool::argb seen = surface->pixel(box.right() - 2, box.bottom() - 2);
  EXPECT_TRUE(seen.r == fill.r && seen.g == fill.g && seen.b == fill.b)
      << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
  EXPECT_EQ(selected(rt), "abcdefgh");
  EXPECT_TRUE(exec(u"format:toggle-span:b|strong")) << "the cells' spans come off again";
  EXPECT_EQ(body(), original);
  EXPECT_TRUE(key('Z', 1));
  EXPECT_TRUE(key('Z', 1));
  EXPECT_EQ(body(), original);
  EXPECT_TRUE(key('Y', 1));
  EXPECT_EQ(body(),
            "<table><tr><td><b>ab</b></td><td><b>cd</b></td></tr>"
            "<tr><td><b>ef</b></td><td><b>gh</b></td></tr></table>");
}

bool spell_timer_armed(html::view* v, html::element* e) {
  for (const html::timer_def& t : v->element_timers)
    if (t.element.ptr() == e && t.id == html::behavior::spell_check_timer_id) return true;
  return false;
}

// The check runs 400 ms after the last request, with the checker of the
// editor's language, and marks the misspelled word only.
TEST_F(RichText, SpellCheckTimer) {
  struct row {
    const char* spellcheck;  // the attribute, null: none
    bool read_only;
    bool marks;
  };
  const row rows[] = {
      {nullptr, false, true}, {"true", false, true}, {"false", false, false},
      {"off", false, false},  {"no", false, false},  {nullptr, true, false},
  };
  const html::symbol_v spell(gool::symbol_of("spellcheck").id());
  for (const row& r : rows) {
    rt_el->attributes.set(html::symbol_v(html::ATTR_LANG), tool::ustring(u"en-US"));
    if (r.spellcheck)
      rt_el->attributes.set(spell, tool::ustring(tool::string(r.spellcheck)));
    else
      rt_el->attributes.remove(spell);
    if (r.read_only)
      rt_el->set_state(v.ptr(), html::ui_state(html::STATE_READ_ONLY));
    else
      rt_el->clear_state(v.ptr(), html::ui_state(html::STATE_READ_ONLY));
    v->kill_all_element_timers();
    load("<p>teh cat</p>");
    const html::text* t = static_cast<const html::text*>(in_text(rt->body, u"teh", 0).node.ptr());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(spell_timer_armed(v.ptr(), rt_el), r.marks) << (r.spellcheck ? r.spellcheck : "-") << r.read_only;
    v->clock->advance(399);
    v->pump();
    EXPECT_EQ(marks_of(t), ". . . . . . .") << "not before 400 ms";
    v->clock->advance(1);
    v->pump();
    EXPECT_EQ(marks_of(t), r.marks ? "misspell misspell misspell . . . ." : ". . . . . . .")
        << (r.spellcheck ? r.spellcheck : "-") << r.read_only;
    EXPECT_FALSE(spell_timer_armed(v.ptr(), rt_el)) << "the check runs once";
  }
  rt_el->clear_state(v.ptr(), html::ui_state(html::STATE_READ_ONLY));
  rt_el->attributes.remove(spell);
  // Typing asks again ("input"), so a new word is checked after a pause.
  focus();
  ASSERT_TRUE(exec(u"navigate:end"));
  EXPECT_TRUE(chars(u" thsi"));
  // The posted "input" event arrives in the next idle step (10 ms).
  v->clock->advance(10);
  v->pump();
  EXPECT_TRUE(spell_timer_armed(v.ptr(), rt_el));
  v->clock->advance(400);
  v->pump();
  const html::text* t = static_cast<const html::text*>(in_text(rt->body, u"thsi", 0).node.ptr());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(marks_of(t), "misspell misspell misspell . . . . . misspell misspell misspell misspell");
}

// A long document is checked in slices that leave the window free between
// them: each takes at most its budget of paragraphs, the next goes on after
// the last one checked, a key typed meanwhile is taken at once and puts the
// rest off until after its own pause, and every misspelled word is marked
// in the end, each paragraph checked once.
TEST_F(RichText, ALongDocumentIsSpellCheckedInSlices) {
  constexpr int paragraphs = 3 * html::behavior::spell_check_slice_blocks + 17;
  rt_el->attributes.set(html::symbol_v(html::ATTR_LANG), tool::ustring(u"en-US"));
  std::string markup = "<html><body>";
  for (int i = 0; i < paragraphs; ++i) markup += "<p>Paragraph " + std::to_string(i) + " teh cat.</p>";
  load(markup + "</body></html>");
  const html::text* first = static_cast<const html::text*>(rt->body->first_element_child()->children[0].ptr());
  const html::text* last = static_cast<const html::text*>(rt->body->last_element_child()->children[0].ptr());
  ASSERT_TRUE(first->is_text());
  ASSERT_TRUE(last->is_text());
  const std::string unmarked = marks_of(last);
  const uint64_t before = html::text_block::blocks_spellchecked;
  v->clock->advance(html::behavior::spell_check_delay_ms);
  v->pump();
  EXPECT_EQ(html::text_block::blocks_spellchecked - before, uint64_t(html::behavior::spell_check_slice_blocks))
      << "the first slice";
  EXPECT_NE(marks_of(first).find("misspell"), std::string::npos);
  EXPECT_EQ(marks_of(last), unmarked) << "the last paragraph waits";
  EXPECT_TRUE(spell_timer_armed(v.ptr(), rt_el)) << "the rest follows";
  // A key between two slices.
  focus();
  ASSERT_TRUE(exec(u"navigate:end"));
  EXPECT_TRUE(chars(u"x"));
  EXPECT_NE(narrow(last->get_text()).find("cat.x"), std::string::npos);
  int slices = 1;
  for (int round = 0; round < 100 && spell_timer_armed(v.ptr(), rt_el); ++round) {
    const uint64_t at = html::text_block::blocks_spellchecked;
    v->clock->advance(html::behavior::spell_check_delay_ms);
    v->pump();
    EXPECT_LE(html::text_block::blocks_spellchecked - at, uint64_t(html::behavior::spell_check_slice_blocks));
    ++slices;
  }
  EXPECT_FALSE(spell_timer_armed(v.ptr(), rt_el)) << "the check ends";
  EXPECT_GE(slices, 4);
  EXPECT_NE(marks_of(last).find("misspell"), std::string::npos) << "the last paragraph is checked in the end";
  // Each paragraph once, and the typed one again after its edits.
  EXPECT_LE(html::text_block::blocks_spellchecked - before, uint64_t(paragraphs + 8));
  // None is passed over where a slice stopped and the next went on.
  int marked = 0;
  for (html::element* p = rt->body->first_element_child(); p; p = p->next_element_sibling())
    if (marks_of(static_cast<const html::text*>(p->children[0].ptr())).find("misspell") != std::string::npos) ++marked;
  EXPECT_EQ(marked, paragraphs);
}

// A check asked again after an edit walks the blocks already checked in
// slices too: each checked block costs a visit, so the walk to a block
// edited at the end of a long document takes several slices, the window
// free between them, and the edited block is checked in the end. Each
// paragraph here is four elements: itself and three inline ones.
TEST_F(RichText, AWalkOverCheckedBlocksIsSlicedToo) {
  constexpr int paragraphs = html::behavior::spell_check_slice_visits / 4 * 2 + 100;
  rt_el->attributes.set(html::symbol_v(html::ATTR_LANG), tool::ustring(u"en-US"));
  std::string markup = "<html><body>";
  for (int i = 0; i < paragraphs; ++i)
    markup += "<p>Paragraph <b>" + std::to_string(i) + "</b> <i>the</i> <u>cat</u>.</p>";
  load(markup + "</body></html>");
  auto settle = [&] {
    int slices = 0;
    v->clock->advance(html::behavior::spell_check_delay_ms);
    v->pump();
    for (; slices < 1000 && spell_timer_armed(v.ptr(), rt_el); ++slices) {
      v->clock->advance(html::behavior::spell_check_delay_ms);
      v->pump();
    }
    return slices + 1;
  };
  settle();
  ASSERT_FALSE(spell_timer_armed(v.ptr(), rt_el));
  focus();
  ASSERT_TRUE(exec(u"navigate:end"));
  EXPECT_TRUE(chars(u" thsi"));
  const html::text* t = static_cast<const html::text*>(in_text(rt->body, u"thsi", 0).node.ptr());
  ASSERT_NE(t, nullptr);
  // The posted "input" event arrives in the next idle step.
  v->clock->advance(10);
  v->pump();
  const uint64_t before = html::text_block::blocks_spellchecked;
  v->clock->advance(html::behavior::spell_check_delay_ms);
  v->pump();
  EXPECT_EQ(marks_of(t).find("misspell"), std::string::npos) << "the first slice stops short of the end";
  EXPECT_TRUE(spell_timer_armed(v.ptr(), rt_el)) << "the rest follows";
  EXPECT_GE(settle(), 2) << "two more slices at least";
  EXPECT_NE(marks_of(t).find("misspell"), std::string::npos) << "the edited block is checked in the end";
  EXPECT_LE(html::text_block::blocks_spellchecked - before, uint64_t(20))
      << "only the blocks the edit and its scroll laid out anew";
}

// A change of the input language brings that language's checker and
// checks at once; a language without a dictionary keeps the checker.
TEST_F(RichText, InputLanguageChangeChecksAtOnce) {
  load("<p>teh cat</p>");
  v->kill_all_element_timers();
  const html::text* t = static_cast<const html::text*>(in_text(rt->body, u"teh", 0).node.ptr());
  ASSERT_NE(t, nullptr);
  v->input_language = tool::ustring(u"xx-YY");
  html::event_behavior none(rt_el, rt_el, 25, 0);
  v->send_event(none);
  EXPECT_EQ(rt->spell_checker.ptr(), nullptr);
  EXPECT_EQ(marks_of(t), ". . . . . . .");
  v->input_language = tool::ustring(u"en-US");
  html::event_behavior english(rt_el, rt_el, 25, 0);
  v->send_event(english);
  ASSERT_NE(rt->spell_checker.ptr(), nullptr);
  EXPECT_EQ(marks_of(t), "misspell misspell misspell . . . .") << "no timer needed";
  tool::spell_checker* kept = rt->spell_checker.ptr();
  v->input_language = tool::ustring(u"xx-YY");
  html::event_behavior again(rt_el, rt_el, 25, 0);
  v->send_event(again);
  EXPECT_EQ(rt->spell_checker.ptr(), kept);
}

// The context menu's setup selects the misspelled word at the caret and
// lists the checker's suggestions in its order; a clicked suggestion
// replaces the word with the clipboard empty, and one undo brings the word
// back. The table-operations item follows the caret into and out of tables.
TEST_F(RichText, SpellingSuggestionsInTheContextMenu) {
  rt_el->attributes.set(html::symbol_v(html::ATTR_LANG), tool::ustring(u"en-US"));
  load("<p>teh cat</p><table><tr><td>ab</td></tr></table>");
  v->clock->advance(400);
  v->pump();
  ASSERT_NE(rt->spell_checker.ptr(), nullptr) << "hunspell-en-us is needed";
  const std::string before = body();
  tool::handle<html::element> menu = new html::element(html::tag_id(html::tag::T_MENU));
  tool::handle<html::element> ops = new html::element(html::tag_id(html::tag::T_LI));
  ops->attributes.set(html::symbol_v(html::ATTR_CLASS), tool::ustring(u"table-operations"));
  menu->append_child(ops, nullptr);
  v->doc()->find_by_id(tool::ustring(u"area"))->append_child(menu, v.ptr());
  const html::symbol_v has_misspells(gool::symbol_of("has-misspells").id());
  auto setup = [&](tool::value data) {
    html::event_behavior evt(menu, rt_el, 15, 0);
    evt.data = data;
    v->send_event(evt);
    paint();
    return evt.data;
  };
  // The caret inside "teh"; the data name no place.
  rt->select(v.ptr(), in_text(rt->body, u"teh", 1), bookmark());
  const tool::value placed = setup(tool::value::make_map());
  EXPECT_TRUE(placed.get_item(tool::value(tool::ustring(u"x"))).is_number());
  EXPECT_TRUE(placed.get_item(tool::value(tool::ustring(u"y"))).is_number());
  EXPECT_EQ(selected(rt), "teh");
  EXPECT_TRUE(menu->attributes.exists(has_misspells));
  const tool::array<tool::ustring> expected = rt->spell_checker->suggest(tool::ustring(u"teh"));
  ASSERT_GE(expected.size(), 1);
  html::element* list = menu->first_element_child();
  ASSERT_EQ(narrow(list->attributes.get(html::symbol_v(html::ATTR_CLASS))), "suggestions");
  ASSERT_EQ(list->element_count(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(narrow(list->child_element(i)->get_text()), narrow(expected[i])) << i;
    EXPECT_EQ(narrow(list->child_element(i)->attributes.get(html::symbol_v(html::ATTR_CLASS))), "replacement");
  }
  EXPECT_TRUE(ops->has_state(html::ui_state(html::STATE_DISABLED))) << "the caret is in no table";
  // Opened again, the menu keeps one container with the same items.
  setup(tool::value::make_map());
  EXPECT_EQ(menu->element_count(), 2);
  EXPECT_EQ(menu->first_element_child()->element_count(), expected.size());
  // A clicked suggestion replaces the word, the clipboard being empty.
  html::clipboard::empty();
  html::element* first = menu->first_element_child()->child_element(0);
  // As the menu sends it: from its anchor, the chosen item as the target.
  html::event_behavior click(rt_el, first, 11, 0);
  EXPECT_TRUE(rt->on_behavior_event(*v, rt_el, click));
  paint();
  EXPECT_EQ(body(), "<p>" + narrow(expected[0]) + " cat</p><table><tr><td>ab</td></tr></table>");
  EXPECT_TRUE(key('Z', 1));
  EXPECT_EQ(body(), before);
  // An item of another class replaces nothing.
  html::event_behavior other(rt_el, ops, 11, 0);
  EXPECT_FALSE(rt->on_behavior_event(*v, rt_el, other));
  EXPECT_EQ(body(), before);
  // In a table cell the table operations are enabled; without a checker
  // the menu loses its mark.
  rt->select(v.ptr(), in_text(rt->body, u"ab", 1), bookmark());
  setup(tool::value::make_map());
  EXPECT_FALSE(ops->has_state(html::ui_state(html::STATE_DISABLED)));
  rt->spell_checker = nullptr;
  rt_el->attributes.set(html::symbol_v(gool::symbol_of("spellcheck").id()), tool::ustring(u"false"));
  setup(tool::value::make_map());
  EXPECT_FALSE(menu->attributes.exists(has_misspells));
  rt_el->attributes.remove(html::symbol_v(gool::symbol_of("spellcheck").id()));
}

TEST_F(RichText, RefreshContentKeepsTheCaret) {
  load(
      "<p>ab\xC2\x86"
      "cd</p>");
  const bookmark before = rt->caret();
  EXPECT_TRUE(rt->refresh_content(*v, rt_el));
  EXPECT_EQ(rt->caret(), before);
  EXPECT_EQ(rt->anchor(), before) << "selected again, collapsed";
  rt->select(v.ptr(), bookmark(), bookmark());
  EXPECT_FALSE(rt->refresh_content(*v, rt_el)) << "nothing to follow without a caret";
}

// Placing the caret out of sight scrolls the content that holds it.
TEST_F(RichText, CaretScrollsIntoSight) {
  std::string markup;
  for (int i = 0; i < 30; ++i) markup += "<p>line " + std::to_string(i) + "</p>";
  load(markup);
  html::element* scroller = nullptr;
  for (html::element* x = rt->body; x; x = x->parent_element())
    if (x->scroll_pos().y == 0 && html::style_code(html::used_style_of(v.ptr(), x).overflow_y) >= 1) {
      scroller = x;
      break;
    }
  ASSERT_NE(scroller, nullptr) << "the content scrolls somewhere";
  const bookmark last = in_text(rt->body, u"line 29", 6);
  rt->select(v.ptr(), last, bookmark());
  paint();
  EXPECT_GT(scroller->scroll_pos().y, 0) << tag_of(scroller);
  const html::recti caret = last.caret_rect(v.ptr()), box = rt_el->box_pos_in(v.ptr(), html::SPACE_VIEW);
  EXPECT_LE(caret.bottom(), box.bottom());
  EXPECT_GE(caret.top(), box.top());
}

}  // namespace

namespace {

// A key typed into a long document reaches the paragraph it edits and the
// elements on its way there, not the rest: the view looks for an access key
// only while some element holds one, and then through the whole tree; the
// repaint holds only the paragraphs that may show.
TEST_F(RichText, TypingInALongDocumentVisitsOnlyWhatItEditsAndShows) {
  constexpr int paragraphs = 3000;
  std::string markup = "<html><body>";
  for (int i = 0; i < paragraphs; ++i) markup += "<p>Paragraph " + std::to_string(i) + " of the document.</p>";
  load(markup + "</body></html>");
  focus();
  html::element* middle = rt->body->first_element_child();
  for (int i = 0; i < paragraphs / 2; ++i) middle = rt->body->next_element_child(middle);
  html::text* t = static_cast<html::text*>(middle->children[0].ptr());
  rt->select(v.ptr(), bookmark(t, t->length(), false), bookmark());
  ASSERT_EQ(html::attribute_bag::accesskey_holders(), 0);
  auto looked_at_typing = [&](uint32_t code, const char16_t* ch) {
    const uint64_t before = html::each_matching_element::elements_looked_at;
    key(code);
    chars(ch);
    return html::each_matching_element::elements_looked_at - before;
  };
  EXPECT_EQ(looked_at_typing('X', u"x"), 0u);
  EXPECT_EQ(looked_at_typing('Y', u"y"), 0u);
  EXPECT_EQ(narrow(t->get_text()), std::string("Paragraph 1500 of the document.xy"));
  // A repaint holds the paragraphs it may draw, not all of them.
  const uint64_t held_before = html::block::children_held_for_drawing;
  rt_el->refresh(v.ptr());
  paint();
  EXPECT_GT(html::block::children_held_for_drawing, held_before);
  EXPECT_LT(html::block::children_held_for_drawing - held_before, uint64_t(100));
  // An access key for another key, held by a paragraph: the same key walks
  // the document (and finds nothing for it), until the pair goes again.
  html::element* first = rt->body->first_element_child();
  first->attributes.set(gool::symbol("accesskey"), tool::ustring(u"!F9"));
  EXPECT_GE(looked_at_typing('Z', u"z"), uint64_t(paragraphs));
  first->attributes.remove(gool::symbol("accesskey"));
  EXPECT_EQ(looked_at_typing('W', u"w"), 0u);
  EXPECT_EQ(narrow(t->get_text()), std::string("Paragraph 1500 of the document.xyzw"));
}

}  // namespace

namespace {

// A long document whose paragraphs far out of sight rest
// (html_text_dormancy.h): each keeps its height and its place, and whatever
// reads its text - painting, the caret, a selection, a node's box, an edit
// - finds it as it was laid out.
class RestingParagraphs : public RichText {
 public:
  static constexpr int count = 300;
  void SetUp() override {
    RichText::SetUp();
    std::string markup;
    for (int i = 0; i < count; ++i) markup += "<p>Paragraph " + std::to_string(i) + " of a long document.</p>";
    load(markup);
    focus();
  }
  html::text_block* para(int i) {
    html::element* p = rt->body->first_element_child();
    for (int k = 0; p && k < i; ++k) p = rt->body->next_element_child(p);
    return p && p->is_text_block() ? static_cast<html::text_block*>(p) : nullptr;
  }
  html::text* text_of(int i) { return static_cast<html::text*>(para(i)->children[0].ptr()); }
  bool resting(int i) { return para(i)->is_resting(); }
  void caret_at(int i, int offset) {
    rt->select(v.ptr(), bookmark(text_of(i), offset, false), bookmark());
    paint();
  }
  // The paragraph that holds the caret.
  int caret_paragraph() {
    html::element* p = rt->caret().node ? rt->caret().node->parent_element() : nullptr;
    int i = 0;
    for (html::element* q = rt->body->first_element_child(); q; q = rt->body->next_element_child(q), ++i)
      if (q == p) return i;
    return -1;
  }
  // The caret's offset in the text node that holds it (a place after a
  // character counts past it).
  int caret_offset() { return rt->caret().pos.val() + (rt->caret().after ? 1 : 0); }
  // The flow's text as the paragraph's lines hold it.
  std::string flow_text(int i) {
    const html::text_block::layout_data& f = para(i)->get_flow(v.ptr());
    std::string out;
    for (int l = 0; l < f.lines.size(); ++l)
      for (uint32_t k = f.lines[l].start; k < f.lines[l].end && k < uint32_t(f.text.size()); ++k)
        if (f.text[int(k)] < 0x80) out += char(f.text[int(k)]);
    return out;
  }
  // The box of the paragraph's text (in the content's unscrolled
  // coordinates); empty when the text has none.
  std::vector<int> text_box(int i) {
    const html::recti r = text_of(i)->box_rect(v.ptr());
    if (r.empty()) return {};
    return {r.p1.x, r.p1.y, r.p2.x, r.p2.y};
  }
};

TEST_F(RestingParagraphs, AParagraphOutOfSightRestsAndIsEditedAsLaidOutWhenItComesBack) {
  caret_at(3, 9);
  const int height = para(3)->dim().y;
  const int caret_x = rt->caret().caret_rect(v.ptr()).left();
  EXPECT_FALSE(resting(3));
  EXPECT_TRUE(resting(count / 2)) << "loaded out of sight";
  caret_at(count - 1, 0);
  ASSERT_TRUE(resting(3)) << "scrolled far away";
  EXPECT_EQ(para(3)->dim().y, height) << "a resting paragraph keeps its height";
  caret_at(3, 9);
  EXPECT_FALSE(resting(3)) << "in sight again, shaped again";
  EXPECT_EQ(rt->caret().caret_rect(v.ptr()).left(), caret_x);
  EXPECT_TRUE(chars(u"XY"));
  EXPECT_EQ(narrow(text_of(3)->get_text()), "ParagraphXY 3 of a long document.");
  EXPECT_EQ(flow_text(3), "ParagraphXY 3 of a long document.");
  EXPECT_GT(rt->caret().caret_rect(v.ptr()).left(), caret_x) << "the caret after what was typed";
  EXPECT_EQ(para(3)->dim().y, height);
}

TEST_F(RestingParagraphs, ASelectionOverRestingParagraphsIsCopiedAndPaintedWhole) {
  rt->select(v.ptr(), bookmark(text_of(count - 2), 9, false), bookmark(text_of(1), 0, false));
  paint();
  ASSERT_TRUE(resting(1));
  ASSERT_TRUE(resting(count / 2));
  const std::string s = selected(rt);
  EXPECT_EQ(s.rfind("Paragraph 1 of a long document.", 0), 0u) << s.substr(0, 80);
  EXPECT_NE(s.find("Paragraph 150 of a long document."), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 9), "Paragraph");
  // The paragraphs in sight draw their part of it.
  html::text_selection_marks marks;
  html::selection_ctx* sel = rt;
  EXPECT_TRUE(para(count - 3)->selection_marks(v.ptr(), sel, marks));
  EXPECT_EQ(marks.sel_start, 0u);
  EXPECT_TRUE(para(count - 2)->selection_marks(v.ptr(), sel, marks));
  EXPECT_EQ(marks.sel_end, 9u) << "to the caret";
}

// The editor's own keys walk the caret into paragraphs at rest: Down a
// line at a time, the keys coming faster than frames (as a held key
// repeats), so that each reaches a paragraph loaded out of sight that no
// paint has shaped; Ctrl+End to the end of the last and Ctrl+Home back to
// the first, which rests again once left far behind. Each lands in its
// paragraph at the place the move means.
TEST_F(RestingParagraphs, TheCaretWalksThroughRestingParagraphsByTheEditorsKeys) {
  caret_at(0, 5);
  int entered_resting = 0;
  for (int k = 1; k <= 60; ++k) {
    if (resting(k)) ++entered_resting;
    EXPECT_TRUE(v->on_key(0, html::KEY_ARROW_DOWN, 0, tool::int_v())) << "down to " << k;
    ASSERT_EQ(caret_paragraph(), k) << "down to " << k;
    EXPECT_EQ(caret_offset(), 5) << "the same place along the line, in " << k;
  }
  paint();
  EXPECT_GT(entered_resting, 20) << "most of the way through paragraphs at rest";
  EXPECT_TRUE(resting(0)) << "left far behind";
  struct row {
    uint32_t key;
    const char* why;
    int paragraph;
    int offset;  // -1: the end of its text
  };
  const row moves[] = {
      {html::KEY_END, "Ctrl+End", count - 1, -1},
      {html::KEY_HOME, "Ctrl+Home", 0, 0},
      {html::KEY_END, "Ctrl+End again", count - 1, -1},
  };
  for (const row& r : moves) {
    ASSERT_TRUE(resting(r.paragraph)) << r.why << ": the paragraph rests before the move";
    EXPECT_TRUE(key(r.key, html::KEY_STATE_CONTROL)) << r.why;
    EXPECT_EQ(caret_paragraph(), r.paragraph) << r.why;
    EXPECT_EQ(caret_offset(), r.offset < 0 ? text_of(r.paragraph)->length() : r.offset) << r.why;
    EXPECT_FALSE(resting(r.paragraph)) << r.why << ": shaped where the caret stands";
    const html::recti caret = rt->caret().caret_rect(v.ptr()), box = rt_el->box_pos_in(v.ptr(), html::SPACE_VIEW);
    EXPECT_GE(caret.top(), box.top()) << r.why << ": scrolled into sight";
    EXPECT_LE(caret.bottom(), box.bottom()) << r.why << ": scrolled into sight";
  }
  // Up a line from the last paragraph and typed into: the edit lands where
  // the caret went.
  EXPECT_TRUE(key(html::KEY_ARROW_UP));
  EXPECT_EQ(caret_paragraph(), count - 2);
  EXPECT_TRUE(chars(u"!"));
  EXPECT_EQ(narrow(text_of(count - 2)->get_text()).find('!'), size_t(caret_offset() - 1));
}

// A load shapes each paragraph once at most: a paragraph set up at rest
// is shaped when its layout first reads it, for its widths and its lines
// together, and those out of sight rest after it.
TEST_F(RestingParagraphs, ALoadShapesEachParagraphOnceAtMost) {
  struct row {
    const char* why;
    std::string paragraph;  // %d: its number
    bool wraps;
    const char16_t* editor_style;  // null: as the page has it
  };
  const std::string wrapping =
      "<p>Paragraph %d of a long document whose words run on past the width of the "
      "editor, over two lines or three.</p>";
  const row rows[] = {
      {"one line each", "<p>Paragraph %d of a long document.</p>", false, nullptr},
      {"lines that wrap", wrapping, true, nullptr},
      // An editor that scrolls across lays its content out at least at the
      // content's min-content width, which the paragraphs give as they are
      // laid out.
      {"an editor that scrolls across", wrapping, true, u"overflow: auto"},
  };
  for (const row& r : rows) {
    if (r.editor_style) {
      ASSERT_TRUE(html::set_attr(rt_el, html::symbol_v(html::ATTR_STYLE), tool::ustring(r.editor_style), v.ptr()));
      paint();
    }
    std::string markup;
    for (int i = 0; i < count; ++i) {
      std::string p = r.paragraph;
      p.replace(p.find("%d"), 2, std::to_string(i));
      markup += p;
    }
    const uint64_t before = html::text_block::flows_built;
    load(markup);
    EXPECT_LE(html::text_block::flows_built - before, uint64_t(count)) << r.why;
    EXPECT_TRUE(resting(count / 2)) << r.why;
    EXPECT_FALSE(resting(0)) << r.why << ": in sight";
    // The heights the paragraphs rest with are those they show.
    const int height = para(count / 2)->dim().y;
    caret_at(count / 2, 0);
    EXPECT_FALSE(resting(count / 2)) << r.why;
    EXPECT_EQ(para(count / 2)->dim().y, height) << r.why;
    EXPECT_GT(para(count / 2)->get_flow(v.ptr()).lines.size(), r.wraps ? 1 : 0) << r.why;
  }
}

TEST_F(RestingParagraphs, TheGeometryOfARestingParagraphsTextIsTheLaidOutOne) {
  caret_at(5, 0);
  const std::vector<int> shown = text_box(5);
  ASSERT_FALSE(shown.empty());
  caret_at(count - 1, 0);
  ASSERT_TRUE(resting(5));
  EXPECT_EQ(text_box(5), shown);
  EXPECT_FALSE(resting(5)) << "read, it is shaped";
}

// A class set on a resting paragraph (as a script sets it) restyles it;
// in sight again, its lines are those of its new style.
TEST_F(RestingParagraphs, AStyleSetOnARestingParagraphShowsWhenItComesIntoSight) {
  caret_at(count - 1, 0);
  ASSERT_TRUE(resting(7));
  ASSERT_TRUE(html::set_attr(para(7), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"big"), v.ptr()));
  paint();
  caret_at(7, 0);
  EXPECT_FALSE(resting(7));
  const html::text_block::layout_data& f = para(7)->get_flow(v.ptr());
  ASSERT_GT(f.runs.size(), 0);
  ASSERT_TRUE(f.runs[0].font);
  EXPECT_EQ(f.runs[0].font->size, 40.0f) << "shaped in the new font";
  EXPECT_EQ(f.lines.size(), 2) << "twice as wide, the text takes two lines";
  EXPECT_GE(f.lines[0].height, 40);
  EXPECT_EQ(flow_text(7), "Paragraph 7 of a long document.");
}

// Spell checking (on by default) marks the misspelled words of a long
// document without shaping the paragraphs at rest: after the load and after
// a key, the check shapes what is in and near sight, a few dozen
// paragraphs, not the whole text. A marked paragraph that comes into sight
// shows its marks.
TEST_F(RestingParagraphs, SpellCheckingMarksRestingParagraphsWithoutShapingThem) {
  rt_el->attributes.set(html::symbol_v(html::ATTR_LANG), tool::ustring(u"en-US"));
  std::string markup;
  for (int i = 0; i < count; ++i) markup += "<p>Paragraph " + std::to_string(i) + " teh cat.</p>";
  load(markup);
  focus();
  auto check_all = [&] {
    for (int round = 0; round < 100 && spell_timer_armed(v.ptr(), rt_el); ++round) {
      v->clock->advance(html::behavior::spell_check_delay_ms);
      v->pump();
      paint();
    }
    EXPECT_FALSE(spell_timer_armed(v.ptr(), rt_el)) << "the check ends";
  };
  uint64_t shaped = html::text_block::flows_built;
  check_all();
  ASSERT_NE(rt->spell_checker.ptr(), nullptr) << "hunspell-en-us is needed";
  EXPECT_LT(html::text_block::flows_built - shaped, uint64_t(count / 6)) << "the check after the load";
  EXPECT_NE(marks_of(text_of(count / 2)).find("misspell"), std::string::npos);
  EXPECT_NE(marks_of(text_of(1)).find("misspell"), std::string::npos) << "in sight";
  EXPECT_TRUE(resting(count / 2));
  caret_at(2, 0);
  shaped = html::text_block::flows_built;
  EXPECT_TRUE(chars(u"x"));
  v->clock->advance(10);
  v->pump();
  check_all();
  EXPECT_LT(html::text_block::flows_built - shaped, uint64_t(count / 6)) << "the check after a key";
  EXPECT_NE(marks_of(text_of(2)).find("misspell"), std::string::npos) << "the typed paragraph is checked again";
  EXPECT_TRUE(resting(count / 2));
  // In sight, the marked word is a run of its own.
  caret_at(count / 2, 0);
  EXPECT_FALSE(resting(count / 2));
  EXPECT_GE(para(count / 2)->get_flow(v.ptr()).runs.size(), 3);
  EXPECT_EQ(flow_text(count / 2), "Paragraph " + std::to_string(count / 2) + " teh cat.");
}

}  // namespace
