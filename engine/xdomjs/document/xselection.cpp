// The Selection class: the selection's ends, kind and table cells, and
// the members that change it.
#include "engine/xdomjs/document/xselection.h"

#include <iterator>

#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/document/xrange.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

// The receiver type of the member functions below: a parameter of this type makes the binding
// convert the script's `this` through from_js, so a member body starts with the receiver already
// checked. It is a plain pointer and keeps nothing alive.
struct selection_ref {
  html::selection_ctx* s = nullptr;
  html::selection_ctx* operator->() const { return s; }
};

}  // namespace

// A zero class id means the class has not been registered yet, so the id is tested before
// JS_GetOpaque uses it. JS_GetOpaque answers null for an object of another class, which ends in
// the same TypeError as a non-object. The opaque pointer is read back as tool::resource first,
// because dynamic_cast needs a polymorphic type to start from.
template <> selection_ref from_js<selection_ref>(JSContext*, JSValueConst v) {
  void* p = class_ids::selection && JS_IsObject(v) ? JS_GetOpaque(v, class_ids::selection) : nullptr;
  if (!p) throw om::type_error("Selection expected");
  return selection_ref{dynamic_cast<html::selection_ctx*>(static_cast<tool::resource*>(p))};
}

// Works from the cell block when there is one of a single cell, else from the nodes at the two
// ends. Null is accepted and gives null, as does a selection with neither end valid.
html::element* selection_table_cell(html::selection_ctx* s) {
  if (!s || !(s->caret.valid() || s->anchor.valid())) return nullptr;
  // Both ends of rows and columns are inclusive: rows 2 to 2 give 2 - 2 + 1 = 1, while 2 to 3 give
  // 2 and leave the answer to the caret test below.
  if (s->table && s->rows.second - s->rows.first + 1 == 1 && s->columns.second - s->columns.first + 1 == 1)
    return s->selected.size() == 1 ? s->selected[0].ptr() : nullptr;
  if (!s->caret.node) return nullptr;
  html::element* at = s->caret.node->nearest_element();
  html::element* cell = at ? at->find_table_cell() : nullptr;
  if (!cell) return nullptr;
  // Without a valid anchor the caret's cell alone decides. With one, a selection from one cell
  // into another has no single cell and gives null.
  if (s->anchor.valid()) {
    html::element* from = s->anchor.node->nearest_element();
    if (!from || from->find_table_cell() != cell) return nullptr;
  }
  return cell;
}

namespace {

bool sel_collapsed(xcontext&, selection_ref self) { return self->anchor == self->caret; }

// Needs both ends: with only one of them valid there is no pair of nodes to compare, and the
// script gets null.
html::element* sel_common(xcontext&, selection_ref self) {
  if (!self->anchor.valid() || !self->caret.valid()) return nullptr;
  return html::common_parent_element(self->anchor.node, self->caret.node);
}

tool::handle<html::node> sel_anchor_node(xcontext&, selection_ref self) { return self->anchor.node; }
tool::handle<html::node> sel_focus_node(xcontext&, selection_ref self) { return self->caret.node; }
// An undefined position reads as 0, so an offset of 0 alone does not tell a missing end from a
// caret at the start; the matching node getter does.
int linear(const html::bookmark& b) { return b.pos.is_defined() ? b.linear_pos() : 0; }
int sel_anchor_offset(xcontext&, selection_ref self) { return linear(self->anchor); }
int sel_focus_offset(xcontext&, selection_ref self) { return linear(self->caret); }
int sel_range_count(xcontext& c, selection_ref self) { return self->range_count(c.get_view()); }

// The kind is obtained through update_kind at each call, with the current view. A kind outside the
// four named cases gives the empty text.
tool::string sel_type(xcontext& c, selection_ref self) {
  switch (self->update_kind(c.get_view())) {
    case html::SELECTION_CARET: return tool::string("Caret");
    case html::SELECTION_TEXT: return tool::string("Range");
    case html::SELECTION_ELEMENT: return tool::string("Element");
    case html::SELECTION_CELLS: return tool::string("TableCells");
    default: return tool::string();
  }
}

html::element* sel_table_cell(xcontext&, selection_ref self) { return selection_table_cell(self.s); }

// The array is [first column, first row, last column, last row], the last ones included: columns 1
// to 2 and rows 0 to 3 give [1, 0, 2, 3]. Outside a table, or with neither end valid, the answer
// is null.
JSValue sel_cell_range(xcontext& c, selection_ref self) {
  if (!(self->caret.valid() || self->anchor.valid()) || !self->table) return JS_NULL;
  const int v[4] = {self->columns.first, self->rows.first, self->columns.second, self->rows.second};
  JSValue a = JS_NewArray(c);
  for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(c, a, i, JS_NewInt32(c, v[i]));
  return a;
}

// A position from a script's node and offset, pulled into the node's
// items when it is valid.
html::bookmark clamped(html::node* n, int offset) {
  html::bookmark b(n, offset, false);
  // An invalid position skips the clamping and goes back to the caller as it is.
  if (b.valid()) n->clamp_position(b);
  return b;
}

// Both ends get the same position, which makes the selection a caret. An omitted offset counts as
// 0.
bool sel_collapse(xcontext& c, selection_ref self, html::node* n, optional_int offset) {
  const html::bookmark p = clamped(n, offset.is_defined() ? offset.val() : 0);
  self->select(c.get_view(), p, p);
  return true;
}

// Ends are chosen by document order, not by which one the user moved. With the anchor at 2 and the
// caret at 5 of one text, the end is the caret and the start the anchor; with the anchor at 5 and
// the caret at 2 it is the other way round. Without a valid anchor both directions keep the caret,
// and without a valid caret nothing changes and the answer is false.
bool collapse_to(xcontext& c, selection_ref self, bool to_end) {
  if (!self->caret.valid()) return false;
  const bool anchor_first = self->anchor.valid() && self->anchor < self->caret;
  html::bookmark target;
  if (to_end)
    target = self->anchor.valid() && !anchor_first ? self->anchor : self->caret;
  else
    target = anchor_first ? self->anchor : self->caret;
  self->set_caret(c.get_view(), target, false);
  return true;
}

bool sel_collapse_end(xcontext& c, selection_ref self) { return collapse_to(c, self, true); }
bool sel_collapse_start(xcontext& c, selection_ref self) { return collapse_to(c, self, false); }

// Tests the first and the last position inside the node against the selection: `partly` is
// satisfied by either of them, the full test needs both.
bool sel_contains(xcontext& c, selection_ref self, html::node* n, bool partly) {
  if (!n) return false;
  const bool a = self->contains(c.get_view(), content_start(n));
  const bool b = self->contains(c.get_view(), content_end(n));
  return partly ? (a || b) : (a && b);
}

// Two default bookmarks replace the caret and the anchor, so the selection is left without ends.
bool sel_empty(xcontext& c, selection_ref self) {
  self->select(c.get_view(), html::bookmark(), html::bookmark());
  return true;
}

// select takes the caret first and the anchor second. Passing the present anchor back keeps that
// end in place while the caret moves to the new position.
bool sel_extend(xcontext& c, selection_ref self, html::node* n, int offset) {
  if (!n) return false;
  self->select(c.get_view(), html::bookmark(n, offset, false), self->anchor);
  return true;
}

// The ends are assigned into a new range at each call, so the Range is a snapshot: later changes
// of the selection do not move it, and changing it does not move the selection. The index goes to
// range_at without a check here.
JSValue sel_range_at(xcontext& c, selection_ref self, int index) {
  const std::pair<html::bookmark, html::bookmark> ends = self->range_at(c.get_view(), index);
  tool::handle<range> r = new range();
  r->start = ends.first;
  r->end = ends.second;
  return range_to_js(c, r);
}

// The caret goes to the end of the content and the anchor to its start, as if the node had been
// selected forwards. A null node changes nothing and answers false.
bool select_contents(xcontext& c, selection_ref self, html::node* n) {
  if (!n) return false;
  self->select(c.get_view(), content_end(n), content_start(n));
  return true;
}

bool sel_select_element(xcontext& c, selection_ref self, html::element* e) { return select_contents(c, self, e); }
bool sel_select_node(xcontext& c, selection_ref self, html::node* n) { return select_contents(c, self, n); }

// Scripts name the anchor first and the focus second, whereas select wants the caret first, hence
// the swapped order. Nothing sorts the two, so a backward selection stays backward.
bool sel_set_base_and_extent(xcontext& c, selection_ref self, html::node* a, int ao, html::node* f, int fo) {
  self->select(c.get_view(), clamped(f, fo), clamped(a, ao));
  return true;
}

// The selection's own search: only the editors search (a selectable area
// finds nothing).
// Only the editors search their selection; every other context finds
// nothing.
html::element* sel_find(xcontext& c, selection_ref self, tool::ustring selector) {
  return self->find_matching(c.get_view(), selector.chars());
}

// The array holds strong handles, so the matches stay alive until they have been turned into
// script values.
JSValue sel_find_all(xcontext& c, selection_ref self, tool::ustring selector) {
  tool::array<tool::handle<html::element>> found;
  self->collect_matching(c.get_view(), selector.chars(), found);
  return to_js(c.context, found);
}

tool::ustring sel_text(xcontext& c, selection_ref self) {
  if (!self->anchor.valid() || !self->caret.valid()) return tool::ustring();
  return self->selected_text(c.get_view());
}

// Despite their names, isInTableCell gives the cell element and isTableCellRange the array of four
// indexes, or null; scripts can still test them as conditions. selectNodeContent and
// selectAllChildren are one function under two names.
const JSCFunctionListEntry selection_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Selection", JS_PROP_CONFIGURABLE),
    DVJS_GETTER_OF("isCollapsed", sel_collapsed),
    DVJS_GETTER_OF("commonAncestorContainer", sel_common),
    DVJS_GETTER_OF("anchorNode", sel_anchor_node),
    DVJS_GETTER_OF("anchorOffset", sel_anchor_offset),
    DVJS_GETTER_OF("focusNode", sel_focus_node),
    DVJS_GETTER_OF("focusOffset", sel_focus_offset),
    DVJS_GETTER_OF("rangeCount", sel_range_count),
    DVJS_GETTER_OF("type", sel_type),
    DVJS_GETTER_OF("isInTableCell", sel_table_cell),
    DVJS_GETTER_OF("isTableCellRange", sel_cell_range),
    DVJS_METHOD("collapse", 2, sel_collapse),
    DVJS_METHOD("collapseToEnd", 0, sel_collapse_end),
    DVJS_METHOD("collapseToStart", 0, sel_collapse_start),
    DVJS_METHOD("containsNode", 2, sel_contains),
    DVJS_METHOD("empty", 0, sel_empty),
    DVJS_METHOD("extend", 2, sel_extend),
    DVJS_METHOD("getRangeAt", 1, sel_range_at),
    DVJS_METHOD("selectElement", 1, sel_select_element),
    DVJS_METHOD("selectNodeContent", 1, sel_select_node),
    DVJS_METHOD("selectAllChildren", 1, sel_select_node),
    DVJS_METHOD("setBaseAndExtent", 4, sel_set_base_and_extent),
    DVJS_METHOD("$", 1, sel_find),
    DVJS_METHOD("$$", 1, sel_find_all),
    DVJS_METHOD("toString", 0, sel_text),
};

// Selection objects are made by the engine alone.
JSValue selection_construct(JSContext*, JSValueConst, int, JSValueConst*) { return JS_EXCEPTION; }

const JSClassDef selection_def = {"Selection", resource_finalizer, nullptr, nullptr, nullptr};

}  // namespace

// The Element constructor must already be on the global object; without it the function returns
// before registering anything. The class is also defined as a property of Element, with a
// duplicated value because JS_DefinePropertyValueStr consumes the reference it is given.
void init_selection(JSContext* ctx) {
  hvalue global(JS_GetGlobalObject(ctx));
  hvalue element_ctor(JS_GetPropertyStr(ctx, global.value(), "Element"));
  if (!TOOL_ASSERT(element_ctor.is_defined() && "element_class")) return;
  class_spec spec{&class_ids::selection, &selection_def, selection_funcs, int(std::size(selection_funcs))};
  spec.ctor = &selection_construct;
  hvalue ctor(register_class(ctx, spec));
  if (ctor.is_defined())
    JS_DefinePropertyValueStr(ctx, element_ctor.value(), "Selection", JS_DupValue(ctx, ctor.value()),
                              JS_PROP_CONFIGURABLE);
}

}  // namespace dvjs
