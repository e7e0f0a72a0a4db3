// "@debug": the module's registration and function list, the handler
// setters, the breakpoint list and the line hook through which the
// interpreter stops and steps.
#include "engine/xdomjs/debug/xdebug.h"

#include "engine/html/dom/html_node.h"
#include "engine/html/resources/html_trust.h"
#include "engine/xdomjs/debug/xdebug_members.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

const char default_peer_file[] = "dravin:debug-peer.js";

// The document context of the per-call handle, or null (a context of
// another kind, or one that has closed).
context* debugged(xcontext& c) { return dynamic_cast<context*>(xcontext::host_of(c)); }

// The module of a document the engine grants no script features: it links,
// so that the script sees one clear error instead of missing names, and its
// evaluation refuses.
int refuse_module(JSContext* ctx, JSModuleDef*) {
  JS_ThrowTypeError(ctx, "\"@debug\" is not available to documents loaded from the network");
  return -1;
}

}  // namespace

// --- the line hook -----------------------------------------------------------------------------

void debug_line_hook(JSContext* ctx, JSAtom file, int line, int, int forced) {
  // the engine ignores the answer; the stopped code resumes when it returns
  if (context* c = dynamic_cast<context*>(xcontext::host_of(ctx))) c->on_debug_line(file, line, forced);
}

void context::set_breakpoint_handler(JSValueConst handler, tool::slice<char> peer_file) {
  JSContext* ctx = xcontext::context;
  if (!ctx) return;
  breakpoint_handler = hvalue(ctx, handler);
  if (JS_IsFunction(ctx, handler)) {
    if (!peer_file.length) peer_file = tool::slice<char>(default_peer_file, sizeof default_peer_file - 1);
    debug_peer_file = hatom(ctx, peer_file.start, peer_file.length);
    JS_SetDebugHook(ctx, &debug_line_hook);
    return;
  }
  JS_SetDebugHook(ctx, nullptr);
  breakpoints.clear();
  stop_location = breakpoint_entry();
}

int context::on_debug_line(JSAtom file, int line, int forced) {
  JSContext* ctx = xcontext::context;
  if (!ctx || file == JSAtom(debug_peer_file)) return 0;
  if (!forced) {
    bool stop = false;
    for (const breakpoint_entry& b : breakpoints)
      if (JSAtom(b.file) == file && b.line == line) {
        stop = true;
        break;
      }
    if (!stop) {
      switch (step_mode) {
        case step_into: stop = !(JSAtom(stop_location.file) == file && stop_location.line == line); break;
        case step_out: stop = JS_GetStackDepth(ctx) < stop_depth; break;
        case step_over: stop = JS_GetStackDepth(ctx) <= stop_depth; break;
        default: break;
      }
    }
    if (!stop) return 0;
  }
  call_breakpoint_handler(file, line);
  return 1;
}

void context::call_breakpoint_handler(JSAtom file, int line) {
  JSContext* ctx = xcontext::context;
  // the handler may replace itself while it runs
  const hvalue handler = breakpoint_handler;
  // the top frame's position is current: the interpreter stores it before
  // every instruction that reaches the hook
  hvalue args[3] = {hvalue(JS_AtomToString(ctx, file)), hvalue(JS_NewInt32(ctx, line)),
                    hvalue(JS_BuildStackFrameList(ctx, nullptr))};
  if (JS_IsException(args[0]) || JS_IsException(args[2])) return report_pending_exception();
  JSValue raw[3] = {args[0], args[1], args[2]};
  const hvalue r(JS_Call(ctx, handler, JS_UNDEFINED, 3, raw));
  if (JS_IsException(r)) return report_pending_exception();
  // an answer with no integer form (a symbol, an object whose conversion
  // throws) is reported like a throw: the stepping state stays as it was
  int32_t mode = 0;
  if (JS_ToInt32(ctx, &mode, r) < 0) return report_pending_exception();
  step_mode = mode;
  if (mode != step_none) {
    stop_location.file = hatom(JS_DupAtom(ctx, file));
    stop_location.line = line;
    stop_depth = JS_GetStackDepth(ctx);
  } else {
    stop_location = breakpoint_entry();
    stop_depth = 0;
  }
}

namespace debug_module {

// --- handlers and breakpoints ------------------------------------------------------------------

void set_unhandled_exception_handler(xcontext&, hvalue) {}

hvalue set_console_output_handler(xcontext& c, hvalue handler) {
  context* dc = debugged(c);
  if (!dc) return hvalue(JS_UNDEFINED);
  hvalue previous = dc->set_console_output_handler(handler);
  return previous.is_defined() ? previous : hvalue(JS_UNDEFINED);
}

bool set_resource_arrival_handler(xcontext& c, hvalue handler) {
  if (context* dc = debugged(c)) dc->resource_arrival_handler = handler;
  return true;
}

bool set_breakpoint_handler(xcontext& c, hvalue handler, tool::string peer_file) {
  if (context* dc = debugged(c)) dc->set_breakpoint_handler(handler, peer_file.chars());
  return true;
}

bool set_breakpoints(xcontext& c, JSValue list) {
  tool::array<context::breakpoint_entry> entries;
  if (JS_IsArray(c, list) > 0) {
    const int n = c.get<int>("length", list);
    for (int i = 0; i < n; ++i) {
      hvalue item(JS_GetPropertyUint32(c, list, uint32_t(i)));
      if (JS_IsException(item)) throw om::js_error(static_cast<hvalue&&>(item));
      const tool::string file = c.get<tool::string>("filename", item);
      const int line = c.get<int>("lineno", item, 0);
      entries.push(context::breakpoint_entry{hatom(c, file.c_str(), file.length()), line});
    }
  }
  if (context* dc = debugged(c)) dc->set_breakpoints(static_cast<tool::array<context::breakpoint_entry>&&>(entries));
  return true;
}

// --- the module --------------------------------------------------------------------------------

const JSCFunctionListEntry* functions(int& count) {
  static const JSCFunctionListEntry list[] = {
      JS_CFUNC_DEF("setUnhandledExeceptionHandler", 1, js_function<&set_unhandled_exception_handler>),
      JS_CFUNC_DEF("setUnhandledExceptionHandler", 1, js_function<&set_unhandled_exception_handler>),
      JS_CFUNC_DEF("setConsoleOutputHandler", 1, js_function<&set_console_output_handler>),
      JS_CFUNC_DEF("setResourceArrivalHandler", 1, js_function<&set_resource_arrival_handler>),
      JS_CFUNC_DEF("setBreakpointHandler", 2, js_function<&set_breakpoint_handler>),
      JS_CFUNC_DEF("setBreakpoints", 1, js_function<&set_breakpoints>),
      JS_CFUNC_DEF("getElementByUID", 1, js_function<&get_element_by_uid>),
      JS_CFUNC_DEF("elementNodes", 1, js_function<&element_nodes>),
      JS_CFUNC_DEF("nodeParent", 1, js_function<&node_parent>),
      JS_CFUNC_DEF("getUIDofElement", 1, js_function<&get_uid_of_element>),
      JS_CFUNC_DEF("highlightElement", 1, js_function<&highlight_element>),
      JS_CFUNC_DEF("highlightedElement", 0, js_function<&highlighted_element>),
      JS_CFUNC_DEF("getStyleRulesOfElement", 1, js_function<&get_style_rules_of_element>),
      JS_CFUNC_DEF("containerId", 0, js_function<&container_id>),
      JS_CFUNC_DEF("objectKind", 1, js_function<&object_kind>),
      JS_CFUNC_DEF("sublimatedValue", 2, js_function<&sublimated_value_member>),
      JS_CFUNC_DEF("sublimatedValueElements", 1, js_function<&sublimated_value_elements>),
      JS_CFUNC_DEF("sublimatedPrint", 1, js_function<&sublimated_print>),
      JS_CFUNC_DEF("frameVariables", 1, js_function<&frame_variables>),
      JS_CFUNC_DEF("callStackAt", 1, js_function<&call_stack_at>),
  };
  count = int(sizeof list / sizeof *list);
  return list;
}

int init_module(JSContext* ctx, JSModuleDef* m) {
  int n = 0;
  const JSCFunctionListEntry* list = functions(n);
  return JS_SetModuleExportList(ctx, m, list, n);
}

JSModuleDef* register_module(JSContext* ctx) {
  const bool allowed = html::script_features_of(xcontext(ctx).trust_level()) != 0;
  JSModuleDef* m = JS_NewCModule(ctx, "@debug", allowed ? &init_module : &refuse_module);
  if (!m) return nullptr;
  int n = 0;
  const JSCFunctionListEntry* list = functions(n);
  if (JS_AddModuleExportList(ctx, m, list, n) < 0) return nullptr;
  return m;
}

void register_slot(JSContext* ctx) { register_module(ctx); }

}  // namespace debug_module
}  // namespace dvjs
