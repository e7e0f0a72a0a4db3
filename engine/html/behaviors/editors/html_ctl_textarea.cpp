/*
 * Edits text in place inside a document element. The text lives in the first of two text children,
 * and characters that are typed, pasted, dropped, composed or undone reach it through
 * insert_chars_at and remove_chars_between, which change the buffer and have the layout follow;
 * set_text replaces it whole and drops the history. Events arrive at the on_ methods near the end
 * and are turned into caret moves and edits. The bookmarks anchor and caret bound the selection,
 * and undo_top and redo_top head two linked lists of steps. Nothing works before attach has
 * succeeded, since element_ is null until then.
 */
#include "engine/html/behaviors/editors/html_ctl_textarea.h"

#include <string.h>

#include <cstdlib>

#include "engine/html/base/html_debug.h"
#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

// The element passed to create is not used: a new control belongs to no element until attach
// accepts one and sets element_ and the owner.
class textarea_ctl_factory : public ctl_factory {
 public:
  textarea_ctl_factory() : ctl_factory("textarea") {}
  ctl* create(element*) override { return new textarea_ctl; }
};

// Null until init_textarea runs, which get_behavior_name allows for by falling back on a literal.
textarea_ctl_factory* the_factory = nullptr;

uint32_t key(const char* name) { return uint32_t(key_code_by_name(tool::make_slice(name))); }

// White-space codes that keep the text's own line breaks and spaces.
bool keeps_spaces(view* v, element* e) {
  const int ws = style_code(used_style_of(v, e).white_space);
  return ws >= 2;
}

// A character above 0xFFFF takes two UTF-16 units, a high one followed by a low one. move_index
// tests for such a pair so that a caret step does not stop between its halves.
bool is_surrogate_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_surrogate_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Decides where a word ends, both for move_index and for the double click. It looks at one unit at
// a time, so spaces and punctuation alike are gaps between words.
bool is_word_char(char16_t c) { return tool::is_alnum(c); }

// The text filter: a bit per UTF-16 unit, from the "filter" grammar
// ("^" inverts, "a~z" ranges, "\x" literal, a leading "~" lists itself).
class char_filter {
 public:
  // The table starts all off, or all on when inverted, and each item then sets its own characters
  // the other way. For "^0~9" it is filled with ones, the "^" is dropped and the bits of 0 to 9
  // are cleared, which leaves everything but those digits. A "^" with nothing after it allows
  // every unit.
  explicit char_filter(tool::slice<char16_t> text) {
    bool invert = false;
    if (text.length && text[0] == u'^') {
      invert = true;
      text.prune(1, 0);
    }
    for (uint32_t& w : bits) w = invert ? 0xFFFFFFFFu : 0;
    const bool value = !invert;
    if (text.length && text[0] == u'~') {
      put(u'~', value);
      text.prune(1, 0);
    }
    while (text.length) {
      // Three units with "~" in the middle are a range that includes both ends. A range written
      // backwards, such as "z~a", adds nothing, because the loop starts beyond its end.
      if (text.length >= 3 && text[1] == u'~') {
        // The counter is wider than a UTF-16 unit: for a range that ends at 0xFFFF it has to reach
        // 0x10000 to stop, where a char16_t would wrap to 0 and the loop would not end.
        for (uint32_t c = text[0]; c <= uint32_t(text[2]); ++c) put(char16_t(c), value);
        text.prune(3, 0);
      } else if (text[0] == u'\\') {
        // A backslash with nothing after it ends the filter, as reading text[1] would run past the
        // slice.
        if (text.length < 2) break;
        put(text[1], value);
        text.prune(2, 0);
      } else {
        put(text[0], value);
        text.prune(1, 0);
      }
    }
  }
  // Unit c sits in word c >> 5 at bit c & 31: "A" is 65, so word 2, bit 1.
  bool allows(char16_t c) const { return (bits[c >> 5] >> (c & 31)) & 1; }

 private:
  void put(char16_t c, bool on) {
    if (on)
      bits[c >> 5] |= 1u << (c & 31);
    else
      bits[c >> 5] &= ~(1u << (c & 31));
  }
  // One bit for each of the 65536 units makes 2048 words, or 8 KB, held in the object itself.
  // accept_char and filter_text each build one on the stack when a filter is set.
  uint32_t bits[65536 / 32];
};

// The parameter source of an editor: a CAPTION reads its parent's.
element* parameter_source(element* e) {
  // Null goes through unchanged, so filter_attribute and max_length both test the result before
  // reading from it.
  if (e && e->tag.val() == tag::T_CAPTION && e->parent_element()) return e->parent_element();
  return e;
}

}  // namespace

// --- registration --------------------------------------------------------------------------------

void init_textarea() {
  the_factory = new textarea_ctl_factory;
  ctl_factory::add(the_factory);
}

tool::string textarea_ctl::get_behavior_name() const {
  return the_factory ? the_factory->name() : tool::string("textarea");
}

// --- content ------------------------------------------------------------------------------------

html::text* textarea_ctl::text_node() const {
  // Looked up on each call rather than stored, because reshaped_content may replace the children.
  // The content is the first text child; the text child after it is the trailing line break.
  if (!element_) return nullptr;
  for (const tool::handle<node>& n : element_->children)
    if (n->is_text()) return static_cast<html::text*>(n.ptr());
  return nullptr;
}

// The slice points into the node's own buffer, so it holds until the next edit. Code that edits
// must copy what it needs beforehand or ask again afterwards.
tool::slice<char16_t> textarea_ctl::text_chars() const {
  html::text* t = text_node();
  return t ? tool::slice<char16_t>(t->chars.head(), t->chars.size()) : tool::slice<char16_t>();
}

// Gives the buffer to edit and keeps the rule the other methods depend on: two text children, the
// content and then a line break that is not part of the value. Any other shape is flattened to its
// text and rebuilt. The reference is to the array inside the first node, so it lasts only as long
// as that node does.
tool::array<char16_t>& textarea_ctl::reshaped_content(view& v, element* e) {
  const child_list& kids = e->children;
  if (kids.size() == 2 && kids[0]->is_text() && kids[1]->is_text())
    return static_cast<html::text*>(kids[0].ptr())->chars;
  tool::array<char16_t> all;
  // Collected before the children are removed, since the text goes with them.
  e->collect_text(&v, all);
  e->remove_children(&v);
  e->append_child(new html::text(tool::slice<char16_t>(all.head(), all.size())), &v);
  e->append_child(new html::text(tool::make_slice(u"\n")), &v);
  e->drop_layout(&v);
  e->ensure_layout(&v);
  return static_cast<html::text*>(e->children[0].ptr())->chars;
}

namespace {
bool sized_by_content(view& v, element* e) {
  const style& s = used_style_of(&v, e);
  // One min-content or max-content among the six sizes is enough. The box may then change with
  // each character, so the shorter paths of on_content_changed and on_text_edited, which count on
  // a box of unchanged size, do not apply.
  auto by_content = [](const length_v& l) { return l.is_keyword(LK_MIN_CONTENT) || l.is_keyword(LK_MAX_CONTENT); };
  return by_content(s.width) || by_content(s.min_width) || by_content(s.max_width) || by_content(s.height) ||
         by_content(s.min_height) || by_content(s.max_height);
}
}  // namespace

// A box sized by its content is measured again through the view's update
// queue; any other keeps its size, so its text is laid out again at once,
// in place: the caret's geometry is then current for the scrolling and
// the caret placement that follow the edit.
void textarea_ctl::on_content_changed(view& v, element* e) {
  if (!e) return;
  if (sized_by_content(v, e) || !e->is_text_block() || !e->has_valid_layout()) {
    e->drop_layout(&v);
    e->ensure_layout(&v);
    v.add_to_update(e, UPDATE_RESIZE);
  } else {
    v.refresh(e, false);
    static_cast<text_block*>(e)->drop_content_layout(&v);
    e->remeasure(&v, false);
  }
  e->ensure_layout(&v);
  v.refresh(e, false);
}

// A box of a fixed size takes the edit into its laid-out text: only the
// lines around it are built again (text_block::edit_in_place).
void textarea_ctl::on_text_edited(view& v, element* e, int at, int removed, int inserted) {
  // The buffer has already changed by now; at, removed and inserted tell what was done to it.
  // Typing X into "abd" at 2 gives "abXd" and the values 2, 0 and 1. Where edit_in_place answers
  // false, or one of the earlier tests fails, on_content_changed lays the text out afresh.
  html::text* t = text_node();
  // The style first: a notification may have reset it since the last edit.
  if (e && t && e->is_text_block() && !sized_by_content(v, e) && e->has_valid_layout() &&
      static_cast<text_block*>(e)->edit_in_place(&v, t, uint32_t(at), uint32_t(removed), uint32_t(inserted))) {
    e->remeasure(&v, false);
    v.refresh(e, false);
    return;
  }
  on_content_changed(v, e);
}

void textarea_ctl::update_empty_state(view& v, element* e) {
  // Repaints only when the field turns from empty to filled or back, so ordinary typing adds no
  // repaint here. is_empty hands out the stored flag, which is therefore as fresh as the last call
  // of this method.
  const bool is_empty_now = reshaped_content(v, e).size() == 0;
  if (is_empty_now == empty) return;
  empty = is_empty_now;
  v.add_to_update(e, UPDATE_REPAINT);
}

// --- attaching ----------------------------------------------------------------------------------

bool textarea_ctl::attach(view& v, element* e) {
  if (!e) return false;
  // Tested before anything is touched, so a refused element keeps its children as they were. Where
  // white space collapses, the characters on screen would not match the indices the control counts
  // in.
  if (!keeps_spaces(&v, e)) {
    debug_printf(DEBUG_MARKUP, 2, "behavior:textarea requires white-space:pre or pre-wrap\n");
    return false;
  }
  reshaped_content(v, e);
  e->ensure_layout(&v);
  if (!e->is_text_block()) {
    // An element laid out as something else is set up as a text block and laid out once more. If
    // that does not take, attach fails with element_ still unset.
    text_block::setup(e);
    e->ensure_layout(&v);
  }
  if (!e->is_text_block()) return false;
  // Must come before schedule_spellcheck, which reads element_ and would set no timer without it.
  element_ = e;
  set_owner(e);
  // Hidden until the focus comes; the painter asks an editor with a caret
  // state to draw its caret.
  caret_state = 0;
  update_empty_state(v, e);
  schedule_spellcheck(v);
  return true;
}

void textarea_ctl::detach(view& v, element* e) {
  // Both timers are set on the element under this control's ids, so they are stopped here.
  // Bookmarks and undo records hold places in the element's text and are dropped along with
  // element_; a record marked wiped clears its characters as it is destroyed.
  v.kill_element_timer(e, CARET_TIMER_ID, 0, 1);
  v.kill_element_timer(e, SPELLCHECK_TIMER_ID, 0, 1);
  element_ = nullptr;
  anchor = bookmark();
  caret = bookmark();
  undo_top = nullptr;
  redo_top = nullptr;
}

// --- value ----------------------------------------------------------------------------------------

bool textarea_ctl::get_text(view& v, element* e, tool::ustring& out) {
  if (!e) return false;
  const tool::array<char16_t>& chars = reshaped_content(v, e);
  out = tool::ustring(tool::slice<char16_t>(chars.head(), chars.size()));
  return true;
}

bool textarea_ctl::get_value(view& v, element* e, tool::value& out) {
  tool::ustring text;
  get_text(v, e, text);
  out = tool::value(text);
  return true;
}

bool textarea_ctl::set_value(view& v, element* e, const tool::value& val) {
  // Undefined and null are both taken as empty text and do not go through to_string.
  const tool::ustring text = val.is_undefined() || val.is_null() ? tool::ustring() : val.to_string();
  return set_text(v, e, text.chars());
}

bool textarea_ctl::set_text(view& v, element* e, tool::slice<char16_t> text) {
  if (!e) return false;
  tool::array<char16_t>& buf = reshaped_content(v, e);
  // Setting the text the field already has changes nothing: caret, scroll position and undo
  // history stay. Any other text starts all of them afresh. No change event goes out on this path,
  // as notify_changed is not called.
  if (tool::slice<char16_t>(buf.head(), buf.size()) == text) return true;
  // filter_text edits its argument, so it works on a copy. The copy also keeps the characters if
  // the caller's slice points into the buffer that is cleared below.
  tool::array<char16_t> copy;
  copy.push(text);
  filter_text(copy);
  remove_composition(&v);
  // The records hold places and characters of the old text; applied to the new one, they would
  // remove or insert in the wrong spots.
  undo_top = nullptr;
  redo_top = nullptr;
  // The cut comes after the filter, so refused characters do not count towards the limit: "a1b2"
  // with the filter "0~9" and a limit of 2 gives "12".
  const int limit = max_length();
  if (limit > 0 && copy.size() >= limit) copy.size(limit);
  tool::array<char16_t>& now = reshaped_content(v, e);
  now.clear();
  make_room(now, copy.size());
  now.push(tool::slice<char16_t>(copy.head(), copy.size()));
  // The working copy of text that is not shown does not stay in memory.
  if (!reveals_text()) wipe_chars(copy);
  on_content_changed(v, e);
  if (is_multiline()) schedule_spellcheck(v);
  anchor = caret = position_at_index(0);
  kind = tool::int_v();
  e->set_scroll_x(&v, 0, false);
  e->set_scroll_y(&v, 0, false);
  update_empty_state(v, e);
  return true;
}

bool textarea_ctl::is_empty(element*, bool& out) {
  out = empty;
  return true;
}

bool textarea_ctl::get_text_input_kind(element* e, tool::ustring& out) {
  if (!e || is_readonly(e)) return false;
  out = u"text|textMultiLine";
  return true;
}

bool textarea_ctl::is_focusable(const element* e) const { return e && !e->has_disabled_attr(); }

// --- sizes --------------------------------------------------------------------------------------

namespace {
int font_pixels(view& v, element* e) {
  const style& s = used_style_of(&v, e);
  pixels font(&v, e, s.font_size);
  return int(font.eval_y());
}
}  // namespace

bool textarea_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  // Three quarters of the font size for each column, multiplied before dividing so that rounding
  // happens once: 20 columns at 16 pixels give 16 * 3 * 20 / 4 = 240. With cols missing, zero or
  // negative the width is 300.
  const int cols = get_attr_int(e, tool::make_slice("cols"), 0);
  out = cols > 0 ? font_pixels(v, e) * 3 * cols / 4 : 300;
  return true;
}

bool textarea_ctl::get_intrinsic_height(view& v, element* e, int& out) {
  const int rows = get_attr_int(e, tool::make_slice("rows"), 0);
  if (rows <= 0) {
    out = 150;
    return true;
  }
  // A row counts four thirds of the line height, or of the font size where the style gives no line
  // height. 3 rows at 16 pixels are 3 * 16 * 4 / 3 = 64, and 2 rows are 128 / 3, cut to 42.
  const style& s = used_style_of(&v, e);
  const int fs = font_pixels(v, e);
  int h = fs;
  if (s.line_height.is_defined() && !s.line_height.is_keyword(LK_AUTO)) {
    pixels lh(&v, e, s.line_height, gool::geom::size_t<int>(fs, fs));
    h = int(lh.eval_y());
  }
  out = rows * h * 4 / 3;
  return true;
}

// --- colours and the caret ---------------------------------------------------------------------

gool::argb textarea_ctl::selection_back_color(view* v) {
  return styled_selection_back_color(v, element_, selection_ctx::selection_back_color(v));
}

gool::argb textarea_ctl::selection_back_color_alt(view* v) {
  gool::argb c = selection_back_color(v);
  c.a = 127;
  return c;
}

gool::argb textarea_ctl::selection_text_color(view* v) {
  return styled_selection_text_color(v, element_, selection_ctx::selection_text_color(v));
}

// The caret is drawn in the style's caret colour as given, else in the text
// colour, else black: the sheets choose those colours to stand out over the
// field (the master sheet gives #000 for light and #FFF for dark themes),
// so their contrast colour would vanish into the field instead. A fully
// transparent colour gives black.
gool::argb textarea_ctl::caret_color(view* v) {
  gool::argb c(0, 0, 0, 255);
  if (element_) {
    const style& s = used_style_of(v, element_);
    if (s.text_selection_caret_color.is_defined())
      c = s.text_selection_caret_color.to_argb();
    else if (s.color.is_defined())
      c = s.color.to_argb();
  }
  if (c.a == 0) return gool::argb(0, 0, 0, 255);
  c.a = 255;
  return c;
}

bool textarea_ctl::accepts_node(node* n) { return selection_shows_in(n, element_); }

bool textarea_ctl::draw_caret(view* v, gool::graphics* gx, const caret_metrics& at) {
  // State 2 is the shown half of the blink. A valid drop position draws the bar as well, whatever
  // the blink state, to mark where dragged text would land.
  if (!v || !gx || !element_ || !(caret_state.val(0) == 2 || drop_pos.valid())) return false;
  const gool::geom::rect_t<int> r = at.bar_rect();
  if (r.empty()) return false;
  gx->fill_rect(caret_color(v), r);
  return true;
}

bool textarea_ctl::draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  // The element paints its own text; while there is a caret or a selection
  // to show, it does so with this selection installed in the view, so that
  // the text painting marks the selection and asks draw_caret.
  if (!v || !e || e != element_) return false;
  if (selection_ctx::is_empty() && !drop_pos.valid() && !caret_visible(*v, e)) return false;
  // The view's former selection comes back when this object goes out of scope, so it has to
  // outlive the painting call below.
  const tool::auto_state<tool::handle<selection_ctx>> installed(v->selection, this);
  e->draw_default_content(v, gx, at, DRAW_IN_FLOW);
  return true;
}

bool textarea_ctl::get_caret_rect(view& v, element* e, gool::geom::rect_t<int>& out) {
  if (!e || !caret.valid()) return false;
  const gool::geom::rect_t<int> r = e->caret_bar_rect(&v, caret);
  if (r.empty()) return false;
  out = r;
  return true;
}

bool textarea_ctl::caret_visible(view& v, element* e) const {
  // An element that is not editable has no caret, whatever its focus. Otherwise it needs the focus
  // itself or must be the current child of a parent that owns the focus, which covers an editor
  // inside a larger control.
  if (!e || !is_editable(e)) return false;
  if (e->has_state(ui_state(STATE_OWNS_FOCUS)) || e->has_state(ui_state(STATE_FOCUS))) return true;
  element* p = e->parent_element();
  return e->has_state(ui_state(STATE_CURRENT)) && p && p->has_state(ui_state(STATE_OWNS_FOCUS));
}

void textarea_ctl::refresh(view& v) {
  if (element_) v.refresh(element_, false);
}

// caret_state has three values here: 0 for no caret, 2 for the shown phase and 1 for the hidden
// one. Switching on starts with 2, so the caret is seen at once after a move; where it cannot be
// visible it rests at 1 and no timer is set.
void textarea_ctl::set_caret_blink(view& v, bool on) {
  if (!element_) return;
  if (!on) {
    caret_state = 0;
    v.kill_element_timer(element_, CARET_TIMER_ID, 0, 1);
  } else if (caret_visible(v, element_)) {
    caret_state = 2;
    v.set_element_timer(element_, CARET_BLINK_MS, CARET_TIMER_ID, 0, 1);
  } else {
    caret_state = 1;
  }
  refresh(v);
}

bool textarea_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  // Matches the 0 and 1 that are passed when the two timers are set; other timers of the element
  // are not this control's.
  if (timer_kind != 1 || id_high != 0) return false;
  if (timer_id == SPELLCHECK_TIMER_ID) return run_spellcheck(v);
  if (timer_id != CARET_TIMER_ID) return false;
  // A selection ends the blinking: with anchor and caret apart, the state drops to 0 and the
  // answer is false. The next after_caret_move sets the timer anew.
  if (caret_visible(v, e) && anchor == caret && is_editable(e)) {
    const int s = caret_state.val(0);
    if (s == 2)
      caret_state = 1;
    else if (s == 1)
      caret_state = 2;
    refresh(v);
    return true;
  }
  caret_state = 0;
  refresh(v);
  return false;
}

// --- positions ---------------------------------------------------------------------------------

bookmark textarea_ctl::position_at_index(int index) const {
  html::text* t = text_node();
  if (!t) return bookmark();
  // Clamped, so callers may pass sums without testing them: in a text of 10 characters, 12 becomes
  // 10 and -3 becomes 0.
  return bookmark(t, tool::limit(index, 0, int(text_chars().length)), false);
}

// The inverse of position_at_index. It has no failure value: a bookmark without a node reads as 0,
// so code that must tell this from the start of the text tests valid() first.
int textarea_ctl::index_of(const bookmark& bm) const {
  html::text* t = text_node();
  if (!t || !bm.node) return 0;
  const int n = int(text_chars().length);
  if (bm.node.ptr() != t) return n;  // the trailing line break: the end
  return tool::limit(bm.linear_pos(), 0, n);
}

// Either end may come first in the text, because a selection can be extended backwards: anchor 7
// and caret 3 give a start of 3 and an end of 7.
int textarea_ctl::selection_start() const { return tool::min(index_of(anchor), index_of(caret)); }
int textarea_ctl::selection_end() const { return tool::max(index_of(anchor), index_of(caret)); }

bool textarea_ctl::place_caret(view& v, bookmark bm, bool extend) {
  if (!element_) return false;
  refresh(v);
  // A place outside the element is refused while caret still has its old value. One inside is
  // turned into an index and back, so that caret refers to the content node: a hit on the trailing
  // line break becomes the end of the text. An invalid bookmark passes and leaves the field
  // without a caret.
  if (bm.valid()) {
    if (bm.node.ptr() != element_ && !bm.node->is_inside(element_, false)) return false;
    bm = position_at_index(index_of(bm));
  }
  caret = bm;
  if (!extend) anchor = caret;
  kind = tool::int_v();
  after_caret_move(v);
  return true;
}

void textarea_ctl::after_caret_move(view& v) {
  if (!element_) return;
  scroll_caret_into_view(v);
  // notify_changed sets this flag and the first caret move afterwards uses it up. The boxes around
  // the field thus scroll after an edit, while plain caret moves scroll just the field's own text.
  if (edited) {
    edited = false;
    reveal_caret(v);
  }
  set_caret_blink(v, true);
  gool::geom::rect_t<int> r;
  if (get_caret_rect(v, element_, r))
    caret_point = gool::geom::point_t<int>((r.p1.x + r.p2.x) / 2, (r.p1.y + r.p2.y) / 2);
}

void textarea_ctl::scroll_caret_into_view(view& v) {
  if (!element_) return;
  // The caret's bar comes from the layout, so a pending change must be laid out before the bar can
  // be measured.
  element_->ensure_layout(&v);
  gool::geom::rect_t<int> c;
  if (!get_caret_rect(v, element_, c)) return;
  if (c.p1.x > c.p2.x) std::swap(c.p1.x, c.p2.x);
  // The caret's bar and the client box are both in the element's
  // coordinates, the bar already moved by the current scroll position. That
  // position is the element's own: the geometry answers the content's start
  // on an axis without scrollbars (a field's overflow is hidden), where
  // the field scrolls all the same.
  scroll_geometry g;
  element_->get_scroll_geometry(&v, g);
  gool::geom::rect_t<int> seen = element_->client_rect(&v);
  // A box sized with its border and padding (a field) holds them inside its
  // client box: the caret is kept inside the text's own box, so that Home
  // scrolls back to where the text first stood and End leaves the padding
  // after the text's end, as before its start.
  if (const layout_data* d = element_->ldata.ptr(); d && d != element::null_layout_data()) {
    seen.p1.x += d->inner_left();
    seen.p2.x -= d->inner_right();
    seen.p1.y += d->inner_top();
    seen.p2.y -= d->inner_bottom();
  }
  const gool::geom::point_t<int> now = element_->scroll_pos();
  gool::geom::point_t<int> pos = now;
  // Scrolls by as much as the bar sticks out, plus one pixel: with a text box from 2 to 102 and a
  // bar from 110 to 111, the position grows by 111 - 102 + 1 = 10.
  if (c.p1.x < seen.p1.x)
    pos.x += c.p1.x - seen.p1.x - 1;
  else if (c.p2.x > seen.p2.x)
    pos.x += c.p2.x - seen.p2.x + 1;
  // Done even when the caret is in view, so that text shortened by a removal moves back into the
  // box; where all of it fits, the position returns to 0. The upper limit is one pixel above the
  // plain difference, which leaves room for the bar after the last character.
  if (g.client.x >= g.extent.width()) pos.x = 0;
  pos.x = tool::limit(pos.x, 0, tool::max(0, g.extent.width() - g.client.x + 1));
  // Vertically the position is limited just when the caret is out of view, unlike the horizontal
  // one above.
  if (c.p1.y < seen.p1.y || c.p2.y > seen.p2.y) {
    if (c.p1.y < seen.p1.y)
      pos.y += c.p1.y - seen.p1.y - 1;
    else
      pos.y += c.p2.y - seen.p2.y + 1;
    pos.y = tool::limit(pos.y, 0, tool::max(0, g.extent.height() - g.client.y + 1));
  }
  if (pos != now) {
    element_->set_scroll_x(&v, pos.x, false);
    element_->set_scroll_y(&v, pos.y, false);
    refresh(v);
  }
}

void textarea_ctl::reveal_caret(view& v) {
  // The field itself may be out of sight (scrolled away in the document or
  // a box around it): where it has the focus, the caret is brought into
  // view there too, so that what is typed shows; the line of a one-line
  // field is the field, border included.
  gool::geom::rect_t<int> c;
  if (!element_ || !caret_visible(v, element_) || !get_caret_rect(v, element_, c)) return;
  if (c.p1.x > c.p2.x) std::swap(c.p1.x, c.p2.x);
  const gool::geom::point_t<int> at = element_->view_position(&v);
  c.p1 += at;
  c.p2 += at;
  if (!is_multiline()) {
    const gool::geom::rect_t<int> box = element_->box_pos_in(&v, SPACE_VIEW);
    c.p1.y = box.p1.y;
    c.p2.y = box.p2.y;
  }
  if (element* around = element_->overflow_ancestor(&v, false))
    v.scroll_rect_into_view(around, c, false, SCROLL_MODE_IMMEDIATE, false);
}

void textarea_ctl::select(view* v, const bookmark& caret_at, const bookmark& anchor_at) {
  if (!v) {
    selection_ctx::select(v, caret_at, anchor_at);
    return;
  }
  // The anchor goes first, without extending, which puts both ends there; the second call then
  // moves the caret alone. In the other order the two ends would be swapped.
  if (anchor_at.valid() && anchor_at != caret_at) {
    place_caret(*v, anchor_at, false);
    place_caret(*v, caret_at, true);
  } else if (caret_at.valid()) {
    place_caret(*v, caret_at, false);
  } else {
    anchor = caret = bookmark();
    kind = tool::int_v();
  }
}

bool textarea_ctl::select_range(view& v, int start, int end) {
  if (!element_) return false;
  // A negative index asks for no selection: the text scrolls to its start and the base class is
  // given two invalid bookmarks. Otherwise end becomes the caret and start the anchor, so 7 and 3
  // select the same text as 3 and 7, with the caret at the left.
  if (start < 0 || end < 0) {
    element_->set_scroll_x(&v, 0, false);
    element_->set_scroll_y(&v, 0, false);
    select(nullptr, bookmark(), bookmark());
    return true;
  }
  const int len = text_chars().length;
  select(&v, position_at_index(tool::limit(end, 0, len)), position_at_index(tool::limit(start, 0, len)));
  return true;
}

bool textarea_ctl::select_all(view& v) {
  // The whole text, however long.
  return select_range(v, 0, int(text_chars().length));
}

// --- the caret ---------------------------------------------------------------------------------

bool textarea_ctl::move_index(int move, int& i, bool extend) {
  const tool::slice<char16_t> t = text_chars();
  const int n = int(t.length);
  auto line_start = [&](int at) {
    while (at > 0 && t[at - 1] != u'\n') --at;
    return at;
  };
  auto line_end = [&](int at) {
    while (at < n && t[at] != u'\n') ++at;
    return at;
  };
  switch (move) {
    case MOVE_PREV_CHAR:
      if (i <= 0) return false;
      --i;
      // After the step back, a low unit with a high one before it means that the index is inside a
      // pair; one more step reaches the pair's start.
      if (i > 0 && is_surrogate_low(t[i]) && is_surrogate_high(t[i - 1])) --i;
      return true;
    case MOVE_NEXT_CHAR:
    case MOVE_NEXT_POSITION:
      if (i >= n) return false;
      ++i;
      if (i < n && is_surrogate_low(t[i]) && is_surrogate_high(t[i - 1])) ++i;
      return true;
    case MOVE_PREV_WORD:
      // Passes the gap first and then the word: in "foo  bar", index 5 goes back over two spaces
      // to 3 and on to 0. MOVE_NEXT_WORD takes the word first, so 0 goes to 3 and then to 5.
      if (i <= 0) return false;
      while (i > 0 && !is_word_char(t[i - 1])) --i;
      while (i > 0 && is_word_char(t[i - 1])) --i;
      return true;
    case MOVE_NEXT_WORD:
      if (i >= n) return false;
      while (i < n && is_word_char(t[i])) ++i;
      while (i < n && !is_word_char(t[i])) ++i;
      return true;
    case MOVE_LINE_START: i = line_start(i); return true;
    case MOVE_LINE_END: i = line_end(i); return true;
    case MOVE_TEXT_START: i = 0; return true;
    case MOVE_TEXT_END: i = n; return true;
    case MOVE_LINE_UP:
    case MOVE_LINE_DOWN: {
      const int ls = line_start(i);
      // The column is taken at the first Up or Down and kept for the rest of the run. In
      // "abcdef\nab\nabcdef", Down from 5 stores column 5, aims at 7 + 5 and is held at 9, the end
      // of the short line. The next Down starts from 10 and reaches 15, column 5 again.
      if (line_column.is_undefined()) line_column = i - ls;
      int target;
      if (move == MOVE_LINE_UP) {
        if (ls == 0) return false;
        // ls - 1 is the line break that ends the line above, so its line_start is where that line
        // begins.
        target = line_start(ls - 1);
      } else {
        const int le = line_end(i);
        if (le >= n) return false;
        target = le + 1;
      }
      i = tool::min(target + line_column.val(), line_end(target));
      return true;
    }
    default: return false;
  }
}

bool textarea_ctl::move_caret(view& v, int move, bool extend, bool) {
  if (!element_ || !text_node()) return false;
  int i = caret.valid() ? index_of(caret) : 0;
  const tool::int_v column = line_column;
  // A sideways move, or one to an end, starts a new column, so the stored one is dropped.
  if (move != MOVE_LINE_UP && move != MOVE_LINE_DOWN) line_column = tool::int_v();
  const bool moved = move_index(move, i, extend);
  if (!moved && (move == MOVE_LINE_UP || move == MOVE_LINE_DOWN)) {
    // move_index may store a column before it finds that there is no line to go to. The former
    // value is put back, so a failed Up or Down leaves no trace.
    line_column = column;
    return false;
  }
  const tool::int_v kept = line_column;
  const bool placed = place_caret(v, position_at_index(i), extend);
  line_column = kept;
  return placed;
}

// --- filters and limits ---------------------------------------------------------------------------

tool::ustring textarea_ctl::filter_attribute() const {
  element* from = parameter_source(element_);
  tool::ustring out;
  if (from) from->get_attr_or_style(tool::make_slice("filter"), out);
  return out;
}

int textarea_ctl::max_length() const {
  element* from = parameter_source(element_);
  // Without the attribute there is no limit (a silent cap would cut values
  // and stop typing).
  const int n = from ? get_attr_int(from, tool::make_slice("maxlength"), 0) : 0;
  // Zero stands for no limit, and a negative attribute counts as none too; callers test for limit
  // > 0.
  return n > 0 ? n : 0;
}

void textarea_ctl::warning_beep(view& v) { v.beep(WARNING_BEEP); }

bool textarea_ctl::accept_char(view& v, uint32_t c, bool beep) {
  // A return is settled by the kind of field before the filter is read. The other control codes
  // are refused, Tab included, though filter_text lets a Tab through in inserted text when there
  // is no filter.
  if (c == 13) return is_multiline();
  if (c < 32 || c > 0x10FFFF) {
    if (beep) warning_beep(v);
    return false;
  }
  const tool::ustring f = filter_attribute();
  if (!f.length()) return true;
  char16_t units[2];
  const uint32_t n = tool::utf16_encode(c, units);
  const char_filter filter(f.chars());
  // The filter knows units, not characters, so both halves of a character above 0xFFFF must be
  // allowed.
  if (filter.allows(units[0]) && (n < 2 || filter.allows(units[1]))) return true;
  if (beep) warning_beep(v);
  return false;
}

// Line breaks pass in a multi-line field even where the filter does not list them, and are dropped
// in a one-line field. With a filter a Tab is dropped too, because the test asks for more than 31:
// with "a~z", the text "a", Tab, "b" becomes "ab". The result is false when nothing is left.
bool textarea_ctl::filter_text(tool::array<char16_t>& text) const {
  const tool::ustring f = filter_attribute();
  const bool multi = is_multiline();
  tool::array<char16_t> kept;
  if (f.length()) {
    const char_filter filter(f.chars());
    for (char16_t c : text)
      if ((multi && (c == 13 || c == 10)) || (c > 31 && filter.allows(c))) kept.push(c);
  } else {
    for (char16_t c : text)
      if ((multi && (c == 13 || c == 10)) || c > 31 || c == 9) kept.push(c);
  }
  text.swap(kept);
  return text.size() > 0;
}

// --- notifications -----------------------------------------------------------------------------

bool textarea_ctl::notify_changing(view& v, int reason) {
  if (!element_) return false;
  event_behavior evt(element_, element_, EVENT_EDIT_CHANGING, reason);
  return v.send_event(evt);
}

bool textarea_ctl::notify_changing_text(view& v, int reason, tool::array<char16_t>& text) {
  if (!element_) return false;
  event_behavior evt(element_, element_, EVENT_EDIT_CHANGING, reason);
  // The text travels with the event. If the event comes back handled and still holds a string,
  // that string replaces the text about to be inserted.
  evt.data = tool::value(tool::ustring(tool::slice<char16_t>(text.head(), text.size())));
  const bool handled = v.send_event(evt);
  if (handled && evt.data.is_string()) {
    const tool::ustring now = evt.data.to_string();
    text.clear();
    text.push(now.chars());
  }
  return handled;
}

bool textarea_ctl::notify_changed(view& v, int reason) {
  if (!element_) return false;
  // The handle keeps the element alive until the event is posted, whatever the calls in between
  // release.
  const tool::handle<element> e(element_);
  e->reset_style();
  // Moves the end of the top step to the new caret, which is what lets the next typed character or
  // removal join it. During an undo the top step is already an older one, so its end is left
  // alone.
  if (reason != CHANGE_UNDO && undo_top) undo_top->end = caret;
  edited = true;
  update_empty_state(v, e);
  event_behavior evt(e, e, EVENT_EDIT_CHANGED, reason);
  v.post_event(evt, true);
  return true;
}

// --- the editing primitives ----------------------------------------------------------------------

int chars_capacity(const tool::array<char16_t>& a) { return a.get_block() ? int(a.get_block()->allocated) : 0; }

// Clears the whole allocation and not just size() characters, since text that was cut short leaves
// its tail in the block. Unlike a memset before a release, explicit_bzero is not dropped by the
// compiler as a useless store.
void wipe_chars(tool::array<char16_t>& a) {
  if (a.head()) explicit_bzero(a.head(), size_t(chars_capacity(a)) * sizeof(char16_t));
}

textarea_ctl::e_state::~e_state() {
  if (wiped) wipe_chars(text);
}

void grow_wiping(tool::array<char16_t>& a, int more) {
  // Does nothing while the new characters fit. Otherwise the text moves to a block with at least
  // twice the room and no less than 16: full at 16, one more character gives 32. The old block is
  // cleared before the swap and released with larger on return.
  if (more <= 0 || a.size() + more <= chars_capacity(a)) return;
  // A growth in place would give the old block back as it is.
  tool::array<char16_t> larger;
  larger.reserve(tool::max(tool::max(chars_capacity(a) * 2, a.size() + more), 16));
  larger.push(tool::slice<char16_t>(a.head(), a.size()));
  wipe_chars(a);
  a.swap(larger);
}

void textarea_ctl::e_state::add(tool::slice<char16_t> chars, bool in_front) {
  // Room is made first, so that the insertion after it does not have to move the characters to
  // another block and leave the former one uncleared.
  if (wiped) grow_wiping(text, int(chars.length));
  if (in_front)
    text.insert(0, chars);
  else
    text.push(chars);
}

void textarea_ctl::record_insert(const bookmark& at, tool::slice<char16_t> chars, bool typed) {
  // Typing goes on a run of typing where it stopped; a line break, a paste
  // or an inserted text is a step of its own that nothing joins.
  const bool line_break = chars.length == 1 && chars[0] == u'\n';
  if (typed && !line_break && undo_top && undo_top->op == e_state::INSERT_CHARS && !undo_top->sealed &&
      undo_top->end == at) {
    // redo_top needs no clearing on this path: undo and redo both leave the step on top sealed, so
    // a step that can still be joined means that there is nothing to redo.
    undo_top->add(chars);
    return;
  }
  tool::handle<e_state> r = new e_state;
  r->op = e_state::INSERT_CHARS;
  r->sealed = !typed || line_break;
  r->wiped = !reveals_text();
  r->add(chars);
  r->start = at;
  r->end = at;
  r->next = undo_top;
  undo_top = r;
  redo_top = nullptr;
}

void textarea_ctl::record_remove(const bookmark& from, const bookmark& to, tool::slice<char16_t> chars) {
  const bool open = undo_top && undo_top->op == e_state::REMOVE_CHARS && !undo_top->sealed;
  // Removing forwards: the caret stays and the text comes to it. Taking "a" and then "b" out of
  // "abc" at 0 finds from equal to the step's end, and the step grows to "ab". notify_changed then
  // sets end back to the caret, ready for the next one.
  if (open && from == undo_top->end) {
    undo_top->add(chars);
    undo_top->end = to;
    return;
  }
  // Removing backwards: in "abc" with the caret at 3, taking "c" makes a step that starts at 2.
  // "b" then goes from 1 to 2, so to meets that start; "b" is put in front and the step holds "bc"
  // from 1.
  if (open && to == undo_top->start) {
    undo_top->add(chars, true);
    undo_top->start = from;
    return;
  }
  tool::handle<e_state> r = new e_state;
  r->op = e_state::REMOVE_CHARS;
  r->wiped = !reveals_text();
  r->add(chars);
  r->start = from;
  r->end = from;
  r->next = undo_top;
  undo_top = r;
  redo_top = nullptr;
}

textarea_ctl::undo_group::~undo_group() {
  // Acts when exactly two steps lie above top, such as a removed selection and the text that
  // replaced it: the newer one then carries the older in linked, and one undo takes back both.
  // With a single new step, or none, the list stays as it is.
  e_state* newer = ctl_.undo_top;
  if (!newer || !newer->next || newer->next->next.ptr() != top.ptr() || newer->next.ptr() == top.ptr()) return;
  // Holds the older step while newer->next, the handle that kept it, is pointed elsewhere.
  const tool::handle<e_state> older = newer->next;
  newer->next = top;
  newer->linked = older;
  // Cut from the list, the older step is now reached through linked alone.
  older->next = nullptr;
}

bool textarea_ctl::insert_chars_at(view& v, bookmark& pos, tool::slice<char16_t> chars, bool record_undo) {
  // pos comes in as the place to insert at and goes out just behind the new characters. Neither
  // the filter nor the maximum length is applied at this level. record_undo is false for composed
  // text, and for undo and redo, which would otherwise record their own work.
  if (!chars.length) return true;
  if (!element_) return false;
  tool::array<char16_t>& buf = reshaped_content(v, element_);
  const int at = tool::limit(index_of(pos), 0, buf.size());
  if (record_undo) record_insert(position_at_index(at), chars, typing);
  make_room(buf, int(chars.length));
  buf.insert(at, chars);
  on_text_edited(v, element_, at, 0, int(chars.length));
  pos = position_at_index(at + int(chars.length));
  return true;
}

bookmark textarea_ctl::remove_chars_between(view& v, bookmark from, bookmark to, bool record_undo) {
  if (!element_) return to;
  tool::array<char16_t>& buf = reshaped_content(v, element_);
  // The two places may come in either order. The result is the place where the removed text stood,
  // for the caller to use as the new caret.
  int a = index_of(from), b = index_of(to);
  if (a > b) std::swap(a, b);
  a = tool::limit(a, 0, buf.size());
  b = tool::limit(b, 0, buf.size());
  if (a == b) return position_at_index(b);
  // Recorded before the removal, because the slice points into the buffer and its characters are
  // gone after buf.remove.
  if (record_undo)
    record_remove(position_at_index(a), position_at_index(b), tool::slice<char16_t>(buf.head() + a, b - a));
  buf.remove(a, b - a);
  on_text_edited(v, element_, a, b - a, 0);
  schedule_spellcheck(v);
  return position_at_index(a);
}

bookmark textarea_ctl::remove_range(view& v, const bookmark& from, const bookmark& to, int) {
  return remove_chars_between(v, from, to, true);
}

bool textarea_ctl::is_editable_now() const { return element_ && is_editable(element_); }

bool textarea_ctl::remove_selection_or_char(view& v, int direction) {
  // Direction 0 removes the selection or nothing; insertions use it to clear the way and ignore
  // the answer. Below 0 the character before the caret goes, above 0 the one after it, unless
  // there is a selection, which is then removed instead.
  if (!element_ || is_readonly(element_)) return false;
  if (anchor != caret && anchor.valid() && caret.valid()) {
    notify_changing(v, CHANGE_RANGE_REMOVED);
    anchor = caret = remove_range(v, anchor, caret, CHANGE_RANGE_REMOVED);
    kind = tool::int_v();
    notify_changed(v, CHANGE_RANGE_REMOVED);
  } else {
    if (direction == 0) return false;
    // The caret moves by one character and the stretch between its old and new place is removed,
    // so move_index sees to it that a character of two units goes whole. At either end of the text
    // the move fails and the caret is put back.
    const bookmark was = caret;
    if (!move_caret(v, direction < 0 ? MOVE_PREV_CHAR : MOVE_NEXT_CHAR, false) || !caret.valid() ||
        index_of(caret) == index_of(was)) {
      anchor = caret = was;
      return false;
    }
    notify_changing(v, CHANGE_CHAR_REMOVED);
    anchor = caret = remove_range(v, caret, was, CHANGE_CHAR_REMOVED);
    kind = tool::int_v();
    notify_changed(v, CHANGE_CHAR_REMOVED);
  }
  refresh(v);
  schedule_spellcheck(v);
  after_caret_move(v);
  return true;
}

bool textarea_ctl::insert_char(view& v, uint32_t c) {
  if (!element_ || is_readonly(element_)) return false;
  remove_composition(&v);
  // Opened before the selection is removed, so that the removal and the typed character become one
  // step when the guard ends. The length is tested after the removal too, so typing over a
  // selection works in a field that is full.
  undo_group group(*this);
  remove_selection_or_char(v, 0);
  const int limit = max_length();
  if ((limit > 0 && int(text_chars().length) >= limit) || !caret.valid()) {
    warning_beep(v);
    return true;
  }
  char16_t units[2];
  const uint32_t n = tool::utf16_encode(c, units);
  if (!n) return false;
  tool::array<char16_t> text;
  text.push(tool::slice<char16_t>(units, n));
  notify_changing_text(v, CHANGE_INSERT, text);
  bookmark at = position_at_index(index_of(caret));
  if (!accept_char_at(units[0], index_of(at))) return false;
  bool inserted;
  {
    // What a "changing" handler put in place of the character is typed
    // as well, as long as it is one character.
    const tool::auto_state<bool> typed(typing, text.size() == int(n));
    inserted = insert_chars_at(v, at, tool::slice<char16_t>(text.head(), text.size()), true);
  }
  if (!inserted) {
    warning_beep(v);
    return false;
  }
  // Set before notify_changed, which stores the caret as the end of the step; with the old caret
  // there, the next character would not join.
  anchor = caret = at;
  kind = tool::int_v();
  line_column = tool::int_v();
  notify_changed(v, CHANGE_INSERT);
  after_caret_move(v);
  return true;
}

bool textarea_ctl::insert_text_at(view& v, bookmark pos, tool::slice<char16_t> chars, bool replace_selection) {
  if (!chars.length || !element_) return false;
  // Given neither a place nor a caret, the text goes to the end of the field.
  if (!caret.valid() && !pos.valid()) move_caret(v, MOVE_TEXT_END, false);
  if (!caret.valid() && !pos.valid()) return false;
  remove_composition(&v);
  undo_group group(*this);
  // Removing the selection shifts what follows it, so the place is corrected first. With 2 to 5
  // selected, a place at 8 becomes max(2, 8 - 3) = 5, and one at 4, inside the selection, becomes
  // max(2, 1) = 2.
  if (replace_selection && pos.valid()) {
    const int start = selection_start(), len = selection_end() - start;
    const int at = index_of(pos);
    if (at > start) pos = position_at_index(tool::max(start, at - len));
  }
  if (replace_selection) remove_selection_or_char(v, 0);
  tool::array<char16_t> text;
  text.push(chars);
  if (!filter_text(text)) return true;
  // Measured after the selection has gone, so replaced text makes room: with a limit of 10, a full
  // field and 4 characters selected, 4 new ones fit. Longer text is cut with a beep rather than
  // refused.
  const int limit = max_length();
  const int now = int(text_chars().length);
  if (limit > 0 && now + text.size() > limit) {
    text.size(tool::max(0, limit - now));
    warning_beep(v);
    if (!text.size()) return true;
  }
  notify_changing_text(v, CHANGE_INSERT, text);
  bookmark at = pos.valid() ? pos : caret;
  if (!insert_chars_at(v, at, tool::slice<char16_t>(text.head(), text.size()), true)) {
    warning_beep(v);
    return false;
  }
  notify_changed(v, CHANGE_INSERT);
  place_caret(v, at, false);
  // notify_changed ran before the caret moved and stored the old place as the end of the step;
  // this sets it to the place behind the inserted text.
  if (undo_top) undo_top->end = caret;
  return true;
}

bool textarea_ctl::insert_text(view& v, tool::slice<char16_t> chars) {
  // Scripts, pasted command data and menu replacements all come here: a
  // read-only or disabled field keeps its text.
  if (!is_editable_now()) return false;
  if (!insert_text_at(v, bookmark(), chars, true)) return false;
  schedule_spellcheck(v);
  return true;
}

// --- composition -----------------------------------------------------------------------------------

void textarea_ctl::mark_clause(int first, int last) {
  // first and last count from the start of the composed text: with the composition at 4, a range
  // of 1 to 3 marks 5 to 7. An empty range, or no composition, leaves no clause marked.
  clause_start = clause_end = bookmark();
  if (!composing || last <= first) return;
  const int base = index_of(composition_start);
  clause_start = position_at_index(base + first);
  clause_end = position_at_index(base + last);
}

bool textarea_ctl::remove_composition(view* v) {
  if (!composing || !v || !element_) return false;
  composing = false;
  // Copied because the members are reset before the characters go. The removal is not recorded,
  // just as set_composition does not record the insertion, so the undo history does not see
  // provisional text.
  const bookmark s = composition_start, e = composition_end;
  composition_start = composition_end = bookmark();
  clause_start = clause_end = bookmark();
  const bookmark at = remove_chars_between(*v, s, e, false);
  anchor = caret = at;
  kind = tool::int_v();
  return true;
}

bool textarea_ctl::end_composition(view* v) {
  // Unlike remove_composition, this leaves the characters in the text and forgets just the marks.
  composing = false;
  composition_start = composition_end = bookmark();
  clause_start = clause_end = bookmark();
  return true;
}

bool textarea_ctl::set_composition(view& v, tool::slice<char16_t> chars, tool::int_v caret_offset) {
  if (!chars.length || !caret.valid()) return false;
  // An update replaces the provisional text whole: the earlier one is taken out before the new one
  // goes in at the caret.
  remove_composition(&v);
  undo_group group(*this);
  remove_selection_or_char(v, 0);
  composition_start = composition_end = caret;
  bookmark end = composition_end;
  if (!insert_chars_at(v, end, chars, false)) {
    warning_beep(v);
    return false;
  }
  // insert_chars_at has moved end behind the new characters, so the two marks now enclose them;
  // remove_composition relies on these and on composing to find what to take out.
  composition_end = end;
  composing = true;
  // The offset counts from the start of the composed text, and a negative one is taken as 0.
  // Without an offset the caret goes behind the text.
  if (caret_offset.is_defined())
    place_caret(v, position_at_index(index_of(composition_start) + tool::max(0, caret_offset.val())), false);
  else
    place_caret(v, composition_end, false);
  return true;
}

// --- the text services --------------------------------------------------------------------------

namespace {
tool::ustring part(tool::slice<char16_t> t, int from, int to) {
  // from is held inside the text and then to is held between from and the end, so the length
  // cannot be negative. Asking for 10 characters before a selection at 3 means -7 to 3 and gives 0
  // to 3.
  from = tool::limit(from, 0, int(t.length));
  to = tool::limit(to, from, int(t.length));
  return tool::ustring(tool::slice<char16_t>(t.start + from, to - from));
}
}  // namespace

tool::ustring textarea_ctl::get_selected_text(view&, element*) {
  return part(text_chars(), selection_start(), selection_end());
}

tool::ustring textarea_ctl::get_text_before_selection(view&, element*, int count) {
  const int s = selection_start();
  return part(text_chars(), s - count, s);
}

tool::ustring textarea_ctl::get_text_after_selection(view&, element*, int count) {
  const int e = selection_end();
  return part(text_chars(), e, e + count);
}

bool textarea_ctl::delete_surrounding_text(view& v, element*, int before, int after) {
  if (!text_node()) return false;
  const int s = selection_start(), e = selection_end();
  // What follows the selection goes first, so that the places before it still hold. With 4 to 6
  // selected, 2 before and 3 after, this removes 6 to 9 and then 2 to 4; in the other order, the
  // index 6 would no longer be the selection's end.
  if (after) remove_range(v, position_at_index(e), position_at_index(e + after), CHANGE_RANGE_REMOVED);
  if (before) remove_range(v, position_at_index(s - before), position_at_index(s), CHANGE_RANGE_REMOVED);
  return true;
}

bool textarea_ctl::set_composition_range(view& v, element*, int start, int end) {
  if (start > end) std::swap(start, end);
  composition_start = position_at_index(start);
  composition_end = position_at_index(end);
  refresh(v);
  after_caret_move(v);
  return true;
}

bool textarea_ctl::select_text_range(view& v, element*, int start, int end) {
  select_range(v, start, end);
  return true;
}

bool textarea_ctl::end_composition(view& v, element*) { return end_composition(&v); }

void textarea_ctl::on_content_reset(view& v, element* e) {
  if (!e) return;
  v.refresh(e, false);
  on_content_changed(v, e);
  place_caret(v, caret, false);
}

bool textarea_ctl::ime_allowed(element* e) const {
  if (!e || is_readonly(e)) return false;
  auto reads_true = [](const tool::ustring& s) { return s != u"false" && s != u"no" && s != u"off"; };
  const symbol_v noime(gool::symbol_of("noime").id());
  element* p = e->parent_element();
  if (p && p->tag.val() == tag::T_CAPTION && p->attributes.exists(noime)) return reads_true(p->attributes.get(noime));
  if (e->attributes.exists(noime)) return reads_true(e->attributes.get(noime));
  return true;
}

// --- undo ---------------------------------------------------------------------------------------------

bool textarea_ctl::apply_undo_record(view& v, e_state* r) {
  if (!r) return false;
  // An insertion is undone by removing as many characters as the step holds, from its start; a
  // removal by inserting them there again. Neither is recorded as a step.
  if (r->op == e_state::INSERT_CHARS) {
    const int at = index_of(r->start);
    remove_chars_between(v, position_at_index(at), position_at_index(at + r->text.size()), false);
    notify_changed(v, CHANGE_UNDO);
    place_caret(v, position_at_index(at), false);
    return true;
  }
  if (r->op == e_state::REMOVE_CHARS) {
    const int at = index_of(r->start);
    // Puts the anchor at the start, so that the extending call at the end leaves the restored text
    // selected.
    place_caret(v, position_at_index(at), false);
    bookmark end = position_at_index(at);
    insert_chars_at(v, end, tool::slice<char16_t>(r->text.head(), r->text.size()), false);
    notify_changed(v, CHANGE_UNDO);
    place_caret(v, end, true);
    return true;
  }
  return false;
}

bool textarea_ctl::undo(view& v) {
  const tool::handle<e_state> top = undo_top;
  if (!top) return false;
  undo_top = top->next;
  apply_undo_record(v, top);
  // Newest first. Typing X over "bc" in "abcd" gave "aXd": undoing the insertion makes "ad", and
  // the linked removal then puts "bc" back at 1, selected.
  if (top->linked) apply_undo_record(v, top->linked);
  // Kept for redo, whole; what is typed next starts a step of its own. A
  // control that does not show its text (a password) keeps no characters
  // it does not need: the undone step goes, wiped.
  top->next = nullptr;
  if (reveals_text()) {
    top->sealed = true;
    top->next = redo_top;
    redo_top = top;
  }
  if (undo_top) undo_top->sealed = true;
  after_caret_move(v);
  return true;
}

bool textarea_ctl::apply_redo_record(view& v, e_state* r) {
  if (!r) return false;
  // The mirror of apply_undo_record, with the same start: an insertion goes in again and a removal
  // is repeated. Both leave the caret without a selection.
  const int at = index_of(r->start);
  if (r->op == e_state::INSERT_CHARS) {
    bookmark end = position_at_index(at);
    insert_chars_at(v, end, tool::slice<char16_t>(r->text.head(), r->text.size()), false);
    notify_changed(v, CHANGE_UNDO);
    place_caret(v, end, false);
    return true;
  }
  if (r->op == e_state::REMOVE_CHARS) {
    remove_chars_between(v, position_at_index(at), position_at_index(at + r->text.size()), false);
    notify_changed(v, CHANGE_UNDO);
    place_caret(v, position_at_index(at), false);
    return true;
  }
  return false;
}

bool textarea_ctl::redo(view& v) {
  const tool::handle<e_state> top = redo_top;
  if (!top || !element_ || !is_editable(element_)) return false;
  redo_top = top->next;
  // The replaced selection goes first, as when the step was made.
  if (top->linked) apply_redo_record(v, top->linked);
  apply_redo_record(v, top);
  // The step returns to the undo list still sealed, so typing after a redo starts a step of its
  // own.
  top->next = undo_top;
  undo_top = top;
  after_caret_move(v);
  return true;
}

// --- spell checking ------------------------------------------------------------------------------

bool textarea_ctl::spellcheck_enabled(view&) const {
  if (!element_) return false;
  const tool::ustring s = element_->attributes.get(symbol_v(gool::symbol_of("spellcheck").id()));
  // Checking is on unless the attribute has one of these three values; any other value leaves it
  // on.
  return !(s == u"disable" || s == u"no" || s == u"false");
}

bool textarea_ctl::schedule_spellcheck(view& v) {
  if (spellcheck_enabled(v)) v.set_element_timer(element_, SPELLCHECK_DELAY_MS, SPELLCHECK_TIMER_ID, 0, 1);
  return true;
}

bool textarea_ctl::run_spellcheck(view&) {
  // No checking provider is part of this build: nothing is marked.
  return false;
}

// --- clipboard -------------------------------------------------------------------------------------

bool textarea_ctl::copy_allowed(view&) const { return anchor != caret; }

bool textarea_ctl::cut_allowed(view&) const { return element_ && is_editable(element_) && anchor != caret; }

bool textarea_ctl::paste_allowed(view&) const { return element_ && is_editable(element_); }

bool textarea_ctl::copy_to_clipboard(view& v) {
  if (!caret.valid() || anchor == caret || !copy_allowed(v)) return false;
  const tool::ustring text = part(text_chars(), selection_start(), selection_end());
  clipboard::empty();
  clipboard::put_text(text.chars());
  return true;
}

bool textarea_ctl::cut_to_clipboard(view& v) {
  if (!element_ || is_readonly(element_)) return false;
  // Nothing is removed unless copy_to_clipboard has answered true, so a copy that is refused
  // leaves the selection in the field.
  if (!copy_to_clipboard(v) || !cut_allowed(v)) return false;
  remove_selection_or_char(v, 0);
  return true;
}

bool textarea_ctl::paste_from_clipboard(view& v) {
  tool::ustring text;
  if (!clipboard::get_text(text) || !text.length() || !paste_allowed(v)) return false;
  // paste_fits is asked about the full length on the clipboard, before the filter or the maximum
  // length shortens the text.
  return paste_fits(v, element_, size_t(text.length())) && insert_text(v, text.chars());
}

// --- events ----------------------------------------------------------------------------------------

bool textarea_ctl::on_focus(view& v, element* e, event_focus& evt) {
  if (evt.target.ptr() != e || e != element_) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  if (code == FOCUS_LOST) {
    set_caret_blink(v, false);
    // A one-line field shows the start of its text again once the person
    // has left it, as desktop fields do (with the sheet's overflow mark
    // where the text is longer than the field).
    if (!is_multiline()) e->set_scroll_x(&v, 0, false);
    refresh(v);
    return false;
  }
  if (code != FOCUS_GOT) return false;
  e->ensure_layout(&v);
  // Entering a one-line field by key selects its whole text: to the start, then extended to the
  // end. In the other cases a caret left from before stays where it was.
  if ((evt.cause == FOCUS_BY_KEY_FORWARD || evt.cause == FOCUS_BY_KEY_BACKWARD) && !is_multiline()) {
    move_caret(v, MOVE_TEXT_START, false);
    move_caret(v, MOVE_TEXT_END, true);
  } else if (!caret.valid()) {
    move_caret(v, MOVE_TEXT_START, false);
  }
  set_caret_blink(v, true);
  evt.wants_ime = ime_allowed(e);
  refresh(v);
  return false;
}

bool textarea_ctl::move_caret_on_screen(view& v, element* e, bool rightwards, bool extend) {
  // A selection that is not extended collapses to its side on screen.
  const gool::geom::rect_t<int> at = e->caret_bar_rect(&v, caret);
  // Without a bar to measure from, the move goes by text order: towards the right in right-to-left
  // text is the previous character.
  if (at.empty()) return move_caret(v, rightwards ? MOVE_PREV_CHAR : MOVE_NEXT_CHAR, extend);
  const int here = index_of(caret), count = int(text_chars().length);
  const int mid = (at.top() + at.bottom()) / 2;
  // Every index is tried and the layout asked for its bar, since neighbours on screen need not be
  // neighbours in text of mixed direction. With the caret at x 50 and places on the same line at
  // 42, 58 and 66, Right takes 58.
  int best = -1, best_x = 0;
  for (int i = 0; i <= count; ++i) {
    if (i == here) continue;
    const gool::geom::rect_t<int> r = e->caret_bar_rect(&v, position_at_index(i));
    if (r.empty() || mid < r.top() || mid > r.bottom()) continue;  // another line
    const int x = r.left();
    // Places at the caret's own x are passed over too, as going there would not move it on screen.
    // Of two places at the same x, the one nearer in the text is taken.
    if (rightwards ? x <= at.left() : x >= at.left()) continue;
    const bool nearer = best < 0 || (rightwards ? x < best_x : x > best_x) ||
                        (x == best_x && std::abs(i - here) < std::abs(best - here));
    if (nearer) {
      best = i;
      best_x = x;
    }
  }
  // Without Shift a selection collapses to whichever end lies further to the asked side, and the
  // place found above is not used.
  if (!extend && anchor.valid() && anchor != caret) {
    const gool::geom::rect_t<int> a = e->caret_bar_rect(&v, anchor);
    const bool anchor_on_side = rightwards ? a.left() > at.left() : a.left() < at.left();
    return place_caret(v, anchor_on_side ? anchor : caret, false);
  }
  if (best < 0) return false;  // the line's end on that side
  return place_caret(v, position_at_index(best), extend);
}

bool textarea_ctl::handle_key_down(view& v, element* e, event_key& evt) {
  const uint32_t k = evt.key_code;
  const bool ctrl = evt.key_state & KEY_STATE_CONTROL, shift = evt.key_state & KEY_STATE_SHIFT;
  // The codes are looked up by name once, at the first call, and kept.
  static const uint32_t enter = key("Enter"), pad_enter = key("NumpadEnter"), left = key("ArrowLeft"),
                        right = key("ArrowRight"), up = key("ArrowUp"), down = key("ArrowDown"), home = key("Home"),
                        end = key("End"), shift_left = key("ShiftLeft"), shift_right = key("ShiftRight");
  // A move that had nowhere to go still counts as handled in a standalone control; elsewhere the
  // answer is false, as for a key that is not used.
  auto moved = [&](bool ok) { return ok || is_standalone(); };
  if (k == enter || k == pad_enter) {
    // accept_char answers false for a return in a one-line field, so Enter is then left unhandled.
    if (!is_editable(e) || !accept_char(v, 13, true)) return false;
    return insert_text_at(v, caret, tool::make_slice(u"\n"), true);
  }
  if (k == left || k == right) {
    // Right to left, the arrows move the caret on screen: Right to the
    // nearest place to the right on its line, whatever the direction of
    // the text it passes.
    const style& st = used_style_of(&v, e);
    if (!ctrl && st.direction.is_defined() && st.direction.val() == 1 && caret.valid())
      return moved(move_caret_on_screen(v, e, k == right, shift));
    const bool backward = k == left;
    // Without Shift an arrow first collapses the selection and moves no further: with 2 to 5
    // selected, Left goes to 2 and Right to 5. This holds with Control too, as the word moves come
    // after it.
    if (!shift && anchor != caret && anchor.valid() && caret.valid()) {
      const bookmark to = position_at_index(backward ? selection_start() : selection_end());
      return moved(place_caret(v, to, false));
    }
    return moved(move_caret(
        v, backward ? (ctrl ? MOVE_PREV_WORD : MOVE_PREV_CHAR) : (ctrl ? MOVE_NEXT_WORD : MOVE_NEXT_CHAR), shift));
  }
  if (k == up) return moved(move_caret(v, MOVE_LINE_UP, shift));
  if (k == down) return moved(move_caret(v, MOVE_LINE_DOWN, shift));
  if (k == home) return moved(move_caret(v, ctrl ? MOVE_TEXT_START : MOVE_LINE_START, shift));
  if (k == end) return moved(move_caret(v, ctrl ? MOVE_TEXT_END : MOVE_LINE_END, shift));
  if ((k == shift_left || k == shift_right) && ctrl) {
    const style& s = used_style_of(&v, e);
    if (!s.direction.is_defined()) return false;
    set_attribute(&v, e, symbol_v(gool::symbol_of("dir").id()), tool::ustring(k == shift_left ? u"ltr" : u"rtl"));
    return true;
  }
  return false;
}

bool textarea_ctl::on_key(view& v, element* e, event_key& evt) {
  if (!element_ || evt.is_sinking()) return false;
  element* t = evt.target;
  const bool inside = t && (t == element_ || t->is_inside(element_, false));
  // Keys aimed at another element are taken as well while this one is current, which goes with the
  // case in caret_visible where the parent owns the focus.
  if (!inside && !element_->has_state(ui_state(STATE_CURRENT))) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  switch (code) {
    case KEY_CHAR: {
      // A code point: the view joins the two units of a pair.
      const uint32_t c = evt.key_code;
      if (c == 127) return true;
      const uint32_t mods = evt.key_state & 0x3F;
      if (!is_editable(e) || mods == KEY_STATE_ALT || mods == (KEY_STATE_ALT | KEY_STATE_EXTENDED)) return false;
      // Anything but a letter or digit may end a word. The size is tested first, since the cast
      // would cut a larger code point down to 16 bits.
      if (c > 0xFFFF || !tool::is_alnum(char16_t(c))) schedule_spellcheck(v);
      if (c > 31 && accept_char(v, c, true)) return insert_char(v, c);
      if (c <= 31) warning_beep(v);
      return false;
    }
    case KEY_DOWN:
      if (evt.key_state & KEY_STATE_ALT) return false;
      return handle_key_down(v, e, evt);
    case KEY_UP: return true;
    case KEY_COMPOSITION_UPDATE:
    case KEY_COMPOSITION_END: {
      if (!is_editable(e) || !ime_allowed(e)) return true;
      const tool::slice<char16_t> text = evt.composition.chars;
      if (code == KEY_COMPOSITION_UPDATE) {
        if (text.length) remove_selection_or_char(v, 0);
        const bool had = composing;
        remove_composition(&v);
        const event_int at = evt.composition.cursor;
        if (text.length) {
          set_composition(v, text, at.is_defined() ? tool::int_v(at.val()) : tool::int_v());
          // Must follow set_composition, which sets composing and the start that the clause is
          // counted from.
          mark_clause(evt.composition.range[0], evt.composition.range[1]);
        }
        // The page hears the text being composed as an "input" that is
        // composing.
        if (had || text.length) {
          event_behavior changed(element_, element_, EVENT_EDIT_CHANGED, CHANGE_COMPOSING);
          v.post_event(changed, true);
        }
      } else {
        // The provisional text is taken out and the final text goes in through insert_text_at, so
        // the filter, the maximum length and the undo history deal with the final text alone.
        remove_selection_or_char(v, 0);
        remove_composition(&v);
        notify_changing(v, CHANGE_COMPOSITION);
        if (text.length) insert_text_at(v, caret, text, true);
        notify_changed(v, CHANGE_COMPOSITION);
      }
      refresh(v);
      return true;
    }
    default: return false;
  }
}

// Key, command and behavior events reach the element twice, sinking and
// bubbling; the control acts once, as they bubble.
bool textarea_ctl::on_command(view& v, element* e, event_command& evt) {
  if (evt.is_sinking()) return false;
  const uint32_t phase = evt.code_word & EVENT_CODE_MASK;
  if (phase != COMMAND_CHECK && phase != COMMAND_EXEC) return false;
  const bool exec = phase == COMMAND_EXEC;
  const bool editable = e && is_editable(e);
  const tool::ustring& c = evt.command;
  // A check is answered in the event's value, 0 for available and 2 for not; the command itself
  // counts as handled either way.
  auto query = [&](bool enabled) {
    evt.value = tool::value(enabled ? 0 : 2);
    return true;
  };
  if (c == edit_command::cut()) return exec ? cut_to_clipboard(v) : query(cut_allowed(v));
  if (c == edit_command::copy()) return exec ? copy_to_clipboard(v) : query(copy_allowed(v));
  if (c == edit_command::paste()) {
    if (!exec) return query(paste_allowed(v) && (clipboard::available_formats() & clipboard::FORMAT_TEXT));
    // A string carried by the event is inserted instead of the clipboard's text.
    if (evt.value.is_string()) return insert_text(v, evt.value.get_string().chars());
    return paste_from_clipboard(v);
  }
  if (c == edit_command::select_all()) return exec ? select_all(v) : query(text_chars().length > 0);
  if (c == edit_command::undo()) return exec ? undo(v) : query(editable && can_undo());
  if (c == edit_command::redo()) return exec ? redo(v) : query(editable && can_redo());
  // With a move, the caret is extended over the text to remove and the selection made that way is
  // deleted; if the caret cannot move, nothing goes. With -1 as the move, direction picks the
  // character before or after the caret.
  auto delete_by = [&](int move, int direction) {
    if (!exec) return true;
    if (move >= 0) {
      if (!move_caret(v, move, true)) return false;
      return editable && remove_selection_or_char(v, 0);
    }
    return editable && remove_selection_or_char(v, direction);
  };
  // Text handed over whole (an accessibility client's insertion) replaces
  // the selection as typed text does. The query keeps the text in the
  // event for the execution.
  if (c == tool::make_slice(u"edit:insert-text")) {
    if (!exec) {
      if (!editable) evt.code_word |= COMMAND_REFUSED;
      return true;
    }
    return editable && evt.value.is_string() && insert_text(v, evt.value.get_string().chars());
  }
  if (c == edit_command::delete_word_prev()) return delete_by(MOVE_PREV_WORD, 0);
  if (c == edit_command::delete_prev()) return delete_by(-1, -1);
  if (c == edit_command::delete_word_next()) return delete_by(MOVE_NEXT_WORD, 0);
  if (c == edit_command::delete_next()) return delete_by(-1, 1);
  return false;
}

bool textarea_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.is_sinking()) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  if (code == EVENT_MENU_ITEM_CLICK && evt.source && e &&
      evt.source->attributes.get(symbol_v(ATTR_CLASS)) == u"replacement" && paste_allowed(v)) {
    element* item = evt.source;
    // The text of the item's first child replaces the selection. An item without text inserts
    // nothing, but the click still counts as handled.
    if (item->children.size() && item->children[0]->is_text()) {
      const html::text* t = static_cast<const html::text*>(item->children[0].ptr());
      insert_text(v, tool::slice<char16_t>(t->chars.head(), t->chars.size()));
    }
    return true;
  }
  return false;
}

// Pointer input needs the text layout's hit test, which answers no position
// where the layout keeps none: the control then keeps the caret.
bool textarea_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  // Acting in one phase only, as for keys: a press handled on the way
  // down and again on the way up would place the caret twice.
  if (!element_ || e != element_ || evt.is_sinking()) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  const bool main_button = (evt.button_state & MOUSE_BUTTON_MAIN) != 0;
  const bool shift = evt.key_state & KEY_STATE_SHIFT;
  auto hit = [&] { return e->position_at(&v, evt.pos, false); };
  auto in_selection = [&](const bookmark& bm) {
    if (!bm.valid() || anchor == caret) return false;
    // The selection's end is not part of it: with 2 to 5 selected, a hit at 4 is inside and one at
    // 5 is outside.
    const int i = index_of(bm);
    return i >= selection_start() && i < selection_end();
  };
  switch (code) {
    case MOUSE_LEAVE: e->clear_state(&v, ui_state(STATE_PRESSED)); return false;
    case MOUSE_DOWN: {
      const bookmark at = hit();
      // A press with another button inside the selection leaves it alone; one outside it moves the
      // caret there.
      if (!main_button) {
        if (!in_selection(at) && at.valid()) place_caret(v, at, false);
        return false;
      }
      refresh(v);
      v.set_focus_element(e, FOCUS_BY_CLICK, false);
      v.set_capture(e);
      captured = true;
      // 1 means that the press fell inside the selection and may start a drag, so the caret stays
      // and moves of the pointer do not extend. 0 means that the caret was placed by the press and
      // moves extend the selection from there.
      drag_candidate = in_selection(at) ? 1 : 0;
      if (!drag_candidate.val() && at.valid()) place_caret(v, at, shift);
      return true;
    }
    case MOUSE_MOVE:
      if (!main_button) return false;
      if (drag_candidate.is_defined() && drag_candidate.val()) return true;
      if (const bookmark at = hit(); at.valid()) place_caret(v, at, true);
      return true;
    case MOUSE_UP: {
      // The view gives up the capture before it sends the release, so the
      // control remembers that the press captured the pointer for it.
      element* cap = v.get_capture();
      const bool ours = captured || (cap && (cap == e || cap->is_inside(e, false)));
      captured = false;
      if (!ours) return false;
      refresh(v);
      v.set_capture(nullptr);
      // The press kept the selection for a drag; on a plain release the caret goes to the pointer
      // after all, which collapses it.
      if (drag_candidate.is_defined() && drag_candidate.val())
        if (const bookmark at = hit(); at.valid()) place_caret(v, at, false);
      const bool pressed_hover = e->has_state(ui_state(STATE_PRESSED)) && e->has_state(ui_state(STATE_HOVER));
      e->clear_state(&v, ui_state(STATE_PRESSED));
      if (pressed_hover) return true;
      drag_candidate = tool::byte_v();
      return false;
    }
    case MOUSE_DRAG_REQUEST:
      if (drag_candidate.is_defined() && drag_candidate.val()) start_drag(v, e, evt);
      return false;
    case MOUSE_DOUBLE_CLICK:
    case MOUSE_TRIPLE_CLICK: {
      if (!main_button) return false;
      refresh(v);
      v.set_focus_element(e, FOCUS_BY_CLICK, false);
      if (const bookmark at = hit(); at.valid()) place_caret(v, at, false);
      if (code == MOUSE_TRIPLE_CLICK || (evt.key_state & KEY_STATE_CONTROL)) {
        // Selects the text between two line breaks and leaves the closing break out.
        move_caret(v, MOVE_LINE_START, false);
        move_caret(v, MOVE_LINE_END, true);
      } else {
        // The word under the pointer: back to its start unless the caret
        // stands there already, then on to the next word's start.
        const tool::slice<char16_t> t = text_chars();
        const int i = index_of(caret);
        // In "foo bar baz" with the caret at 5, this is false, so the caret goes back to 4 and is
        // extended to 8, selecting "bar" and the space after it. At 4 it is true; without this
        // test the step back would go to "foo".
        const bool at_word_start = i < int(t.length) && is_word_char(t[i]) && (i == 0 || !is_word_char(t[i - 1]));
        if (!at_word_start) move_caret(v, MOVE_PREV_WORD, false);
        move_caret(v, MOVE_NEXT_WORD, true);
      }
      return true;
    }
    default: return false;
  }
}

bool textarea_ctl::start_drag(view& v, element* e, event_mouse& evt) {
  const tool::ustring text = part(text_chars(), selection_start(), selection_end());
  tool::handle<clipboard::data> data = new clipboard::data;
  data->add(new clipboard::text_item(text));
  const gool::geom::rect_t<int> a = e->caret_rect(&v, anchor), c = e->caret_rect(&v, caret);
  if (a.empty() || c.empty()) return false;
  gool::geom::rect_t<int> box(tool::min(a.p1.x, c.p1.x), tool::min(a.p1.y, c.p1.y), tool::max(a.p2.x, c.p2.x),
                              tool::max(a.p2.y, c.p2.y));
  box = box + e->view_position(&v);
  if (box.empty()) return false;
  // do_drag_drop may change this value, and the dragged text is removed when it comes back as 2; a
  // read-only field starts with 1 instead of 3.
  uint32_t effect = is_readonly(e) ? 1 : 3;
  // Keeps the element alive while the drag runs.
  const tool::handle<element> hold(e);
  if (!v.do_drag_drop(data, effect, e, nullptr, evt.pos_view - box.p1)) return false;
  // A move within this field has already removed the selection in insert_text_at and left anchor
  // and caret together, so the test for a selection prevents a second removal.
  if (effect == 2 && anchor != caret) remove_selection_or_char(v, 0);
  return true;
}

bool textarea_ctl::on_exchange(view& v, element* e, event_exchange& evt) {
  if (!element_ || !is_editable(e)) return false;
  // A report passes the element twice, sinking and then bubbling: the
  // area answers on the way up only, so that a drop lands once.
  if (evt.code_word & SINKING) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  auto set_drop = [&](const bookmark& bm) {
    refresh(v);
    drop_pos = bm;
    refresh(v);
  };
  switch (code) {
    case EXCHANGE_DRAG_ENTER: return true;
    case EXCHANGE_DRAG_LEAVE: set_drop(bookmark()); return true;
    case EXCHANGE_DRAG:
    case EXCHANGE_DROP: {
      const bookmark at = e->position_at(&v, evt.pos, false);
      const bool from_here = evt.source.ptr() == e;
      const bool onto_selection = from_here && at.valid() && anchor != caret && index_of(at) >= selection_start() &&
                                  index_of(at) < selection_end();
      // Text is not dropped onto itself: in a move, the place aimed at would vanish with the text
      // that is taken away.
      if (onto_selection) return false;
      if (code == EXCHANGE_DRAG) {
        set_drop(at.valid() ? position_at_index(index_of(at)) : bookmark());
        return true;
      }
      if (evt.data)
        if (auto* item = evt.data->get_as<clipboard::text_item>(clipboard::FORMAT_TEXT);
            item && paste_fits(v, e, size_t(item->text.length()))) {
          // Only a move within this field replaces the selection: insert_text_at then removes the
          // dragged text and shifts the place to match. A copy, or text from elsewhere, goes in at
          // the pointer and leaves the selected characters alone.
          insert_text_at(v, at, item->text.chars(), from_here && evt.drag_mode == 2);
          v.set_focus_element(e, FOCUS_BY_CLICK, false);
        }
      set_drop(bookmark());
      return true;
    }
    // The view looks for the element that takes the data: text it takes.
    case EXCHANGE_DRAG_ACCEPT:
      // A refusal is told by DEFAULT_PREVENTED and not by the answer, which is true in both cases.
      if (!evt.data || !evt.data->get_as<clipboard::text_item>(clipboard::FORMAT_TEXT))
        evt.code_word |= DEFAULT_PREVENTED;
      return true;
    default: return false;
  }
}

}  // namespace html::behavior
