// Element members that fill an element from script values (markup, nodes,
// virtual nodes, arrays of them), patch it, update its component, and the
// static `Element.create`. They are defined by the reactor's registration,
// which runs after the element classes exist.
#include <iterator>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/reactor/xreactor_walk.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xdomjs/xparty.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

tool::handle<html::element> build_vnode(xcontext& c, const hvalue& node, html::element* context, bool prepend) {
  vnode_builder b(c, node, context);
  return b.render(prepend);
}

tool::array<tool::handle<html::node>> content_items(xcontext& c, JSValueConst arr, html::element* context) {
  tool::array<tool::handle<html::node>> out;
  each_element(c, arr, [&](uint32_t, const hvalue& item) {
    if (is_vnode(c, item)) {
      if (tool::handle<html::element> made = build_vnode(c, item, context, false)) out.push(made.ptr());
    } else if (html::node* n = node_to_move(c, item)) {
      out.push(n);
    }
  });
  return out;
}

namespace {

void take_out(html::element* parent, tool::slice<tool::handle<html::node>> nodes, html::view* v) {
  for (const tool::handle<html::node>& n : nodes)
    if (parent->is_descendant_of(n, true)) throw om::type_error("node is the element or one of its ancestors");
  for (const tool::handle<html::node>& n : nodes) html::take_out_for_move(n, v);
}

bool element_content(xcontext& c, element_ref self, hvalue value) {
  return passing_script_errors([&] {
    html::element* ce = editable_content(c, self);
    html::view* v = c.get_view();
    const JSValueConst val = value.value();
    if (JS_IsString(val)) {
      element_set_inner_html(c, self, from_js<tool::string>(c, val));
      return true;
    }
    taken_out out(c);
    if (is_vnode(c, val)) {
      html::view_stack_guard batch(v, self);
      out.note_children(ce);
      html::clear_children(ce, v);
      if (tool::handle<html::element> made = build_vnode(c, value, self, false)) ce->append_child(made, v);
      return true;
    }
    if (JS_IsArray(c, val) > 0) {
      html::view_stack_guard batch(v, self);
      out.note_children(ce);
      html::clear_children(ce, v);
      tool::array<tool::handle<html::node>> nodes = content_items(c, val, ce);
      take_out(ce, nodes, v);
      ce->append_children(nodes, v);
      return true;
    }
    if (html::node* n = node_to_move(c, val)) {
      const tool::handle<html::node> keep(n);
      if (ce->is_descendant_of(n, true)) throw om::type_error("node is the element or one of its ancestors");
      out.note_children(ce);
      html::clear_children(ce, v);
      ce->append_child(n, v);
      return true;
    }
    element_set_inner_text(c, self, from_js<tool::ustring>(c, val));
    return true;
  });
}

bool element_prepend(xcontext& c, element_ref self, hvalue value) {
  return passing_script_errors([&] {
    html::element* ce = editable_content(c, self);
    html::view* v = c.get_view();
    const JSValueConst val = value.value();
    if (is_vnode(c, val)) {
      html::view_stack_guard batch(v, ce);
      if (tool::handle<html::element> made = build_vnode(c, value, self, true)) ce->insert_child(0, made, v);
      return true;
    }
    if (JS_IsArray(c, val) > 0) {
      html::view_stack_guard batch(v, ce);
      tool::array<tool::handle<html::node>> nodes = content_items(c, val, ce);
      take_out(ce, nodes, v);
      ce->insert_children(0, nodes, v);
      return true;
    }
    if (html::node* n = node_to_move(c, val)) {
      const tool::handle<html::node> keep(n);
      if (ce->is_descendant_of(n, true)) throw om::type_error("node is the element or one of its ancestors");
      // Put before the first child, found without closing the list's holes.
      if (ce->children.size() && ce->children.first().ptr() != n)
        ce->insert_child_beside(ce->children.first(), false, n, v);
      else
        ce->insert_child(0, n, v);
      return true;
    }
    element_insert_adjacent_html(c, self, script_text(tool::make_slice("afterbegin")), script_text(c, val));
    return true;
  });
}

JSValue element_patch(xcontext& c, element_ref self, hvalue value, optional_bool children_only) {
  return passing_script_errors([&] {
    const tool::handle<html::element> e = patch_element(c, self, value, children_only);
    return e ? element_object(c, e) : JS_NULL;
  });
}

JSValue element_component_update(xcontext& c, element_ref self, hvalue props) {
  return passing_script_errors([&] { return element_object(c, component_update(c, self, props)); });
}

JSValue element_create(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);

JSValue create_in(xcontext& c, JSValueConst what) {
  tool::handle<html::element> made;
  if (is_vnode(c, what)) {
    made = build_vnode(c, hvalue(c, what), c.get_document(), false);
  } else if (JS_IsString(what)) {
    made = new html::element(html::tag::symbol_of(from_js<tool::string>(c, what), true));
  }
  if (!made) return JS_NULL;
  c.hold_detached(made.ptr());
  return element_object(c, made);
}

JSValue element_create(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    const JSValueConst what = argc > 0 ? argv[0] : JS_UNDEFINED;
    if (argc > 1 && is_document_object(ctx, argv[1])) {
      html::document* d = from_js<html::document*>(ctx, argv[1]);
      if (!d) throw om::type_error("Document was deleted");
      JSContext* other = document_context(d);
      if (!other) return JS_NULL;
      // The value moves to the document's context as it is (both share the
      // runtime) when that context acts for the caller's party; for another
      // party's document the caller's own context makes the elements, so
      // that nothing of its realm becomes the other's (xparty.h).
      if (party_of(other) != party_of(ctx)) return passing_script_errors([&] { return create_in(c, what); });
      xcontext oc(other);
      return passing_script_errors([&] { return create_in(oc, what); });
    }
    return passing_script_errors([&] { return create_in(c, what); });
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

const JSCFunctionListEntry reactor_members[] = {
    DVJS_METHOD("content", 1, element_content),
    DVJS_METHOD("prepend", 1, element_prepend),
    DVJS_METHOD("patch", 2, element_patch),
    DVJS_METHOD("componentUpdate", 1, element_component_update),
};

const JSCFunctionListEntry element_statics[] = {
    JS_CFUNC_DEF("create", 2, element_create),
};

}  // namespace

void register_element_motion_members(JSContext* ctx, JSValueConst proto);

void register_reactor_element_members(JSContext* ctx) {
  if (!class_ids::element) return;
  hvalue proto(JS_GetClassProto(ctx, class_ids::element));
  if (!JS_IsObject(proto)) return;  // a context without elements
  JS_SetPropertyFunctionList(ctx, proto, reactor_members, int(std::size(reactor_members)));
  register_element_motion_members(ctx, proto);
  hvalue ctor(JS_GetPropertyStr(ctx, proto, "constructor"));
  if (JS_IsFunction(ctx, ctor)) JS_SetPropertyFunctionList(ctx, ctor, element_statics, int(std::size(element_statics)));
}

}  // namespace dvjs
