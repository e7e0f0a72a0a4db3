// The "richtext" editor and the "selectable" area in a laid-out, painted
// headless view, driven by keys, characters, compositions, commands and the
// mouse as a platform window drives them: loads with selection marks and
// the content style, the key and command tables, composition, the modified
// state, caret timers and the mouse selections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_content_style.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_ctl_htmlarea.h"
#include "engine/html/behaviors/html_ctl_richtext.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_headless_view.h"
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
    html::names_init(true);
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
  EXPECT_TRUE(key(258));
  // At the end of a block the tab, white space that collapses, stands as
  // a no-break space; the next character turns it back.
  EXPECT_EQ(body(), "<p>ab&nbsp;</p>");
  EXPECT_FALSE(v->on_key(2, 7, 0, tool::int_v()));
  EXPECT_FALSE(v->on_key(2, 127, 0, tool::int_v()));
  // The "*" a Ctrl+NumpadMultiply also types is no text.
  EXPECT_FALSE(v->on_key(2, '*', html::KEY_STATE_CONTROL, tool::int_v()));
  EXPECT_EQ(body(), "<p>ab&nbsp;</p>");
  const int before = rt->undo_count();
  EXPECT_TRUE(v->on_key(2, 0x1F600, 0, tool::int_v()));
  EXPECT_EQ(body(), "<p>ab \xF0\x9F\x98\x80</p>");
  EXPECT_EQ(rt->undo_count(), before + 1) << "one step for the pair";
  // A read-only editor leaves Enter and characters alone.
  rt_el->set_state(v.ptr(), html::ui_state(html::STATE_READ_ONLY));
  EXPECT_FALSE(key(257, 1));
  EXPECT_FALSE(v->on_key(2, 'x', 0, tool::int_v()));
  EXPECT_EQ(body(), "<p>ab \xF0\x9F\x98\x80</p>");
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

// Pasted images: "pasteimage" first, else an IMG with a data: source; a
// drop behind the selection lands the same number of caret steps on.
TEST_F(RichText, ImagesAndDropsBehindTheSelection) {
  load("<p>ab\xC2\x86</p>");
  tool::array<uint8_t> png;
  for (int b : {0x89, 0x50, 0x4E, 0x47}) png.push(uint8_t(b));
  html::clipboard::image_item img(nullptr, png);
  ASSERT_TRUE(rt->insert_image(*v, img, bookmark()));
  EXPECT_EQ(body(), "<p>ab<img src=\"data:image/png;base64,iVBORw==\"/></p>");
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
