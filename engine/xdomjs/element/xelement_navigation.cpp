// Element members that walk the tree and find elements by selector, class,
// name, tag and id.
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/xdomjs/document/xnode_list.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_list.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

using element_list = tool::array<tool::handle<html::element>>;

// The diagnostics of a query go to the view the script runs in.
struct query_scope {
  explicit query_scope(xcontext& c) : v(c.get_view()), guard(v) {}
  html::view* v;
  html::current_view_guard guard;
};

element_list find_all(xcontext& c, html::element* e, const tool::ustring& selector) {
  query_scope scope(c);
  element_list out;
  html::find_all(scope.v, out, e, selector.chars(), false);
  return out;
}

// The pieces of a space-separated list, empty ones kept (a space at the
// very end adds none), each wrapped in `before` and `after`.
tool::ustring joined_pieces(const tool::ustring& text, const char16_t* before, const char16_t* after) {
  tool::ustring r;
  tool::slice<char16_t> s = text.chars();
  while (s.length) {
    int i = 0;
    while (i < int(s.length) && s[i] != u' ') ++i;
    r += tool::make_slice(before);
    r += tool::slice<char16_t>(s.start, uint32_t(i));
    r += tool::make_slice(after);
    if (i == int(s.length)) break;
    s.prune(uint32_t(i + 1), 0);
  }
  return r;
}

// The element or its nearest ancestor below the document that matches; a
// selector that does not compile finds nothing and writes a line.
html::element* closest_of(xcontext& c, html::element* e, const tool::ustring& selector, int depth) {
  html::document* d = e->get_document();
  if (!d) return nullptr;
  const html::selector_list list(selector.chars());
  if (list.is_empty()) {
    tool::debug_printf("wrong selector:%S\n", selector.c_str());
    return nullptr;
  }
  return html::find_closest(c.get_view(), d, e, list, depth);
}

html::element* content_of(xcontext& c, html::element* e) { return html::content_element(e, c.get_view()); }

}  // namespace

int element_index(xcontext&, element_ref self) { return self->element_index(); }

JSValue element_window(xcontext& c, element_ref self) {
  html::view* v = self->get_view();
  return v ? view_to_js(c, v) : JS_NULL;
}

html::element* element_first_child(xcontext& c, element_ref self) {
  html::element* ce = content_of(c, self);
  return ce ? ce->first_element_child() : nullptr;
}

html::element* element_last_child(xcontext& c, element_ref self) {
  html::element* ce = content_of(c, self);
  return ce ? ce->last_element_child() : nullptr;
}

html::element* element_next_sibling(xcontext&, element_ref self) { return self->next_element_sibling(); }
html::element* element_prev_sibling(xcontext&, element_ref self) { return self->prev_element_sibling(); }

int element_child_count(xcontext& c, element_ref self) {
  html::element* ce = content_of(c, self);
  return ce ? ce->element_count() : 0;
}

html::element* element_child_element(xcontext& c, element_ref self, int n) {
  html::element* ce = content_of(c, self);
  if (!ce || n < 0 || n >= ce->children.size()) return nullptr;
  return ce->child_element(n);
}

JSValue element_children(xcontext& c, element_ref self) {
  html::element* ce = content_of(c, self);
  return ce ? element_list_object(c, ce) : JS_NULL;
}

JSValue element_child_nodes(xcontext& c, element_ref self) {
  html::element* ce = content_of(c, self);
  return ce ? node_list_object(c, ce) : JS_NULL;
}

JSValue element_options(xcontext& c, element_ref self) {
  self->ensure_style_for(c.get_view(), nullptr);
  html::element* holder = self->behaviors ? self->behaviors->get_items_container(self) : nullptr;
  return holder ? element_list_object(c, holder) : JS_NULL;
}

html::element* element_query_selector(xcontext& c, element_ref self, tool::ustring selector) {
  if (!selector.length()) return nullptr;
  // A leading "<" is the script's to write: the context moves the scope.
  query_scope scope(c);
  html::selector_context sel(self, selector.chars(), false, false);
  return sel.first_match(scope.v, self);
}

JSValue element_query_selector_all(xcontext& c, element_ref self, tool::ustring selector) {
  tool::array<html::element*> found;
  {
    query_scope scope(c);
    html::find_all(scope.v, found, self, selector.chars(), false);
  }
  // Objects the elements keep go into the array as they are: nothing runs
  // between the search and the array, so the tree still holds every
  // element. They are taken in one pass, each element asked once. An
  // element without one has it made, which may run style code; then the
  // objects taken are given back and every element is held while the
  // objects are made.
  // The elements and their objects are asked from memory some places
  // ahead: a large result's elements left the cache during the search.
  JSContext* ctx = c.context;
  // the objects of the caller's own party (xparty.h); any other is made
  const html::origin_id who = party_of(ctx);
  tool::array<JSValue> objects;
  objects.reserve(found.size());
  const int count = found.size();
  for (int i = 0; i < count; ++i) {
    if (i + 16 < count) {
      // the element's first line (its class's table) and the one that holds
      // the object, often the next
      __builtin_prefetch(found[i + 16]);
      __builtin_prefetch(&found[i + 16]->script_object);
    }
    if (i + 8 < count) {
      const JSValue ahead = JSValue(found[i + 8]->script_object.word());
      if (JS_VALUE_HAS_REF_COUNT(ahead)) __builtin_prefetch(JS_VALUE_GET_PTR(ahead));
    }
    html::element* e = found[i];
    if (keeps_element_object(e) && e->script_party == who) {
      objects.push(JS_DupValue(ctx, JSValue(e->script_object.word())));
      continue;
    }
    for (JSValue o : objects) JS_FreeValue(ctx, o);
    element_list held;
    held.reserve(found.size());
    for (html::element* f : found) held.push(f);
    return to_js(ctx, held);
  }
  return JS_NewArrayFrom(ctx, uint32_t(objects.size()), objects.head());
}

html::element* element_closest(xcontext& c, element_ref self, tool::ustring selector) {
  return closest_of(c, self, selector, 0);
}

bool element_matches(xcontext& c, element_ref self, tool::ustring selector) {
  return closest_of(c, self, selector, 1) != nullptr;
}

html::element* element_closest_owner(xcontext& c, element_ref self, tool::ustring selector) {
  const html::selector_list list(selector.chars());
  return html::find_closest_layout(c.get_view(), self->get_document(), self, list, 0);
}

element_list element_by_class_name(xcontext& c, element_ref self, tool::ustring names) {
  return find_all(c, self, joined_pieces(names, u".", u""));
}

element_list element_by_name(xcontext& c, element_ref self, tool::ustring names) {
  return find_all(c, self, joined_pieces(names, u"[name='", u"']"));
}

element_list element_by_tag_name(xcontext& c, element_ref self, tool::ustring tag) { return find_all(c, self, tag); }

html::element* element_get_owner(xcontext& c, element_ref self) {
  html::element* e = self;
  if (e->state.is_popup())
    if (html::view* v = c.get_view())
      if (html::element* o = v->popup_owner_of(e)) return o;
  return e->layout_parent();
}

void element_set_owner(xcontext&, element_ref self, html::element* owner) {
  html::element* e = self;
  if (!owner) throw om::type_error("failure to set owner");
  if (owner == e || owner->is_descendant_of(e, false) || e->is_descendant_of(owner, false))
    throw om::type_error("is already owned");
  if (!owner->parent_element()) throw om::type_error("failure to set owner");
  e->set_owner(owner);
}

// The first selection on the way up (html::element::get_selection) that is
// kept by an element the script may act on: the walk ends where the tree
// goes on into another party's document (xparty.h).
JSValue element_selection(xcontext& c, element_ref self) {
  for (html::element* e = self; e && may_act_on_node(c, e); e = e->parent_element())
    for (html::ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
      if (html::selection_ctx* s = b->get_selection_ctx(e)) return wrap_resource(c, class_ids::selection, s);
  return wrap_resource(c, class_ids::selection, nullptr);
}

html::element* fragment_get_element_by_id(xcontext&, element_ref self, tool::ustring id) {
  return self->find_by_id(id.chars(), false, true);
}

}  // namespace dvjs
