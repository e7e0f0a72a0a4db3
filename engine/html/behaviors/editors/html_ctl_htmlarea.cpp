/*
 * Turns keys, mouse events and commands into a caret and a selection over the content of one
 * element. A key is looked up in key_rows and sent out with exec_command; on_command finds the
 * name in navigate_rows, moves a copy of the caret with move_caret_in and hands the result to
 * select. The mouse goes through position_under to select as well, with captured and
 * pressed_in_selection carrying the state from press to move, drag request and release. select
 * also records caret_point, from which the next up or down move starts, and begins the fade that
 * on_timer runs through caret_level. attach sets the element these operations depend on; detach
 * clears it together with the caret and the anchor.
 */
#include "engine/html/behaviors/editors/html_ctl_htmlarea.h"

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_clipboard_selection.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// create answers a new control per call, because the caret, the fade level and the press state are
// members and belong to one element.
class htmlarea_ctl_factory : public ctl_factory {
 public:
  htmlarea_ctl_factory() : ctl_factory("selectable") {}
  ctl* create(element*) override { return new htmlarea_ctl; }
};

htmlarea_ctl_factory* the_factory = nullptr;

// The value is not zero, so code that runs between presses has to compare pressed_in_selection
// with 1 rather than test it as a boolean.
enum : uint32_t { PRESS_UNDEFINED = 255 };
constexpr uint32_t CARET_TIMER = 0;

// The navigate commands, their steps and whether a step before them leaves
// the position the main step starts from.
struct navigate_row {
  const char16_t* name;
  int pre_step;  // -1: none
  int step;
  // True for the moves by line, after which on_command puts the earlier caret_point back.
  bool vertical;
};
const navigate_row navigate_rows[] = {
    {u"navigate:backward", -1, STEP_BACKWARD, false},
    {u"navigate:forward", -1, STEP_FORWARD, false},
    {u"navigate:up", -1, STEP_LINE_UP, true},
    {u"navigate:down", -1, STEP_LINE_DOWN, true},
    {u"navigate:word-start", STEP_BACKWARD, STEP_WORD_START, false},
    {u"navigate:word-end", STEP_FORWARD, STEP_WORD_END, false},
    {u"navigate:para-start", STEP_BACKWARD, STEP_PARA_START, false},
    {u"navigate:para-end", STEP_FORWARD, STEP_PARA_END, false},
    {u"navigate:start", -1, STEP_FIRST, false},
    {u"navigate:line-start", -1, STEP_LINE_START, false},
    {u"navigate:end", -1, STEP_LAST, false},
    {u"navigate:line-end", -1, STEP_LINE_END, false},
};

// Keys and the commands they send: with Ctrl, with the Windows key (no
// Ctrl; null: as without), otherwise.
struct key_row {
  uint32_t key;
  const char16_t* with_ctrl;
  // Null falls back to plain, so the Windows key with Down sends "navigate:down". Ctrl is tested
  // first and wins when both are held.
  const char16_t* with_win;
  const char16_t* plain;
};
const key_row key_rows[] = {
    {KEY_ARROW_RIGHT, u"navigate:word-end", u"navigate:line-end", u"navigate:forward"},
    {KEY_ARROW_LEFT, u"navigate:word-start", u"navigate:line-start", u"navigate:backward"},
    {KEY_ARROW_DOWN, u"navigate:para-end", nullptr, u"navigate:down"},
    {KEY_ARROW_UP, u"navigate:para-start", nullptr, u"navigate:up"},
    {KEY_HOME, u"navigate:start", nullptr, u"navigate:line-start"},
    {KEY_END, u"navigate:end", nullptr, u"navigate:line-end"},
};

// The tags that a click selects as a unit; the release of the main button in on_mouse asks this.
bool is_whole_selected_tag(const element* e) {
  if (!e) return false;
  switch (e->tag.val()) {
    case tag::T_IMG:
    case tag::T_INPUT:
    case tag::T_SELECT:
    case tag::T_TEXTAREA: return true;
    default: return false;
  }
}

// The element a position belongs to: the node itself when it is an element, else its parent. Null
// for a position that is not valid.
element* element_of(const bookmark& bm) {
  if (!bm.valid()) return nullptr;
  return bm.node->is_element() ? static_cast<element*>(bm.node.ptr()) : bm.node->parent_element();
}

// The line moves of a text block, which the element navigation leaves to
// the block's text flow.
bool line_edge(view* v, bookmark& bm, bool end) {
  // The caller has checked that the position is valid, so the node can be used here. Without a
  // block the cast gives null too, and the move is refused.
  element* block = bm.node->find_block_container(true);
  text_block* tb = dynamic_cast<text_block*>(block);
  if (!tb) return false;
  return tb->move_caret(v, bm, end ? 9 : 8, nullptr);
}

// A position between the children of a text block names the child beside
// it instead, which is how the block's text flow knows its places.
bookmark inside_child(const bookmark& bm) {
  // For example, position 2 of a text block with three children becomes the start of its third
  // child, or that child's end when the position is marked as after. An index equal to the child
  // count names no child and comes back unchanged.
  if (!bm.valid() || !bm.node->is_element()) return bm;
  element* e = static_cast<element*>(bm.node.ptr());
  const int i = bm.pos.val();
  if (!e->is_text_block() || i < 0 || i >= int(e->children.size())) return bm;
  node* c = e->children[i];
  return bm.after ? c->last_position() : c->first_position();
}

}  // namespace

// Shifts the bar by the glyph's width for a caret after a character; vertical carets and carets at
// an element keep the plain bar.
gool::geom::rect_t<int> caret_bar_of(const caret_metrics& at) {
  gool::geom::rect_t<int> r = at.bar_rect();
  if (at.after && !at.vertical && !at.at_element) {
    // Each edge is rounded on its own, so the bar lands on the pixel of the far edge. With x1 =
    // 10.4 and x2 = 17.6 the shift is 18 - 10 = 8, while rounding the width of 7.2 would give 7.
    const int dx = int(at.x2 + 0.5f) - int(at.x1 + 0.5f);
    r.p1.x += dx;
    r.p2.x += dx;
  }
  return r;
}

// Works on a copy and writes bm only at the end, so a failed move leaves the caller's position as
// it was. Callers rely on this when they chain two moves.
bool move_caret_in(view* v, element* root, bookmark& bm, int step, gool::geom::point_t<int> at) {
  if (!root) return false;
  bookmark b = bm;
  // The first and last steps depend on the root alone and so accept a position that is not valid,
  // which is how a first caret is found. The other steps need a start inside the root.
  if (step == STEP_FIRST || step == STEP_LAST) {
    if (!root->navigate(v, b, step, at)) return false;
  } else {
    if (!b.valid() || !b.is_inside(root)) return false;
    bool moved;
    switch (step) {
      case STEP_BACKWARD:
      // navigate takes other numbers for these two steps than caret_step has: 2 for forward and 3
      // for backward. Passing the enum value through would ask for a different move.
      case STEP_FORWARD: moved = root->navigate(v, b, step == STEP_FORWARD ? 2 : 3, at); break;
      case STEP_LINE_START:
      case STEP_LINE_END: moved = line_edge(v, b, step == STEP_LINE_END); break;
      default: moved = root->navigate(v, b, step, at);
    }
    if (!moved) return false;
  }
  // A move can succeed and still end outside the root, so the result is checked again before it is
  // handed back.
  if (!b.valid() || !b.is_inside(root)) return false;
  bm = b;
  return true;
}

// --- registration and life ---------------------------------------------------------------------

void init_htmlarea_behavior() {
  the_factory = new htmlarea_ctl_factory;
  ctl_factory::add(the_factory);
}

htmlarea_ctl::htmlarea_ctl() = default;
htmlarea_ctl::~htmlarea_ctl() = default;

tool::string htmlarea_ctl::get_behavior_name() const { return tool::string("selectable"); }

bool htmlarea_ctl::attach(view& v, element* e) {
  element_ = e;
  set_owner(e);
  return true;
}

// Clearing the element makes the later operations return early. The two positions go as well, so
// the control keeps no bookmark into content it no longer serves.
void htmlarea_ctl::detach(view& v, element* e) {
  element_ = nullptr;
  selection_ctx::caret = bookmark();
  selection_ctx::anchor = selection_ctx::caret;
  kind = tool::int_v();
}

bool htmlarea_ctl::is_focusable(const element* e) const { return e && !e->has_disabled_attr(); }

bool htmlarea_ctl::on_method_call(view&, element*, method_params& params) { return params.method == 0; }

bool htmlarea_ctl::draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!v || !e || e != element_) return false;
  // The area stands in as the view's selection while its content is drawn, so that the drawing
  // asks this object for the selection, its colours and the caret.
  const tool::auto_state<tool::handle<selection_ctx>> installed(v->selection, this);
  e->draw_default_content(v, gx, at, DRAW_IN_FLOW);
  return true;
}

// --- colours and the caret ---------------------------------------------------------------------

gool::argb htmlarea_ctl::selection_back_color(view* v) {
  return styled_selection_back_color(v, element_, selection_ctx::selection_back_color(v));
}

// The same colour at alpha 216 of 255. It calls the virtual method, so an override of
// selection_back_color shows here too.
gool::argb htmlarea_ctl::selection_back_color_alt(view* v) {
  gool::argb c = selection_back_color(v);
  c.a = 216;
  return c;
}

gool::argb htmlarea_ctl::selection_text_color(view* v) {
  return styled_selection_text_color(v, element_, selection_ctx::selection_text_color(v));
}

// Begins with the selection colour and takes the styled caret colour when one is defined. The
// alpha is replaced by caret_level in both cases, so the fade works for either and an alpha given
// in the style has no effect.
gool::argb htmlarea_ctl::caret_color(view* v) {
  gool::argb c = selection_back_color(v);
  if (element_) {
    const style& s = used_style_of(v, element_);
    if (s.text_selection_caret_color.is_defined()) c = s.text_selection_caret_color.to_argb();
  }
  c.a = uint8_t(caret_level);
  return c;
}

bool htmlarea_ctl::accepts_node(node* n) { return selection_shows_in(n, element_); }

bool htmlarea_ctl::draw_caret(view* v, gool::graphics* gx, const caret_metrics& at) {
  if (!v || !gx) return true;
  const gool::argb c = caret_color(v);
  const gool::geom::rect_t<int> r = caret_bar_of(at);
  // A fully faded caret has alpha 0 and is not painted. The answer is true whether or not
  // something was drawn.
  if (c.a && !r.empty()) gx->fill_rect(c, r);
  return true;
}

// Hiding only zeroes the level and leaves the repaint to the caller. The timer may still be
// running then; its next tick finds the level under the floor and ends it.
void htmlarea_ctl::show_caret(view& v, bool on) {
  if (!element_) return;
  if (!on) {
    caret_level = 0;
    return;
  }
  // At 255 the caret was just shown and has not lost a step yet, so the running timer is left
  // alone. At a lower level the caret goes back to full strength and the timer is set again.
  if (!selection_ctx::caret.valid() || caret_level == 255) return;
  caret_level = 255;
  v.set_element_timer(element_, caret_fade_ms, CARET_TIMER, 0, 1);
}

bool htmlarea_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  // The floor is tested before the subtraction, which keeps the unsigned level from wrapping below
  // zero. From 255, 49 ticks of 5 lead to 10; the next tick finds 10 at the floor, sets 0 and
  // answers false.
  if (caret_level <= caret_fade_floor || timer_id != CARET_TIMER || id_high) {
    caret_level = 0;
    refresh_selection(v);
    return false;
  }
  caret_level -= caret_fade_step;
  refresh_selection(v);
  return true;
}

void htmlarea_ctl::refresh_selection(view& v) {
  if (!element_) return;
  // The caret and the selection are drawn, not styled: a move or a blink
  // repaints the area and leaves the styles of the content as they are (a
  // queued repaint restyles the element's whole subtree, every paragraph
  // of a long document at every key).
  v.refresh_area(element_, gool::geom::rect_t<int>());
}

bool htmlarea_ctl::get_caret_box(view& v, const bookmark& bm, gool::geom::rect_t<int>& out) {
  // A position on the area element itself is refused along with those outside it; it has to be on
  // a node within.
  if (!element_ || !bm.valid() || bm.node.ptr() == element_.ptr() || !bm.is_inside(element_)) return false;
  const gool::geom::rect_t<int> r = bm.caret_rect(&v);
  if (r.empty()) return false;
  const gool::geom::point_t<int> at = element_->view_position(&v);
  // View coordinates become the area's own, then grow by 3 on each side. A caret at
  // (120,50)-(121,66) in an area at (100,40) gives (20,10)-(21,26) and then (17,7)-(24,29).
  // scroll_to_caret relies on this margin to keep the caret off the very edge.
  out = gool::geom::rect_t<int>(r.p1.x - at.x, r.p1.y - at.y, r.p2.x - at.x, r.p2.y - at.y);
  out.inflate(3);
  return true;
}

// Unlike get_caret_box, it measures from the element passed in and adds no margin.
bool htmlarea_ctl::get_caret_rect(view& v, element* e, gool::geom::rect_t<int>& out) {
  if (!selection_ctx::caret.valid() || !e) return false;
  const gool::geom::rect_t<int> r = selection_ctx::caret.caret_rect(&v);
  if (r.empty()) return false;
  const gool::geom::point_t<int> at = e->view_position(&v);
  out = gool::geom::rect_t<int>(r.p1.x - at.x, r.p1.y - at.y, r.p2.x - at.x, r.p2.y - at.y);
  return true;
}

bool htmlarea_ctl::get_selection_box(view& v, element* e, gool::geom::rect_t<int>& out) {
  const int k = update_kind(&v);
  if (k == SELECTION_NONE || !e) return false;
  gool::geom::rect_t<int> box;
  if (k == SELECTION_CELLS) {
    // The union of the selected cells' boxes (a caret alone has none).
    for (int i = selected.size() - 1; i >= 0; --i) {
      const gool::geom::rect_t<int> c = selected[i]->box_pos_in(&v, SPACE_VIEW);
      // Empty boxes are skipped, since joining one would stretch the union to wherever it lies.
      // The first box that is not empty starts the union.
      if (c.empty()) continue;
      box = box.empty() ? c
                        : gool::geom::rect_t<int>(tool::min(box.p1.x, c.p1.x), tool::min(box.p1.y, c.p1.y),
                                                  tool::max(box.p2.x, c.p2.x), tool::max(box.p2.y, c.p2.y));
    }
  } else if (k != SELECTION_CARET) {
    // The box is spanned by the carets at the two ends, whichever comes first. Ends at
    // (10,10)-(11,26) and (80,40)-(81,56) give (10,10)-(81,56).
    const gool::geom::rect_t<int> a = selection_ctx::anchor.caret_rect(&v), c = selection_ctx::caret.caret_rect(&v);
    box = gool::geom::rect_t<int>(tool::min(a.p1.x, c.p1.x), tool::min(a.p1.y, c.p1.y), tool::max(a.p2.x, c.p2.x),
                                  tool::max(a.p2.y, c.p2.y));
  }
  const gool::geom::point_t<int> at = e->view_position(&v);
  out = gool::geom::rect_t<int>(box.p1.x - at.x, box.p1.y - at.y, box.p2.x - at.x, box.p2.y - at.y);
  return true;
}

// Answers false when there is nothing to bring into view, and select then does not show the caret.
bool htmlarea_ctl::scroll_to_caret(view& v) {
  if (!element_ || !selection_ctx::caret.valid()) return false;
  // The text block of a line out of sight may not be laid out yet: its
  // caret has no box until it is.
  element* block = selection_ctx::caret.node->nearest_element();
  if (block && !block->is_text_block()) block = block->layout_container(true);
  if (block && block->is_text_block() && !block->has_valid_layout()) block->remeasure(&v, true);
  gool::geom::rect_t<int> box;
  if (!get_caret_box(v, selection_ctx::caret, box)) return false;
  // The nearest element that scrolls, from the caret's element up (an
  // editor's content document, the area itself, or further out); the
  // document when none does.
  element* container = nullptr;
  for (element* x = selection_ctx::caret.node->nearest_element(); x && !container; x = x->layout_parent()) {
    const style& s = used_style_of(&v, x);
    if (tool::max(style_code(s.overflow_x), style_code(s.overflow_y)) >= 1) container = x;
  }
  if (!container) container = element_->get_document();
  if (!container || !container->is_visible_in(&v)) return false;
  // get_caret_box answered in the area's coordinates, while ensure_visible is given the box in
  // those of the view.
  const gool::geom::point_t<int> at = element_->view_position(&v);
  box.p1 += at;
  box.p2 += at;
  v.ensure_visible(container, box, 0, 0, false);
  return true;
}

// --- the selection -----------------------------------------------------------------------------

void htmlarea_ctl::select(view* v, const bookmark& caret_at, const bookmark& anchor_at) {
  if (!element_) return;
  if (!v) {
    selection_ctx::select(v, caret_at, anchor_at);
    return;
  }
  // Repaints before the change, while the old selection is still the current one; the call near
  // the end covers the new one.
  refresh_selection(*v);
  // Placing a caret reads its geometry: what an edit left to measure is
  // measured first.
  v->flush_updates();
  if (anchor_at.valid() && anchor_at != caret_at) {
    // The order matters: the first call places a plain caret at the anchor's position, and the
    // second extends from there to the caret.
    set_caret(v, inside_child(anchor_at), false);
    set_caret(v, inside_child(caret_at), true);
  } else if (caret_at.valid()) {
    set_caret(v, inside_child(caret_at), false);
  } else {
    set_caret(v, bookmark(), false);
  }
  if (selection_ctx::caret.valid()) {
    const gool::geom::rect_t<int> r = selection_ctx::caret.caret_rect(v);
    // Remembers the middle of the caret bar for later up and down moves. An empty rectangle leaves
    // the earlier point in place.
    if (!r.empty()) caret_point = gool::geom::point_t<int>((r.p1.x + r.p2.x) / 2, (r.p1.y + r.p2.y) / 2);
    if (scroll_to_caret(*v)) show_caret(*v, true);
  }
  refresh_selection(*v);
  event_behavior changed(element_, element_, EVENT_STATE_CHANGE, 0);
  v->post_event(changed, true);
}

// The caret goes to the start of the element and the anchor behind its last child.
void htmlarea_ctl::select_whole(view& v, element* e) {
  select(&v, bookmark(e, 0, false), bookmark(e, int(e->children.size()), true));
}

// Extending keeps the current anchor; otherwise an empty bookmark is passed, which drops the
// selection. When there is nowhere to go, nothing changes and no event is posted.
bool htmlarea_ctl::move_caret_by(view& v, int step, bool extend) {
  bookmark b = selection_ctx::caret;
  if (!move_caret_in(&v, content_root(), b, step, gool::geom::point_t<int>())) return false;
  select(&v, b, extend ? selection_ctx::anchor : bookmark());
  return true;
}

bool htmlarea_ctl::move_caret(view* v, bookmark& bm, int kind) {
  // Kinds other than the two backward ones count as forward.
  const int step = kind == CARET_PREV_CHAR || kind == CARET_PREV_STOP ? STEP_BACKWARD : STEP_FORWARD;
  return move_caret_in(v, content_root(), bm, step, gool::geom::point_t<int>());
}

bool htmlarea_ctl::select_all(view& v) {
  element* r = content_root();
  if (!r) return true;
  bookmark first = r->first_caret_position(&v), last = r->last_caret_position(&v);
  // Content without a place for the caret (an empty editor) has nothing to
  // select: the moves from its ends answer an end itself or leave it (for
  // the text of its document's head), and a selection over either would
  // take what comes next (a paste, typing) nowhere. The caret stays.
  auto inside = [&](const bookmark& b) { return b.is_inside(r) && b.is_caret_position(&v); };
  // The caret takes the last position and the anchor the first, so a later move with Shift adjusts
  // the end of the selection.
  if (inside(first) && inside(last)) select(&v, last, first);
  return true;
}

bool htmlarea_ctl::can_copy(view&) {
  return (selection_ctx::caret.valid() || drop_pos.valid()) && selection_ctx::anchor != selection_ctx::caret;
}

bool htmlarea_ctl::copy(view& v) {
  if (update_kind(&v) < SELECTION_TEXT || selection_ctx::anchor == selection_ctx::caret) return false;
  clipboard::put_selection(&v, this);
  return true;
}

// Offers a text selection as text, and as markup when there is some, then runs the drag. Cell
// selections are refused.
bool htmlarea_ctl::start_drag(view& v, element* e, event_mouse& evt) {
  if (update_kind(&v) != SELECTION_TEXT) return false;
  tool::handle<clipboard::data> data = new clipboard::data;
  tool::array<char16_t> text;
  clipboard::text_of_selection(&v, this, text);
  data->add(new clipboard::text_item(tool::ustring(text.head(), text.size())));
  tool::array<uint8_t> markup;
  clipboard::html_of_selection(&v, this, markup);
  if (markup.size())
    data->add(new clipboard::html_item(tool::string(reinterpret_cast<const char*>(markup.head()), markup.size()),
                                       tool::string()));
  const gool::geom::rect_t<int> a = selection_ctx::anchor.caret_rect(&v), c = selection_ctx::caret.caret_rect(&v);
  gool::geom::rect_t<int> box(tool::min(a.p1.x, c.p1.x), tool::min(a.p1.y, c.p1.y), tool::max(a.p2.x, c.p2.x),
                              tool::max(a.p2.y, c.p2.y));
  // Without a box for both ends there is no place to measure the picture or the pointer's offset
  // from, so the drag is not started.
  if (a.empty() || c.empty() || box.empty()) return false;
  // A picture costs four bytes a pixel for the whole drag: past the bound
  // the selection is dragged without one.
  tool::handle<gool::bitmap> picture;
  // The sides are widened before the product: 70000 by 70000 is 4.9 billion, more than 32 bits
  // hold. Against the bound of 1048576, a box of 1000 by 1000 gets a picture and one of 2000 by
  // 600 does not.
  const uint64_t pixels = uint64_t(box.width()) * uint64_t(box.height());
  gool::application* app = v.get_app();
  if (app && pixels <= max_drag_picture_pixels) {
    picture = new gool::bitmap(box.size(), true, true);
    tool::handle<gool::graphics> gx = app->create_bitmap_graphics(picture, gool::argb::transparent());
    if (!gx) return false;
    const tool::auto_state<tool::handle<selection_ctx>> installed(v.selection, this);
    // Moves the origin so that the corner of the selection's box falls on the picture's (0,0). The
    // area is installed as the selection here too, as in draw_content.
    e->draw_default_content(&v, gx, e->view_position(&v) - box.p1, DRAW_IN_FLOW);
  }
  uint32_t effect = is_editable(e) ? 3 : 1;
  // Keeps the element alive while the drag runs, since it is passed on as a plain pointer.
  const tool::handle<element> hold(e);
  if (!v.do_drag_drop(data, effect, e, picture.ptr(), evt.pos_view - box.p1)) return false;
  // do_drag_drop takes effect by name and may change it: it goes in as 3 for an editable element
  // and 1 otherwise, and only a 2 on return gives true.
  return effect == 2;
}

// --- events ------------------------------------------------------------------------------------

bool htmlarea_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if ((evt.code_word & ~uint32_t(HANDLED)) != EVENT_CONTENT_CHANGE || !element_) return false;
  auto gone = [&](const bookmark& b) {
    return b.node && (b.node.ptr() == element_.ptr() || !b.node->is_descendant_of(element_, false));
  };
  if (gone(selection_ctx::caret)) {
    selection_ctx::caret = bookmark();
    kind = tool::int_v();
    v.refresh(element_, false);
  }
  if (gone(selection_ctx::anchor)) {
    selection_ctx::anchor = bookmark();
    kind = tool::int_v();
    v.refresh(element_, false);
  }
  return false;
}

bool htmlarea_ctl::on_command(view& v, element* e, event_command& evt) {
  if (evt.is_sinking() || !element_) return false;
  const uint32_t phase = evt.code_word & EVENT_CODE_MASK;
  if (phase != COMMAND_CHECK && phase != COMMAND_EXEC) return false;
  const bool exec = phase == COMMAND_EXEC;
  const tool::ustring& c = evt.command;
  if (c == edit_command::copy()) return exec ? copy(v) : can_copy(v);
  if (c == edit_command::select_all()) {
    if (exec) return select_all(v);
    bool empty = false;
    element* r = content_root();
    return r && !(r->children.size() == 0 || (ctl::is_empty(r, empty) && empty));
  }
  const bool extend = evt.value.get_bool(false);
  bookmark b = selection_ctx::caret;
  if (!exec) {
    // With no caret yet, the query looks for a first position in the content. It works on a copy,
    // so asking places no caret.
    if (!b.valid()) move_caret_in(&v, content_root(), b, STEP_FIRST, gool::geom::point_t<int>());
    return b.valid();
  }
  for (const navigate_row& row : navigate_rows) {
    if (c != tool::make_slice(row.name)) continue;
    // A plain left or right with a selection closes it at one end instead of moving by a
    // character. With the anchor at 3 and the caret at 8, backward goes to 3 and forward to 8;
    // with the ends swapped the results are the same.
    if ((row.step == STEP_BACKWARD || row.step == STEP_FORWARD) && row.pre_step < 0 && !extend &&
        selection_ctx::anchor.valid() && selection_ctx::anchor != selection_ctx::caret) {
      const bool earlier = selection_ctx::anchor < selection_ctx::caret;
      const bookmark to = (row.step == STEP_BACKWARD) == earlier ? selection_ctx::anchor : selection_ctx::caret;
      select(&v, to, bookmark());
      return true;
    }
    // select overwrites caret_point with the new caret's place. Putting the old point back after
    // an up or down move keeps the column, so passing through a short line does not pull the caret
    // aside for the lines beyond.
    const gool::geom::point_t<int> kept = caret_point;
    // The step before leaves the present boundary, so a caret already at the start of a word or
    // paragraph goes on to the previous one instead of staying. If either move fails, the
    // selection is untouched, because b is a copy.
    if (row.pre_step >= 0 && !move_caret_in(&v, content_root(), b, row.pre_step, caret_point)) return false;
    if (!move_caret_in(&v, content_root(), b, row.step, caret_point)) return false;
    select(&v, b, extend ? selection_ctx::anchor : bookmark());
    if (row.vertical) caret_point = kept;
    return true;
  }
  return false;
}

bool htmlarea_ctl::on_focus(view& v, element* e, event_focus& evt) {
  if (!element_ || evt.target.ptr() != element_.ptr()) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  if (code == FOCUS_LOST) {
    show_caret(v, false);
  } else if (code == FOCUS_GOT) {
    // Focus from the keyboard or a script gets a caret at the first position. After a click the
    // press handler in on_mouse places it, and doing so here would first select and scroll to the
    // wrong spot.
    if (!selection_ctx::caret.valid() && evt.cause != FOCUS_BY_CLICK) {
      bookmark b;
      if (move_caret_in(&v, content_root(), b, STEP_FIRST, gool::geom::point_t<int>())) select(&v, b, bookmark());
    }
    show_caret(v, true);
  }
  v.refresh(element_, false);
  return false;
}

bool htmlarea_ctl::on_key(view& v, element* e, event_key& evt) {
  if (!element_ || evt.is_sinking()) return false;
  element* t = evt.target;
  // Only keys aimed at the area or something inside it are handled. The four phases go to virtual
  // methods, which lets an editor replace one without touching the rest.
  if (!t || !(t == element_.ptr() || t->is_inside(element_, false))) return false;
  switch (evt.code_word & EVENT_CODE_MASK) {
    case KEY_DOWN: return on_key_down(v, e, evt);
    case KEY_CHAR: return on_key_char(v, e, evt);
    case KEY_COMPOSITION_UPDATE: return on_composition_update(v, e, evt);
    case KEY_COMPOSITION_END: return on_composition_end(v, e, evt);
    default: return false;
  }
}

// Sends the command rather than moving the caret itself, and on_command does the move. The Shift
// state travels as the command's value, which on_command reads as its wish to extend.
bool htmlarea_ctl::on_key_down(view& v, element* e, event_key& evt) {
  if (!element_ || !selection_ctx::caret.valid()) return false;
  const bool ctrl = evt.key_state & KEY_STATE_CONTROL, win = evt.key_state & KEY_STATE_COMMAND;
  for (const key_row& row : key_rows) {
    if (row.key != evt.key_code) continue;
    const char16_t* name = ctrl ? row.with_ctrl : (win && row.with_win ? row.with_win : row.plain);
    element* source = element_of(selection_ctx::caret);
    return exec_command(&v, source ? source : element_.ptr(), element_, tool::ustring(name),
                        tool::value(bool(evt.key_state & KEY_STATE_SHIFT)));
  }
  return false;
}

bookmark htmlarea_ctl::position_under(view& v, event_mouse& evt) {
  element* r = content_root();
  if (!r) return bookmark();
  // Hit-testing needs the lines in place, so the layout is brought up to date first. The point is
  // then taken relative to the root, which may be a different element from the area in an editor.
  r->ensure_layout(&v);
  return r->position_at(&v, evt.pos_view - r->view_position(&v), false);
}

bool htmlarea_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (!element_ || e != element_.ptr() || evt.is_sinking()) return false;
  // Events from a popup that is open inside the area are left to the popup.
  for (element* p = evt.target; p && p != element_.ptr(); p = p->parent_element())
    if (p->has_state(ui_state(STATE_POPUP))) return false;
  const uint32_t code = evt.code_word & ~uint32_t(HANDLED) & EVENT_CODE_MASK;
  const bool main_button = (evt.button_state & MOUSE_BUTTON_MAIN) != 0;
  const bool shift = evt.key_state & KEY_STATE_SHIFT;
  switch (code) {
    case MOUSE_LEAVE: e->clear_state(&v, ui_state(STATE_PRESSED)); return false;
    case MOUSE_MOVE: {
      if (!main_button || !captured) return false;
      // A press inside the selection may become a drag, so the selection must stay as it is until
      // the drag request or the release.
      if (pressed_in_selection == 1) return false;
      if (const bookmark at = position_under(v, evt); at.valid()) select(&v, at, selection_ctx::anchor);
      return false;
    }
    case MOUSE_DOWN: {
      const bookmark at = position_under(v, evt);
      if (!at.valid()) return false;
      if (evt.button_state & MOUSE_BUTTON_SECOND) {
        v.refresh(e, false);
        v.set_focus_element(e, FOCUS_BY_CLICK, false);
        // A press of the second button within the selection keeps it; elsewhere it moves the
        // caret, or extends with Shift.
        if (contains(&v, at)) return true;
        select(&v, at, shift ? selection_ctx::anchor : bookmark());
        return true;
      }
      if (!main_button) return false;
      v.refresh(e, false);
      v.set_focus_element(e, FOCUS_BY_CLICK, false);
      v.set_capture(e);
      captured = true;
      const auto range = ordered_range();
      // The range is half open and needs two different ends. With a selection from 3 to 8, a press
      // at 3 counts as inside and one at 8 does not.
      pressed_in_selection = selection_ctx::anchor.valid() && selection_ctx::caret.valid() &&
                                     selection_ctx::anchor != selection_ctx::caret && range.first <= at &&
                                     at < range.second
                                 ? 1
                                 : 0;
      // A press inside the selection changes nothing yet: it ends as a drag, or as a plain caret
      // when the button comes up.
      if (!pressed_in_selection) select(&v, at, shift ? selection_ctx::anchor : bookmark());
      return true;
    }
    case MOUSE_UP: {
      if (!main_button && !captured) return false;
      // The flag is copied before it is cleared, because the capture is released in either case
      // but the selection changes only for a press this area took.
      const bool ours = captured;
      captured = false;
      v.refresh(e, false);
      v.set_capture(nullptr);
      if (!ours) return false;
      if (pressed_in_selection == 1) {
        // No drag came of the press, so the click now does what it put off and drops the
        // selection.
        if (const bookmark at = position_under(v, evt); at.valid()) select(&v, at, bookmark());
      } else {
        // A click that ends on a picture or a form control selects it
        // whole.
        element* pressed = v.pressed_element.ptr();
        element* hovered = v.get_hover_element();
        // Press and release on the same picture have that picture as common ancestor. When they
        // fall on different elements the ancestor is a container, whose tag is not in the list,
        // and the dragged selection stays.
        node* common = pressed && hovered ? common_ancestor(pressed, hovered) : nullptr;
        if (common && common->is_element() && is_whole_selected_tag(static_cast<element*>(common)) &&
            common->is_descendant_of(element_, false))
          select_whole(v, static_cast<element*>(common));
      }
      kind = tool::int_v();
      update_kind(&v);
      pressed_in_selection = PRESS_UNDEFINED;
      e->clear_state(&v, ui_state(STATE_PRESSED));
      return true;
    }
    case MOUSE_DOUBLE_CLICK: {
      if (!main_button) return false;
      bookmark at = position_under(v, evt);
      if (!at.valid()) return false;
      bookmark start = at, end;
      element* r = content_root();
      bool ok;
      if (evt.key_state & KEY_STATE_CONTROL) {
        end = at;
        ok = move_caret_in(&v, r, start, STEP_LINE_START, {}) && move_caret_in(&v, r, end, STEP_LINE_END, {});
      } else {
        // The word under the pointer: its start, unless the pointer stands
        // at it already, and the end of the word from there.
        bookmark back = at;
        // One step forward and then back to the word's start finds the word around the pointer. In
        // "one two" with the pointer at 5, the moves give 6 and then 4, and the end from there is
        // 7. A start that falls behind the pointer is not used.
        if (move_caret_in(&v, r, back, STEP_FORWARD, {}) && move_caret_in(&v, r, back, STEP_WORD_START, {}) &&
            back <= at)
          start = back;
        end = start;
        ok = move_caret_in(&v, r, end, STEP_WORD_END, {});
      }
      // The caret goes to the start and the anchor to the end, so a following Shift move changes
      // the start.
      if (ok) select(&v, start, end);
      return true;
    }
    case MOUSE_TRIPLE_CLICK: {
      if (!main_button) return false;
      const bookmark at = position_under(v, evt);
      if (!at.valid()) return false;
      element* block = at.node->find_block_container(true);
      if (!block) return false;
      select(&v, block->first_caret_position_inside(&v), block->last_caret_position_inside(&v));
      return true;
    }
    case MOUSE_DRAG_REQUEST:
      // A drag request counts only when the press landed in the selection; otherwise the same
      // gesture is the user selecting text.
      if (pressed_in_selection == 1 && update_kind(&v) == SELECTION_TEXT) return start_drag(v, e, evt);
      return false;
    default: return false;
  }
}

}  // namespace html::behavior
