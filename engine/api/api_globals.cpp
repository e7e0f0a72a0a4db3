// The script globals of the engine API: native objects published to every
// script of the calling thread (global assets), global variables of the
// thread's runtime or of one window's document, and element and node
// handles turned into script values and back.
//
// Global assets and window-less variables go into the thread's runtime
// registry (dvjs::xruntime::globals), which every script context made
// afterwards sees as its globals; contexts made before keep what they saw.
// A global asset is named by its passport's class name and holds one
// reference on the asset until it is released or replaced.
#include <cstring>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/api/api_value_record.h"
#include "engine/html/dom/html_node.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "engine/xdomjs/xmodules.h"

namespace dravin::api {

namespace {

// The registry key of an asset's passport name; false without a passport
// or for a passport that names nothing.
bool global_key_of(vom_asset_t* a, uint64_t& key) {
  if (!a) return false;
  const vom_passport_t* p = dvjs::passport_of(a);
  if (!p || !p->name) return false;
  key = dvjs::xruntime::global_key(JSAtom(uint32_t(p->name)));
  return true;
}

// The node a value holds as its native object; null when it holds none.
html::node* node_in(const tool::value& v) {
  if (v.type() != tool::value::t_resource) return nullptr;
  tool::resource* r = v.get_resource();
  return r && r->is_of_type(html::node::class_id()) ? static_cast<html::node*>(r) : nullptr;
}

int32_t wrap(dv_value* v, uint32_t h) {
  if (!v || !is_known(v) || !h) return DV_BAD_PARAMETER;
  tool::value& out = as_value(v);
  out.clear();
  // A handle that names nothing leaves the value undefined.
  if (html::node* n = node_of(h)) out.set_resource(n);
  return DV_OK;
}

int32_t unwrap(const dv_value* v, uint32_t* out, bool elements_only) {
  if (!v || !is_known(v) || !out) return DV_BAD_PARAMETER;
  html::node* n = node_in(as_value(v));
  if (n && elements_only && !n->is_element()) n = nullptr;
  *out = n ? n->handle() : 0;
  return n ? DV_OK : DV_FAILED;
}

}  // namespace

int32_t api_set_global_asset(vom_asset_t* asset) {
  uint64_t key = 0;
  if (engine_shut() || !global_key_of(asset, key)) return 0;
  dvjs::xruntime::current().globals[key] = tool::value::make_asset(asset);
  return 1;
}

int32_t api_release_global_asset(vom_asset_t* asset) {
  uint64_t key = 0;
  if (engine_shut() || !global_key_of(asset, key)) return 0;
  auto& globals = dvjs::xruntime::current().globals;
  if (globals.get_index(key, false) < 0) return 0;
  // The registry is rebuilt without the entry, keeping the others' order.
  tool::dictionary<uint64_t, tool::value, 11> kept;
  for (int i = 0; i < globals.size(); ++i)
    if (globals.key(i) != key) kept[globals.key(i)] = globals.value(i);
  globals = kept;
  return 1;
}

int32_t api_set_variable(DV_HWINDOW w, const char* name, const dv_value* val) {
  if (!name || !*name || !val || !is_known(val)) return DV_BAD_PARAMETER;
  const tool::value copy = as_value(val);
  if (!w) {
    if (engine_shut()) return DV_FAILED;
    dvjs::xruntime::current().set_global(tool::slice<char>(name, uint32_t(std::strlen(name))), copy);
    return DV_OK;
  }
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return DV_BAD_WINDOW;
  const tool::string n(name);
  return run_on_view<int32_t>(
      v, DV_FAILED,
      [v, n, copy]() {
        // no script, or the global scope refused the name
        return dvjs::set_view_variable(v, n.chars(), copy) ? DV_OK : DV_FAILED;
      },
      DV_FAILED);
}

int32_t api_get_variable(DV_HWINDOW w, const char* name, dv_value* result) {
  // There is no process-wide read: window 0 names no window.
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return DV_BAD_WINDOW;
  if (!name || !result || !is_known(result)) return DV_BAD_PARAMETER;
  const tool::string n(name);
  tool::value* out = &as_value(result);
  return run_on_view<int32_t>(
      v, DV_BAD_PARAMETER,
      [v, n, out]() {
        tool::value got;
        if (!dvjs::get_view_variable(v, n.chars(), got))
          return DV_FAILED;  // no script, or no such variable: found nothing
        *out = got;
        return DV_OK;
      },
      DV_FAILED);
}

int32_t api_element_wrap(dv_value* v, DV_HELEMENT e) { return wrap(v, e); }
int32_t api_node_wrap(dv_value* v, DV_HNODE n) { return wrap(v, n); }
int32_t api_element_unwrap(const dv_value* v, DV_HELEMENT* out) { return unwrap(v, out, true); }
int32_t api_node_unwrap(const dv_value* v, DV_HNODE* out) { return unwrap(v, out, false); }

}  // namespace dravin::api
