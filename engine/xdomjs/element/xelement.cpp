// The element classes: registration, property tables, element objects and
// the element conversion.
#include "engine/xdomjs/element/xelement.h"

#include <iterator>
#include <mutex>

#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/document/xnode_iterator.h"
#include "engine/xdomjs/element/xattributeslist.h"
#include "engine/xdomjs/element/xclasslist.h"
#include "engine/xdomjs/element/xelement_geometry.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xparty.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// The exotic hooks of Element objects (xelement_hooks.cpp).
extern const JSClassExoticMethods element_exotic;

namespace {

const JSCFunctionListEntry element_funcs[] = {
    DVJS_GET("[Symbol.toStringTag]", element_string_tag),
    DVJS_GET_SET("className", element_get_class_name, element_set_class_name),
    DVJS_METHOD("getBoundingClientRect", 0, element_bounding_rect),
    DVJS_GET("offsetHeight", element_offset_height),
    DVJS_GET("offsetLeft", element_offset_left),
    DVJS_GET("offsetTop", element_offset_top),
    DVJS_GET("offsetWidth", element_offset_width),
    DVJS_GET("offsetParent", element_offset_parent),
    DVJS_GET("clientHeight", element_client_height),
    DVJS_GET("clientLeft", element_client_left),
    DVJS_GET("clientTop", element_client_top),
    DVJS_GET("clientWidth", element_client_width),
    DVJS_GET_SET("scrollLeft", element_get_scroll_left, element_set_scroll_left),
    DVJS_GET_SET("scrollTop", element_get_scroll_top, element_set_scroll_top),
    DVJS_GET("scrollHeight", element_scroll_height),
    DVJS_GET("scrollWidth", element_scroll_width),
    DVJS_GET_SET("scrollPosition", element_get_scroll_position, element_set_scroll_position),
    DVJS_GET_SET("id", element_get_id, element_set_id),
    DVJS_GET_SET("name", element_get_name, element_set_name),
    DVJS_GET("tag", element_tag),
    DVJS_GET("tagName", element_tag_name),
    DVJS_GET_SET("innerHTML", element_get_inner_html, element_set_inner_html),
    DVJS_GET_SET("outerHTML", element_get_outer_html, element_set_outer_html),
    DVJS_GET_SET("innerText", element_get_inner_text, element_set_inner_text),
    DVJS_GET("elementIndex", element_index),
    DVJS_GET_SET("lang", element_lang, element_set_lang),
    DVJS_GET_SET("value", element_get_value, element_set_value),
    DVJS_GET("firstElementChild", element_first_child),
    DVJS_GET("lastElementChild", element_last_child),
    DVJS_GET("nextElementSibling", element_next_sibling),
    DVJS_GET("previousElementSibling", element_prev_sibling),
    DVJS_GET("childElementCount", element_child_count),
    DVJS_METHOD("childElement", 1, element_child_element),
    DVJS_GET("children", element_children),
    DVJS_GET("options", element_options),
    DVJS_GET("style", element_style),
    DVJS_GET("elementStyle", element_style),
    DVJS_GET("state", element_state),
    DVJS_GET("elementState", element_state),
    DVJS_METHOD("appendChild", 1, element_append_child),
    DVJS_METHOD("insertBefore", 2, element_insert_before),
    DVJS_METHOD("insertAfter", 2, element_insert_after),
    DVJS_METHOD("swapWith", 1, element_swap_with),
    DVJS_METHOD("unwrapElement", 0, element_unwrap),
    DVJS_METHOD("wrapNodes", 3, element_wrap_nodes),
    DVJS_METHOD("removeChild", 1, element_remove_child),
    DVJS_METHOD("replaceChild", 2, element_replace_child),
    DVJS_METHOD("replaceChildren", 1, element_replace_children),
    DVJS_METHOD("replaceWith", 1, element_replace_with),
    DVJS_GET("childNodes", element_child_nodes),
    DVJS_METHOD("addEventListener", 3, element_add_listener),
    DVJS_METHOD("removeEventListener", 3, element_remove_listener),
    DVJS_METHOD("dispatchEvent", 2, element_dispatch_event),
    DVJS_METHOD("postEvent", 1, element_post_event),
    DVJS_METHOD("insertAdjacentHTML", 2, element_insert_adjacent_html),
    DVJS_METHOD("querySelector", 1, element_query_selector),
    DVJS_METHOD("querySelectorAll", 1, element_query_selector_all),
    DVJS_METHOD("closest", 1, element_closest),
    DVJS_METHOD("matches", 1, element_matches),
    DVJS_METHOD("getElementsByClassName", 1, element_by_class_name),
    DVJS_METHOD("getElementsByTagName", 1, element_by_tag_name),
    DVJS_METHOD("getElementsByName", 1, element_by_name),
    DVJS_METHOD("getAttribute", 1, element_get_attribute),
    DVJS_METHOD("getAttributeNames", 0, element_get_attribute_names),
    DVJS_METHOD("removeAttribute", 1, element_remove_attribute),
    DVJS_METHOD("setAttribute", 2, element_set_attribute),
    DVJS_GET("classList", element_class_list),
    DVJS_METHOD("hasAttributes", 0, element_has_attributes),
    DVJS_METHOD("hasAttribute", 1, element_has_attribute),
    DVJS_GET("attributes", element_attributes),
    DVJS_GET_SET("disabled", element_get_disabled, element_set_disabled),
    DVJS_GET_SET("readonly", element_get_readonly, element_set_readonly),
    DVJS_GET_SET("checked", element_get_checked, element_set_checked),
    DVJS_GET_SET("width", element_get_width, element_set_width),
    DVJS_GET_SET("height", element_get_height, element_set_height),
    DVJS_METHOD("click", 0, element_click),
    DVJS_METHOD("focus", 0, element_focus),
    DVJS_GET_SET("src", element_get_src, element_set_src),
    DVJS_METHOD("scrollTo", 2, element_scroll_to),
    DVJS_METHOD("scrollBy", 2, element_scroll_by),
    DVJS_METHOD("scrollIntoView", 1, element_scroll_into_view),
    DVJS_METHOD("elementFromPoint", 3, element_from_point),
    DVJS_GET_SET("paintBackground", element_get_paint_hook, element_set_paint_background),
    DVJS_GET_SET("paintContent", element_get_paint_hook, element_set_paint_content),
    DVJS_GET_SET("paintForeground", element_get_paint_hook, element_set_paint_foreground),
    DVJS_GET_SET("paintOutline", element_get_paint_hook, element_set_paint_outline),
    DVJS_METHOD("requestPaint", 0, element_request_paint),
    DVJS_METHOD("flushPaint", 0, element_flush_paint),
    DVJS_METHOD("getContext", 1, element_get_context),
    DVJS_METHOD("canvasUpdate", 1, element_canvas_update),
    DVJS_METHOD("$", 1, element_query_selector),
    DVJS_METHOD("$$", 1, element_query_selector_all),
    DVJS_METHOD("$p", 1, element_closest),
    DVJS_METHOD("$o", 1, element_closest_owner),
    DVJS_METHOD("$is", 1, element_matches),
    DVJS_METHOD("xcall", 2, element_xcall),
    DVJS_METHOD("post", 2, element_post),
    DVJS_METHOD("on", 3, element_on),
    DVJS_METHOD("off", 1, element_off),
    DVJS_METHOD("once", 3, element_once),
    DVJS_METHOD("queryCommand", 2, element_query_command),
    DVJS_METHOD("execCommand", 3, element_exec_command),
    DVJS_METHOD("onGlobalEvent", 2, element_on_global),
    DVJS_METHOD("offGlobalEvent", 1, element_off_global),
    DVJS_METHOD("timer", 2, element_timer),
    DVJS_METHOD("clear", 0, element_clear),
    DVJS_METHOD("append", 2, element_append),
    DVJS_GET("selection", element_selection),
    DVJS_GET("window", element_window),
    DVJS_METHOD("signal", 1, element_signal_member),
    DVJS_METHOD("rangeFromPoint", 2, element_range_from_point),
    DVJS_METHOD("box", 3, element_box),
    DVJS_GET_SET("ownerElement", element_get_owner, element_set_owner),
    JS_CFUNC_DEF("testMethod", 1, js_method<&element_test_method>),
};

const JSCFunctionListEntry fragment_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "DocumentFragment", JS_PROP_CONFIGURABLE),
    DVJS_METHOD("getElementById", 1, fragment_get_element_by_id),
    DVJS_GET("innerHTML", fragment_no_markup),
    DVJS_GET("outerHTML", fragment_no_markup),
    DVJS_GET("innerText", fragment_no_markup),
};

const JSCFunctionListEntry svg_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "SVGElement", JS_PROP_CONFIGURABLE),
    DVJS_METHOD("createSVGRect", 0, svg_create_rect),
};

const JSCFunctionListEntry template_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "HTMLTemplateElement", JS_PROP_CONFIGURABLE),
    DVJS_GET("content", template_content),
};

const JSClassDef element_def = {"Element", element_finalizer, nullptr, nullptr, &element_exotic};
const JSClassDef svg_def = {"SVGElement", element_finalizer, nullptr, nullptr, nullptr};
const JSClassDef template_def = {"HTMLTemplateElement", element_finalizer, nullptr, nullptr, nullptr};
const JSClassDef fragment_def = {"DocumentFragment", element_finalizer, nullptr, nullptr, nullptr};

// The classes whose objects carry an element: the element classes, the
// document, and the companions that show an element's style, state or
// children.
bool is_element_bearing(JSClassID id) {
  if (!id) return false;
  for (JSClassID c :
       {class_ids::element, class_ids::document, class_ids::style, class_ids::element_state, class_ids::node_list,
        class_ids::element_list, class_ids::svg_element, class_ids::template_element, class_ids::fragment})
    if (c && c == id) return true;
  return false;
}

bool is_element_instance_class(JSClassID id) {
  return id && (id == class_ids::element || id == class_ids::svg_element || id == class_ids::template_element ||
                id == class_ids::fragment);
}

void register_kind(JSContext* ctx, JSClassID* id, const JSClassDef* def, const JSCFunctionListEntry* funcs, int count,
                   JSCFunction* ctor) {
  class_spec spec{id, def, funcs, count};
  spec.parent = class_ids::element;
  spec.ctor = ctor;
  JS_FreeValue(ctx, register_class(ctx, spec));
}

}  // namespace

html::element* element_prototype_element() {
  static tool::handle<html::element> proto;
  static std::once_flag once;
  std::call_once(once, [] { proto = new html::element_proto(); });
  return proto.ptr();
}

html::element* element_of(JSContext* ctx, JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  void* p = nullptr;
  const JSClassID id = JS_GetClassID(v, &p);
  if (is_element_bearing(id)) return static_cast<html::element*>(static_cast<tool::resource*>(p));
  if (class_ids::element) {
    hvalue proto(JS_GetClassProto(ctx, class_ids::element));
    if (JS_VALUE_GET_PTR(proto.value()) == JS_VALUE_GET_PTR(v)) return element_prototype_element();
  }
  return nullptr;
}

bool is_element_object(JSContext*, JSValueConst v) {
  return JS_IsObject(v) && is_element_bearing(JS_GetClassID(v, nullptr));
}

html::element* element_of_instance(JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  void* p = nullptr;
  const JSClassID id = JS_GetClassID(v, &p);
  return is_element_instance_class(id) ? static_cast<html::element*>(static_cast<tool::resource*>(p)) : nullptr;
}

bool is_document_object(JSContext*, JSValueConst v) {
  return class_ids::document && JS_IsObject(v) && JS_GetOpaque(v, class_ids::document) != nullptr;
}

template <> element_ref from_js<element_ref>(JSContext* ctx, JSValueConst v) {
  // an element moved into another party's document is none of the caller's
  if (html::element* e = element_of(ctx, v); e && may_act_on_node(ctx, e)) return element_ref{e};
  const bool deleted = JS_IsNull(v) || JS_IsUndefined(v) || is_element_object(ctx, v);
  throw om::type_error(deleted ? "Element was deleted" : "Element expected");
}

JSClassID class_for_node(const html::node* n) {
  if (!n) return 0;
  if (n->is_document()) return class_ids::document;
  if (n->is_element()) {
    const html::element* e = static_cast<const html::element*>(n);
    if (e->is_svg()) return class_ids::svg_element;
    if (e->is_template()) return class_ids::template_element;
    if (e->is_document_fragment()) return class_ids::fragment;
    return class_ids::element;
  }
  if (n->is_comment()) return class_ids::comment;
  if (n->is_text()) return class_ids::text;
  return class_ids::node;
}

bool keeps_element_object(const html::element* e) {
  return !e->is_document() && !e->script_object.is_void() && !e->script_object.is_undefined();
}

namespace {

// The style is resolved when a script first has an object of the element,
// unless nothing anyone can see depends on when: then the next restyle or
// layout resolves it, as for any element no script has touched.
void resolve_first_style(xcontext* host, html::element* e) {
  html::view* v = host ? host->get_view() : nullptr;
  if (html::document* d = html::first_style_can_wait(e, v))
    html::let_first_style_wait(e, d);
  else
    e->ensure_style_for(v, nullptr);
}

}  // namespace

JSValue element_object(JSContext* ctx, html::element* e) {
  if (!e) return JS_NULL;
  if (e->is_document()) return node_object(ctx, e);
  const node_reach reach = reach_of_node(ctx, e);
  if (reach == node_reach::none) return JS_NULL;
  html::script_value& held = e->script_object;
  if (reach == node_reach::own && keeps_element_object(e)) return JS_DupValue(ctx, JSValue(held.word()));
  if (e->flags.bits & html::EF_CONTEXT_RELEASED) return JS_NULL;
  xcontext* host = xcontext::host_of(ctx);
  if (reach == node_reach::visiting) {
    resolve_first_style(host, e);
    return visiting_object(ctx, e);
  }
  const JSClassID id = class_for_node(e);
  if (!id) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(id));
  if (JS_IsException(obj)) return obj;
  e->add_ref();
  JS_SetOpaque(obj, static_cast<tool::resource*>(e));
  resolve_first_style(host, e);
  if (keeps_element_object(e)) {
    // the style bound a script class, whose instance now stands for the
    // element: the object made above is let go unseen
    JS_FreeValue(ctx, obj);
    if (host) host->note_bound_node(e);
    return JS_DupValue(ctx, JSValue(held.word()));
  }
  // a synthetic element keeps no object: each conversion makes its own; a
  // fragment, engine-made too, is one object for scripts all the same
  if ((e->flags.bits & html::EF_IS_SYNTHETIC) && !e->is_document_fragment()) return obj;
  held.set(uint64_t(JS_DupValue(ctx, obj)));
  e->script_party = party_of(ctx);
  if (host) host->note_bound_node(e);
  return obj;
}

JSValue companion_object(JSContext* ctx, JSClassID id, html::element* e) { return wrap_resource(ctx, id, e); }

void element_finalizer(JSRuntime* rt, JSValue obj) {
  html::element* e = element_of_instance(obj);
  if (!e) return;
  if (e->script_object.word() == uint64_t(obj))
    e->script_object.forget();
  else
    forget_visiting_object(rt, e, obj);
  e->release();
}

void register_element_class(JSContext* ctx) {
  class_spec spec{&class_ids::element, &element_def, element_funcs, int(std::size(element_funcs))};
  spec.parent = class_ids::node;
  spec.ctor = js_constructor<&class_ids::element>;
  JS_FreeValue(ctx, register_class(ctx, spec));
  init_class_list(ctx);
  init_attribute_list(ctx);
  register_kind(ctx, &class_ids::svg_element, &svg_def, svg_funcs, int(std::size(svg_funcs)),
                js_constructor<&class_ids::svg_element>);
  register_kind(ctx, &class_ids::template_element, &template_def, template_funcs, int(std::size(template_funcs)),
                js_constructor<&class_ids::template_element>);
  register_kind(ctx, &class_ids::fragment, &fragment_def, fragment_funcs, int(std::size(fragment_funcs)),
                js_constructor<&class_ids::fragment>);
}

}  // namespace dvjs
