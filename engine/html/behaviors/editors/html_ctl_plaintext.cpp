/*
 * Edits text as a flat list of line elements placed directly under one host element, each normally
 * holding a single text node. Text comes in through load_text, which cuts it into lines and resets
 * selection and undo history, and goes out through get_value, which joins the lines with CRLF.
 * Typed or pasted text and line breaks start from the selection marks, open a transaction and
 * change the tree through the ops helpers, which record into the action passed along. Both edit
 * paths remove a selected range first and set the caret last. They rely on element_, which attach
 * sets, and give up while it is null.
 */
#include "engine/html/behaviors/editors/html_ctl_plaintext.h"

#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_edit_events.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_state_object.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_clipboard_selection.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_charsets.h"

namespace html::behavior {

namespace {

// Every create call allocates a new control, because a control keeps the state of one element: its
// element_, selection and undo history.
class plaintext_ctl_factory : public ctl_factory {
 public:
  plaintext_ctl_factory() : ctl_factory("plaintext") {}
  ctl* create(element*) override { return new plaintext_ctl; }
};

plaintext_ctl_factory* the_factory = nullptr;

// A new line of the line's tag and attributes holding one empty text.
tool::handle<element> empty_line_like(const element* line, html::text*& text) {
  // The clone is emptied and given its new text before it joins the document, hence the null view
  // arguments. The pointer handed back in text owns nothing: the node lives through its parent, so
  // the caller must keep the returned handle or insert the line before using it.
  tool::handle<element> nl = line->clone_element(true, false);
  nl->remove_children(nullptr);
  tool::handle<html::text> t = new html::text(tool::slice<char16_t>());
  nl->append_child(t, nullptr);
  text = t.ptr();
  return nl;
}

// One code point: a single unit or a surrogate pair.
bool is_one_code_point(tool::slice<char16_t> s) {
  // A lone surrogate also passes, being one unit. A pair must be high then low: D83D DE00 counts
  // as one code point, two letters do not.
  if (s.length == 1) return true;
  return s.length == 2 && s[0] >= 0xD800 && s[0] < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000;
}

}  // namespace

// Each call allocates and registers another factory, so this belongs in one-time start-up.
void init_plaintext_behavior() {
  the_factory = new plaintext_ctl_factory;
  ctl_factory::add(the_factory);
}

// With with_text set the line gets a text node even when chars is empty, which gives the caret a
// node to stand in; without it the line has no children at all.
tool::handle<element> plaintext_ctl::make_line(tool::slice<char16_t> chars, bool with_text) {
  tool::handle<element> line = new element(tag_id(tag::T_TEXT));
  if (with_text) line->append_child(new html::text(chars), nullptr);
  return line;
}

tool::string plaintext_ctl::get_behavior_name() const { return tool::string("plaintext"); }

element* plaintext_ctl::get_content_root(element* e) {
  return e && e->has_state(ui_state(STATE_READ_ONLY)) ? e : nullptr;
}

// Checking is opt-in: the attribute has to be present, and then any value except the four listed
// words turns it on, an empty value included. Read-only wins over the attribute.
bool plaintext_ctl::is_spell_checking(view& v) const {
  if (!element_ || element_->has_state(ui_state(STATE_READ_ONLY))) return false;
  if (!element_->attributes.exists(symbol_v(ATTR_SPELLCHECK))) return false;
  const tool::ustring s = element_->attributes.get(symbol_v(ATTR_SPELLCHECK));
  return !(s == u"false" || s == u"no" || s == u"off" || s == u"0");
}

// --- attach and the line model ---------------------------------------------------------------------

bool plaintext_ctl::is_content_empty(element* e) const {
  // Insignificant text does not count as content, while a node that is neither text nor element
  // does. The search stops at the first child found not empty.
  for (const tool::handle<node>& c : e->children) {
    if (c->is_text()) {
      if (!c->is_insignificant()) return false;
      continue;
    }
    if (!c->is_element()) return false;
    element* child = static_cast<element*>(c.ptr());
    bool empty = false, answered = false;
    // The first behavior in the child's chain that can answer decides; the child's own children
    // are looked at only when none does.
    for (ctl* b = child->behaviors.ptr(); b && !answered; b = b->next.ptr()) answered = b->is_empty(child, empty);
    if (!answered) empty = is_content_empty(child);
    if (!empty) return false;
  }
  return true;
}

// element_ and the history owner are set first because loading text already selects and clears
// history. A value attribute wins over markup content; without one, blank content is replaced by a
// single empty line and anything else is kept as it stands.
bool plaintext_ctl::attach(view& v, element* e) {
  element_ = e;
  e->set_state(&v, ui_state(STATE_CONTENT_EDITABLE));
  history.set_owner(e);
  const tool::ustring value = e->attributes.get(symbol_v(ATTR_VALUE));
  if (value.length()) {
    load_text(v, e, value.chars());
  } else if (is_content_empty(e)) {
    e->remove_children(nullptr);
    e->append_child(make_line(tool::slice<char16_t>(), true), &v);
  }
  v.add_to_update(e, UPDATE_RELAYOUT);
  e->reset_measurement(&v, false);
  const bool answer = htmlarea_ctl::attach(v, e);
  schedule_spell_check(v);
  return answer;
}

// Offsets count units of the whole text, breaks included. With "ab\ncd" the second line starts at
// 3, so offset 4 lands before "d" and offset 5 after it. The new lines are appended, never swapped
// in for old ones.
bool plaintext_ctl::load_text(view& v, element* e, tool::slice<char16_t> text, tool::int_v anchor_offset,
                              tool::int_v caret_offset) {
  e->set_reconciliation(RECONCILIATION_OFF);
  tool::array<tool::handle<node>> lines;
  bookmark anchor_at, caret_at;
  auto place = [](tool::int_v offset, bookmark& out, html::text* t, int s, int len) {
    if (!offset.is_defined()) return;
    const int x = offset.val();
    // Both ends of a line match. Where a long line was cut by max_line_units without a break, the
    // end of one piece is also the start of the next, and the later call overwrites the earlier,
    // so the mark lands on the next piece.
    if (x < s || x > s + len) return;
    // An empty line has one place, before nothing.
    out = len ? bookmark(t, tool::limit(x - s, 0, len - 1), x == s + len) : bookmark(t, 0, false);
  };
  tool::slice<char16_t> rest = text, line;
  bool had_break = false;
  int start = 0;
  // The body runs at least once, so empty text still yields one empty line.
  do {
    line = tool::slice<char16_t>();
    const tool::slice<char16_t> before = rest;
    if (!tool::next_line_max(rest, line, had_break, max_line_units)) had_break = false;
    tool::handle<element> ln = make_line(line, true);
    html::text* t = static_cast<html::text*>(ln->first_child());
    place(anchor_offset, anchor_at, t, start, int(line.length));
    place(caret_offset, caret_at, t, start, int(line.length));
    lines.push(ln.ptr());
    start += int(before.length - rest.length);
  } while (rest.length);
  // A break at the very end of the text opens one more line: "a\n" becomes "a" and an empty line.
  if (had_break) {
    tool::handle<element> ln = make_line(tool::slice<char16_t>(), true);
    html::text* t = static_cast<html::text*>(ln->first_child());
    place(anchor_offset, anchor_at, t, start, 0);
    place(caret_offset, caret_at, t, start, 0);
    lines.push(ln.ptr());
  }
  e->append_children(tool::slice<tool::handle<node>>(lines.head(), lines.size()), &v);
  e->drop_layout(&v);
  // One missing mark discards both, and the caret goes to the first position in the element.
  if (!anchor_at.valid() || !caret_at.valid()) {
    bookmark first;
    move_caret_in(&v, e, first, STEP_FIRST, gool::geom::point_t<int>());
    anchor_at = caret_at = first;
  }
  select(&v, caret_at, anchor_at);
  forget_history(&v);
  return true;
}

void plaintext_ctl::forget_history(view* v) {
  // The saved mark stays: a load reads as unmodified unless a save was
  // marked on a state that is now gone.
  const bool was = is_modified();
  history.undo_actions.clear();
  history.undo_top = 0;
  pending.clear();
  if (v && is_modified() != was) history.notify_modified(v, is_modified());
}

// Returns true only when a line had to be added, with p then pointing into it. When content
// already exists, p is changed only if it was invalid.
bool plaintext_ctl::ensure_content(view& v, bookmark& p) {
  if (!element_) return false;
  bookmark first;
  move_caret_in(&v, element_, first, STEP_FIRST, gool::geom::point_t<int>());
  if (first.valid() && element_->children.size()) {
    if (!p.valid()) p = first;
    return false;
  }
  tool::handle<element> ln = make_line(tool::slice<char16_t>(), false);
  element_->append_child(ln, &v);
  // The first caret position is asked for after layout; should there still be none, p falls back
  // to the line element itself.
  element_->ensure_layout(&v);
  ln->ensure_layout(&v);
  p = ln->first_caret_position(&v);
  if (!p.valid()) p = bookmark(ln, 0, false);
  return true;
}

// --- values ------------------------------------------------------------------------------------------

bool plaintext_ctl::get_value(view& v, element* e, tool::value& out) {
  tool::array<char16_t> buf;
  bool first = true;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    // The separator goes before every line but the first, so no break trails: "a" and "b" give
    // "a\r\nb", and a single empty line gives an empty string.
    if (!first) buf.push(tool::make_slice(u"\r\n"));
    first = false;
    buf.push(c->get_text().chars());
  }
  out = tool::value(tool::ustring(buf.head(), buf.size()));
  return true;
}

bool plaintext_ctl::set_value(view& v, element* e, const tool::value& val) {
  // load_text only appends, so the old lines have to go first. Undefined and null load as empty
  // text.
  e->remove_children(nullptr);
  const tool::ustring s = val.is_undefined() || val.is_null() ? tool::ustring() : val.to_string();
  return load_text(v, e, s.chars());
}

bool plaintext_ctl::is_empty(element* e, bool& empty) {
  empty = true;
  int lines_with_text = 0;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    if (!c->children.size()) continue;
    html::text* t = text_of_line(c);
    // Despite its name the counter counts lines whose text is empty. One such line is still empty
    // content; a second one means there is a line break, so the content is not empty.
    if (!t || t->length() || ++lines_with_text > 1) {
      empty = false;
      break;
    }
  }
  return true;
}

// --- caret steps and clipboard -----------------------------------------------------------------------

bool plaintext_ctl::step_once(view& v, bookmark& p, bool forward) {
  // The move is tried on a copy, and p changes only if the result is valid, inside the element and
  // different. False therefore means p is as it was.
  if (!element_ || !p.valid()) return false;
  const bookmark was = p;
  bookmark q = p;
  if (move_caret_in(&v, element_, q, forward ? STEP_FORWARD : STEP_BACKWARD, gool::geom::point_t<int>()) && q.valid() &&
      q.node->is_descendant_of(element_, false) && q != was) {
    p = q;
    return true;
  }
  p = was;
  return false;
}

bool plaintext_ctl::copy(view& v) {
  bookmark a = selection_ctx::anchor, c = selection_ctx::caret;
  if (!a.valid() || !c.valid()) return false;
  a.node->clamp_position(a);
  c.node->clamp_position(c);
  // A collapsed selection returns before the clipboard is emptied, so its previous content
  // survives.
  if (a == c) return false;
  tool::array<char16_t> text;
  clipboard::text_of_selection(&v, this, text);
  clipboard::empty();
  clipboard::put_text(tool::slice<char16_t>(text.head(), text.size()));
  return true;
}

bool plaintext_ctl::can_paste(view& v) {
  const uint32_t formats = clipboard::available_formats();
  return selection_ctx::caret.valid() && element_ && is_editable(element_) && (formats & clipboard::FORMAT_TEXT);
}

bool plaintext_ctl::paste(view& v) {
  tool::ustring text;
  if (!clipboard::get_text(text) || !text.length()) return false;
  // The size check comes before any edit. The invalid bookmark means the current selection is
  // replaced.
  return paste_fits(v, element_, size_t(text.length())) && insert_text_at_caret(v, text.chars(), bookmark());
}

bool plaintext_ctl::insert_clipboard_data(view& v, clipboard::data* d, const bookmark& at) {
  auto* t = d ? d->get_as<clipboard::text_item>(clipboard::FORMAT_TEXT) : nullptr;
  if (!t) return false;
  return paste_fits(v, element_, size_t(t->text.length())) && insert_text_at_caret(v, t->text.chars(), at);
}

// --- editing -----------------------------------------------------------------------------------------

element* plaintext_ctl::line_of(const bookmark& p) const {
  // Climbs to the direct child of the host that contains p; the result is null when p lies on the
  // host itself or outside it.
  if (!element_ || !p.valid()) return nullptr;
  element* e = p.node->is_element() ? static_cast<element*>(p.node.ptr()) : p.node->parent_element();
  while (e && e->parent_element() != element_.ptr()) e = e->parent_element();
  return e;
}

bool plaintext_ctl::insert_text_at_caret(view& v, tool::slice<char16_t> text, const bookmark& at) {
  if (at.valid()) select(&v, at, bookmark());
  // The marks are copied because insert_text clears the selection before it uses them. An invalid
  // anchor is replaced by the caret, making the range collapsed.
  const bookmark anchor_at = selection_ctx::anchor, caret_at = selection_ctx::caret;
  return transact(v, tool::make_slice(u"insert text"), [&](action& act) {
    return insert_text(v, act, anchor_at.valid() ? anchor_at : caret_at, caret_at, text);
  });
}

bool plaintext_ctl::insert_text(view& v, action& act, bookmark start, bookmark end, tool::slice<char16_t> text) {
  cancel_composition(&v);
  if (!element_ || !start.valid() || !end.valid() || !start.node->is_descendant_of(element_, false) ||
      !end.node->is_descendant_of(element_, false))
    return false;
  tool::slice<char16_t> rest = text, line;
  bool had_break = false;
  tool::next_line_max(rest, line, had_break, max_line_units);
  // Plain typing inside a text node, with no range and no break, is first offered to the history
  // to be folded into earlier typing; if that works, nothing further is recorded.
  if (start == end && start.node->is_text() && !had_break && !rest.length) {
    bookmark at = start;
    if (history.fold_typing(&v, at, line)) return true;
  }
  select(&v, bookmark(), bookmark());
  act.reason = is_one_code_point(text) ? EDIT_REASON_NONE : EDIT_REASON_INSERT_TEXT;
  try {
    bookmark pos = start;
    if (start != end) {
      // A selection made backwards has its anchor after its caret, and remove_range is given the
      // marks in document order.
      if (end < start) swap(start, end);
      pos = remove_range(&v, *this, act, start, end, false);
      if (!pos.valid()) return false;
    }
    for (;;) {
      // One turn per line of text. Inserting "x\ny" between "ab" and "cd" makes "abxcd", splits it
      // after the "x", then puts "y" at the start of the second line: "abx", "ycd".
      if (line.length) ops::insert_text(&v, *this, act, pos, line);
      element* ln = line_of(pos);
      if (ln && had_break) {
        // The rest of the line moves to a new line after it; at the line's
        // start the new line goes before it, so nothing moves.
        html::text* t = pos.node->is_text() ? static_cast<html::text*>(pos.node.ptr()) : nullptr;
        const int i = t ? tool::limit(pos.linear_pos(), 0, t->length()) : 0;
        if (t && i > 0 && i < t->length()) {
          bool split = false;
          bookmark at = pos, tracked = pos;
          ops::split_up_to(&v, *this, act, at, element_, true, &split, &tracked, false);
          element* next = ln->next_element_sibling();
          html::text* nt = next ? text_of_line(next) : nullptr;
          pos = nt ? bookmark(nt, 0, false) : tracked;
        } else {
          html::text* empty = nullptr;
          tool::handle<element> nl = empty_line_like(ln, empty);
          // An empty line also has i == 0 but is excluded here, so its new line goes after it and
          // the caret moves down. With text to the right, the empty line goes above and pos stays
          // put for the next piece.
          const bool before = t && i == 0 && t->length() > 0;
          ops::insert_node(&v, *this, act, element_, ln->index() + (before ? 0 : 1), nl);
          if (!before) pos = bookmark(empty, 0, false);
        }
      }
      line = tool::slice<char16_t>();
      if (!tool::next_line_max(rest, line, had_break, max_line_units)) break;
    }
    v.update(true);
    select(&v, pos, bookmark());
    return true;
  } catch (const edit_failure&) {
    return false;
  }
}

bool plaintext_ctl::insert_break(view& v, const bookmark& anchor_at, const bookmark& caret_at) {
  return transact(v, tool::make_slice(u"insert break"), [&](action& act) {
    return insert_line_break(v, act, anchor_at.valid() ? anchor_at : caret_at, caret_at);
  });
}

bool plaintext_ctl::insert_line_break(view& v, action& act, bookmark start, bookmark end) {
  cancel_composition(&v);
  if (!element_ || !start.valid() || !end.valid()) return false;
  try {
    bookmark pos = end;
    if (start != end) {
      if (end < start) swap(start, end);
      pos = remove_range(&v, *this, act, start, end, false);
      if (!pos.valid()) return false;
    }
    element* ln = line_of(pos);
    if (!ln) return false;
    html::text* t = text_of_line(ln);
    const int len = t ? t->length() : 0;
    // A position outside the line's text node is reduced to one of two cases: the start of the
    // line counts as 0, anything else as its end.
    const int i =
        t && pos.node.ptr() == t ? tool::limit(pos.linear_pos(), 0, len) : (pos == ops::start_of(ln) ? 0 : len);
    // Each new line holds a text node, so that saving keeps it.
    auto copy_line = [&](int index) {
      html::text* empty = nullptr;
      tool::handle<element> nl = empty_line_like(ln, empty);
      ops::insert_node(&v, *this, act, element_, index, nl);
      return bookmark(empty, 0, false);
    };
    // Tested before the start case, so an empty line, where i and len are both 0, gets its new
    // line below.
    if (i >= len) {
      pos = copy_line(ln->index() + 1);
    } else if (i <= 0) {
      pos = copy_line(ln->index());
    } else {
      // Strictly inside the text, the line is split and the caret goes to the start of the second
      // half, found as the next sibling.
      ops::split_element_at(&v, *this, act, bookmark(t, i, false), ln);
      element* next = ln->next_element_sibling();
      html::text* nt = next ? text_of_line(next) : nullptr;
      if (!nt) return false;
      pos = bookmark(nt, 0, false);
    }
    v.update(true);
    select(&v, pos, bookmark());
    return true;
  } catch (const edit_failure&) {
    return false;
  }
}

}  // namespace html::behavior
