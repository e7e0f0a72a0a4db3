// Patching from script (the Element member `patch`), reactor elements
// declared in markup, and the "reactor" behavior that mounts them.
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_events.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/reactor/xreactor_walk.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"

namespace dvjs {

namespace {

hvalue read(xcontext& c, JSValueConst obj, JSAtom name) {
  hvalue v(JS_GetProperty(c, obj, name));
  if (JS_IsException(v)) throw exec_exception();
  return v;
}

// A component host keeps the identity its call site gave it: "id",
// "name", "type" and "key" of the stored props win, "class" is added.
void keep_identity(xcontext& c, html::element* e, const hvalue& node) {
  const html::script_value& held = e->script_object;
  if (held.is_void() || held.is_undefined() || !is_vnode(c, node)) return;
  const hvalue obj(c, JSValue(held.word()));
  const hvalue stored = read(c, obj, c.atoms().symbol_props);
  if (!JS_IsObject(stored)) return;
  const binding_atoms& a = c.atoms();
  const JSAtom names[] = {a.id, a.class_, a.name, a.type, a.key};
  hvalue values[5];
  if (!read_identity(c, stored, names, 5, values)) return;
  hvalue fresh(JS_NewObjectProto(c, JS_NULL));
  const hvalue atts = vnode_atts(c, node);
  if (JS_IsObject(atts) && JS_CopyOwnDataProperties(c, fresh, atts, JS_UNDEFINED, 0) < 0) throw exec_exception();
  write_identity(c, fresh, names, 5, values, a.class_, atts);
  vnode_set_atts(c, node, fresh);
}

tool::value error_map(xcontext& c, const hvalue& exc) {
  tool::value map = tool::value::make_map();
  for (const char* key : {"message", "stack"}) {
    hvalue v(JS_IsObject(exc) ? JS_GetPropertyStr(c, exc, key) : JS_UNDEFINED);
    if (JS_IsException(v)) {
      JS_FreeValue(c, JS_GetException(c));
      continue;
    }
    map.set_item(tool::value(tool::string(key)), from_js<tool::value>(c, v));
  }
  return map;
}

// The five markup characters written as entities.
tool::ustring markup_escaped(tool::slice<char16_t> s) {
  tool::ustring out;
  for (char16_t ch : s) {
    switch (ch) {
      case u'"': out += tool::make_slice(u"&quot;"); break;
      case u'&': out += tool::make_slice(u"&amp;"); break;
      case u'\'': out += tool::make_slice(u"&apos;"); break;
      case u'<': out += tool::make_slice(u"&lt;"); break;
      case u'>': out += tool::make_slice(u"&gt;"); break;
      default: out += ch;
    }
  }
  return out;
}

}  // namespace

tool::handle<html::element> patch_element(xcontext& c, html::element* e, const hvalue& value,
                                          tool::byte_v children_only) {
  const tool::handle<html::element> hold(e);
  html::morph_options options;
  try {
    try {
      hvalue node = value;
      if (!is_vnode(c, value) && JS_IsArray(c, value) > 0) {
        node = make_fragment(c, value);
        options.children_only = 1;
      } else {
        options.children_only = children_only.is_defined() && children_only.val() ? 1 : 0;
      }
      keep_identity(c, e, node);
      const tool::handle<html::node> result = morph_element(c, e, node, options);
      return result && result->is_element() ? static_cast<html::element*>(result.ptr()) : nullptr;
    } catch (om::error& err) {
      // a binding error is the caller's own exception
      err.raise(c);
      throw om::js_error(hvalue(JS_EXCEPTION));
    }
  } catch (const exec_exception&) {
    hvalue exc(JS_GetException(c));
    html::view* v = c.get_view();
    bool handled = false;
    if (v) {
      html::event_behavior evt(e, e, html::EVENT_COMPONENT_ERROR, 0);
      evt.data = error_map(c, exc);
      handled = v->send_event(evt) || evt.is_handled();
    }
    if (!handled) c.report_exception(exc);
    return nullptr;
  }
}

bool load_reactor_element(html::view* v, tool::handle<html::element> e) {
  html::document* d = e->get_document();
  if (!d) return false;
  context* ctx = dynamic_cast<context*>(d->script_context.get());
  if (!ctx || !ctx->has_engine_context()) return false;
  const tool::handle<html::document> hold_doc(d);
  xcontext& c = *ctx;
  try {
    const tool::ustring src = e->attributes.get(html::ATTR_SRC);
    tool::string url;
    hvalue module(JS_UNDEFINED);
    if (src.length()) {
      url = html::combine_url(d->get_url().src.chars(), src.chars());
      module = ctx->load_script_module(url.chars());
      if (JS_IsException(module)) {
        JS_FreeValue(c, JS_GetException(c));
        module = hvalue(JS_UNDEFINED);
      }
    }
    // the element may have gone while the module loaded, or before a
    // deferred mount: checked with or without a module
    html::element* parent = e->parent_element();
    if (!parent || !html::is_child_of(e, parent) || e->get_document() != d) {
      JS_ThrowTypeError(c, "reactor: element destroyed");
      throw exec_exception();
    }
    if (src.length() && JS_IsUndefined(module)) {
      JS_ThrowTypeError(c, "reactor: module '%s' not found", url.c_str());
      throw exec_exception();
    }
    tool::ustring tag = e->attributes.get(html::ATTR_TYPE);
    const bool content_mode = !tag.length();
    if (content_mode) tag = tool::ustring(u"content");
    tool::ustring attrs;
    bool first = true;
    for (const html::attribute_bag::item& it : e->attributes.items) {
      if (it.name._v == html::ATTR_TYPE) continue;
      if (!first) attrs += u' ';
      first = false;
      attrs += tool::utf8_to_ustring(gool::symbol_name(gool::symbol(it.name._v)).chars());
      if (!it.value.length()) continue;
      attrs += char16_t(u'=');
      const tool::slice<char16_t> val = it.value.chars();
      if (val[0] == u'{' && val[val.length - 1] == u'}') {
        attrs += it.value;
      } else {
        attrs += u'"';
        attrs += markup_escaped(val);
        attrs += u'"';
      }
    }
    html::ostream_8 os;
    e->emit_content(os, nullptr);
    const tool::ustring inner = tool::utf8_to_ustring(
        tool::slice<char>(reinterpret_cast<const char*>(os.bytes.head()), uint32_t(os.bytes.size())));
    tool::ustring text = tool::ustring(u"<") + tag + tool::ustring(u" ") + attrs;
    if (inner.length())
      text += (tool::ustring(u">") + inner + tool::ustring(u"</") + tag + tool::ustring(u">")).chars();
    else
      text += tool::make_slice(u" />");
    const tool::string source = tool::to_utf8(text.chars());
    const tool::string file = url;
    const hvalue node = eval_or_throw(c, source.chars(), file.chars(), JS_EVAL_TYPE_GLOBAL, 1);
    if (!is_vnode(c, node)) return false;
    vnode_builder b(c, node, parent);
    const tool::handle<html::element> made = b.render(false);
    if (!made) return false;
    if (!html::is_child_of(e, parent)) return false;
    if (content_mode) {
      const int at = e->index();
      e->detach(true, nullptr);
      const tool::array<tool::handle<html::node>> kids = made->children.copy();
      for (const tool::handle<html::node>& k : kids) k->detach(true, nullptr);
      parent->insert_children(at, kids, v);
    } else {
      html::replace_child(parent, e, made, v);
    }
    return true;
  } catch (const exec_exception&) {
    hvalue exc(JS_GetException(c));
    c.report_exception(exc);
    return false;
  } catch (om::error& err) {
    hvalue exc(err.raise(c));
    hvalue pending(JS_GetException(c));
    c.report_exception(pending);
    return false;
  }
}

}  // namespace dvjs

namespace html::behavior {

namespace {

class reactor_ctl_factory;
reactor_ctl_factory* the_factory = nullptr;

// Mounts the component its element declares once the document is ready:
// at once when it is, else when the posted event 241 comes back.
class reactor_ctl : public ctl {
 public:
  // every event group but 0x20, so behavior events reach it
  reactor_ctl() : ctl(~uint32_t(0x20)) {}
  tool::string get_behavior_name() const override;
  bool is_atomic(element*) override { return true; }
  bool attach(view& v, element* e) override {
    const tool::handle<element> hold(e);
    const tool::handle<document> d(e->get_document());
    if (!d) return false;
    if (d->has_state(STATE_READY)) {
      dvjs::load_reactor_element(&v, e);
      return true;
    }
    event_behavior evt(e, e, html::EVENT_REACTOR_MOUNT, 0);
    v.post_event(evt, true);
    return true;
  }
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override {
    if (evt.cmd() != html::EVENT_REACTOR_MOUNT) return false;
    dvjs::load_reactor_element(&v, e);
    return true;
  }
};

class reactor_ctl_factory : public ctl_factory {
 public:
  reactor_ctl_factory() : ctl_factory("reactor") {}
  ctl* create(element*) override { return new reactor_ctl(); }
};

tool::string reactor_ctl::get_behavior_name() const {
  return the_factory ? the_factory->name() : tool::string("reactor");
}

}  // namespace

void init_reactor() {
  the_factory = new reactor_ctl_factory();
  ctl_factory::add(the_factory);
}

}  // namespace html::behavior
