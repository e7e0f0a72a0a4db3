// The exotic hooks of `Element` objects: a name the object does not have
// as its own property is looked up among its behaviors (the class name of
// a behavior's script passport gives that behavior's object) and its
// running animations (by name), and "window" is the element's own window
// when it has one; the in-operator answers true for "on"
// followed by any known event name; the first definition of a size-change
// or visibility-change handler property marks the element for those
// notifications.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

// A found name: its value, as a plain data property.
int found(JSContext* ctx, JSPropertyDescriptor* desc, JSValue value) {
  if (!desc) {
    JS_FreeValue(ctx, value);
    return 1;
  }
  desc->flags = JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE;
  desc->value = value;
  desc->getter = JS_UNDEFINED;
  desc->setter = JS_UNDEFINED;
  return 1;
}

JSValue asset_value_of(JSContext* ctx, vom_asset_t* a) { return a ? asset_to_js(ctx, a) : JS_NULL; }

int element_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  html::element* e = element_of_instance(obj);
  if (!e) return 0;
  xcontext c(ctx);
  if (!e->c_style)
    if (html::view* v = c.get_view()) e->ensure_style_for(v, nullptr);
  for (html::ctl* b = e->behaviors.ptr(); b; b = b->next.ptr()) {
    const dravin::om::passport* pp = b->asset_get_passport();
    if (pp && pp->name == uint64_t(prop)) return found(ctx, desc, asset_value_of(ctx, html::ctl::get_asset(b)));
  }
  if (e->animations()) {
    const tool::string name = atom_name(ctx, prop).text;
    for (html::animation* a = e->animations(); a; a = a->next.ptr())
      if (name == a->name()) return found(ctx, desc, asset_value_of(ctx, a->get_asset()));
  }
  // the element's own window (a popup anchored at it, a child view of its
  // document) before the view's window that the prototype gives
  if (prop != c.atoms().window) return 0;
  html::view* v = c.get_view();
  if (!v) return 0;
  html::iwindow* w = v->window_of_element(e);
  if (!w) return 0;
  if (auto* wv = dynamic_cast<html::view*>(w)) return found(ctx, desc, view_to_js(ctx, wv));
  return found(ctx, desc, w->asset_get_passport() ? asset_to_js(ctx, w->as_asset()) : JS_NULL);
}

bool is_named(tool::slice<char> name, const char* a, const char* b) {
  return name == tool::make_slice(a) || name == tool::make_slice(b);
}

int element_define_own_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst, JSValueConst, JSValueConst,
                                int) {
  if (html::element* e = element_of_instance(obj)) {
    const atom_name name(ctx, prop);
    if (is_named(name.text, "onsizechange", "onSizeChange"))
      e->flags.bits |= html::EF_WANTS_SIZE_CHANGE;
    else if (is_named(name.text, "onvisibilitychange", "onVisibilityChange")) {
      // the notice compares with the previous style, which must exist
      html::catch_up_first_style(e, nullptr);
      e->flags.bits |= html::EF_WANTS_VISUAL_STATE_CHANGE;
    }
  }
  return JS_EXOTIC_NOT_HANDLED;
}

int element_has_property(JSContext* ctx, JSValueConst, JSAtom prop) {
  const atom_name name(ctx, prop);
  const tool::slice<char> t = name.text;
  if (t.length > 2 && t[0] == 'o' && t[1] == 'n') {
    tool::ustring rest = tool::utf8_to_ustring(tool::slice<char>(t.start + 2, t.length - 2));
    tool::array<char16_t> low;
    for (char16_t ch : rest.chars()) low.push(ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch);
    if (html::is_event_name(tool::slice<char16_t>(low))) return 1;
  }
  return JS_EXOTIC_NOT_HANDLED;
}

}  // namespace

extern const JSClassExoticMethods element_exotic;
const JSClassExoticMethods element_exotic = {
    element_get_own_property, nullptr, nullptr, element_define_own_property, element_has_property, nullptr, nullptr,
};

}  // namespace dvjs
