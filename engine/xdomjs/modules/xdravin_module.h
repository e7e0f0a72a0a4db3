// The built-in module "@dravin": 26 named exports, no default export,
// registered in every context (documents and the windowless bootstrap).
// Element lookup ("$", "$$") and subscriptions ("on", "off", "once",
// "onGlobalEvent", "offGlobalEvent") work on the calling document and its
// window; "devicePixels" converts DIPs or CSS lengths to the window's
// device pixels; "loadLibrary" loads a native library for trusted
// documents (xasset.h); the data functions are xdravin_data.h's;
// "compileFile" writes a script file's bytecode, "import" evaluates a
// module at once, "parseValue" reads the engine's extended JSON,
// "setModuleUrlResolver" sets the thread's resolver of bare module names;
// "VERSION" "1.0.0.1", "REVISION" "100", "JSENGINE_VERSION" "1.0.0.1" (the engine's own version).
//
// Members that need a document or window answer null (or throw where the
// caller must know) in a context without one; they never reach a missing
// document. Errors are TypeErrors: "%s is not an event handler", "Element
// expected", "not a length", "could not load '%s'", "could not serialize
// '%s'", "no document".
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// The function list (built once) and its length.
const JSCFunctionListEntry* dravin_module_members(int& count);

// Makes the module in the context (null when the engine could not); the
// registration routine of its slot.
JSModuleDef* create_dravin_module(JSContext* ctx);
void register_dravin_module(JSContext* ctx);

}  // namespace dvjs
