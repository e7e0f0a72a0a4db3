// Element members that let scripts take part in drawing: the four paint
// hooks, repaint requests, and the drawing context of the element's first
// behavior.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/element/xelement_members.h"

namespace dvjs {

namespace {

// Storing a hook: its flag follows whether the value is a function, and
// the value becomes an own property of the element's object, which then
// shadows the prototype accessor.
void set_hook(xcontext& c, html::element* e, const hvalue& v, JSAtom name, uint32_t flag) {
  if (c.is_function(v))
    e->flags.bits |= flag;
  else
    e->flags.bits &= ~flag;
  hvalue self(element_object(c, e));
  if (!JS_IsObject(self)) return;
  JS_DefinePropertyValue(c, self, name, JS_DupValue(c, v.value()),
                         JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE);
}

// The behaviors the element's style gives it, attached now when its style
// was never resolved (inserted since the last update); a canvas that is
// in no document yet, and so has no style, gets its drawing behavior as
// its style will give it, which it keeps when it is inserted. False when
// the element has none.
bool styled_behaviors(html::view* v, html::element* e) {
  if (e->behaviors || !v) return bool(e->behaviors);
  if (e->get_document())
    e->ensure_style_for(v, nullptr);
  else if (e->tag.val() == html::tag::T_CANVAS)
    e->attach_behavior(v, tool::make_slice("graphics"));
  return bool(e->behaviors);
}

}  // namespace

JSValue element_get_paint_hook(xcontext&, element_ref) { return JS_NULL; }
void element_set_paint_background(xcontext& c, element_ref self, hvalue v) {
  set_hook(c, self, v, c.atoms().paint_background, html::EF_PAINTS_BACKGROUND);
}
void element_set_paint_content(xcontext& c, element_ref self, hvalue v) {
  set_hook(c, self, v, c.atoms().paint_content, html::EF_PAINTS_CONTENT);
}
void element_set_paint_foreground(xcontext& c, element_ref self, hvalue v) {
  set_hook(c, self, v, c.atoms().paint_foreground, html::EF_PAINTS_FOREGROUND);
}
void element_set_paint_outline(xcontext& c, element_ref self, hvalue v) {
  set_hook(c, self, v, c.atoms().paint_outline, html::EF_PAINTS_OUTLINE);
}

bool element_request_paint(xcontext& c, element_ref self) {
  if (html::view* v = c.get_view()) self->refresh(v);
  return true;
}

bool element_flush_paint(xcontext& c, element_ref self) {
  html::view* v = c.get_view();
  if (!v) return false;
  v->flush_updates();
  html::iwindow* w = v->window_of_element(self);
  if (!w) return false;
  w->update_window();
  return true;
}

JSValue element_get_context(xcontext& c, element_ref self, tool::string type) {
  html::view* v = c.get_view();
  if (!v || !styled_behaviors(v, self)) return JS_NULL;
  html::script_value out;
  if (!self->behaviors->get_context(*v, self, type.chars(), out) || out.is_void()) return JS_NULL;
  JSValue r = JS_DupValue(c, JSValue(out.word()));
  return r;
}

bool element_canvas_update(xcontext& c, element_ref self, hvalue painter) {
  if (!c.is_function(painter)) throw om::type_error("function expected");
  html::view* v = c.get_view();
  if (!v || !styled_behaviors(v, self)) return false;
  tool::handle<html::element> e(self.e);
  JSContext* ctx = c;
  html::ctl::drawing_callback callback = [ctx, painter, e, v](uint64_t context_word) {
    xcontext cc(ctx);
    hvalue self_obj(element_object(ctx, e));
    JSValue argv[1] = {JSValue(context_word)};
    hvalue r(JS_Call(ctx, painter, self_obj, 1, argv));
    cc.schedule_pending_jobs();
    if (JS_IsException(r)) {
      cc.report_exception(hvalue(JS_GetException(ctx)));
      return false;
    }
    e->refresh(v);
    return true;
  };
  return self->behaviors->invoke_drawing_callback(*v, self, callback);
}

}  // namespace dvjs
