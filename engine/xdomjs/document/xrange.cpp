// The Range class: boundaries, the nodes a range touches, and the
// character marks between its ends.
#include "engine/xdomjs/document/xrange.h"

#include <iterator>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_marks.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

// Gives scripts a range held as two bookmarks, each a node, a position and a before-or-after side.
// Setters replace one or both bookmarks, and the getters turn them back into nodes and offsets.
// The mark members hand the two ends to the text-mark functions, which need a view for changes,
// while the node listing compares the ends with the content bounds of each candidate. Members
// differ in how they treat a foreign receiver: some raise an error, the mark and listing members
// answer an empty or false result. init_range must run before a range object can be made or
// recognized.
JSClassID range_class = 0;

// A receiver that may carry no range.
struct range_ptr {
  range* r = nullptr;
};
// A receiver that must carry one.
struct range_ref {
  range* r = nullptr;
  range* operator->() const { return r; }
};

}  // namespace

// Does not throw: the member sees a null range and decides its own empty answer.
template <> range_ptr from_js<range_ptr>(JSContext*, JSValueConst v) { return range_ptr{range_of(v)}; }
template <> range_ref from_js<range_ref>(JSContext*, JSValueConst v) {
  if (range* r = range_of(v)) return range_ref{r};
  throw om::type_error("Range expected");
}

// Null also for an object whose range is not attached yet, as during construction. The cast goes
// through tool::resource because range_construct stores that type.
range* range_of(JSValueConst v) {
  if (!range_class || !JS_IsObject(v)) return nullptr;
  return static_cast<range*>(static_cast<tool::resource*>(JS_GetOpaque(v, range_class)));
}

JSValue range_to_js(JSContext* ctx, const tool::handle<range>& r) { return wrap_resource(ctx, range_class, r.ptr()); }

namespace {

// The unit that offsets count in: characters for a text or comment, child nodes for anything else.
int item_count(const html::node* n) {
  if (n->is_text() || n->is_comment()) return static_cast<const html::text*>(n)->length();
  tool::slice<tool::handle<html::node>> kids;
  n->get_children(kids);
  return int(kids.length);
}

}  // namespace

html::bookmark content_start(html::node* n) { return html::bookmark(n, 0, false); }

// The end is the after side of the last item, not an index one past it: a text "abc" ends at
// position 2, after.
html::bookmark content_end(html::node* n) {
  const int count = item_count(n);
  // An empty text or comment has no item to stand after, so its end equals its start. An empty
  // element instead ends at position 0, after.
  if (count == 0 && (n->is_text() || n->is_comment())) return html::bookmark(n, 0, false);
  return html::bookmark(n, count ? count - 1 : 0, true);
}

namespace {

// The offset scripts see: the caret form of a valid position (below 0 the
// start, at or past the last item after the last one), else the stored one.
int reported_offset(const html::bookmark& b) {
  if (!b.pos.is_defined()) return 0;
  int at = b.pos.val();
  // b.node is dereferenced only below this test; an invalid bookmark answers its stored number.
  if (!b.valid()) return at;
  const bool text = b.node->is_text() || b.node->is_comment();
  const int count = item_count(b.node);
  if (at < 0 || (text && count == 0)) return 0;
  if (at >= count) return count - 1;
  return at;
}

tool::handle<html::node> node_at(const html::bookmark& b) { return b.node; }

// The array is built anew at each read, so a script that writes into it does not move the range.
JSValue boundary(xcontext& c, const html::bookmark& b) {
  JSValue a = JS_NewArray(c);
  if (JS_IsException(a)) return a;
  JS_SetPropertyUint32(c, a, 0, node_object(c, b.node.ptr()));
  JS_SetPropertyUint32(c, a, 1, JS_NewInt32(c, reported_offset(b)));
  return a;
}

bool range_collapsed(xcontext&, range_ref self) { return self->start == self->end; }

html::element* range_common(xcontext&, range_ref self) {
  if (!self->start.node || !self->end.node) return nullptr;
  return html::common_parent_element(self->start.node, self->end.node);
}

tool::handle<html::node> range_start_container(xcontext&, range_ref self) { return node_at(self->start); }
tool::handle<html::node> range_end_container(xcontext&, range_ref self) { return node_at(self->end); }
int range_start_offset(xcontext&, range_ref self) { return reported_offset(self->start); }
int range_end_offset(xcontext&, range_ref self) { return reported_offset(self->end); }
JSValue range_start(xcontext& c, range_ref self) { return boundary(c, self->start); }
JSValue range_end(xcontext& c, range_ref self) { return boundary(c, self->end); }

// Stores the node and offset as given, with no bounds check, and leaves the other end alone even
// if the two are now out of order.
bool range_set_start(xcontext&, range_ref self, html::node* n, int at) {
  self->start = html::bookmark(n, at, false);
  return true;
}

bool range_set_end(xcontext&, range_ref self, html::node* n, int at) {
  self->end = html::bookmark(n, at, false);
  return true;
}

// Without a node the boundary stays as it was and the script gets false.
bool set_at(html::bookmark& b, html::node* n, bool after) {
  if (!n) return false;
  b = n->this_position(after);
  return true;
}

bool range_set_start_before(xcontext&, range_ref self, html::node* n) { return set_at(self->start, n, false); }
bool range_set_start_after(xcontext&, range_ref self, html::node* n) { return set_at(self->start, n, true); }
bool range_set_end_before(xcontext&, range_ref self, html::node* n) { return set_at(self->end, n, false); }
bool range_set_end_after(xcontext&, range_ref self, html::node* n) { return set_at(self->end, n, true); }

// The ends lie around the node itself, whereas range_select_contents puts them inside it.
bool range_select_node(xcontext&, range_ref self, html::node* n) {
  if (!n) return false;
  self->start = n->this_position(false);
  self->end = n->this_position(true);
  return true;
}

bool range_select_contents(xcontext&, range_ref self, html::node* n) {
  if (!n) return false;
  self->start = content_start(n);
  self->end = content_end(n);
  return true;
}

// True collapses onto the end, anything else onto the start.
bool range_collapse(xcontext&, range_ref self, bool to_end) {
  if (to_end)
    self->start = self->end;
  else
    self->end = self->start;
  return true;
}

// The bookmarks are copied, so moving one range afterwards leaves the other where it is.
JSValue range_clone(xcontext& c, range_ref self) {
  tool::handle<range> r = new range();
  r->start = self->start;
  r->end = self->end;
  return range_to_js(c, r);
}

// A string names one mark; an array names its elements.
bool names_of(xcontext& c, const hvalue& v, tool::array<tool::string>& out, bool array_required) {
  if (JS_IsString(v.value())) {
    out.push(from_js<tool::string>(c, v.value()));
    return true;
  }
  // With array_required a wrong value throws; without it the list stays empty and the caller goes
  // on with no names.
  if (!JS_IsArray(c, v.value())) {
    if (array_required) throw om::type_error("Array expected");
    return false;
  }
  hvalue length(JS_GetPropertyStr(c, v.value(), "length"));
  // The length is read once, before the items, so a getter that changes the array during the loop
  // does not change the number of rounds.
  const int n = from_js<int>(c, length.value());
  for (int i = 0; i < n; ++i) {
    hvalue item(JS_GetPropertyUint32(c, v.value(), uint32_t(i)));
    out.push(from_js<tool::string>(c, item.value()));
  }
  return true;
}

bool range_apply_mark(xcontext& c, range_ptr self, hvalue names) {
  html::view* v = c.get_view();
  // Comes before the names are read: without a view or a range even a malformed argument answers
  // false and raises nothing.
  if (!v || !self.r) return false;
  tool::array<tool::string> list;
  // All names are converted before the text is touched, so an item that fails to convert leaves no
  // marks half applied.
  names_of(c, names, list, true);
  return html::add_text_marks(v, self.r->start, self.r->end, list, false) > 0;
}

bool range_clear_mark(xcontext& c, range_ptr self, hvalue names) {
  html::view* v = c.get_view();
  if (!v || !self.r) return false;
  tool::array<tool::string> list;
  // Unlike range_apply_mark, accepts a value that is neither string nor array and passes an empty
  // list on.
  names_of(c, names, list, false);
  return html::remove_text_marks(v, self.r->start, self.r->end, list) > 0;
}

tool::array<tool::string> range_marks(xcontext&, range_ptr self) {
  if (!self.r) return tool::array<tool::string>();
  return html::span_class_names(html::text_marks_in_range(self.r->start, self.r->end));
}

// Widens the range over the run of characters of start's text that carry
// the mark and answers the run's text; nothing changes when start's
// character does not carry it.
tool::ustring range_set_to_mark(xcontext&, range_ptr self, tool::string name) {
  if (!self.r) return tool::ustring();
  const html::bookmark& s = self.r->start;
  if (!s.valid() || !s.node->is_text() || !s.pos.is_defined()) return tool::ustring();
  // The node and position are copied out first, because `s` refers to the range's own start, which
  // is overwritten below.
  html::text* t = static_cast<html::text*>(s.node.ptr());
  const int at = s.pos.val();
  // The bounds are tested before the character is looked up, so a stale offset past the text's end
  // changes nothing.
  if (at < 0 || at >= t->length() || !t->char_has_mark(at, name.chars())) return tool::ustring();
  // Both ends grow from the start character and stay within this one text node. In "abcdef" with
  // the mark on positions 2 to 4 and the start at 3, `from` becomes 2 and `to` 4.
  int from = at, to = at;
  while (from > 0 && t->char_has_mark(from - 1, name.chars())) --from;
  while (to + 1 < t->length() && t->char_has_mark(to + 1, name.chars())) ++to;
  self.r->start = html::bookmark(t, from, false);
  // `to` is the last marked character, so the end stands after it. The slice below takes an
  // exclusive end, hence to + 1: (2, 5) gives "cde".
  self.r->end = html::bookmark(t, to, true);
  return tool::ustring(tool::slice<char16_t>(t->chars)(from, to + 1));
}

// Every descendant of the ends' common ancestor, in document order, whose
// content does not end before the start nor start after the end.
tool::array<tool::handle<html::node>> range_nodes(xcontext&, range_ptr self) {
  tool::array<tool::handle<html::node>> out;
  if (!self.r || !self.r->start.node || !self.r->end.node) return out;
  // For two ends in one text this is an element above it, so the text itself can be listed; the
  // root is not.
  html::element* root = html::common_parent_element(self.r->start.node, self.r->end.node);
  if (!root) return out;
  const html::bookmark start = self.r->start, end = self.r->end;
  tool::array<html::node*> pending;
  // Children are pushed last to first so that the first one is popped first, which gives document
  // order. The explicit stack also keeps deep trees from deepening the call stack.
  for (int i = root->children.size() - 1; i >= 0; --i) pending.push(root->children[i]);
  while (pending.size()) {
    html::node* n = pending.pop();
    // Written as two negated "<" tests so that content that merely touches an end still counts.
    if (!(content_end(n) < start) && !(end < content_start(n))) out.push(n);
    // Children are queued even if their parent was left out, and each is tested on its own.
    if (n->is_element()) {
      const html::element* e = static_cast<const html::element*>(n);
      for (int i = e->children.size() - 1; i >= 0; --i) pending.push(e->children[i]);
    }
  }
  return out;
}

// A boundary from an array: [node, offset], missing items no node and 0.
html::bookmark boundary_of(JSContext* ctx, JSValueConst a) {
  hvalue n(JS_GetPropertyUint32(ctx, a, 0));
  hvalue at(JS_GetPropertyUint32(ctx, a, 1));
  // An absent item reads as undefined and becomes 0; a present one that is no integer throws,
  // which range_construct turns into a script error.
  const int pos = at.is_defined() ? from_js<int>(ctx, at.value()) : 0;
  return html::bookmark(from_js<html::node*>(ctx, n.value()), pos, false);
}

JSValue range_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // Made from new_target, so a script subclass gets its own prototype.
  JSValue obj = construct_object(ctx, new_target, range_class);
  if (JS_IsException(obj)) return obj;
  try {
    tool::handle<range> r = new range();
    xcontext c(ctx);
    html::node* d = c.get_document();
    // Each end is chosen on its own: new Range([n, 2]) starts at n, 2 and ends at the end of the
    // document's content.
    if (argc > 0 && JS_IsArray(ctx, argv[0]))
      r->start = boundary_of(ctx, argv[0]);
    else if (d)
      r->start = content_start(d);
    if (argc > 1 && JS_IsArray(ctx, argv[1]))
      r->end = boundary_of(ctx, argv[1]);
    else if (d)
      r->end = content_end(d);
    // This reference belongs to the script object. The handle `r` drops its own on return, and
    // without the extra one the range would be destroyed there.
    r->add_ref();
    JS_SetOpaque(obj, static_cast<tool::resource*>(r.ptr()));
    return obj;
  } catch (om::error& e) {
    // The range is attached as the last step that matters, so the object dropped here carries
    // none, and the handle has already freed the range.
    JS_FreeValue(ctx, obj);
    return e.raise(ctx);
  }
}

const JSCFunctionListEntry range_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Range", JS_PROP_CONFIGURABLE),
    DVJS_GETTER_OF("collapsed", range_collapsed),
    DVJS_GETTER_OF("commonAncestorContainer", range_common),
    DVJS_GETTER_OF("endContainer", range_end_container),
    DVJS_GETTER_OF("startContainer", range_start_container),
    DVJS_GETTER_OF("endOffset", range_end_offset),
    DVJS_GETTER_OF("startOffset", range_start_offset),
    DVJS_GETTER_OF("start", range_start),
    DVJS_GETTER_OF("end", range_end),
    DVJS_METHOD("setStart", 2, range_set_start),
    DVJS_METHOD("setEnd", 2, range_set_end),
    DVJS_METHOD("setStartBefore", 1, range_set_start_before),
    DVJS_METHOD("setStartAfter", 1, range_set_start_after),
    DVJS_METHOD("setEndBefore", 1, range_set_end_before),
    DVJS_METHOD("setEndAfter", 1, range_set_end_after),
    DVJS_METHOD("selectNode", 1, range_select_node),
    DVJS_METHOD("selectNodeContents", 1, range_select_contents),
    DVJS_METHOD("collapse", 1, range_collapse),
    DVJS_METHOD("cloneRange", 0, range_clone),
    DVJS_METHOD("applyMark", 1, range_apply_mark),
    DVJS_METHOD("highlight", 1, range_apply_mark),
    DVJS_METHOD("clearMark", 1, range_clear_mark),
    DVJS_METHOD("clearHighlight", 1, range_clear_mark),
    DVJS_METHOD("marks", 0, range_marks),
    DVJS_METHOD("setToMark", 1, range_set_to_mark),
    DVJS_METHOD("nodes", 0, range_nodes),
};

const JSClassDef range_def = {"Range", resource_finalizer, nullptr, nullptr, nullptr};

}  // namespace

void init_range(JSContext* ctx) {
  class_spec spec{&range_class, &range_def, range_funcs, int(std::size(range_funcs))};
  spec.ctor = &range_construct;
  // This kind makes the engine refuse a call without `new`.
  spec.ctor_kind = JS_CFUNC_constructor;
  JS_FreeValue(ctx, register_class(ctx, spec));
}

}  // namespace dvjs
