// The thread's runtime holder and the host hooks it installs.
#include "engine/xdomjs/xjs_runtime.h"
#include "engine/xdomjs/values/xunit_literal.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/html/base/html_asset.h"
#include "engine/html/base/html_script.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xtransaction.h"
#include "engine/xdomjs/xclose_batch.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xmodules.h"
#include "platform/base/pl_thread_end.h"

namespace dvjs {

namespace {

// The holder lives from the first `current` call of a thread to its exit.
struct holder_slot {
  xruntime* p = nullptr;
  ~holder_slot() {
    // What the engine has open on the thread (its windows, their scripts)
    // ends while the runtime is here.
    if (p) platform::thread_ending();
    xruntime* x = p;
    p = nullptr;
    delete x;
  }
};
thread_local holder_slot slot;
// The runtime stays reachable while the holder is being torn down, so that
// handles destroyed by that teardown still find it.
thread_local JSRuntime* slot_rt = nullptr;

// A script value a native object holds is released on the current runtime.
void release_script_word(uint64_t word) {
  if (JSRuntime* rt = current_rt()) JS_FreeValueRT(rt, JSValue(word));
}

// Assets name their classes and members by atoms of the asking thread's
// runtime.
uint64_t asset_atom(const char* name) {
  if (!name) return 0;
  return uint64_t(xruntime::current().atom_of(tool::slice<char>(name, uint32_t(strlen(name)))));
}

constexpr size_t atom_name_buffer = 64;

// Whether the runtime's end reports its leaks (see the header).
bool leak_report_asked() {
  if (tool::traces_shown()) return true;
  const char* v = std::getenv("DRAVIN_LEAK_REPORT");
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

JSRuntime* current_rt() { return slot_rt; }

xruntime& xruntime::current() {
  if (!slot.p) {
    xruntime* x = new xruntime();
    try {
      x->init();
    } catch (...) {
      delete x;
      throw;
    }
    slot.p = x;
  }
  return *slot.p;
}

void xruntime::init() {
  if (rt) return;
  JSRuntime* r = JS_NewRuntime();
  if (!r) throw std::runtime_error("dvjs: Cannot create runtime");
  rt = r;
  slot_rt = r;
  JS_SetModuleLoaderFunc(r, module_normalize, module_loader, nullptr);
  JS_SetRuntimeOpaque(r, this);
  JS_SetHostPromiseRejectionTracker(r, promise_rejection_tracker, this);
  JS_SetObjectDumpHook(r, dump_object_hook);
  JS_SetJSXEntityResolver(r, jsx_entity_hook);
  JS_SetNumberSuffixHook(r, number_unit_hook);
  JS_SetInterruptHandler(r, script_watchdog::interrupt, &watchdog);
  // The process's hooks, the same for every thread's runtime: set once.
  static std::once_flag hooks;
  std::call_once(hooks, [] {
    html::script_value::release_hook = release_script_word;
    dravin::om::atom_service() = &asset_atom;
    html::behavior::install_transaction_runner();
  });
#define DVJS_ATOM(field, text)                                           \
  atoms.field = (sizeof(text) > 8 && memcmp(text, "Symbol.", 7) == 0)    \
                    ? JS_NewSymbolAtomRT(r, text, int(sizeof(text) - 1)) \
                    : JS_NewStringAtomRT(r, text, int(sizeof(text) - 1));
#include "engine/xdomjs/xjs_atoms.inc"
#undef DVJS_ATOM
}

xruntime::~xruntime() {
  if (rt) {
    shares.clear();
    module_url_resolvers.clear();
    globals.clear();
    for (int i = 0; i < atom_cache.values().size(); ++i) JS_FreeAtomRT(rt, atom_cache.values()[i]);
    atom_cache.clear();
#define DVJS_ATOM(field, text) JS_FreeAtomRT(rt, atoms.field);
#include "engine/xdomjs/xjs_atoms.inc"
#undef DVJS_ATOM
    if (_service) JS_FreeContext(_service);
    _service = nullptr;
    JS_SetLeakReport(rt, leak_report_asked());
    JS_FreeRuntime(rt);
    rt = nullptr;
  }
  slot_rt = nullptr;
}

void xruntime::release() {
  if (!rt) return;
  if (users > 0) {
    --users;
    if (users > 0) {
      // what the view's scripts left in cycles (xclose_batch.h)
      owe_collection(rt);
      return;
    }
  }
  // emptying the runtime collects it
  forgive_collections(rt);
  globals.clear();
  module_url_resolvers.clear();
  JS_ClearRuntime(rt);
}

hvalue* xruntime::value_of_party(tool::array<party_value>& list, html::origin_id party, bool make) {
  for (party_value& v : list)
    if (v.party == party) return &v.value;
  if (!make) return nullptr;
  list.push(party_value{party, hvalue()});
  return &list.last().value;
}

JSAtom xruntime::atom_of(tool::slice<char> name) {
  const tool::string key(name);
  unsigned atom = 0;
  if (atom_cache.find(key, atom)) return atom;
  atom = JS_NewStringAtomRT(rt, key.c_str(), key.length());
  atom_cache[key] = atom;
  return atom;
}

JSAtom xruntime::atom_of(tool::slice<char16_t> name) { return atom_of(tool::to_utf8(name).chars()); }

JSContext* xruntime::service_context() {
  if (!_service) _service = JS_NewContextRaw(rt);
  return _service;
}

tool::string xruntime::atom_name(JSAtom atom) {
  char buf[atom_name_buffer] = {};
  tool::string whole;
  JSContext* ctx = service_context();
  if (!ctx) return tool::string();
  return tool::string(dvjs::atom_name::read(ctx, atom, buf, int(sizeof buf), whole));
}

tool::ustring xruntime::atom_wname(JSAtom atom) { return tool::utf8_to_ustring(atom_name(atom).chars()); }

bool xruntime::set_global(tool::slice<char> name, const tool::value& v) {
  globals[global_key(atom_of(name))] = v;
  return true;
}

uv_loop_s* current_loop(JSContext*) {
  tool::async::dispatch* d = tool::async::dispatch::current();
  return d ? reinterpret_cast<uv_loop_s*>(d->loop()) : nullptr;
}

void promise_rejection_tracker(JSContext* ctx, JSValueConst promise, JSValueConst reason, JS_BOOL is_handled, void*) {
  xcontext c(ctx);
  c.track_rejection(promise, reason, is_handled != 0);
}

void dump_object_hook(JSClassID class_id, void* opaque) {
  if (!opaque || !class_id) return;
  if (class_id != class_ids::element && class_id != class_ids::document) return;
  const tool::string text = static_cast<html::node*>(static_cast<tool::resource*>(opaque))->to_string();
  tool::debug_printf(" %s", text.c_str());
}

const char16_t* jsx_entity_hook(JSContext* ctx, const char* name) {
  xruntime& x = xruntime::of(ctx);
  const uint32_t len = uint32_t(strlen(name));
  x.entity_text.clear();
  const uint32_t code = tool::entity_value(name, len);
  if (code) {
    if (code > 0xFFFF) {
      x.entity_text.push(char16_t(0xD800 + ((code - 0x10000) >> 10)));
      x.entity_text.push(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      x.entity_text.push(char16_t(code));
    }
  } else {
    xcontext c(ctx);
    html::document* d = c.get_document();
    tool::ustring text;
    if (!d || !d->resolve_entity(tool::string(name), text)) return nullptr;
    x.entity_text.push(text.chars());
  }
  x.entity_text.push(u'\0');
  return x.entity_text.head();
}

}  // namespace dvjs
