// dvjs::xruntime: the one script runtime of a thread and what every context
// of that thread shares - the host hooks installed on the runtime, the 102
// binding atoms, a cache from names to atoms, the runtime-wide globals, the
// object the windows of each party share, each party's module URL resolver
// and the table of visiting objects (xparty.h).
//
// The holder is thread-local and made on the first `current` call of a
// thread; it lives until the thread ends. Views count themselves as users;
// when the last one goes the runtime-wide state is emptied, but the runtime,
// its atoms and the cache stay for the next view of the thread. Nothing here
// is locked: every operation belongs to the holder's own thread.
//
// The runtime's end reports what it finds still alive (JS_FreeRuntime's
// leak report) only when asked: in the engine's debug mode (its traces
// shown, tool::show_traces) or with the environment variable
// DRAVIN_LEAK_REPORT set to anything but "" or "0". An ordinary run's
// standard error never carries it.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/html/resources/html_trust.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"
#include "engine/xdomjs/xwatchdog.h"

struct uv_loop_s;

namespace dvjs {

// The interned binding atoms, one field per text of xjs_atoms.inc.
struct binding_atoms {
#define DVJS_ATOM(field, text) JSAtom field = JS_ATOM_NULL;
#include "engine/xdomjs/xjs_atoms.inc"
#undef DVJS_ATOM
  static constexpr int count = 102;
};

class xruntime {
 public:
  // The calling thread's holder, made (with its runtime) on the first call;
  // throws std::runtime_error "dvjs: Cannot create runtime" when the engine
  // cannot make one.
  static xruntime& current();
  // The holder of an engine context's runtime.
  static xruntime& of(JSContext* ctx) { return *static_cast<xruntime*>(JS_GetRuntimeOpaque(JS_GetRuntime(ctx))); }

  xruntime(const xruntime&) = delete;
  xruntime& operator=(const xruntime&) = delete;
  ~xruntime();

  // A view starts using the runtime.
  void add_user() { ++users; }
  // A view stops using it: with users left, it owes one full collection
  // (xclose_batch.h: at once, or with the other closes of its batch); after
  // the last, the globals, the resolver and the runtime-held values go.
  void release();

  // The string atom of a name through the cache (owned by the cache; the
  // caller gets no reference).
  JSAtom atom_of(tool::slice<char> name);
  JSAtom atom_of(tool::slice<char16_t> name);
  // The atom's text, ASCII texts whole, others cut before byte 58.
  tool::string atom_name(JSAtom atom);
  tool::ustring atom_wname(JSAtom atom);
  // Stores a runtime-wide global under the name's atom, replacing an earlier
  // value of that name.
  bool set_global(tool::slice<char> name, const tool::value& v);
  // The key of a named global in `globals`.
  static uint64_t global_key(JSAtom atom) { return uint64_t(atom); }

  int32_t users = 0;
  JSRuntime* rt = nullptr;
  binding_atoms atoms;
  tool::dictionary<uint64_t, tool::value, 11> globals;
  // A value each party (xparty.h) has of its own: what "Window.share"
  // answers its scripts, the module URL resolver they set. Made in a realm
  // of that party, never handed to another's.
  struct party_value {
    html::origin_id party = html::no_origin;
    hvalue value;
  };
  tool::array<party_value> shares;
  tool::array<party_value> module_url_resolvers;
  // The party's value (null when it has none); with `make`, an empty entry
  // is made first.
  hvalue* value_of_party(tool::array<party_value>& list, html::origin_id party, bool make);
  // The visiting objects of nodes, by node: each context's own, held weakly
  // (xparty.h).
  struct visiting_object {
    JSContext* realm;
    JSValue object;
  };
  std::unordered_map<const void*, tool::array<visiting_object>> visiting;
  tool::hash_table<tool::string, unsigned> atom_cache{32};

  // The text the JSX entity hook hands back, valid until its next call.
  tool::array<char16_t> entity_text;
  // The runtime's interrupt handler: it stops a script that keeps the
  // thread from its queue while the user waits (xwatchdog.h).
  script_watchdog watchdog;

 private:
  xruntime() = default;
  void init();
  // A bare context of the runtime for the holder's own reads (atom texts),
  // made on first use.
  JSContext* service_context();
  JSContext* _service = nullptr;
};

// The libuv loop of the thread's asynchronous dispatcher; null when no
// dispatcher could be made.
uv_loop_s* current_loop(JSContext* ctx);

// The host hooks installed on every runtime.
void promise_rejection_tracker(JSContext* ctx, JSValueConst promise, JSValueConst reason, JS_BOOL is_handled,
                               void* opaque);
void dump_object_hook(JSClassID class_id, void* opaque);
const char16_t* jsx_entity_hook(JSContext* ctx, const char* name);

}  // namespace dvjs
