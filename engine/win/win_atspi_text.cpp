// The bridge's Text and EditableText: the characters of text inputs, text
// areas, rich text and of every element and text node that shows text,
// with the caret, the selection and geometry.
//
// Offsets are characters (code points), as the protocol counts them. An
// object's text is made afresh for every call: the text of the editor's
// one content node for the text inputs (a password's masks, never its
// characters), else the text nodes below the element in document order,
// with a line break between blocks and for a BR. Edits go through the
// editing commands keys become ("edit:insert-text", "edit:delete-next",
// "edit:selectall", copy, cut, paste), after the caret or the selection
// was placed as a click or Shift and the arrows place it, so the field's
// filter, length limit and change events apply as to typing.
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/html_ctl_terminal.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_window.h"

namespace mswin::atspi {

using platform::dbus::message_ref;
using platform::dbus::reader;
using platform::dbus::writer;

namespace {

// Text boundaries (GetTextAtOffset and its neighbours) and granularities
// (GetStringAtOffset).
enum boundary : uint32_t {
  BOUNDARY_CHAR = 0,
  BOUNDARY_WORD_START = 1,
  BOUNDARY_WORD_END = 2,
  BOUNDARY_SENTENCE_START = 3,
  BOUNDARY_SENTENCE_END = 4,
  BOUNDARY_LINE_START = 5,
  BOUNDARY_LINE_END = 6,
};
enum granularity : uint32_t {
  GRANULARITY_CHAR = 0,
  GRANULARITY_WORD = 1,
  GRANULARITY_SENTENCE = 2,
  GRANULARITY_LINE = 3,
  GRANULARITY_PARAGRAPH = 4,
};

html::behavior::textarea_ctl* text_input_of(html::element* e) {
  for (html::ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (auto* t = dynamic_cast<html::behavior::textarea_ctl*>(b)) return t;
  return nullptr;
}

html::selection_ctx* selection_of(html::element* e) {
  for (html::ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (html::selection_ctx* s = b->get_selection_ctx(e)) return s;
  return nullptr;
}

bool is_text_control(int t) {
  switch (t) {
    case html::CTL_EDIT:
    case html::CTL_TEXTAREA:
    case html::CTL_PASSWORD:
    case html::CTL_RICHTEXT:
    case html::CTL_PLAINTEXT:
    case html::CTL_SELECTABLE: return true;
    default: return false;
  }
}

// Controls shown as one line of text, whatever their parts' display: a
// number's caption, a date's fields, a drop-down's caption, a button's.
bool one_line_control(int t) {
  switch (t) {
    case html::CTL_NUMBER:
    case html::CTL_DATE:
    case html::CTL_TIME:
    case html::CTL_DROPDOWN_SELECT:
    case html::CTL_BUTTON:
    case html::CTL_CHECK:
    case html::CTL_RADIO:
    case html::CTL_EDIT:
    case html::CTL_PASSWORD: return true;
    default: return false;
  }
}

// One text node's run of the object's characters: `length` units from
// `at` stand for the node's units from `from` on (a space of collapsed
// white space stands for the first of the white space it collapsed).
struct piece {
  tool::handle<html::text> node;
  int at = 0;  // where its characters start (UTF-16)
  int length = 0;
  int from = 0;  // its first unit in the node
};

// A child object a document's text holds as one embedded object
// character, at `at` (units).
struct embedded {
  tool::handle<html::element> child;
  int at = 0;
};

// The character that stands for an embedded object in a document's text.
constexpr char16_t EMBEDDED_OBJECT = 0xFFFC;

// Whether the element's text shows runs of white space as one space
// ("normal" and "nowrap"), not as they are (the preformatted styles).
bool collapses_spaces(html::view* v, const html::element* e) {
  const int w = html::style_code(html::used_style_of(v, e).white_space);
  return w == int(html::kw::white_space::normal) || w == int(html::kw::white_space::nowrap);
}

bool collapsible(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The object's characters (UTF-16) and where each came from.
struct text_model {
  tool::array<char16_t> chars;
  tool::array<piece> pieces;
  // In a document's text, its child objects (links, controls, blocks:
  // everything but the runs of text), each one character.
  tool::array<embedded> embeds;
  html::behavior::textarea_ctl* input = nullptr;
  // A terminal, and where its caret's row starts (units; -1: not shown).
  html::behavior::terminal_ctl* terminal = nullptr;
  int terminal_caret = -1;
  html::element* el = nullptr;
  html::view* v = nullptr;

  // A block's edge asks for a line break, written only once text follows:
  // the text neither starts nor ends with one that no BR made.
  bool break_due = false;
  // Collapsing white space as the layout shows it: at a line's start
  // (nothing written yet, after a block or a BR) white space is dropped,
  // elsewhere a run of it is one space, written once something follows
  // on the same line (`pending_node` at `pending_from`).
  bool line_start = true;
  tool::handle<html::text> pending_node;
  int pending_from = 0;

  // The node's characters, or its first `length` units.
  void add(html::text* t, int length = -1) {
    flush_break();
    const int n = length < 0 ? int(t->length()) : tool::min(length, int(t->length()));
    push_run(t, 0, n);
  }
  // Units [from, to) of the node, as they are.
  void push_run(html::text* t, int from, int to) {
    if (to <= from) return;
    if (pieces.size() && pieces.last().node.ptr() == t && pieces.last().at + pieces.last().length == chars.size() &&
        pieces.last().from + pieces.last().length == from) {
      pieces.last().length += to - from;
    } else {
      piece p;
      p.node = t;
      p.at = chars.size();
      p.length = to - from;
      p.from = from;
      pieces.push(p);
    }
    chars.push(tool::slice<char16_t>(t->chars)(from, to));
  }
  void flush_break() {
    if (break_due && chars.size() && chars.last() != u'\n') chars.push(u'\n');
    break_due = false;
  }
  // The space a run of white space became, once something follows it.
  void flush_space() {
    if (!pending_node) return;
    piece p;
    p.node = pending_node;
    p.at = chars.size();
    p.length = 1;
    p.from = pending_from;
    pieces.push(p);
    chars.push(u' ');
    pending_node = nullptr;
  }
  // The node's characters as the layout shows them: white space collapsed
  // where its parent's style collapses it ("normal" and "nowrap"; a
  // preformatted text keeps every character).
  void add_shown(html::text* t, bool collapse) {
    if (!collapse) {
      pending_node = nullptr;
      push_run(t, 0, int(t->length()));
      line_start = chars.size() && chars.last() == u'\n';
      return;
    }
    const tool::slice<char16_t> all = t->chars;
    int run = -1;  // the start of the run being written
    for (int i = 0; i < int(all.length); ++i) {
      if (collapsible(all[i])) {
        if (run >= 0) push_run(t, run, i);
        run = -1;
        if (!line_start && !pending_node) {
          pending_node = t;
          pending_from = i;
        }
        continue;
      }
      if (run < 0) {
        flush_space();
        run = i;
      }
      line_start = false;
    }
    if (run >= 0) push_run(t, run, int(all.length));
  }
  // A child object: one character. A block stands on lines of its own:
  // the white space around it goes.
  void add_embedded(html::element* child, bool block) {
    if (block)
      pending_node = nullptr;
    else
      flush_space();
    embeds.push(embedded{child, chars.size()});
    chars.push(EMBEDDED_OBJECT);
    line_start = block;
  }
  void add_line_break() {
    pending_node = nullptr;
    chars.push(u'\n');
    line_start = true;
  }
  // `flat` inside a control: its parts (a number's caption, a date's
  // fields) are one line of its text, whatever their display.
  void walk(html::element* e, bool flat = false) {
    for (const tool::handle<html::node>& n : e->children) {
      if (n->is_text()) {
        if (!n->is_insignificant()) add(static_cast<html::text*>(n.ptr()));
        continue;
      }
      if (!n->is_element()) continue;
      html::element* c = static_cast<html::element*>(n.ptr());
      if (!c->is_displayed(v)) continue;
      if (c->tag.val() == html::tag::T_BR) {
        flush_break();
        chars.push(u'\n');
        continue;
      }
      const bool block = !flat && c->is_block_level(v);
      if (block) break_due = true;
      walk(c, flat || one_line_control(c->get_control_type_for(v)));
      if (block) break_due = true;
    }
  }

  // Characters (code points) and UTF-16 units.
  int count() const { return units_to_chars(chars.size()); }
  int units_to_chars(int units) const {
    int n = 0;
    for (int i = 0; i < units && i < chars.size(); ++i)
      if (!(tool::is_low_surrogate(chars[i]) && i > 0 && tool::is_high_surrogate(chars[i - 1]))) ++n;
    return n;
  }
  int chars_to_units(int offset) const {
    if (offset <= 0) return 0;
    int n = 0;
    for (int i = 0; i < chars.size(); ++i) {
      if (!(tool::is_low_surrogate(chars[i]) && i > 0 && tool::is_high_surrogate(chars[i - 1]))) {
        if (n == offset) return i;
        ++n;
      }
    }
    return chars.size();
  }
  tool::ustring range(int from, int to) const {
    const int a = chars_to_units(from), b = chars_to_units(to);
    return tool::ustring(tool::slice<char16_t>(chars)(a, b));
  }

  // A bookmark and the unit index it stands for.
  html::bookmark position(int units) const {
    for (int i = 0; i < pieces.size(); ++i) {
      const piece& p = pieces[i];
      const bool last = i + 1 == pieces.size();
      if (units >= p.at &&
          (units < p.at + p.length || (units == p.at + p.length && (last || pieces[i + 1].at > units))))
        return html::bookmark(p.node, p.from + units - p.at, false);
    }
    if (pieces.size()) return html::bookmark(pieces.last().node, pieces.last().from + pieces.last().length, false);
    return html::bookmark();
  }
  int index(const html::bookmark& bm) const {
    if (!bm.node) return -1;
    const int pos = bm.pos.val() + (bm.after ? 1 : 0);
    int next = -1, end = -1;
    for (const piece& p : pieces) {
      if (bm.node.ptr() != p.node.ptr()) continue;
      if (pos >= p.from && pos <= p.from + p.length) return p.at + (pos - p.from);
      // In white space the layout collapsed away: where the text goes on.
      if (pos < p.from && next < 0) next = p.at;
      end = p.at + p.length;
    }
    if (next >= 0) return next;
    if (end >= 0) return end;
    // A position between nodes: the first run at or after it.
    for (const piece& p : pieces)
      if (html::bookmark(p.node, p.from, false) >= bm) return p.at;
    return chars.size();
  }

  // A document's text, as browsers give it: the element's own runs of
  // text (its text nodes, and its inline elements of text alone, which are
  // no objects of their own: a B, a SPAN) with white space collapsed as
  // the layout shows it, one embedded object character for each child
  // object (a link, a control, a block, a picture), and a line break for
  // each BR. The child objects read their own text.
  void walk_document(html::element* e) {
    for (const tool::handle<html::node>& n : e->children) {
      if (n->is_text()) {
        add_shown(static_cast<html::text*>(n.ptr()), collapses_spaces(v, e));
        continue;
      }
      if (!n->is_element()) continue;
      html::element* c = static_cast<html::element*>(n.ptr());
      if (!c->is_displayed(v)) continue;
      if (c->tag.val() == html::tag::T_BR) {
        add_line_break();
        continue;
      }
      const object co = object_of(c);
      if (!co) continue;
      if (stands_as_text(co)) {
        for (const tool::handle<html::node>& t : c->children)
          if (t->is_text()) add_shown(static_cast<html::text*>(t.ptr()), collapses_spaces(v, c));
        continue;
      }
      add_embedded(c, c->is_block_level(v));
    }
    pending_node = nullptr;
  }
};

html::behavior::terminal_ctl* terminal_of(html::element* e) {
  for (html::ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr())
    if (auto* t = dynamic_cast<html::behavior::terminal_ctl*>(b)) return t;
  return nullptr;
}

// A terminal's text: its rows as lines, each without the blanks that pad
// it to the screen's width (the caret's row up to the caret at least),
// down to the last row with text or the caret; `caret_at` is where the
// caret's row starts.
void terminal_model(text_model& m, html::behavior::terminal_ctl* term, int& caret_at) {
  const int caret_row = tool::max(0, term->caret_row.val(0));
  caret_at = -1;
  tool::array<html::text*> rows;
  tool::array<int> lengths;
  int last = -1;
  int index = 0;
  for (html::element* row = m.el->first_element_child(); row; row = row->next_element_sibling(), ++index) {
    html::node* first = row->first_child();
    html::text* t = first && first->is_text() ? static_cast<html::text*>(first) : nullptr;
    int n = t ? int(t->length()) : 0;
    while (n > 0 && (t->chars[n - 1] == u' ' || t->chars[n - 1] == 0)) --n;
    if (index == caret_row && t) n = tool::max(n, tool::min(term->caret_offset(), int(t->length())));
    if (n > 0 || index == caret_row) last = index;
    rows.push(t);
    lengths.push(n);
  }
  for (int r = 0; r <= last && r < rows.size(); ++r) {
    if (r > 0) m.chars.push(u'\n');
    if (r == caret_row) caret_at = m.chars.size();
    if (rows[r]) m.add(rows[r], lengths[r]);
  }
}

}  // namespace

bool stands_as_text(const object& o) {
  return o.k == kind::element && !o.el->first_element_child() && !o.el->is_block_level(o.v) &&
         role_of(o) == ROLE_STATIC;
}

bool is_document_text(const object& o) {
  if (o.k != kind::element || is_terminal_element(o.el) || text_input_of(o.el)) return false;
  // A live region reads whole (its changes are told as its text's).
  if (*live_politeness(o.el)) return false;
  const int t = control_type(o);
  if (is_text_control(t) || one_line_control(t)) return false;
  switch (t) {
    case html::CTL_DATE:
    case html::CTL_TIME:
    case html::CTL_HYPERLINK:
    case html::CTL_IMAGE:
    case html::CTL_PROGRESS:
    case html::CTL_SLIDER:
    case html::CTL_SCROLLBAR: return false;
    default: return true;
  }
}

namespace {

text_model model_of(const object& o) {
  text_model m;
  m.v = o.v;
  if (o.k == kind::text) {
    m.add(o.tx);
    return m;
  }
  if (o.k != kind::element) return m;
  m.el = o.el;
  if (html::behavior::terminal_ctl* term = terminal_of(o.el)) {
    m.terminal = term;
    terminal_model(m, term, m.terminal_caret);
    return m;
  }
  m.input = text_input_of(o.el);
  if (m.input) {
    if (html::text* t = m.input->text_node()) m.add(t);
    return m;
  }
  // A link of a page reads its text as the page shows it too (a link
  // inside a text control spans the control's characters as they are).
  if (is_document_text(o) || (control_type(o) == html::CTL_HYPERLINK && is_document_text(parent_of(o))))
    m.walk_document(o.el);
  else
    m.walk(o.el, one_line_control(control_type(o)));
  return m;
}

// The caret and the selection's far end as characters; -1 without them.
struct caret_pair {
  int caret = -1;
  int anchor = -1;
};

int input_chars(html::behavior::textarea_ctl* in, int units) {
  const tool::slice<char16_t> real = in->text_chars();
  int n = 0;
  for (int i = 0; i < units && i < int(real.length); ++i)
    if (!(tool::is_low_surrogate(real[i]) && i > 0 && tool::is_high_surrogate(real[i - 1]))) ++n;
  return n;
}

int input_units(html::behavior::textarea_ctl* in, int offset) {
  const tool::slice<char16_t> real = in->text_chars();
  int n = 0;
  for (int i = 0; i < int(real.length); ++i) {
    if (!(tool::is_low_surrogate(real[i]) && i > 0 && tool::is_high_surrogate(real[i - 1]))) {
      if (n == offset) return i;
      ++n;
    }
  }
  return int(real.length);
}

caret_pair carets(const text_model& m) {
  caret_pair c;
  if (!m.el) return c;
  // A date's or time's caret stands at the start of the field the keys
  // edit.
  if (html::element* field = current_field(m.v, m.el)) {
    for (const piece& p : m.pieces)
      if (p.node->parent_element() == field) c.caret = c.anchor = m.units_to_chars(p.at);
    return c;
  }
  // A terminal's caret is its cursor cell.
  if (m.terminal) {
    if (m.terminal_caret >= 0) c.caret = c.anchor = m.units_to_chars(m.terminal_caret + m.terminal->caret_offset());
    return c;
  }
  html::selection_ctx* s = selection_of(m.el);
  if (!s || !s->caret.valid()) return c;
  if (m.input) {
    c.caret = input_chars(m.input, m.input->index_of(s->caret));
    c.anchor = s->anchor.valid() ? input_chars(m.input, m.input->index_of(s->anchor)) : c.caret;
    return c;
  }
  const int ci = m.index(s->caret);
  if (ci < 0) return c;
  c.caret = m.units_to_chars(ci);
  const int ai = s->anchor.valid() ? m.index(s->anchor) : ci;
  c.anchor = m.units_to_chars(ai < 0 ? ci : ai);
  return c;
}

// Places the selection (caret at `caret`, the other end at `anchor`), as
// a click and Shift with the arrows would.
bool place(const text_model& m, int anchor, int caret) {
  if (!m.el) return false;
  const int count = m.count();
  anchor = tool::limit(anchor, 0, count);
  caret = tool::limit(caret, 0, count);
  if (m.input) {
    m.input->select_text_range(*m.v, m.el, input_units(m.input, anchor), input_units(m.input, caret));
    return true;
  }
  html::selection_ctx* s = selection_of(m.el);
  if (!s) return false;
  const html::bookmark c = m.position(m.chars_to_units(caret));
  const html::bookmark a = m.position(m.chars_to_units(anchor));
  if (!c.valid()) return false;
  s->select(m.v, c, a);
  m.v->refresh(m.el, false);
  return true;
}

bool is_word_char(char16_t c) { return tool::is_alnum(c) || c == u'_' || c == u'\''; }

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0 || c == u'\f'; }

bool ends_sentence(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

// Whether a boundary of a kind stands before unit `p` (0 and the end
// always do). A word starts at its first character and ends after its
// last; a sentence starts after a line break and after the spaces that
// follow its predecessor's closing mark ("One. Two" starts "Two" at 5),
// and ends at that mark; a line starts after its break and ends before it.
bool boundary_at(const tool::slice<char16_t>& t, int p, uint32_t kind) {
  const int len = int(t.length);
  if (p <= 0 || p >= len) return true;
  switch (kind) {
    case BOUNDARY_WORD_START: return is_word_char(t[p]) && !is_word_char(t[p - 1]);
    case BOUNDARY_WORD_END: return is_word_char(t[p - 1]) && !is_word_char(t[p]);
    case BOUNDARY_SENTENCE_START: {
      if (t[p - 1] == u'\n') return true;
      if (is_space(t[p]) || !is_space(t[p - 1])) return false;
      int q = p - 1;
      while (q > 0 && is_space(t[q - 1]) && t[q - 1] != u'\n') --q;
      return q > 0 && ends_sentence(t[q - 1]);
    }
    case BOUNDARY_SENTENCE_END: return t[p] == u'\n' || (ends_sentence(t[p - 1]) && is_space(t[p]));
    case BOUNDARY_LINE_END: return t[p] == u'\n';
    default: return t[p - 1] == u'\n';  // the start of a line
  }
}

// The span a boundary kind gives around `offset` (characters): from the
// last boundary at or before it to the first one after it. The spans of
// one kind cover the text without a gap or an overlap, so the span after
// a span starts where that one ends (a word with the spaces after it, a
// sentence with its closing spaces and line break): a reader that walks
// span by span reads each once.
void boundary_span(const text_model& m, int offset, uint32_t kind, int& start, int& end) {
  const tool::slice<char16_t> t = tool::slice<char16_t>(m.chars);
  const int len = int(t.length);
  const int u = m.chars_to_units(tool::limit(offset, 0, m.count()));
  if (kind == BOUNDARY_CHAR) {
    start = m.units_to_chars(u);
    end = m.units_to_chars(u < len ? u + ((tool::is_high_surrogate(t[u]) && u + 1 < len) ? 2 : 1) : u);
    return;
  }
  int a = u, b = u + 1;
  while (a > 0 && !boundary_at(t, a, kind)) --a;
  while (b < len && !boundary_at(t, b, kind)) ++b;
  start = m.units_to_chars(a);
  end = m.units_to_chars(tool::min(b, len));
}

// The boundary a granularity reads by: a word, a sentence or a line from
// its start to the start of the next (a paragraph is a line of the text).
uint32_t boundary_of(uint32_t g) {
  switch (g) {
    case GRANULARITY_CHAR: return BOUNDARY_CHAR;
    case GRANULARITY_WORD: return BOUNDARY_WORD_START;
    case GRANULARITY_SENTENCE: return BOUNDARY_SENTENCE_START;
    default: return BOUNDARY_LINE_START;
  }
}

gool::geom::rect_t<int> char_box(const text_model& m, int offset) {
  // The character of a child object stands where the object shows: a
  // reader tells the lines of a page apart by these boxes.
  const int units = m.chars_to_units(offset);
  for (const embedded& e : m.embeds)
    if (e.at == units) return extents_of(object_of(e.child));
  const html::bookmark bm = m.position(units);
  if (!bm.valid() || !m.v) return gool::geom::rect_t<int>();
  gool::geom::rect_t<int> r = bm.glyph_rect(m.v);
  if (r.empty()) r = bm.caret_rect(m.v);
  r += m.v->get_client_position();
  return r;
}

gool::geom::rect_t<int> to_coords(const object& o, gool::geom::rect_t<int> r, uint32_t coords) {
  if (coords == COORDS_WINDOW && o.win) r -= o.win->get_window_position();
  if (coords == COORDS_PARENT) r -= extents_of(o).p1;
  return r;
}

void write_span(writer& w, const text_model& m, int start, int end) {
  w.s(utf8(m.range(start, end)).c_str()).i(start).i(end);
}

// --- text attributes ---------------------------------------------------------------------------------

// The attributes of the text an element shows, by the names the desktop's
// toolkits give them (what a reader's "speak the font" reads): family,
// size in points, weight, style, lines, colours, the language.
struct attribute_set {
  tool::array<tool::string> names, values;
  void add(const char* name, const tool::string& value) {
    names.push(tool::string(name));
    values.push(value);
  }
  bool operator==(const attribute_set& o) const {
    if (names.size() != o.names.size()) return false;
    for (int i = 0; i < names.size(); ++i)
      if (names[i] != o.names[i] || values[i] != o.values[i]) return false;
    return true;
  }
  void write(writer& w) const {
    w.open('a', "{ss}");
    for (int i = 0; i < names.size(); ++i) w.open('e').s(names[i].c_str()).s(values[i].c_str()).close();
    w.close();
  }
};

tool::string rgb_of(gool::color_v c) {
  const gool::argb a = c.to_argb();
  return tool::string::format("%d,%d,%d", int(a.r), int(a.g), int(a.b));
}

// The first family of a font-family list, without its quotes.
tool::string first_family(const tool::ustring& families) {
  const tool::slice<char16_t> all = families.chars();
  int a = 0, b = 0;
  while (b < int(all.length) && all[b] != u',') ++b;
  while (a < b && (all[a] == u' ' || all[a] == u'"' || all[a] == u'\'')) ++a;
  while (b > a && (all[b - 1] == u' ' || all[b - 1] == u'"' || all[b - 1] == u'\'')) --b;
  return utf8(tool::ustring(all(a, b)));
}

attribute_set attributes_of(html::view* v, html::element* e, html::element* root) {
  attribute_set out;
  if (!v || !e) return out;
  const html::style& st = html::used_style_of(v, e);
  if (st.font_family.length()) out.add("family-name", first_family(st.font_family));
  if (st.font_size.is_defined()) {
    const int64_t milli = st.font_size.to_pt();
    out.add("size", milli % 1000 ? tool::string::format("%.1f", double(milli) / 1000.0)
                                 : tool::string::format("%d", int(milli / 1000)));
  }
  out.add("weight", tool::string::format("%d", st.font_weight.is_defined() ? st.font_weight.val() : 400));
  out.add("style", tool::string(st.font_style.is_defined() && st.font_style.val() ? "italic" : "normal"));
  // Lines drawn through or under the text come from any element up to the
  // text's own (they are not inherited; each draws its own).
  int lines = 0;
  for (html::element* a = e; a; a = a == root ? nullptr : a->parent_element())
    lines |= html::style_code(html::used_style_of(v, a).text_decoration_line);
  constexpr int line_under = 1, line_through = 4;
  out.add("underline", tool::string(lines & line_under ? "single" : "none"));
  out.add("strikethrough", tool::string(lines & line_through ? "true" : "false"));
  if (st.color.is_defined()) out.add("fg-color", rgb_of(st.color));
  // The nearest background that is painted, up to the window's own
  // canvas, which is white where nothing paints it.
  tool::string background("255,255,255");
  for (html::element* a = e; a; a = a->parent_element()) {
    const gool::color_v bg = html::used_style_of(v, a).background_color;
    if (bg.is_defined() && !bg.is_transparent()) {
      background = rgb_of(bg);
      break;
    }
  }
  out.add("bg-color", background);
  for (html::element* a = e; a; a = a->parent_element()) {
    const tool::ustring lang = a->attributes.get(name_symbol("lang"));
    if (lang.length()) {
      out.add("language", utf8(lang));
      break;
    }
  }
  return out;
}

// The run of equal attributes around the offset (characters): its set
// and its span. A run is made of whole text nodes, each with its parent's
// attributes; the line breaks between blocks go with the text before them.
attribute_set attribute_run(const text_model& m, int offset, int& start, int& end) {
  start = 0;
  end = m.count();
  if (!m.el || !m.pieces.size()) return attributes_of(m.v, m.el, m.el);
  const int u = m.chars_to_units(tool::limit(offset, 0, m.count()));
  int at = 0;
  while (at + 1 < m.pieces.size() && m.pieces[at + 1].at <= u) ++at;
  const auto set_of = [&](int i) { return attributes_of(m.v, m.pieces[i].node->parent_element(), m.el); };
  const attribute_set here = set_of(at);
  int first = at, last = at;
  while (first > 0 && set_of(first - 1) == here) --first;
  while (last + 1 < m.pieces.size() && set_of(last + 1) == here) ++last;
  start = first > 0 ? m.units_to_chars(m.pieces[first].at) : 0;
  end = last + 1 < m.pieces.size() ? m.units_to_chars(m.pieces[last + 1].at) : m.count();
  return here;
}

// A call whose arguments are not what the member takes: the bridge answers
// it with an error.
bool bad(message_ref& reply) {
  reply = message_ref();
  return true;
}

bool exec(const text_model& m, const tool::ustring& command, const tool::value& value = tool::value()) {
  return html::exec_command(m.v, m.el, nullptr, command, value);
}

const tool::ustring& insert_text_command() {
  static const tool::ustring name(u"edit:insert-text");
  return name;
}

}  // namespace

bool has_text(const object& o) {
  if (o.k == kind::text) return true;
  if (o.k != kind::element) return false;
  const int t = control_type(o);
  if (is_text_control(t) || t == html::CTL_DATE || t == html::CTL_TIME) return true;
  const uint32_t r = role_of(o);
  // Controls and containers without text of their own speak through
  // their name and children.
  if (r == ROLE_STATIC || r == ROLE_PARAGRAPH || r == ROLE_HEADING || r == ROLE_LABEL || r == ROLE_TABLE_CELL ||
      r == ROLE_TABLE_COLUMN_HEADER || r == ROLE_LIST_ITEM || r == ROLE_CAPTION || r == ROLE_LINK ||
      r == ROLE_SPIN_BUTTON || r == ROLE_TABLE_ROW_HEADER || r == ROLE_PAGE_TAB || r == ROLE_TREE_ITEM ||
      r == ROLE_ENTRY || r == ROLE_DESCRIPTION_TERM || r == ROLE_DESCRIPTION_VALUE)
    return true;
  // What a live region says is read as its text changes.
  if (r == ROLE_STATUS_BAR || r == ROLE_NOTIFICATION || r == ROLE_LOG || r == ROLE_TIMER || r == ROLE_MARQUEE)
    return true;
  // The document and the blocks that hold its content read as browsers
  // give them: their runs of text, with a character for each child object
  // (readers that read a web page walk these).
  return is_document_text(o) && (r == ROLE_DOCUMENT_WEB || r == ROLE_PANEL || r == ROLE_SECTION || r == ROLE_FORM ||
                                 r == ROLE_LANDMARK || r == ROLE_ARTICLE || r == ROLE_GROUPING || r == ROLE_COMMENT);
}

tool::array<embedded_object> embedded_objects(const object& o) {
  tool::array<embedded_object> out;
  if (!is_document_text(o) || !has_text(o)) return out;
  const text_model m = model_of(o);
  for (const embedded& e : m.embeds) out.push(embedded_object{e.child, m.units_to_chars(e.at)});
  return out;
}

tool::array<text_piece> text_pieces(const object& o) {
  const text_model m = model_of(o);
  tool::array<text_piece> out;
  for (const piece& p : m.pieces)
    out.push(text_piece{p.node, m.units_to_chars(p.at), m.units_to_chars(p.at + p.length)});
  return out;
}

bool is_terminal_element(html::element* e) { return terminal_of(e) != nullptr; }

bool is_terminal(const object& o) { return o.k == kind::element && terminal_of(o.el); }

bool is_editable_text(const object& o) {
  if (is_terminal(o)) return false;
  const int t = control_type(o);
  return t == html::CTL_EDIT || t == html::CTL_TEXTAREA || t == html::CTL_PASSWORD || t == html::CTL_RICHTEXT ||
         t == html::CTL_PLAINTEXT;
}

tool::ustring text_of(const object& o) { return tool::ustring(tool::slice<char16_t>(model_of(o).chars)); }

int caret_of(const object& o) { return carets(model_of(o)).caret; }

void text_selection(const object& o, int& start, int& end) {
  const caret_pair p = carets(model_of(o));
  start = end = 0;
  if (p.caret < 0 || p.caret == p.anchor) return;
  start = tool::min(p.caret, p.anchor);
  end = tool::max(p.caret, p.anchor);
}

bool property_of_text(const object& o, const char*, const char* name, writer& w) {
  const text_model m = model_of(o);
  if (!strcmp(name, "CharacterCount")) {
    w.open('v', "i").i(m.count()).close();
    return true;
  }
  if (!strcmp(name, "CaretOffset")) {
    w.open('v', "i").i(carets(m).caret).close();
    return true;
  }
  return false;
}

namespace {

// The members that answer with the text's geometry or its lines.
bool reads_geometry(const char* member) {
  static const char* const members[] = {"GetCharacterExtents", "GetRangeExtents",     "GetOffsetAtPoint",
                                        "GetTextAtOffset",     "GetTextBeforeOffset", "GetTextAfterOffset",
                                        "GetStringAtOffset",   "ScrollSubstringTo",   "ScrollSubstringToPoint"};
  for (const char* m : members)
    if (!strcmp(member, m)) return true;
  return false;
}

}  // namespace

bool answer_text(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  reader in(call);
  if (reads_geometry(member)) lay_out_waiting(o);
  const text_model m = model_of(o);
  const int n = m.count();
  int32_t a = 0, b = 0, c = 0;
  uint32_t kind_of = 0;
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetText")) {
    if (!in.i(a) || !in.i(b)) return bad(reply);
    if (b < 0 || b > n) b = n;
    a = tool::limit(a, 0, n);
    w.s(utf8(m.range(a, tool::max(a, b))).c_str());
  } else if (!strcmp(member, "GetCharacterAtOffset")) {
    if (!in.i(a)) return bad(reply);
    int32_t cp = 0;
    if (a >= 0 && a < n) {
      const tool::ustring one = m.range(a, a + 1);
      tool::slice<char16_t> rest = one.chars();
      cp = int32_t(tool::utf16_take(rest));
    }
    w.i(cp);
  } else if (!strcmp(member, "GetStringAtOffset")) {
    if (!in.i(a) || !in.u(kind_of)) return bad(reply);
    int s = 0, e = 0;
    if (a >= 0 && a <= n) boundary_span(m, a, boundary_of(kind_of), s, e);
    write_span(w, m, s, e);
  } else if (!strcmp(member, "GetTextAtOffset") || !strcmp(member, "GetTextBeforeOffset") ||
             !strcmp(member, "GetTextAfterOffset")) {
    if (!in.i(a) || !in.u(kind_of)) return bad(reply);
    int s = 0, e = 0;
    const bool before = !strcmp(member, "GetTextBeforeOffset"), after = !strcmp(member, "GetTextAfterOffset");
    if (a >= 0 && a <= n) {
      boundary_span(m, a, kind_of, s, e);
      if (before) {
        if (s > 0)
          boundary_span(m, s - 1, kind_of, s, e);
        else
          s = e = 0;
      } else if (after) {
        if (e < n)
          boundary_span(m, e, kind_of, s, e);
        else
          s = e = n;
      }
    }
    write_span(w, m, s, e);
  } else if (!strcmp(member, "SetCaretOffset")) {
    if (!in.i(a)) return bad(reply);
    w.b(a >= 0 && a <= n && place(m, a, a));
  } else if (!strcmp(member, "GetNSelections")) {
    const caret_pair p = carets(m);
    w.i(p.caret >= 0 && p.caret != p.anchor ? 1 : 0);
  } else if (!strcmp(member, "GetSelection")) {
    if (!in.i(a)) return bad(reply);
    const caret_pair p = carets(m);
    if (a == 0 && p.caret >= 0 && p.caret != p.anchor)
      w.i(tool::min(p.caret, p.anchor)).i(tool::max(p.caret, p.anchor));
    else
      w.i(0).i(0);
  } else if (!strcmp(member, "AddSelection") || !strcmp(member, "SetSelection")) {
    if (member[0] == 'S' && !in.i(c)) return bad(reply);
    if (!in.i(a) || !in.i(b)) return bad(reply);
    // One selection is all an editor keeps.
    w.b(c == 0 && a >= 0 && b >= a && b <= n && place(m, a, b));
  } else if (!strcmp(member, "RemoveSelection")) {
    if (!in.i(a)) return bad(reply);
    const caret_pair p = carets(m);
    w.b(a == 0 && p.caret >= 0 && place(m, p.caret, p.caret));
  } else if (!strcmp(member, "GetCharacterExtents") || !strcmp(member, "GetRangeExtents")) {
    if (!in.i(a)) return bad(reply);
    const bool range = member[3] == 'R';
    if (range && !in.i(b)) return true;
    if (!in.u(kind_of)) return bad(reply);
    gool::geom::rect_t<int> r;
    if (!range) b = a + 1;
    for (int k = tool::max(a, 0); k < tool::min(b, n); ++k) {
      const gool::geom::rect_t<int> one = char_box(m, k);
      if (one.empty()) continue;
      if (r.empty())
        r = one;
      else
        r |= one;
    }
    r = to_coords(o, r, kind_of);
    w.i(r.left()).i(r.top()).i(r.width()).i(r.height());
  } else if (!strcmp(member, "GetOffsetAtPoint")) {
    if (!in.i(a) || !in.i(b) || !in.u(kind_of)) return bad(reply);
    gool::geom::point_t<int> p(a, b);
    if (kind_of == COORDS_WINDOW && o.win) p = p + o.win->get_window_position();
    int found = -1;
    for (int k = 0; k < n && found < 0; ++k)
      if (char_box(m, k).contains(p)) found = k;
    w.i(found);
  } else if (!strcmp(member, "GetAttributes") || !strcmp(member, "GetAttributeRun")) {
    // GetAttributeRun's second argument asks for the defaults too: a run's
    // set holds every attribute already.
    if (!in.i(a)) return bad(reply);
    int s = 0, e = 0;
    attribute_run(m, a, s, e).write(w);
    w.i(s).i(e);
  } else if (!strcmp(member, "GetDefaultAttributes") || !strcmp(member, "GetDefaultAttributeSet")) {
    attributes_of(o.v, o.k == kind::element ? o.el.ptr() : nullptr, o.el).write(w);
  } else if (!strcmp(member, "GetAttributeValue")) {
    std::string name;
    if (!in.i(a) || !in.s(name)) return bad(reply);
    int s = 0, e = 0;
    const attribute_set run = attribute_run(m, a, s, e);
    tool::string value;
    for (int i = 0; i < run.names.size(); ++i)
      if (run.names[i] == tool::string(name.c_str())) value = run.values[i];
    w.s(value.c_str());
  } else if (!strcmp(member, "ScrollSubstringTo") || !strcmp(member, "ScrollSubstringToPoint")) {
    if (o.k == kind::element) o.v->request_scroll_into_view(o.el, true, 2);
    w.b(o.k == kind::element);
  } else {
    reply = message_ref();
    return false;
  }
  return true;
}

bool answer_editable_text(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  reader in(call);
  const text_model m = model_of(o);
  const int n = m.count();
  int32_t a = 0, b = 0;
  std::string text;
  note_text_read(o);
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "SetTextContents")) {
    if (!in.s(text)) return bad(reply);
    bool ok = exec(m, html::edit_command::select_all());
    const tool::ustring t = utf16(text);
    if (ok)
      ok = t.length() ? exec(m, insert_text_command(), tool::value(t))
                      : n == 0 || exec(m, html::edit_command::delete_next());
    w.b(ok);
  } else if (!strcmp(member, "InsertText")) {
    if (!in.i(a) || !in.s(text) || !in.i(b)) return bad(reply);
    tool::ustring t = utf16(text);
    if (b >= 0 && b < int(t.length())) t = tool::ustring(t.chars()(0, b));
    w.b(a >= 0 && a <= n && place(m, a, a) && exec(m, insert_text_command(), tool::value(t)));
  } else if (!strcmp(member, "DeleteText") || !strcmp(member, "CutText") || !strcmp(member, "CopyText")) {
    if (!in.i(a) || !in.i(b)) return bad(reply);
    if (b < 0 || b > n) b = n;
    const tool::ustring& command = member[0] == 'D'                       ? html::edit_command::delete_next()
                                   : member[0] == 'C' && member[1] == 'u' ? html::edit_command::cut()
                                                                          : html::edit_command::copy();
    w.b(a >= 0 && a < b && place(m, a, b) && exec(m, command));
  } else if (!strcmp(member, "PasteText")) {
    if (!in.i(a)) return bad(reply);
    w.b(a >= 0 && a <= n && place(m, a, a) && exec(m, html::edit_command::paste()));
  } else {
    reply = message_ref();
    return false;
  }
  return true;
}

}  // namespace mswin::atspi
