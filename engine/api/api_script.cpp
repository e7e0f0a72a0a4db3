// The element entries that reach the document's scripts and the element's
// values: calling an element's method or a global function by name,
// evaluating text with the element as `this`, the control type, the
// element's value and the object-model asset of one of its behaviors.
//
// Script exceptions never cross the table: they go to the document's error
// output and the entry answers DV_FAILED. A function name is never
// evaluated: a dotted path of identifiers is read property by property from
// the global object, so a host forwarding an outside name can only reach a
// function, not run script of its own.
//
// Value records are read and written on the view's thread while the caller
// waits; the caller keeps them alive for the call.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/api/api_value_record.h"
#include "engine/html/behaviors/html_windowed.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xmodules.h"

namespace dravin::api {

namespace {

int32_t script_code(dvjs::host_script_result r) { return r == dvjs::host_script_result::done ? DV_OK : DV_FAILED; }

int32_t call_script(DV_HELEMENT h, const char* name, const dv_value* argv, uint32_t argc, dv_value* result,
                    bool method) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!name) return DV_BAD_PARAMETER;
  if (!f.v) return DV_NO_VIEW;
  const tool::string n(name);
  const tool::array<tool::value> args(as_values(argv, argc));
  tool::value* out = result ? &as_value(result) : nullptr;
  return run_on_view<int32_t>(f.v, DV_FAILED, [e = f.e, n, args, out, method]() {
    tool::value r;
    const dvjs::host_script_result res =
        dvjs::call_element_function(e, n.chars(), args.size(), args.head(), &r, method);
    if (res == dvjs::host_script_result::done && out) *out = r;
    return script_code(res);
  });
}

// The frame of the value entries: the record first, then the element, and
// an element in no view is a bad handle too.
int32_t value_frame(DV_HELEMENT h, const void* record, element_frame& f) {
  if (!record) return DV_BAD_PARAMETER;
  f = frame_of(h, true);
  return f.code == DV_OK ? DV_OK : DV_BAD_HANDLE;
}

}  // namespace

int32_t api_call_script_method(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc, dv_value* result) {
  return call_script(e, name, argv, argc, result, true);
}

int32_t api_call_script_function(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc,
                                 dv_value* result) {
  return call_script(e, name, argv, argc, result, false);
}

int32_t api_eval_element_script(DV_HELEMENT h, const dv_wchar* script, uint32_t length, dv_value* result) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!script) return DV_BAD_PARAMETER;
  html::document* d = f.e->get_document();
  if (!d) return DV_NO_VIEW;
  const tool::handle<html::view> v(d->get_view());
  if (!v) return DV_NO_VIEW;
  const tool::string text = tool::to_utf8(tool::slice<char16_t>(script, length));
  tool::value* out = result ? &as_value(result) : nullptr;
  // Answers DV_NOT_HANDLED when the view's thread never ran the work.
  return run_on_view<int32_t>(v, DV_NOT_HANDLED, [e = f.e, text, out]() {
    tool::value r;
    const dvjs::host_script_result res = dvjs::eval_for_element(e, text.chars(), &r);
    if (res == dvjs::host_script_result::done && out) *out = r;
    return script_code(res);
  });
}

int32_t api_element_query(DV_HELEMENT h, int32_t* control_type) {
  element_frame f;
  if (const int32_t code = value_frame(h, control_type, f)) return code;
  return run_on_view<int32_t>(f.v, DV_FAILED, [e = f.e, control_type]() {
    *control_type = e->get_control_type();
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_value(DV_HELEMENT h, dv_value* out) {
  element_frame f;
  if (const int32_t code = value_frame(h, out, f)) return code;
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, out]() {
    tool::value got;
    if (!v->get_element_value(e, got, 1)) return int32_t(DV_FAILED);
    as_value(out) = got;
    return int32_t(DV_OK);
  });
}

int32_t api_set_element_value(DV_HELEMENT h, const dv_value* val) {
  element_frame f;
  if (const int32_t code = value_frame(h, val, f)) return code;
  const tool::value copy = as_value(val);
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, copy]() {
    return int32_t(v->set_element_value(e, copy, 1) ? DV_OK : DV_FAILED);
  });
}

int32_t api_get_element_script_value(DV_HELEMENT h, dv_value* out, int32_t) {
  element_frame f;
  if (const int32_t code = value_frame(h, out, f)) return code;
  // No script layer of this engine answers the hook: a valid element gets
  // an undefined record and a failure, not a bad handle.
  return run_on_view<int32_t>(f.v, DV_FAILED, [out]() {
    as_value(out).clear();
    return int32_t(DV_FAILED);
  });
}

int32_t api_attach_hwnd_to_element(DV_HELEMENT h, DV_HWINDOW child) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  const uintptr_t native = reinterpret_cast<uintptr_t>(child);
  if (!f.v) return native ? DV_NO_VIEW : DV_OK;
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, native]() {
    html::behavior::windowed* w = html::behavior::find_windowed_behavior(e);
    if (w && native)
      w->set_native_handle(native);
    else if (w)
      e->detach_behavior(v, w);
    else if (native)
      e->append_behavior(v, new html::behavior::windowed(v, native, e));
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_asset(DV_HELEMENT h, uint64_t class_atom, vom_asset_t** out) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!class_atom || !out) return DV_BAD_PARAMETER;
  if (!f.v) return DV_NO_VIEW;
  return run_on_view<int32_t>(f.v, DV_FAILED, [e = f.e, class_atom, out]() {
    for (html::ctl* b = e->behaviors; b; b = b->next) {
      vom_asset_t* a = html::ctl::get_asset(b);
      const vom_passport_t* p = dvjs::passport_of(a);
      if (!p || p->name != class_atom) continue;
      *out = a;
      return int32_t(DV_OK);
    }
    return int32_t(DV_FAILED);
  });
}

}  // namespace dravin::api
