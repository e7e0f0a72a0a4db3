// The registration slots and the two orders a context runs them in.
#include "engine/xdomjs/xregistry.h"

#include <mutex>

#include "engine/html/resources/html_trust.h"
#include "engine/jsengine/storage/js_storage.h"
#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/debug/xdebug.h"
#include "engine/xdomjs/document/xdocument.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/document/xnode_iterator.h"
#include "engine/xdomjs/document/xnode_list.h"
#include "engine/xdomjs/document/xrange.h"
#include "engine/xdomjs/document/xselection.h"
#include "engine/xdomjs/document/xtokenizer.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_list.h"
#include "engine/xdomjs/element/xstates.h"
#include "engine/xdomjs/element/xstyle.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/globals/xclipboard.h"
#include "engine/xdomjs/globals/xconsole.h"
#include "engine/xdomjs/globals/xnavigator.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/io/xaudio.h"
#include "engine/xdomjs/io/xbjson.h"
#include "engine/xdomjs/io/xrequest.h"
#include "engine/xdomjs/io/xwebsocket.h"
#include "engine/xdomjs/io/xzip.h"
#include "engine/xdomjs/modules/xdravin_module.h"
#include "engine/xdomjs/modules/xenv_module.h"
#include "engine/xdomjs/modules/xpath_module.h"
#include "engine/xdomjs/modules/xprocess_module.h"
#include "engine/xdomjs/modules/xurl.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/uv/sys_module.h"
#include "engine/xdomjs/values/xangle.h"
#include "engine/xdomjs/values/xduration.h"
#include "engine/xdomjs/values/xlength.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xfunctor.h"
#include "engine/xdomjs/xiterator.h"

namespace dvjs {

namespace {

using rs = registration_slot;

// "@sys": which groups it exports is the module's own affair.
JSModuleDef* make_sys_module(JSContext* ctx) { return sys_module_create(ctx, "@sys"); }
// The record is dropped here because a slot routine returns nothing; the module loader uses
// make_sys_module itself when it needs the record.
void register_sys_module(JSContext* ctx) { make_sys_module(ctx); }

// Storage files are for the documents the engine trusts, as "@sys" is.
int storage_trusted(JSContext* ctx) { return xcontext(ctx).trust_level() == html::trust::trusted ? 1 : 0; }

// "@storage": every context gets the module; `open` asks the trust check.
JSModuleDef* make_storage_module(JSContext* ctx) {
  // The process's check, the same for every thread's runtime.
  static std::once_flag trust;
  // Runs once per process, whichever thread builds the first context; other threads arriving
  // meanwhile wait until the check is set. It comes before the module is created, so no script can
  // reach `open` ahead of the check.
  std::call_once(trust, [] { js_storage_set_trust_check(&storage_trusted); });
  return js_storage_module_create(ctx, "@storage");
}
// Has the signature a slot needs. A failure shows only as a pending exception, which
// register_slots takes after the call.
void register_storage_module(JSContext* ctx) { make_storage_module(ctx); }

// The built-in modules of this build, with what makes each again.
struct module_maker {
  // Gives both the name an import must match and the place where the current routine is looked up.
  registration_slot slot;
  // The routine this build puts in the slot. remake_builtin_module compares it with what the slot
  // holds now, so it must be the same function as in the `slots` table or the module is never made
  // again.
  register_routine routine;
  // Makes the module and returns its record, which `routine` cannot do because it returns void.
  JSModuleDef* (*make)(JSContext* ctx);
};
// A new built-in module needs a row here as well as in `slots`; without one it registers normally,
// but a later import that reaches the loader finds nothing to make it from.
const module_maker module_makers[] = {
    {rs::module_dravin, &register_dravin_module, &create_dravin_module},
    {rs::module_sys, &register_sys_module, &make_sys_module},
    {rs::module_storage, &register_storage_module, &make_storage_module},
    {rs::module_debug, &debug_module::register_slot, &debug_module::register_module},
    {rs::module_path, &path_module::register_slot, &path_module::register_module},
    {rs::module_url, &url_module::register_slot, &url_module::register_module},
    {rs::module_process, &process_module::register_slot, &process_module::register_module},
    {rs::module_env, &env_module::register_slot, &env_module::register_module},
};
// `count` is the last enumerator, so its value is the number of slots before it: module_storage is
// 39 and `count` is 40.
constexpr int slot_count = int(rs::count);

// One row of the table below, where position alone ties a row to its slot: module_path has the
// value 24, so row 24, counting from 0, must be "@path". The array size rejects a surplus row, but
// a swapped pair compiles, and a forgotten row shifts the later ones and leaves a null name and
// routine at the end. Enumerator and row therefore have to be added at the same place.
struct slot_def {
  const char* name;
  register_routine routine;  // what this build has; set_registration replaces it
};

// Indexed by registration_slot.
slot_def slots[slot_count] = {
    {"Node", &register_node_class},
    {"Element", &register_element_class},
    {"Iterator", &init_iterator},
    {"NodeIterator", &init_node_iterator},
    {"NodeList", &init_node_list},
    {"ElementList", &init_element_list},
    {"Style", &init_style},
    {"ElementState", &register_element_state_class},
    {"Document", &register_document_class},
    {"Event", &init_event_class},
    {"Graphics", &init_graphics_class},
    {"Length", &init_length_class},
    {"Angle", &init_angle_class},
    {"Duration", &init_duration_class},
    {"Asset", &init_asset_class},
    {"Tokenizer", &register_tokenizer_class},
    {"Range", &init_range},
    {"Selection", &init_selection},
    {"Console", &init_console_class},
    {"Window", &register_window_class},
    {"Request", &register_request_class},
    {"Response", &register_response_class},
    {"WebSocket", &register_websocket_class},
    {"@dravin", &register_dravin_module},
    {"@path", &path_module::register_slot},
    {"@url", &url_module::register_slot},
    {"@process", &process_module::register_slot},
    {"@env", &env_module::register_slot},
    {"URL", &init_url_class},
    {"Zip", &register_zip_classes},
    {"@debug", &debug_module::register_slot},
    {"BJSON", &init_bjson_class},
    {"NativeFunctor", &init_native_functor_class},
    {"navigator", &register_navigator},
    {"Reactor", &init_reactor},  // the Reactor object registers Signal first
    {"CSS", &register_css_object},
    {"Clipboard", &clipboard::register_object},
    {"Audio", &register_audio_class},
    {"@sys", &register_sys_module},
    {"@storage", &register_storage_module},
};

// Holds the 38 slots other than module_sys and module_storage, in the order of the enumeration. A
// new enumerator runs in no context until it is also entered in one of these lists.
const registration_slot document_slots[] = {
    rs::node,         rs::element,       rs::iterator,       rs::node_iterator, rs::node_list, rs::element_list,
    rs::style,        rs::element_state, rs::document,       rs::event,         rs::graphics,  rs::length,
    rs::angle,        rs::duration,      rs::asset,          rs::tokenizer,     rs::range,     rs::selection,
    rs::console,      rs::window,        rs::request,        rs::response,      rs::websocket, rs::module_dravin,
    rs::module_path,  rs::module_url,    rs::module_process, rs::module_env,    rs::url,       rs::zip,
    rs::module_debug, rs::bjson,         rs::native_functor, rs::navigator,     rs::reactor,   rs::css,
    rs::clipboard,    rs::audio,
};

// A subset of the document list in the same relative order. The node, element, style and event
// classes are left out, and so are Request, Response, WebSocket, CSS, Clipboard and Audio.
const registration_slot bootstrap_slots[] = {
    rs::iterator,      rs::length,      rs::angle,          rs::duration,       rs::asset,      rs::console, rs::window,
    rs::module_dravin, rs::module_path, rs::module_url,     rs::module_process, rs::module_env, rs::url,     rs::zip,
    rs::module_debug,  rs::bjson,       rs::native_functor, rs::navigator,      rs::reactor,
};

// Kept out of the two lists above because the number extensions are switched on between those and
// these. A caller that runs only document_order or bootstrap_order gets neither module.
const registration_slot module_slots[] = {rs::module_sys, rs::module_storage};

}  // namespace

// `count` is no slot and fails the assertion. The names in the table are string literals, so a log
// can keep the pointer without copying the text.
const char* slot_name(registration_slot s) {
  TOOL_ASSERT(int(s) < slot_count);
  return slots[int(s)].name;
}

// Reads the table at the time of the call, so a routine stored by set_registration is seen by the
// next context built, while contexts already built keep what they registered.
register_routine registration(registration_slot s) {
  TOOL_ASSERT(int(s) < slot_count);
  return slots[int(s)].routine;
}

// A plain store into a table that contexts on every thread read without a lock, which is why it
// belongs before the first context. Storing null switches the slot off. Replacing a built-in
// module's routine also stops remake_builtin_module from making that module.
void set_registration(registration_slot s, register_routine r) {
  TOOL_ASSERT(int(s) < slot_count);
  slots[int(s)].routine = r;
}

// The slice points into a static array, so it stays valid for the life of the process and the
// caller frees nothing.
tool::slice<registration_slot> document_order() {
  return tool::slice<registration_slot>(document_slots, sizeof document_slots / sizeof *document_slots);
}

tool::slice<registration_slot> bootstrap_order() {
  return tool::slice<registration_slot>(bootstrap_slots, sizeof bootstrap_slots / sizeof *bootstrap_slots);
}

tool::slice<registration_slot> module_order() {
  return tool::slice<registration_slot>(module_slots, sizeof module_slots / sizeof *module_slots);
}

// For "@path" the row of module_path matches by name, and if its slot still holds
// path_module::register_slot, register_module makes the record. Had a binding replaced the
// routine, the row would be passed over and the loop would end in null, so the built-in version
// never stands in for the binding's own.
JSModuleDef* remake_builtin_module(JSContext* ctx, tool::slice<char> name) {
  for (const module_maker& m : module_makers)
    if (registration(m.slot) == m.routine && name == tool::make_slice(slot_name(m.slot))) return m.make(ctx);
  return nullptr;
}

void register_slots(JSContext* ctx, tool::slice<registration_slot> order, tool::array<const char*>* log,
                    void (*failed)(JSContext* ctx, JSValue exception)) {
  for (registration_slot s : order) {
    register_routine r = registration(s);
    // An empty slot is skipped before the log is written, so the log tells which bindings this
    // build really ran.
    if (!r) continue;
    r(ctx);
    // Logged before the exception is looked at, so a slot whose routine failed is in the log too.
    if (log) log->push(slot_name(s));
    // nothing pending reads as null (a thrown null is dropped as well)
    JSValue e = JS_GetException(ctx);
    // Taking the exception also clears it from the context; left pending, it would be blamed on
    // the next slot's routine.
    if (JS_IsNull(e)) continue;
    // The exception is an owned reference. A handler receives it together with the duty to free
    // it, since nothing here frees it after the call; without a handler it is freed at once.
    if (failed)
      failed(ctx, e);
    else
      JS_FreeValue(ctx, e);
  }
}

}  // namespace dvjs
