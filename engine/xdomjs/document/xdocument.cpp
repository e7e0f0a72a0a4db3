// The Document class: registration, the receiver rule, the document's
// members and its factories.
#include "engine/xdomjs/document/xdocument.h"
#include "engine/xdomjs/document/xnode_budget.h"

#include <iterator>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/resources/html_url.h"
#include "engine/xdomjs/document/xnode_iterator.h"
#include "engine/xdomjs/document/xrange.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "engine/xdomjs/xparty.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

html::element* body_of(xcontext&, document_ref self) { return self->get_body(); }
html::element* head_of(xcontext&, document_ref self) { return self->get_head(); }
html::element* document_itself(xcontext&, document_ref self) { return self.d; }

// The global object of the document's own script context; a document a
// script made has none, and neither has a document of another party than
// the caller's for it: that object is the other realm itself (xparty.h).
JSValue document_global(xcontext& c, document_ref self) {
  html::script_context* sc = self->script_context.get();
  xcontext* own = sc ? dynamic_cast<xcontext*>(sc) : nullptr;
  if (!own || !own->context || xcontext::is_closed(own->context)) return JS_NULL;
  if (own->party() != c.party()) return JS_NULL;
  return JS_GetGlobalObject(own->context);
}

html::element* document_query(xcontext& c, document_ref self, tool::ustring selector) {
  return element_query_selector(c, element_ref{self.d}, selector);
}

JSValue document_query_all(xcontext& c, document_ref self, tool::ustring selector) {
  return element_query_selector_all(c, element_ref{self.d}, selector);
}

html::element* document_by_id(xcontext&, document_ref self, tool::ustring id) { return self->find_by_id(id); }

// The document is its root element: a tag search from it takes the root in
// too, first, before the descendants an element's search finds.
tool::array<tool::handle<html::element>> document_by_tag_name(xcontext& c, document_ref self, tool::ustring tag) {
  tool::array<tool::handle<html::element>> below = element_by_tag_name(c, element_ref{self.d}, tag);
  const tool::string own = html::tag::symbol_name(self->tag);
  const bool any = tag.length() == 1 && tag[0] == u'*';
  bool root = any || tag.length() == own.length();
  for (int i = 0; root && !any && i < tag.length(); ++i) {
    const char16_t ch = tag[i];
    root = char16_t(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch) == char16_t(own[i]);
  }
  if (!root) return below;
  tool::array<tool::handle<html::element>> out;
  out.push(tool::handle<html::element>(self.d));
  for (const tool::handle<html::element>& e : below) out.push(e);
  return out;
}

tool::string document_ready_state(xcontext&, document_ref self) {
  return tool::string(self->pending_requests.val() != 0 ? "interactive" : "complete");
}

tool::string document_url(xcontext&, document_ref self, tool::string relative) {
  const tool::string base = self->document_url();
  return relative.length() ? html::combine_url(base.chars(), relative.chars()) : base;
}

// The second argument chooses: an Image binds, none reads, null unbinds,
// anything else is refused.
JSValue document_bind_image(xcontext& c, document_ref self, tool::string url, hvalue image) {
  if (gool::image* img = image.is_void() ? nullptr : image_from_value(image.value())) {
    img->set_url(url);
    self->put_image(c.get_view(), img);
    return JS_TRUE;
  }
  if (image.is_undefined()) {
    gool::image* cached = self->cached_image(url);
    return cached ? image_to_value(c, cached) : JS_NULL;
  }
  if (image.is_null()) return JS_NewBool(c, self->forget_image(url));
  return JS_FALSE;
}

tool::handle<html::node> create_element(xcontext& c, document_ref, tool::string tag, hvalue attributes) {
  tool::handle<html::element> e = new html::detached_element(html::tag::symbol_of(tag.chars(), true));
  if (attributes.is_defined() && JS_IsObject(attributes.value())) {
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(c, &props, &count, attributes.value(),
                               JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) == 0) {
      for (uint32_t i = 0; i < count; ++i) {
        tool::string name = xruntime::of(c).atom_name(props[i].atom);
        hvalue v(JS_GetProperty(c, attributes.value(), props[i].atom));
        const tool::ustring text = from_js<tool::ustring>(c, v.value());
        html::set_attr(e, html::symbol_v(gool::symbol_of(name).id()), text, nullptr);
      }
      for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(c, props[i].atom);
      js_free(c, props);
    }
  }
  require_room(c, e.ptr(), html::own_footprint(e));
  charge_node(c, e);
  c.hold_detached(e.ptr());
  return e.ptr();
}

tool::handle<html::node> create_element_ns(xcontext& c, document_ref self, tool::string, tool::string tag) {
  return create_element(c, self, tag, hvalue());
}

tool::handle<html::node> create_text(xcontext& c, document_ref, tool::ustring text) {
  require_room(c, html::text_footprint(nullptr, text.length()));
  tool::handle<html::node> t = new html::text(text.chars());
  charge_node(c, t);
  c.hold_detached(t);
  return t;
}

tool::handle<html::node> create_comment(xcontext& c, document_ref, tool::ustring text) {
  require_room(c, html::text_footprint(nullptr, text.length()));
  tool::handle<html::node> t = new html::comment(text.chars());
  charge_node(c, t);
  c.hold_detached(t);
  return t;
}

tool::handle<html::node> create_fragment(xcontext& c, document_ref) {
  tool::handle<html::node> f = new html::document_fragment();
  c.hold_detached(f);
  return f;
}

tool::handle<html::node> create_html_document(xcontext& c, document_ref, tool::string) {
  tool::handle<html::document> d = new_blank_document("");
  c.hold_detached(d.ptr());
  return d.ptr();
}

JSValue create_document(xcontext&, document_ref) { return JS_NULL; }

// An offset: undefined for a missing or undefined argument and for a value
// that is no 32-bit integer; null reads 0.
bool offset_of(xcontext& c, const hvalue& v, int& out) {
  if (!v.is_defined()) return false;
  int32_t r = 0;
  if (JS_ToInt32(c, &r, v.value()) < 0) {
    JS_FreeValue(c, JS_GetException(c));
    return false;
  }
  out = r;
  return true;
}

JSValue create_range(xcontext& c, document_ref, html::node* start, hvalue start_offset, html::node* end,
                     hvalue end_offset) {
  tool::handle<range> r = new range();
  int so = 0, eo = 0;
  if (start && offset_of(c, start_offset, so)) {
    r->start = html::bookmark(start, so, false);
    r->end = end && offset_of(c, end_offset, eo) ? html::bookmark(end, eo, false) : r->start;
  } else if (start) {
    r->start = content_start(start);
    r->end = content_end(start);
  }
  return range_to_js(c, r);
}

const JSCFunctionListEntry document_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Document", JS_PROP_CONFIGURABLE),
    DVJS_GET("body", body_of),
    DVJS_GET("head", head_of),
    DVJS_GET("documentElement", document_itself),
    DVJS_GET("globalThis", document_global),
    DVJS_GET("defaultView", document_global),
    DVJS_METHOD("querySelector", 1, document_query),
    DVJS_METHOD("querySelectorAll", 1, document_query_all),
    DVJS_METHOD("getElementById", 1, document_by_id),
    DVJS_METHOD("getElementsByTagName", 1, document_by_tag_name),
    DVJS_GET("readyState", document_ready_state),
    DVJS_METHOD("url", 1, document_url),
    DVJS_METHOD("bindImage", 2, document_bind_image),
    DVJS_METHOD("createElement", 2, create_element),
    DVJS_METHOD("createElementNS", 2, create_element_ns),
    DVJS_METHOD("createTextNode", 1, create_text),
    DVJS_METHOD("createComment", 1, create_comment),
    DVJS_METHOD("createDocumentFragment", 0, create_fragment),
    JS_CFUNC_DEF("createNodeIterator", 3, document_create_node_iterator),
    DVJS_METHOD("createRange", 4, create_range),
    DVJS_METHOD("createHTMLDocument", 1, create_html_document),
    DVJS_METHOD("createDocument", 0, create_document),
    DVJS_GET("implementation", document_itself),
};

// The document's object lets go of the document it holds.
void document_finalizer(JSRuntime* rt, JSValue obj) {
  auto* d = static_cast<html::element*>(static_cast<tool::resource*>(JS_GetOpaque(obj, class_ids::document)));
  if (!d) return;
  if (d->script_object.word() == uint64_t(obj))
    d->script_object.forget();
  else
    forget_visiting_object(rt, d, obj);
  d->release();
}

const JSClassDef document_def = {"Document", document_finalizer, nullptr, nullptr, nullptr};

}  // namespace

tool::handle<html::document> new_blank_document(const char* url) {
  tool::handle<html::document> d = new html::document(tool::string(url), html::tag::T_HTML);
  if (!*url) {
    d->append_child(new html::element(html::tag::T_HEAD), nullptr);
    d->append_child(new html::element(html::tag::T_BODY), nullptr);
  }
  return d;
}

html::document* document_of(JSContext* ctx, JSValueConst v) {
  html::element* e = element_of(ctx, v);
  if (e && e->is_document()) return static_cast<html::document*>(e);
  if (!JS_IsObject(v) || !class_ids::document) return nullptr;
  hvalue proto(JS_GetClassProto(ctx, class_ids::document));
  if (JS_VALUE_GET_PTR(proto.value()) != JS_VALUE_GET_PTR(v)) return nullptr;
  xcontext* host = xcontext::host_of(ctx);
  return host ? host->blank_document() : nullptr;
}

template <> document_ref from_js<document_ref>(JSContext* ctx, JSValueConst v) {
  if (html::document* d = document_of(ctx, v); d && may_act_on_node(ctx, d)) return document_ref{d};
  throw om::type_error("Document was deleted");
}

void register_document_class(JSContext* ctx) {
  class_spec spec{&class_ids::document, &document_def, document_funcs, int(std::size(document_funcs))};
  spec.parent = class_ids::element;
  spec.ctor = js_constructor<&class_ids::document>;
  JS_FreeValue(ctx, register_class(ctx, spec));
}

}  // namespace dvjs
