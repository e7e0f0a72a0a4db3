// Layout objects: the flow dispatch, the element's layout life cycle and
// the creation of an element's layout children from its content.
#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_block_grid.h"
#include "engine/html/layout/html_block_horizontal.h"
#include "engine/html/layout/html_block_horizontal_wrap.h"
#include "engine/html/layout/html_block_image.h"
#include "engine/html/layout/html_block_null.h"
#include "engine/html/layout/html_block_stack.h"
#include "engine/html/layout/html_block_table.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_block_table_row.h"
#include "engine/html/layout/html_block_vertical_wrap.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/layout/html_table_anonymous.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"
#include "platform/display/pl_display.h"

namespace html {

namespace {

text_block_setup_fn the_text_block_setup = &text_block::setup_with_content;

bool node_collapsed(view* v, node* n) {
  if (!n->is_element()) return n->is_comment();
  return used_style_of(v, static_cast<element*>(n)).layout().is_collapsed();
}

bool node_blank(node* n) { return n->is_text() && static_cast<text*>(n)->is_insignificant(); }

int flow_of(const style& s) { return s.layout().flow; }

// Clears the creation guard and marks the element laid out on every exit
// of create_layout past its start.
// How deep layout creation has gone down nested elements on this thread:
// each element's layout makes its children's inside its own, so a chain
// built by script deeper than markup can be would take a stack frame per
// level. Past the tree builder's nesting limit an element gets a box
// without content (its children are not laid out, as the SVG walks stop
// there too), so such a tree costs no more stack than the deepest markup.
struct creation_depth {
  creation_depth() { ++level(); }
  ~creation_depth() { --level(); }
  creation_depth(const creation_depth&) = delete;
  creation_depth& operator=(const creation_depth&) = delete;
  bool too_deep() const { return level() > max_nesting_depth; }
  static int& level() {
    static thread_local int n = 0;
    return n;
  }
};

struct creation_guard {
  element* e;
  explicit creation_guard(element* el) : e(el) { e->flags.bits |= EF_CREATING_LAYOUT; }
  ~creation_guard() {
    e->flags.bits &= ~EF_CREATING_LAYOUT;
    e->flags.bits |= EF_HAS_LAYOUT;
    if (e->ldata && e->ldata.ptr() != element::null_layout_data()) e->ldata->valid = 1;
  }
};

layout_data* make(view* v, element* e, int flow) {
  layout_data* d = nullptr;
  make_layout(v, e, flow, d);
  e->flags.bits |= EF_HAS_LAYOUT;
  return d;
}

// A warning about the document's content on the view's debug output (a
// view without one: the host's debug callback). Valid content reaches these
// (a script may put a row straight into a table), so they are diagnostics of
// the document, not failed checks.
void layout_warning(view* v, const tool::string& text) {
  if (v)
    v->output_utf8(DEBUG_STYLES, 1, text.chars());
  else
    tool::debug_output_printf(DEBUG_STYLES, 1, "%s", text.c_str());
}

// The system's default beep, through the view's hook (a view without one:
// the platform's).
void sound_beep(view* v) {
  if (v)
    v->beep(MB_DEFAULT_BEEP);
  else
    MessageBeep(MB_DEFAULT_BEEP);
}

// The content list of an element whose layout is being made. Making a
// tree's layout nests one per level; the lists of the first levels are
// kept between uses (emptied, their room kept), so that a tree does not
// allocate and free a list for every element it lays out.
class content_list {
 public:
  content_list() : level_(depth_++) {}
  ~content_list() {
    if (level_ < kept_levels) kept_[level_].clear();
    --depth_;
  }
  content_list(const content_list&) = delete;
  content_list& operator=(const content_list&) = delete;
  tool::array<tool::handle<node>>& nodes() { return level_ < kept_levels ? kept_[level_] : own_; }

 private:
  static constexpr int kept_levels = 32;
  static thread_local int depth_;
  static thread_local tool::array<tool::handle<node>> kept_[kept_levels];
  const int level_;
  tool::array<tool::handle<node>> own_;  // deeper than the kept levels
};
thread_local int content_list::depth_ = 0;
thread_local tool::array<tool::handle<node>> content_list::kept_[content_list::kept_levels];

}  // namespace

tool::handle<element> make_wrapper(node_list run) {
  tool::handle<element> w = create_element(tag_id(tag::T_TEXT));
  w->slot = index_outside;
  for (uint32_t i = 0; i < run.length; ++i) w->children.push(run[i]);
  if (w->ldata.ptr() != element::null_layout_data()) w->ldata->valid = 0;
  return w;
}

int collapse_margin_pair(int a, int b) {
  const int pa = a > 0 ? a : 0, pb = b > 0 ? b : 0;
  const int na = a < 0 ? -a : 0, nb = b < 0 ? -b : 0;
  return tool::max(pa, pb) - tool::max(na, nb);
}

text_block_setup_fn set_text_block_setup(text_block_setup_fn fn) {
  text_block_setup_fn old = the_text_block_setup;
  the_text_block_setup = fn;
  return old;
}
text_block_setup_fn text_block_setup() { return the_text_block_setup; }

// --- the flow dispatch -----------------------------------------------------------------------
element* make_layout(view* v, element* e, int flow, layout_data*& out_ldata) {
  out_ldata = nullptr;
  element* r = nullptr;
  switch (flow) {
    case flow_default: r = block::setup(e); break;
    case flow_vertical: r = block_vertical::setup(e); break;
    case flow_horizontal: r = block_horizontal::setup(e); break;
    case flow_horizontal_wrap: r = block_horizontal_wrap::setup(e); break;
    case flow_vertical_wrap: r = block_vertical_wrap::setup(e); break;
    case flow_grid: r = block_grid::setup(e); break;
    case flow_stack: r = block_stack::setup(e); break;
    case flow_table: r = block_table::setup(e); break;
    case flow_table_fixed: r = block_table_fixed::setup(e); break;
    case flow_table_row: r = block_table_row::setup(e); break;
    case flow_table_body: r = block_table_body::setup(e); break;
    case flow_null: r = null_layout::setup(e); break;
    case flow_image: r = block_image::setup(v, e); break;
    case flow_svg: r = setup_svg_layout(v, e); break;
    case flow_svg_element: r = setup_svg_element_layout(v, e); break;
    case flow_text: r = text_block::setup(e); break;
    default:
      // The flows whose classes the engine does not build are laid out as
      // the default block, with a warning and the beep each time.
      r = block::setup(e);
      layout_warning(v,
                     tool::string::format("UNSUPPORTED FLOW TYPE on element %s!\n", tag::symbol_name(e->tag).c_str()));
      sound_beep(v);
      break;
  }
  r->flags.bits |= EF_HAS_LAYOUT;
  out_ldata = r->ldata.ptr();
  return r;
}

// --- runs of inline content ------------------------------------------------------------------
namespace {

// An element placed absolutely or fixed: out of the flow, it breaks no run
// of inline content, and the line holds its static place
// (html_text_flow_arrange.h), as it holds that of an inline-block placed
// so. One of a block display joins the run only in a text flow, whose
// content is all one run: elsewhere it stands as the block it would have
// been.
bool is_placed_out_of_flow(view* v, const element* e) {
  const layout_values& s = used_style_of(v, e).layout();
  return (s.position == 2 || s.position == 3) && !e->state.is_popup();
}
bool is_inline_display(view* v, const element* e) {
  return kw::display(used_style_of(v, e).layout().display) == kw::display::inline_;
}
// A float of any display, outside a popup: it floats in the line box of the
// content written before it, so a run of inline content takes it and goes
// on after it, where a block would end the run.
bool floats_beside_line(view* v, const element* e) { return e->float_kind(v) != 0 && !e->state.is_popup(); }

// Whether inline content follows list[from] before the next block: a float
// written before the content of a line floats in that line, as one written
// after it does, so the run takes it too.
bool line_content_follows(view* v, const node_list& list, uint32_t from) {
  for (uint32_t i = from; i < list.length; ++i) {
    node* h = list[i];
    if (node_collapsed(v, h)) continue;
    if (!h->is_element()) {
      if (!node_blank(h)) return true;
      continue;
    }
    const element* e = static_cast<element*>(h);
    if (floats_beside_line(v, e) || is_placed_out_of_flow(v, e)) continue;
    return e->is_inline_level(v);
  }
  return false;
}

}  // namespace

node_list take_inline_run(view* v, node_list& list, bool stop_at_elements, bool in_text) {
  uint32_t n = 0;
  // Whether the run holds content of a line yet: a float written after it
  // floats beside that line.
  bool words = false;
  while (n < list.length) {
    node* h = list[n];
    bool take = node_collapsed(v, h) || !h->is_element();
    if (!take && !stop_at_elements) {
      const element* e = static_cast<element*>(h);
      take = e->is_inline_level(v) || (is_placed_out_of_flow(v, e) && (in_text || is_inline_display(v, e))) ||
             (floats_beside_line(v, e) && (words || line_content_follows(v, list, n + 1)));
    }
    if (!take) break;
    if (!words && !node_blank(h) && !node_collapsed(v, h))
      words = !h->is_element() || !floats_beside_line(v, static_cast<element*>(h));
    ++n;
  }
  node_list run(list.start, n);
  list.start += n;
  list.length -= n;
  return run;
}

bool is_ignorable_run(view* v, node_list run) {
  for (uint32_t i = 0; i < run.length; ++i)
    if (!node_blank(run[i]) && !node_collapsed(v, run[i])) return false;
  return true;
}

bool is_single_inline_block(node_list run) {
  if (run.length != 1 || !run[0]->is_element()) return false;
  const element* e = static_cast<element*>(run[0].ptr());
  const style* s = e->c_style.ptr();
  return s && kw::display(s->layout().display) == kw::display::inline_block;
}

// The node stands inside an inline box split around a block, below `e`:
// its line draws a part of that box, so it is no box of its own.
bool in_split_inline(view* v, node* n, element* e) {
  for (element* p = n->parent_element(); p && p != e; p = p->parent_element())
    if (p->splits_around_block(v)) return true;
  return false;
}

// A section or a row by its display or its flow: its children are rows or
// cells, what else stands there joins anonymous ones.
bool holds_rows_or_cells(view* v, element* e) {
  const layout_values& s = used_style_of(v, e).layout();
  const auto d = kw::display(s.display);
  return d == kw::display::table_row_group || d == kw::display::table_row || s.flow == flow_table_body ||
         s.flow == flow_table_row;
}

bool is_table_container(view* v, element* e) {
  if (!e) return false;
  const layout_values& s = used_style_of(v, e).layout();
  const auto d = kw::display(s.display);
  const int f = s.flow;
  return d == kw::display::table || d == kw::display::inline_table || f == flow_table || f == flow_table_fixed;
}

// --- the element's layout life cycle ---------------------------------------------------------
int element::make_layout_object(view* v) {
  drop_layout(v);
  create_layout(v);
  // An element without a box of its own still keeps its sizes: it gets a
  // plain record so that nothing writes into the shared empty one.
  if (!ldata || ldata.ptr() == null_layout_data()) {
    if (flags.layout_bits & LF_FLOAT_CHAIN) note_float_geometry_change();
    ldata = new layout_data;
  }
  ldata->valid = 1;
  flags.bits |= EF_HAS_LAYOUT | EF_LAYOUT_SET_UP;
  return layout_type();
}

void element::resolve_inline_children_styles(view* v, int from, int to) {
  for (int i = from; i < children.size() && i < to; ++i) {
    if (!children[i]->is_element()) continue;
    element* c = static_cast<element*>(children[i].ptr());
    if (kw::display(used_style_of(v, c).layout().display) == kw::display::inline_) c->resolve_style_tree(v);
  }
}

int element::collect_layout_content(view* v, tool::array<tool::handle<node>>& out, int from, int least) {
  const bool whole = from == 0 && least < 0;
  if (whole && is_editable()) {
    bool visible = false;
    for (int i = 0; i < children.size() && !visible; ++i)
      visible = !node_blank(children[i]) && !node_collapsed(v, children[i]);
    if (!visible) {
      if (children.size())
        insert_child(0, new text(tool::make_slice(u" ")), v);
      else
        append_child(new text(tool::slice<char16_t>()), v);
    }
  }
  // Room for every child and the two generated ones at once.
  const int left = children.size() - from;
  out.reserve(out.size() + (least < 0 || least > left ? left : least) + 2);
  const css_content* pc = whole ? generated_content() : nullptr;
  if (pc && pc->before) out.push(pc->before.ptr());
  // The text the "content" property makes stands for the children.
  if (pc && pc->generated) {
    out.push(pc->generated.ptr());
    if (pc->after) out.push(pc->after.ptr());
    return children.size();
  }
  // Where the content is laid out as text (a text flow, an inline
  // element's content), the TEXT elements the markup reader cuts a long
  // text into flow as the text they hold, so that the paragraph stays one.
  const bool as_text = flow_of(used_style_of(v, this)) == flow_text || flows_inline(v);
  // A table, a section and a row hold table parts: an inline among their
  // children joins an anonymous cell as it is, and splits inside that
  // cell, so that the cells and blocks inside it stay its content.
  const bool splits_here = !as_text && !is_table_container(v, this) && !holds_rows_or_cells(v, this);
  //
  // An inline element of the flow that holds a block (a DIV inside a SPAN)
  // is split around it: its content joins this element's content, so the
  // runs before and after the block become lines of their own and the block
  // stands between them at this element's width. The inline's text keeps
  // its style, and the lines of each run are drawn inside a part of its
  // inline box (its start edge on the first part, its end on the last).
  //
  // A part of a split inline with nothing in it (the block is the inline's
  // first or last content) still has a line of its own when the part's
  // side edge takes room: the element itself stands for that part in the
  // content, and the text analysis gives it its empty box there.
  struct unfold {
    // Nothing is shown before the first block of e (after its last, with
    // `from_end`), inline boxes that split around it looked into.
    static bool part_empty(view* v, element* e, bool from_end, int depth = 0) {
      if (depth > 32) return false;
      // The element's ::before comes first and its ::after last: one that
      // is a block ends (or starts) the empty part, an inline one is
      // content of it.
      const css_content* pc = e->generated_content();
      element* near_side = pc ? (from_end ? pc->after : pc->before).ptr() : nullptr;
      element* far_side = pc ? (from_end ? pc->before : pc->after).ptr() : nullptr;
      if (near_side && !node_collapsed(v, near_side)) return starts_part(v, near_side, from_end, depth);
      const int n = e->children.size();
      for (int k = 0; k < n; ++k) {
        node* c = e->children[from_end ? n - 1 - k : k];
        if (node_blank(c) || node_collapsed(v, c)) continue;
        if (!c->is_element()) return false;
        return starts_part(v, static_cast<element*>(c), from_end, depth);
      }
      return far_side && !node_collapsed(v, far_side) && starts_part(v, far_side, from_end, depth);
    }
    // Whether the first shown content c of a part leaves the part empty:
    // it is a block, or an inline split around a block with nothing before
    // that block.
    static bool starts_part(view* v, element* c, bool from_end, int depth) {
      if (c->is_out_of_flow(v) || c->float_side(v) != 0) return false;
      if (c->splits_around_block(v)) return part_empty(v, c, from_end, depth + 1);
      return !c->is_inline_level(v);
    }
    static void into(view* v, element* e, bool as_text, bool splits_here, tool::array<tool::handle<node>>& out,
                     bool split = false) {
      const css_content* pc = split ? e->generated_content() : nullptr;
      if (split && tflow::inline_edge(v, e, false, 0) != 0 && part_empty(v, e, false)) out.push(e);
      if (pc && pc->before) out.push(pc->before.ptr());
      for (int i = 0; i < e->children.size(); ++i) {
        node* c = e->children[i];
        if (!c->is_element())
          out.push(c);
        else if (unfolds(v, static_cast<element*>(c), as_text))
          into(v, static_cast<element*>(c), as_text, splits_here, out);
        else if (splits_here && static_cast<element*>(c)->splits_around_block(v))
          into(v, static_cast<element*>(c), as_text, splits_here, out, true);
        else
          out.push(c);
      }
      if (pc && pc->after) out.push(pc->after.ptr());
      if (split && tflow::inline_edge(v, e, true, 0) != 0 && part_empty(v, e, true)) out.push(e);
    }
    static bool unfolds(view* v, const element* c, bool as_text) {
      const kw::display display = kw::display(used_style_of(v, c).layout().display);
      return display == kw::display::contents ||
             (as_text && display == kw::display::block && c->tag.val() == tag::T_TEXT);
    }
  };
  if (whole) {
    unfold::into(v, this, as_text, splits_here, out);
    if (pc && pc->after) out.push(pc->after.ptr());
    return children.size();
  }
  // A part of the children, each taken as the whole content takes it; it
  // ends after a child that may wait in a deferring block (a block of the
  // flow), which no run of inline content passes.
  for (int i = from; i < children.size(); ++i) {
    node* c = children[i];
    element* e = c->is_element() ? static_cast<element*>(c) : nullptr;
    if (!e)
      out.push(c);
    else if (unfold::unfolds(v, e, as_text))
      unfold::into(v, e, as_text, splits_here, out);
    else if (splits_here && e->splits_around_block(v))
      unfold::into(v, e, as_text, splits_here, out, true);
    else
      out.push(c);
    if (least >= 0 && i + 1 - from >= least && e && deferral::may_wait(v, this, e)) return i + 1;
  }
  return children.size();
}

void element::create_layout(view* v) {
  const style& s = used_style_of(v, this);
  const layout_values& lv = s.layout();
  auto d = kw::display(lv.display);

  // Elements without a box of their own.
  if (lv.is_collapsed()) {
    if (!state.is_popup()) return;
    d = kw::display::block;
  } else if (d == kw::display::inline_) {
    if (float_kind(v) != 0 || is_out_of_flow(v))
      d = kw::display::inline_block;
    else if (element* p = parent_element(); p && flow_of(used_style_of(v, p)) != 0)
      d = kw::display::block;
    // A table part outside a table stacks its children as the vertical
    // flow does, every element a box of its own: an inline child of one
    // is a block there too, or it would be drawn without a box.
    else if (element* lp = layout_parent(); lp && lp->layout_type() == flow_vertical)
      d = kw::display::block;
    else if (state.is_popup())
      d = kw::display::block;
    else
      return;
  } else if (d == kw::display::contents) {
    return;
  }

  int f = lv.flow;
  if (flags.bits & EF_CREATING_LAYOUT) return;
  creation_guard guard(this);
  const creation_depth depth;
  if (depth.too_deep()) {
    make(v, this, flow_default);
    return;
  }

  if (f == 0) {
    if (d == kw::display::table || d == kw::display::inline_table) {
      f = attributes.exists(ATTR_FIXEDLAYOUT) ? flow_table_fixed : flow_table;
    } else if (d == kw::display::table_row_group) {
      f = flow_table_body;
    } else if (d == kw::display::table_row) {
      // The layout parent: a row that an anonymous table or section holds
      // stands in it, not in its element.
      element* p = layout_parent();
      if (p) p->ensure_layout(v);
      if (p && (p->is_table() || p->is_table_body())) {
        make(v, this, flow_table_row);
        return;
      }
      f = flow_vertical;
    }
  }

  bool to_make = true;
  switch (f) {
    case flow_table:
    case flow_table_fixed:
      make(v, this, f);
      to_make = false;
      break;
    case flow_table_body:
      if (is_table_container(v, layout_parent())) {
        make(v, this, f);
      } else {
        // Outside a table the section stacks its children: its class is
        // the vertical flow's from here on, so that a child made before
        // its content is laid out sees where it stands.
        f = flow_vertical;
        make(v, this, flow_vertical);
      }
      to_make = false;
      break;
    case flow_table_row: {
      element* lp = layout_parent();
      if (lp) {
        const layout_values& ps = used_style_of(v, lp).layout();
        if (kw::display(ps.display) == kw::display::table_row_group || ps.flow == flow_table_body) {
          make(v, this, f);
          return;
        }
      }
      f = flow_vertical;
      make(v, this, flow_vertical);
      if (lp) layout_warning(v, tool::string::format("%s\n", lp->layout_line("wrong table row parent").c_str()));
      resolve_inline_children_styles(v);
      break;
    }
    case flow_image:
    case flow_svg:
    case flow_svg_element:
      make(v, this, f);
      to_make = false;
      break;
    default:
      // A list that collects its children as they join resolves those of
      // each batch it collects.
      if (!collects_content_lazily(v, f)) resolve_inline_children_styles(v);
      break;
  }

  create_layout_content(v, s, f, to_make);
}

namespace {

// The content nodes an element's layout takes, made ready: table parts
// without their table, row or cell get anonymous ones, and a child shown
// as a popup (a menu button's open menu, a sub-menu beside its item) goes:
// the view lays it out and places it against its anchor, and in content
// laid out as text it would cut the text into a block of its own and
// change the element's box and baseline for as long as it is open.
void prepare_content(view* v, element* e, int f, bool stop, tool::array<tool::handle<node>>& content) {
  wrap_table_parts(v, e, f, content);
  if (stop) return;
  int kept = 0;
  for (int i = 0; i < content.size(); ++i) {
    node* n = content[i];
    if (n->is_element() && static_cast<element*>(n)->is_in_popup()) continue;
    if (kept != i) content[kept] = content[i];
    ++kept;
  }
  content.size(kept);
}

// Turns content nodes into layout children of `self` under the record
// `l`: each node that is a box of its own joins (or waits, while `held`
// is the deferring block's record and the first children have joined),
// each run of inline content between them that shows something joins in
// an anonymous TEXT element (a lone inline block as itself). The first
// node that may not wait after others wait brings them in before it and
// ends the waiting (`held` becomes null).
void take_content(view* v, element* self, layout_data* l, block::layout_data*& held, node_list rest, node_list run,
                  bool stop) {
  const auto stop_waiting = [&] {
    if (!held || held->deferred.size() == 0) return;
    for (int i = held->deferred_head; i < held->deferred.size(); ++i) {
      const tool::handle<element> c = held->deferred[i];
      l->add_child(v, self, c);
    }
    held->deferred.clear();
    held->deferred_head = 0;
    held = nullptr;
  };
  while (rest.length || run.length) {
    if (!run.length) {
      node* n = rest[0];
      if (!node_collapsed(v, n)) {
        if (held && held->children.size() >= deferral::first_laid_out && deferral::may_wait(v, self, n)) {
          element* c = static_cast<element*>(n);
          // Its index once it joins: after every child before it.
          c->flags.layout_index = held->children.size() + held->deferred_count();
          held->deferred.push(c);
          ++held->collected_boxes;
        } else {
          stop_waiting();
          l->add_child(v, self, static_cast<element*>(n));
          if (held) ++held->collected_boxes;
        }
      }
      rest.start += 1;
      rest.length -= 1;
    } else if (!is_ignorable_run(v, run)) {
      stop_waiting();
      if (is_single_inline_block(run) && !in_split_inline(v, run[0], self)) {
        l->add_child(v, self, static_cast<element*>(run[0].ptr()));
      } else {
        tool::handle<element> w = make_wrapper(run);
        l->add_child(v, self, w);
      }
    }
    run = take_inline_run(v, rest, stop);
  }
}

// Takes the element's children from `from` on (all of them, or, with
// `least` >= 0, up to a child that may wait after `least` of them) into
// its layout as create_layout_content would; answers where it stopped.
int take_children_from(view* v, element* e, layout_data* l, block::layout_data*& held, int from, int least) {
  content_list list;
  tool::array<tool::handle<node>>& content = list.nodes();
  const int to = e->collect_layout_content(v, content, from, least);
  e->resolve_inline_children_styles(v, from, to);
  if (held) held->collected_nodes += to - from;
  prepare_content(v, e, flow_default, false, content);
  node_list rest(content.head(), content.size());
  node_list run = take_inline_run(v, rest, false);
  take_content(v, e, l, held, rest, run, false);
  return to;
}

}  // namespace

bool element::collects_content_lazily(view* v, int f) {
  return f == flow_default && children.size() > deferral::first_collected && !is_editable() && !generated_content() &&
         deferral::collects_lazily(v, this);
}

bool element::collect_more_layout_content(view* v, int least) {
  if (!is_block_class()) return false;
  block::layout_data& d = static_cast<block*>(this)->block_data();
  if (&d != ldata.ptr()) return false;
  const tool::handle<node> from = d.uncollected;
  d.uncollected = nullptr;
  // A child list changed since its layout was made has that layout made
  // again by the relayout its change asked for: nothing is taken before.
  if (!from || from->parent_element() != this) return false;
  block::layout_data* held = &d;
  int to = take_children_from(v, this, &d, held, from->index(), least);
  // Once nothing waits the rest joins now, as a whole layout takes it.
  if (to < children.size() && (!held || held->deferred_count() == 0))
    to = take_children_from(v, this, &d, held, to, -1);
  if (to < children.size()) d.uncollected = children[to];
  return true;
}

void element::create_layout_content(view* v, const style& s, int f, bool to_make) {
  element* self = this;
  content_list list;
  tool::array<tool::handle<node>>& content = list.nodes();
  // A long list of a document loaded in slices takes its first children
  // only; the rest are collected as they join (html_block_deferred.h).
  const bool lazily = collects_content_lazily(v, f);
  const int collected = collect_layout_content(v, content, 0, lazily ? deferral::first_collected : -1);
  if (lazily) resolve_inline_children_styles(v, 0, collected);
  const bool stop = f != flow_default && f != flow_text;
  prepare_content(v, this, f, stop, content);
  node_list rest(content.head(), content.size());
  node_list run = take_inline_run(v, rest, stop, f == flow_text);
  const int ws = s.layout().white_space;
  if (run.length > 1 && (ws == 0 || ws == 1) && node_blank(run[0])) {
    run.start += 1;
    run.length -= 1;
  }

  auto text_block_over = [&](node_list r) {
    if (text_block_setup_fn fn = text_block_setup())
      fn(v, self, r);
    else
      make(v, self, flow_default);
  };

  if (f == flow_text) {
    text_block_over(run);
    return;
  }
  if (rest.length == 0) {
    if (f == flow_default) {
      if (run.length)
        text_block_over(run);
      else
        make(v, this, flow_default);
      return;
    }
    if (is_ignorable_run(v, run)) {
      if (to_make) make(v, this, flow_default);
      return;
    }
    // A generated box (::before, ::after) holds no element of the tree to
    // wrap, and one given a table part's display outside a table is laid out
    // as the block it then stands for: its run is its text.
    if (is_synthetic()) {
      text_block_over(run);
      return;
    }
    layout_data* l = make(v, this, f);
    tool::handle<element> w = make_wrapper(run);
    l->add_child(v, this, w);
    return;
  }

  layout_data* l = make(v, this, f);
  if (to_make)
    l->reset();
  else
    l->reset_intrinsics();
  // A long list in a block that scrolls keeps its later children out of
  // the layout until they are needed (html_block_deferred.h).
  block::layout_data* held = nullptr;
  if (f == flow_default && l->is_of_type(block::layout_data::class_id()) && deferral::may_defer(v, this))
    held = static_cast<block::layout_data*>(l);
  if (held) held->collected_nodes = collected;
  take_content(v, this, l, held, rest, run, stop);
  if (collected < children.size()) {
    // The children not taken yet wait behind those that wait; when none
    // waits they are taken now.
    if (held && held->deferred_count() > 0)
      held->uncollected = children[collected];
    else
      take_children_from(v, this, l, held, collected, -1);
  }
  finish_layout(v);
}

}  // namespace html
