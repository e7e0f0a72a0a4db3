// The life-cycle calls of script components: an element's script object
// hears that its component was attached to the document, and that the
// element leaves it.
#include "engine/html/html_element.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xview.h"

namespace dvjs {

namespace {

// Calls the method `name` of the element's script object, with the object
// as `this`: an undefined one is skipped, and so is anything but a function
// unless `call_any` (the call of a value that is no function then fails and
// is reported, as a thrown exception is).
void call_life_cycle(xcontext& c, html::element* e, const char* name, bool call_any, int argc, JSValueConst* argv) {
  if (!c.context || !e || e->script_object.is_void() || e->script_object.is_undefined()) return;
  const JSValueConst self = JSValue(e->script_object.word());
  hvalue method(JS_GetPropertyStr(c.context, self, name));
  if (JS_IsException(method)) {
    hvalue x(JS_GetException(c.context));
    c.report_exception(x);
    return;
  }
  if (JS_IsUndefined(method) || (!call_any && !JS_IsFunction(c.context, method))) return;
  hvalue r(JS_Call(c.context, method, self, argc, argv));
  if (JS_IsException(r)) {
    hvalue x(JS_GetException(c.context));
    c.report_exception(x);
  }
  c.schedule_pending_jobs();
}

} // namespace

void xview::call_component_will_unmount(xcontext& c, html::element* e) {
  if (!e) return;
  tool::handle<html::element> hold(e);
  // The element's subscriptions to window-level events go with it.
  if (global_handlers) {
    tool::array<tool::handle<html::subscription>>& list = global_handlers->subscriptions;
    for (int i = list.size() - 1; i >= 0; --i)
      if (list[i]->owner.ptr() == e) list.remove(i);
  }
  call_life_cycle(c, e, "componentWillUnmount", false, 0, nullptr);
}

void xview::call_component_did_mount(xcontext& c, html::element* e, bool flag) {
  tool::handle<html::element> hold(e);
  JSValue arg = JS_NewBool(c.context, flag);
  call_life_cycle(c, e, "componentDidMount", true, 1, &arg);
}

} // namespace dvjs
