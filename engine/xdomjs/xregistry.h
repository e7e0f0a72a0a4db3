// The registration order of a new script context: every script class,
// namespace and built-in module a context gets is registered by one routine
// in one slot of a fixed order, the same for every context. A binding fills
// its slot with `set_registration` (or the table in xregistry.cpp names its
// routine directly); a slot without a routine is skipped, so a context gets
// exactly the bindings this build has.
//
// A document context registers every slot of `document_order`, an
// application (bootstrap) context those of `bootstrap_order`; both run the
// slots in order and never in parallel, on the thread that owns the runtime.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"

namespace dvjs {

// Registers one class, namespace or module in a fresh context. It may leave
// an exception pending when it fails; the construction takes and reports it
// and goes on with the next slot.
using register_routine = void (*)(JSContext* ctx);

enum class registration_slot : uint8_t {
  node,
  element,
  iterator,
  node_iterator,  // with NodeFilter
  node_list,
  element_list,
  style,
  element_state,
  document,
  event,  // with CustomEvent
  graphics,
  length,
  angle,
  duration,
  asset,
  tokenizer,
  range,
  selection,
  console,
  window,
  request,
  response,
  websocket,
  module_dravin,
  module_path,
  module_url,
  module_process,
  module_env,
  url,  // also the global "URL"
  zip,
  module_debug,
  bjson,
  native_functor,
  navigator,
  reactor,
  css,  // also the global "CSS"
  clipboard,
  audio,
  module_sys,      // after the number extensions
  module_storage,  // after "@sys"
  count
};

// The slot's name as registration logs show it ("Node", "@path", ...).
const char* slot_name(registration_slot s);

// The routine of a slot (null: none in this build).
register_routine registration(registration_slot s);
// Fills a slot, replacing what it held; call before contexts are built
// (process start-up or a static initialiser of the binding).
void set_registration(registration_slot s, register_routine r);

// The classes of a document context and of a bootstrap context, in order;
// both then switch the number extensions on and register the modules of
// `module_order` ("@sys", "@storage").
tool::slice<registration_slot> document_order();
tool::slice<registration_slot> bootstrap_order();
tool::slice<registration_slot> module_order();

// A built-in module made again in the context, for the module loader: when
// an import fails the engine lets go of every module record not yet
// evaluated, the built-in modules the context registered among them, so
// that a later import of one reaches the loader. Null for a name that is
// no built-in module of this build, or whose slot a binding has filled with
// a routine of its own.
JSModuleDef* remake_builtin_module(JSContext* ctx, tool::slice<char> name);

// Runs the routines of the slots in order, skipping empty slots, and
// appends the name of each slot that ran to `log` when given. A routine
// that leaves an exception pending has it taken and handed to `failed`
// (dropped when that is null); the next slot runs all the same.
void register_slots(JSContext* ctx, tool::slice<registration_slot> order, tool::array<const char*>* log,
                    void (*failed)(JSContext* ctx, JSValue exception) = nullptr);

}  // namespace dvjs
